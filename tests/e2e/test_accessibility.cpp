// The game as a screen reader meets it, through AT-SPI on a private D-Bus session, while the
// game runs on Xvfb under a window manager and is played with real keys and clicks: the tree it
// reads, which object has the focus, the events it receives during a game, and the actions it
// performs, which must return at once and do only what the same menu command does. The steps
// share one program and run in the order they are declared; each needs the earlier ones.
//
// The addresses are the build's settings (KELVANE_HOMEPAGE_URL, KELVANE_MAIL_ADDRESS), handed to
// this test by the build; every other text is the game's own words, written out.

#include "FormLayout.h"
#include "GameMenu.h"
#include "PlayedBoard.h"
#include "RunningGame.h"
#include "ScreenReader.h"
#include <QTest>
#include <chrono>

using namespace std::chrono_literals;
using described::over;
using described::paused;
using described::running;

// Fails the step with `failure`, a check's answer, unless it is empty.
#define VERIFY_EMPTY(failure)                                                                                \
    do {                                                                                                     \
        const QString answer = (failure);                                                                    \
        QVERIFY2(answer.isEmpty(), qPrintable(answer));                                                      \
    } while (false)

namespace {

constexpr auto screenTimeout = 5s;
constexpr auto eventTimeout = ScreenReader::eventTimeout;
constexpr auto heardTimeout = 2s; // for the first events once the listener is registered
constexpr auto gameOverTimeout = 20s;
constexpr auto exitTimeout = 5s;
constexpr int pieceLimit = 40; // pieces played at most before a row must be removed
constexpr QPoint gridPixel{standardTileSize * standardBoard.left + 8, standardTileSize* standardBoard.top};
const QRgb gridColour = qRgb(0xF0, 0xF0, 0xFF); // $FFF0F0

const QString aboutCaption = QStringLiteral("关于");
const QString closeButton = QStringLiteral("关闭");
const QString helpName = QStringLiteral("游戏控制");
const QString linkFailed = QStringLiteral("无法打开链接");
const QString okButton = QStringLiteral("确定"); // Qt's own, in Chinese from the program's start
const QString homePageAddress = QStringLiteral(KELVANE_HOMEPAGE_URL);
const QString mailAddress = QStringLiteral(KELVANE_MAIL_ADDRESS);
// The links' names: their labels and addresses.
const QString homePageLink = QStringLiteral("主页: ") + homePageAddress;
const QString mailLink = QStringLiteral("邮箱: ") + mailAddress;
// The keyboard help, line by line, spaces and all.
const QString help = QStringLiteral("游戏控制：  \n"
                                    "    ←、→       左右移动方块\n"
                                    "    ↑、空格   方块变形\n"
                                    "    ↓               方块下落");

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void boardHasTheFocusBeforeStart();
    void aboutOpensAtOnceFromItsMenuItem();
    void aboutBoxReadsAsAModalBox();
    void tabStopsAreNamed();
    void linksOpen_data();
    void linksOpen();
    void actionsWithTheAboutBoxOpenBeforeStartChangeNothing();
    void closingTheAboutBoxGivesTheBoardTheFocus();
    void aboutFromTheMenuBarGivesTheBoardTheFocusBack();
    void actionsBeforeStartChangeNothing();
    void startGivesTheBoardTheFocus();
    void pauseAndContinueAreAnnounced_data();
    void pauseAndContinueAreAnnounced();
    void removedRowIsAnnounced();
    void actionsWhilePausedKeepTheBoard();
    void gameOverIsAnnounced();
    void actionsAfterGameOverKeepTheBoard();
    void startClickedInTheMenuGivesTheBoardTheFocus();
    void exitWithTheAboutBoxOpenEndsTheProgram();

private:
    [[nodiscard]] qsizetype now() { return reader_.events().count(); }
    // Empty when the actions returned at once and left the board described as `descriptions`
    // says (see ScreenReader::act).
    [[nodiscard]] QString act(const QList<AccessibleAction>& actions, const QStringList& descriptions = {}) {
        return reader_.act(actions, command::boardName, descriptions);
    }
    [[nodiscard]] QString announced(qsizetype from, const QString& text) {
        return reader_.announced(from, command::boardName, text);
    }
    // Waits for the program to show `count` windows: the main window, the About box, a message.
    bool waitForWindows(qsizetype count) {
        return game_.waitForWindows([count](const QList<quint64>& shown) { return shown.size() == count; },
                                    screenTimeout);
    }

