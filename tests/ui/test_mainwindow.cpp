// The main window: its shape, Start, the menu commands and the keys.

#include "Bitmap.h"
#include "ImageControl.h"
#include "Timer.h"
#include "Udiamonds.h"
#include "WindowFixture.h"

#include <QAccessible>
#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QtTest>
#include <vector>

namespace {

constexpr TColor gridColour = 0xFFF0F0;

void sendKey(QWidget* target, int key) {
    QTest::keyClick(target, static_cast<Qt::Key>(key));
}

QWidget* childNamed(TFormMain& form, const QString& name) {
    return name.isEmpty() ? &form : form.findChild<QWidget*>(name);
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void windowBeforeStart();
    void menuStructure();
    void nothingHappensBeforeStart_data();
    void nothingHappensBeforeStart();
    void startDrawsTheBoard();
    void imageStaysEmptyUntilStart();
    void startPlaysTheSeedsPieces();
    void pauseAndReturnToggleAlike_data();
    void pauseAndReturnToggleAlike();
    void keysReachTheGameFromEveryChild_data();
    void keysReachTheGameFromEveryChild();
    void speedCommands();
    void slowingDownStopsAtTheLongestInterval();
    void gridToggles();
    void freshStartResets_data();
    void freshStartResets();
    void sheetFailureIsReported();
    void boardDescriptionFollowsTheGame();
};

void TestMainWindow::windowBeforeStart() {
    WindowFixture w;
    TFormMain& form = w.form();
    QCOMPARE(form.windowTitle(), QStringLiteral("Kelvane(简洁版)"));
    QVERIFY(!form.started);
    QVERIFY(!form.board);
    // Client area: the panel and the status bar below the menu.
    auto* status = form.findChild<QStatusBar*>("StatusBar1");
    auto* panel = form.findChild<QFrame*>("Panel1");
    QVERIFY(status && panel);
    QCOMPARE(status->height(), 19);
    QVERIFY(!status->isSizeGripEnabled());
    QCOMPARE(panel->width(), 257);
    QCOMPARE(panel->height() + status->height(), 381);
    QCOMPARE(panel->frameWidth(), 1);
    QCOMPARE(panel->frameShadow(), QFrame::Sunken);
    QCOMPARE(form.Image1().geometry(), panel->contentsRect());
    // Fixed size; minimize and close but no maximize.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(form.font().family(), QStringLiteral("Arial"));
    QCOMPARE(form.font().pixelSize(), 12);
    // Centred on the screen, give or take the frame, which is unknown until the window shows.
    const QPoint offCentre = form.frameGeometry().center() - form.screen()->availableGeometry().center();
    QVERIFY2(offCentre.manhattanLength() <= 6,
             qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
    // The image stays empty until a game starts.
    QVERIFY(form.Image1().Picture().Bitmap().Empty());
}

void TestMainWindow::menuStructure() {
    WindowFixture w;
    const auto names = [](const QList<QAction*>& actions) {
        QStringList out;
        for (const QAction* action : actions)
            out << (action->menu() ? action->menu()->objectName() : action->objectName());
        return out;
    };
    auto* bar = w->findChild<QMenuBar*>("MainMenu1");
    QVERIFY(bar);
    QCOMPARE(w->menuBar(), bar);
    // About and Exit are items of the menu bar itself, not menus.
    QCOMPARE(names(bar->actions()), QStringList({"N1", "N5", "N9", "N7"}));
    QVERIFY(!w.action("N9")->menu() && !w.action("N7")->menu());
    QCOMPARE(names(w->findChild<QMenu*>("N1")->actions()), QStringList({"N2", "N3", "N13", "N21"}));
    QCOMPARE(names(w->findChild<QMenu*>("N5")->actions()), QStringList({"N10", "N11", "N12", "N6", "N14"}));
    QVERIFY(w.action("N3")->isSeparator());
    QVERIFY(w.action("N6")->isSeparator());
}

void TestMainWindow::nothingHappensBeforeStart_data() {
    QTest::addColumn<QString>("command"); // a menu item, or "key:<Qt key>"
    for (const char* item : {"N13", "N21", "N10", "N11", "N12", "N14"})
        QTest::newRow(item) << QString::fromLatin1(item);
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Left, Qt::Key_Up, Qt::Key_Space, Qt::Key_Down})
        QTest::addRow("key %x", key) << QStringLiteral("key:%1").arg(key);
}