    ScreenReader reader_;
    DisplayChoice choice_ = DisplayChoice::fromEnvironment();
    RunningGame game_{choice_};
    TileSheet sheet_;
    MainLayout main_ = mainLayout();
    PlayedBoard board_{game_, reader_.events(), command::boardName, main_.image};
    QList<QRect> captions_;
    int score_ = 0;
};

void AccessibilityTest::initTestCase() {
    QVERIFY2(choice_.scale == 1, "these checks are written for scale 1");
    VERIFY_EMPTY(reader_.start(game_, gameUnderTest(QStringLiteral(KELVANE_EXECUTABLE)), QStringLiteral("Kelvane")));
    captions_ = menu::waitForCaptions(game_);
    QVERIFY2(captions_.size() == menu::captionCount,
             qPrintable(QStringLiteral("%1 captions on the menu bar").arg(captions_.size())));
}

void AccessibilityTest::cleanup() {
    game_.saveLastScreenIfFailed(QStringLiteral("accessibility"));
}

void AccessibilityTest::cleanupTestCase() {
    game_.stop();
    reader_.stop();
}

void AccessibilityTest::boardHasTheFocusBeforeStart() {
    QList<AccessibleNode> nodes;
    VERIFY_EMPTY(reader_.focusedInTree(command::boardName, &nodes));
    // The menu items read as their captions, each with the action that opens or runs it.
    QStringList items;
    for (const AccessibleNode& node : nodes) {
        if (node.role == QLatin1String("menu item")) {
            items << node.name;
            QVERIFY2(node.actions.contains("Press") || node.actions.contains("ShowMenu"),
                     qPrintable(describe(nodes)));
        }
    }
    const QStringList captions{"游戏",          "开始",          "重新开始",        "暂停/继续",       "设置",
                               "速度减慢100ms", "速度加快100ms", "正常速度(500ms)", "网格(显示/关闭)", "关于",
                               "退出"};
    QVERIFY2(items == captions, qPrintable(describe(nodes)));
    const AccessibleNode* board = findNode(nodes, command::boardName, QStringLiteral("canvas"));
    QVERIFY2(board && board->description == described::notStarted && board->focusable,
             qPrintable(describe(nodes)));
}

// Opened through its menu item's action, which returns at once, the box then runs its own loop.
// Its texts, set as it opens, are the first name changes the listener can hear: until they come,
// the program may not know of the listener yet, and the box is closed and opened again.
void AccessibilityTest::aboutOpensAtOnceFromItsMenuItem() {
    bool heard = false;
    for (int attempt = 0; attempt < 3 && !heard; ++attempt) {
        const qsizetype from = now();
        VERIFY_EMPTY(act({command::about}, {described::notStarted}));
        QVERIFY2(waitForWindows(2), "no window titled 关于 appeared");
        heard = reader_.events()
                    .waitFor(
                        from,
                        [](const AccessibleEvent& e) { return isEvent(e, atspi::nameChanged, "(Ver 2.9)"); },
                        heardTimeout)
                    .has_value();
        if (heard) {
            VERIFY_EMPTY(reader_.focusWentTo(from, closeButton));
        } else {
            QVERIFY2(game_.x().keys({"Escape"}) && waitForWindows(1), "the About box did not close");
        }
    }
    QVERIFY2(heard,
             qPrintable("the listener never heard the About box open:\n" + reader_.events().describe()));
}

void AccessibilityTest::aboutBoxReadsAsAModalBox() {
    QList<AccessibleNode> nodes;
    VERIFY_EMPTY(reader_.focusedInTree(closeButton, &nodes));
    const AccessibleNode* dialog = findNode(nodes, aboutCaption, QStringLiteral("dialog"));
    // Modal, and described by the game's name and version, which a screen reader says with its name.
    QVERIFY2(dialog && dialog->modal && dialog->description == QStringLiteral("Kelvane(简洁版) (Ver 2.9)"),
             qPrintable(describe(nodes)));
    // Its children, in order, by role and name; the English help, hidden, is not among them.
    const QStringList expected{"image Kelvane 图标", "label Kelvane(简洁版)", "label (Ver 2.9)",
                               "label 主页:",        "link " + homePageLink, "label 邮箱:",
                               "link " + mailLink,  "text " + helpName,      "push button " + closeButton};
    QVERIFY2(childrenOf(nodes, dialog) == expected, qPrintable(describe(nodes)));
    for (const auto& [link, label] :
         {std::pair{homePageLink, QStringLiteral("主页:")}, std::pair{mailLink, QStringLiteral("邮箱:")}}) {
        const AccessibleNode* node = findNode(nodes, link, QStringLiteral("link"));
        QVERIFY2(node->focusable && node->actions.contains("Press") && node->labelledBy == QStringList{label},
                 qPrintable(describe(nodes)));
    }
    QCOMPARE(findNode(nodes, helpName, QStringLiteral("text"))->text, help);
}

// From the close button, which has the focus, Tab goes round the box; each stop is named. In the
// help, Down moves the caret to the next line, which a screen reader then reads.
void AccessibilityTest::tabStopsAreNamed() {
    for (const QString& stop : {homePageLink, mailLink, helpName, closeButton}) {
        if (stop == closeButton) {
            const qsizetype from = now();
            QVERIFY2(game_.x().keys({"Down"}), qPrintable(game_.x().lastFailure()));
            const int secondLine = static_cast<int>(help.indexOf(QLatin1Char('\n'))) + 1;
            QVERIFY2(reader_.events().waitFor(
                         from,
                         [&](const AccessibleEvent& e) { return isEvent(e, atspi::caretMoved, helpName, secondLine); },
                         eventTimeout),
                     qPrintable("Down in the help moved no caret to its second line:\n" +
                                reader_.events().describe(from)));
        }
        const qsizetype from = now();
        QVERIFY2(game_.x().keys({"Tab"}), qPrintable(game_.x().lastFailure()));
        const auto focus = reader_.events().waitFor(
            from, [](const AccessibleEvent& e) { return isEvent(e, atspi::focus); }, eventTimeout);
        QVERIFY2(focus, qPrintable(QStringLiteral("Tab towards %1 moved no focus:\n").arg(stop) +
                                   reader_.events().describe(from)));
        QCOMPARE(reader_.events().events()[*focus].name, stop);
    }
}

void AccessibilityTest::linksOpen_data() {
    QTest::addColumn<bool>("mail");   // or the home page
    QTest::addColumn<QString>("how"); // a key pressed on the focused link, or its action
    QTest::newRow("home page by Return") << false << QStringLiteral("Return");
    QTest::newRow("mail by Space") << true << QStringLiteral("space");
    QTest::newRow("home page by its action") << false << QStringLiteral("Press");
    QTest::newRow("mail by its action") << true << QStringLiteral("Press");
}