void TestMainWindow::nothingHappensBeforeStart() {
    QFETCH(QString, command);
    WindowFixture w;
    if (command.startsWith("key:")) {
        sendKey(&w.form(), command.mid(4).toInt());
        sendKey(&w->Image1(), command.mid(4).toInt());
    } else {
        w.trigger(command.toLatin1().constData());
    }
    QVERIFY(!w->started);
    QVERIFY(!w->board);
    QVERIFY(w->Image1().Picture().Bitmap().Empty());
}

void TestMainWindow::startDrawsTheBoard() {
    WindowFixture w;
    const QSize windowBefore = w->size();
    // Once the window has shown, Start is made ready: the image's memory is waiting for it.
    const TBitmap& picture = w->Image1().Picture().Bitmap();
    QVERIFY(QTest::qWaitFor([&] { return picture.Reserved(); }));
    w.start();
    QVERIFY(!picture.Reserved()); // and Start took it
    QVERIFY(w->started);
    QVERIFY(w->board);
    TImage& image = w->Image1();
    QCOMPARE(image.size(), QSize(256, 336));
    QCOMPARE(image.Picture().Bitmap().Width(), 256);
    QCOMPARE(image.Picture().Bitmap().Height(), 336);
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QCOMPARE(w->size(), w->minimumSize());
    QCOMPARE(w->width(), windowBefore.width() - 257 + 258);
    QCOMPARE(w.board().canvas, &image.Canvas());
    // Walls in columns 0 and 15 and rows 1 and 20, in the wall tile's colour.
    const TColor wall = WindowFixture::tileColour(tileWall);
    for (const auto& [col, row] :
         std::vector<std::pair<int, int>>{{0, 1}, {0, 10}, {15, 20}, {7, 1}, {7, 20}})
        QCOMPARE(w.screenAt(col, row), wall);
    QCOMPARE(w.screenAt(5, 10), clWhite);
    // The score is written in row 0.
    bool scoreInk = false;
    for (int x = 1; x < 60 && !scoreInk; ++x)
        for (int y = 0; y < 16 && !scoreInk; ++y)
            scoreInk = w.pixel(x, y) != clWhite;
    QVERIFY(scoreInk);
    // The first piece is drawn in its tile at its spawn, and the game runs.
    const TDiamonds& piece = *w.board().piece;
    QCOMPARE(piece.row, 2);
    QCOMPARE(piece.col, 7);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            if (piece.shape(i, j) == 1)
                QCOMPARE(w.screenAt(piece.col + j - 1, piece.row + i - 1),
                         WindowFixture::tileColour(piece.tile));
    QVERIFY(w.board().getrunning());
    QVERIFY(w.board().timer->Active());
    // What the canvas holds is what the window shows.
    const QImage shown = image.grab().toImage();
    const int scale = qRound(shown.devicePixelRatio());
    QCOMPARE(shown.pixelColor(8 * scale, 24 * scale),
             QColor(int(wall & 0xFF), int((wall >> 8) & 0xFF), int(wall >> 16)));
}

// Start is made ready off screen once the window shows; until the player chooses Start the image
// shows nothing but the panel's face: no walls, no piece, no score.
void TestMainWindow::imageStaysEmptyUntilStart() {
    WindowFixture w;
    TImage& image = w->Image1();
    QVERIFY(QTest::qWaitFor([&] { return image.Picture().Bitmap().Reserved(); }));
    QCoreApplication::processEvents();
    QVERIFY(image.Picture().Bitmap().Empty());
    const QImage shown = image.grab().toImage();
    const QRgb face = shown.pixel(0, 0);
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != face)
                QFAIL(qPrintable(QStringLiteral("the image shows something at %1,%2 before Start").arg(x).arg(y)));
    QCOMPARE(QColor(face), w->palette().color(QPalette::Window));
}