// No program here opens links, so the box says it could not: the sign that the link was opened.
void AccessibilityTest::linksOpen() {
    QFETCH(bool, mail);
    QFETCH(QString, how);
    const QString address = mail ? mailAddress : homePageAddress;
    const QString link = mail ? mailLink : homePageLink;
    const qsizetype from = now();
    if (how == QLatin1String("Press")) {
        VERIFY_EMPTY(act({{link, QStringLiteral("link"), how}}));
    } else {
        VERIFY_EMPTY(act({{link, QStringLiteral("link"), QStringLiteral("SetFocus")}}));
        VERIFY_EMPTY(reader_.focusWentTo(from, link));
        QVERIFY2(game_.x().keys({how}), qPrintable(game_.x().lastFailure()));
    }
    const auto said = reader_.events().waitFor(
        from,
        [&](const AccessibleEvent& e) {
            return isEvent(e, atspi::showingChanged, {}, 1) && e.name.startsWith(linkFailed) &&
                   e.name.contains(address);
        },
        eventTimeout);
    QVERIFY2(said && waitForWindows(3),
             qPrintable("no message that the link failed:\n" + reader_.events().describe(from)));
    // Its button has the focus, and reads in Chinese: the program loaded Qt's texts as it started.
    VERIFY_EMPTY(reader_.focusWentTo(from, okButton));
    QVERIFY2(game_.x().keys({"Return"}) && waitForWindows(2), "the message did not close");
}

// A second 关于 only raises the box; the other commands do nothing before a game.
void AccessibilityTest::actionsWithTheAboutBoxOpenBeforeStartChangeNothing() {
    VERIFY_EMPTY(
        act(QList<AccessibleAction>{command::about, command::restart, command::pause, command::grid} +
                command::boardKeeping,
            {described::notStarted}));
    QVERIFY2(waitForWindows(2), "not the one About box open");
}

void AccessibilityTest::closingTheAboutBoxGivesTheBoardTheFocus() {
    const qsizetype from = now();
    QVERIFY2(game_.x().keys({"Escape"}) && waitForWindows(1), "Escape did not close the About box");
    VERIFY_EMPTY(reader_.focusWentTo(from, command::boardName));
    VERIFY_EMPTY(reader_.focusedInTree(command::boardName));
}

// With the menu bar holding the focus (Alt), a screen reader opens the box by its action; once it
// closes, the board has the focus, not the menu bar that had it before.
void AccessibilityTest::aboutFromTheMenuBarGivesTheBoardTheFocusBack() {
    qsizetype from = now();
    QVERIFY2(game_.x().keys({"Alt_L"}), qPrintable(game_.x().lastFailure()));
    VERIFY_EMPTY(reader_.focusWentTo(from, QStringLiteral("游戏")));
    from = now();
    VERIFY_EMPTY(act({command::about}));
    QVERIFY2(waitForWindows(2), "the About box did not open");
    VERIFY_EMPTY(reader_.focusWentTo(from, closeButton));
    from = now();
    QVERIFY2(game_.x().keys({"Escape"}) && waitForWindows(1), "Escape did not close the About box");
    VERIFY_EMPTY(reader_.focusWentTo(from, command::boardName));
}

void AccessibilityTest::actionsBeforeStartChangeNothing() {
    VERIFY_EMPTY(act(QList<AccessibleAction>{command::restart, command::pause, command::grid, command::grid} +
                         command::boardKeeping,
                     {described::notStarted}));
    QVERIFY2(!findBoard(game_.grab(), game_.mainRect(), sheet_), "a board shows before Start");
}

// As a keyboard user starts: F10 to the menu bar, Down into "游戏", Return on "开始". The board
// then has the focus, which tells the new game, once.
void AccessibilityTest::startGivesTheBoardTheFocus() {
    for (const auto& [key, focused] : {std::pair{"F10", "游戏"}, std::pair{"Down", "开始"}}) {
        const qsizetype from = now();
        QVERIFY2(game_.x().keys({key}), qPrintable(game_.x().lastFailure()));
        VERIFY_EMPTY(reader_.focusWentTo(from, QString::fromUtf8(focused)));
    }
    const qsizetype from = now();
    QVERIFY2(game_.x().keys({"Return"}), qPrintable(game_.x().lastFailure()));
    VERIFY_EMPTY(reader_.focusWentTo(from, command::boardName));
    VERIFY_EMPTY(reader_.toldByFocus(from, command::boardName, running(0)));
    VERIFY_EMPTY(reader_.focusedInTree(command::boardName));
    QVERIFY2(
        board_.waitFor([](const BoardView& view) { return view.wallMismatch().isEmpty(); }, screenTimeout),
        "no board on screen after Start");
}