// The pieces of a game come from its seed alone: making Start ready draws none of them.
void TestMainWindow::startPlaysTheSeedsPieces() {
    constexpr std::uint32_t seed = 20261215;
    constexpr int pieces = 4;
    TBitmap sheet;
    QVERIFY(sheet.LoadFromResourceID(tileSheetResource));
    TDispGroup alone(sheet, standardBoard, seed);
    WindowFixture w(seed);
    QVERIFY(QTest::qWaitFor([&] { return w->Image1().Picture().Bitmap().Reserved(); }));
    w.start();
    for (int k = 0; k < pieces; ++k) {
        QCOMPARE(w.board().piece->kind, alone.piece->kind);
        QCOMPARE(w.board().piece->tile, alone.piece->tile);
        w.board().newpiece();
        alone.newpiece();
    }
}

void TestMainWindow::pauseAndReturnToggleAlike_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("state");
    for (const char* command : {"Return", "Enter", "N21"})
        for (const char* state : {"running", "paused", "over"})
            QTest::addRow("%s %s", command, state) << command << state;
}

void TestMainWindow::pauseAndReturnToggleAlike() {
    QFETCH(QString, command);
    QFETCH(QString, state);
    WindowFixture w;
    w.start();
    w.enterState(state);
    const auto toggle = [&] {
        if (command == "N21")
            w.trigger("N21");
        else
            sendKey(&w.form(), command == "Return" ? Qt::Key_Return : Qt::Key_Enter);
    };
    const bool before = w.board().getrunning();
    QCOMPARE(before, state == "running");
    toggle();
    QCOMPARE(w.board().getrunning(), !before);
    QCOMPARE(w.board().timer->Active(), !before);
    toggle();
    QCOMPARE(w.board().getrunning(), before);
}

void TestMainWindow::keysReachTheGameFromEveryChild_data() {
    QTest::addColumn<QString>("target"); // designer name; empty for the window itself
    QTest::addColumn<bool>("autoRepeat");
    for (const char* target : {"", "Panel1", "Image1", "StatusBar1", "MainMenu1", "ClientArea"}) {
        QTest::addRow("%s", *target ? target : "window") << target << false;
        QTest::addRow("%s auto-repeat", *target ? target : "window") << target << true;
    }
}

void TestMainWindow::keysReachTheGameFromEveryChild() {
    QFETCH(QString, target);
    QFETCH(bool, autoRepeat);
    WindowFixture w;
    w.start();
    QWidget* receiver = childNamed(w.form(), target);
    QVERIFY(receiver);
    const auto press = [&](Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(receiver, &event);
        QVERIFY(event.isAccepted());
    };
    const int col = w.board().piece->col;
    const int row = w.board().piece->row;
    press(Qt::Key_Left);
    QCOMPARE(w.board().piece->col, col - 1);
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    QCOMPARE(w.board().piece->col, col + 1);
    press(Qt::Key_Down);
    QCOMPARE(w.board().piece->row, row + 1);
    press(Qt::Key_Return);
    QVERIFY(!w.board().getrunning());
    press(Qt::Key_Enter);
    QVERIFY(w.board().getrunning());
}

void TestMainWindow::speedCommands() {
    WindowFixture w;
    w.start();
    QCOMPARE(w.board().getinterval(), 500u);
    for (std::uint32_t expected : {400u, 300u, 200u, 100u, 1u, 1u}) {
        w.trigger("N11");
        QCOMPARE(w.board().getinterval(), expected);
        QVERIFY(w.board().timer->Active());
    }
    w.trigger("N10");
    QCOMPARE(w.board().getinterval(), 101u);
    w.trigger("N10");
    QCOMPARE(w.board().getinterval(), 201u);
    w.trigger("N12");
    QCOMPARE(w.board().getinterval(), 500u);
}

void TestMainWindow::slowingDownStopsAtTheLongestInterval() {
    WindowFixture w;
    w.start();
    w.board().setinterval(TTimer::MaxInterval - 50);
    w.trigger("N10");
    QCOMPARE(w.board().getinterval(), TTimer::MaxInterval);
    w.trigger("N10");
    QCOMPARE(w.board().getinterval(), TTimer::MaxInterval);
    QVERIFY(w.board().timer->Active());
    w.trigger("N11");
    QCOMPARE(w.board().getinterval(), TTimer::MaxInterval - 100);
}