void AccessibilityTest::pauseAndContinueAreAnnounced_data() {
    QTest::addColumn<QString>("description");
    QTest::newRow("Return pauses") << paused(0);
    QTest::newRow("Return continues") << running(0);
}

void AccessibilityTest::pauseAndContinueAreAnnounced() {
    QFETCH(QString, description);
    const qsizetype from = now();
    QVERIFY2(game_.x().keys({"Return"}), qPrintable(game_.x().lastFailure()));
    VERIFY_EMPTY(announced(from, description));
}

// Each piece is placed while the game is paused, then the game goes on, until a row is full.
void AccessibilityTest::removedRowIsAnnounced() {
    const qsizetype from = now();
    for (int piece = 0; piece < pieceLimit && score_ == 0; ++piece) {
        QVERIFY2(
            board_.waitFor([](const BoardView& view) { return !view.pieceCells().isEmpty(); }, screenTimeout),
            qPrintable(QStringLiteral("piece %1 did not show:\n").arg(piece + 1) +
                       reader_.events().describe(from)));
        // The tick that brings a piece removes the full rows of the last one.
        score_ = board_.highestScore(from);
        const QString failure = score_ == 0 ? board_.placePiece() : QString();
        QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("piece %1: ").arg(piece + 1) + failure));
    }
    QVERIFY2(score_ > 0 && score_ % TDispGroup::rowScore == 0,
             qPrintable(QStringLiteral("no row removed in %1 pieces; score %2").arg(pieceLimit).arg(score_)));
    VERIFY_EMPTY(announced(from, running(score_)));
}

// Paused, the board stays exactly as it is, whatever the actions; the grid shows and goes as its
// command says, leaving its last lines on the right wall and the floor; pausing and continuing
// by action toggle as the command does.
void AccessibilityTest::actionsWhilePausedKeepTheBoard() {
    const qsizetype from = now();
    QVERIFY2(game_.x().keys({"Return"}), qPrintable(game_.x().lastFailure()));
    // The game ran on while the removed row was told, so another row may have gone by the pause.
    const int score = board_.describedScore(from, described::pausedState, screenTimeout);
    QVERIFY2(score >= score_ && score % TDispGroup::rowScore == 0,
             qPrintable("not paused, or at a wrong score:\n" + reader_.events().describe(from)));
    score_ = score;
    VERIFY_EMPTY(announced(from, paused(score_)));
    const QRect playfield(QPoint(standardBoard.left, standardBoard.top) * standardTileSize,
                          QPoint(standardBoard.right, standardBoard.bottom) * standardTileSize -
                              QPoint(1, 1));
    const QImage gridOff = board_.image().copy(playfield);
    qsizetype gridFrom = now();
    VERIFY_EMPTY(act({command::grid}, {paused(score_)}));
    QCOMPARE(board_.image().pixel(gridPixel), gridColour);
    VERIFY_EMPTY(reader_.notified(gridFrom, {QStringLiteral("网格:显示")}));
    gridFrom = now();
    VERIFY_EMPTY(act({command::grid}, {paused(score_)}));
    QVERIFY2(board_.image().copy(playfield) == gridOff, "the playfield changed with the grid on and off");
    VERIFY_EMPTY(reader_.notified(gridFrom, {QStringLiteral("网格:关闭")}));
    const QImage before = board_.image();
    VERIFY_EMPTY(
        act(command::boardKeeping + QList<AccessibleAction>{command::pause, command::pause},
            QStringList(command::boardKeeping.size(), paused(score_)) << running(score_) << paused(score_)));
    QVERIFY2(board_.image() == before, "the paused board changed");
}