void TestMainWindow::gridToggles() {
    WindowFixture w;
    w.start();
    // A point of the vertical grid line on the left edge of column 1, clear of the piece.
    QCOMPARE(w.pixel(16, 88), clWhite);
    w.trigger("N14");
    QVERIFY(w.board().gridon);
    QCOMPARE(w.pixel(16, 88), gridColour);
    w.trigger("N14");
    QVERIFY(!w.board().gridon);
    QCOMPARE(w.pixel(16, 88), clWhite);
}

void TestMainWindow::freshStartResets_data() {
    QTest::addColumn<QString>("state");
    QTest::newRow("running") << "running";
    QTest::newRow("paused") << "paused";
    QTest::newRow("over") << "over";
}

void TestMainWindow::freshStartResets() {
    QFETCH(QString, state);
    WindowFixture w;
    w.start();
    w.trigger("N11");
    w.trigger("N14");
    w.board().score = 30;
    w.enterState(state);
    w.start();
    TDispGroup& fresh = w.board();
    QCOMPARE(fresh.score, 0);
    QCOMPARE(fresh.getinterval(), TDispGroup::startInterval);
    QVERIFY(!fresh.gridon);
    QVERIFY(fresh.getrunning());
    QVERIFY(fresh.timer->Active());
    QCOMPARE(fresh.piece->state, 1);
    QCOMPARE(fresh.cells[fresh.top][fresh.left], cellEmpty);
    // The old picture is gone: no grid line, no game-over text.
    QCOMPARE(w.pixel(16, 88), clWhite);
    QCOMPARE(w.screenAt(7, 10), clWhite);
    QCOMPARE(w->Image1().size(), QSize(256, 336));
}

void TestMainWindow::sheetFailureIsReported() {
    WindowFixture w;
    w->sheetResource = 999;
    QString report;
    whileModal([&](QWidget& modal) {
        if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
            QCOMPARE(box->icon(), QMessageBox::Critical);
            report = box->text();
        }
    });
    w.start();
    QVERIFY(report.contains("999"));
    QVERIFY(!w->started);
    QVERIFY(!w->board);
    sendKey(&w.form(), Qt::Key_Left);
    w.trigger("N13");
}

// What a screen reader reads of the board: its name, and a description that follows the score
// and the state as they change, whether a command, a key or a tick changed them.
void TestMainWindow::boardDescriptionFollowsTheGame() {
    WindowFixture w;
    QAccessibleInterface* board = QAccessible::queryAccessibleInterface(&w->Image1());
    QVERIFY(board);
    QCOMPARE(board->text(QAccessible::Name), QStringLiteral("游戏区"));
    const auto description = [&] { return board->text(QAccessible::Description); };
    QCOMPARE(description(), QStringLiteral("未开始"));
    w.start();
    QCOMPARE(description(), QStringLiteral("得分:0，进行中"));
    w.trigger("N21");
    QCOMPARE(description(), QStringLiteral("得分:0，已暂停"));
    QTest::keyClick(&w.form(), Qt::Key_Return);
    QCOMPARE(description(), QStringLiteral("得分:0，进行中"));
    // A tick that removes a row changes the score; the frame it draws brings the description.
    w.trigger("N21");
    TDispGroup& game = w.board();
    for (int c = game.left; c < game.right; ++c)
        game.cells[game.bottom - 1][c] = c == 5 ? cellEmpty : cellBlock;
    game.piece = std::make_unique<TDiamonds>(firstPieceTile, 4, game.bottom - 3, 1);
    game.ontick();
    QVERIFY2(QTest::qWaitFor([&] { return description() == QStringLiteral("得分:15，已暂停"); }),
             qPrintable(description()));
    QTest::keyClick(&w.form(), Qt::Key_Return);
    w.endGame();
    QVERIFY2(QTest::qWaitFor([&] { return description() == QStringLiteral("得分:15，游戏结束"); }),
             qPrintable(description()));
    w.trigger("N21"); // resuming a finished game runs it again
    QCOMPARE(description(), QStringLiteral("得分:15，进行中"));
}

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