// Five times faster is the floor, 1 ms; Restart goes on with an empty board and the score, and
// the pieces then fall unguided until one has no room.
void AccessibilityTest::gameOverIsAnnounced() {
    // One at a time, each speed told before the next: a screen reader reads a notification's
    // text when it comes to it, by when a quicker next one would have changed it.
    for (const char* speed : {"速度:400ms", "速度:300ms", "速度:200ms", "速度:100ms", "速度:1ms"}) {
        const qsizetype faster = now();
        VERIFY_EMPTY(act({command::faster}, {paused(score_)}));
        VERIFY_EMPTY(reader_.notified(faster, {QString::fromUtf8(speed)}));
    }
    const qsizetype from = now();
    VERIFY_EMPTY(act({command::restart}));
    const int score = board_.describedScore(from, described::overState, gameOverTimeout);
    QVERIFY2(score >= score_ && score % TDispGroup::rowScore == 0,
             qPrintable("no game over, or at a wrong score:\n" + reader_.events().describe(from)));
    score_ = score;
    VERIFY_EMPTY(announced(from, over(score_)));
}

// Over, the board stays as it is; the grid, which redraws it, leaves it over; Start then begins a
// fresh game at once, as its command does.
void AccessibilityTest::actionsAfterGameOverKeepTheBoard() {
    const QImage before = board_.image();
    VERIFY_EMPTY(act(command::boardKeeping, {over(score_)}));
    QVERIFY2(board_.image() == before, "the board changed after the game was over");
    VERIFY_EMPTY(act({command::grid, command::grid}, {over(score_)}));
    const qsizetype from = now();
    VERIFY_EMPTY(act({command::start}, {running(0)}));
    VERIFY_EMPTY(announced(from, running(0)));
    const auto freshBoard = [](const BoardView& view) {
        const Cells piece = view.pieceCells();
        return !piece.isEmpty() && view.playfieldMismatch(piece, view.tileAt(piece.first())).isEmpty();
    };
    QVERIFY2(board_.waitFor(freshBoard, screenTimeout), "Start did not show an empty board with a new piece");
}

// Chosen with the mouse, Start is told too: once the menu is gone a screen reader hears that the
// board has the focus again, with the new game (Qt hands the focus back from a menu without a
// word, which would leave it on the menu item "开始"), and no announcement says it twice.
void AccessibilityTest::startClickedInTheMenuGivesTheBoardTheFocus() {
    qsizetype from = now();
    QVERIFY2(game_.x().keys({"Return"}), qPrintable(game_.x().lastFailure()));
    VERIFY_EMPTY(announced(from, paused(0)));
    QString failure;
    const QList<QRect> items = menu::openGameMenu(game_, captions_, &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    from = now();
    QVERIFY2(!items.isEmpty() && game_.x().click(items[0].center()), qPrintable(game_.x().lastFailure()));
    VERIFY_EMPTY(reader_.focusWentTo(from, command::boardName));
    VERIFY_EMPTY(reader_.toldByFocus(from, command::boardName, running(0)));
}

// The commands work behind the box as their menu items would; Exit closes it and ends the game.
void AccessibilityTest::exitWithTheAboutBoxOpenEndsTheProgram() {
    QString failure = act({command::about});
    QVERIFY2(failure.isEmpty() && waitForWindows(2), qPrintable("no About box: " + failure));
    VERIFY_EMPTY(act({command::pause, command::start}, {paused(0), running(0)}));
    VERIFY_EMPTY(reader_.act({command::exit}));
    VERIFY_EMPTY(game_.waitForExit(exitTimeout));
}

QTEST_MAIN(AccessibilityTest)
#include "test_accessibility.moc"
