// The real program in a real X server, driven as a player drives it: mouse clicks on the menu,
// key presses on the board, and checks on the pixels of screenshots. The steps share one game
// and run in the order they are declared; each later step needs the earlier ones.

#include "BoardView.h"
#include "GameMenu.h"
#include "RunningGame.h"
#include "ScreenScan.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr auto screenTimeout = 5s;
constexpr auto exitTimeout = 5s;
constexpr int longerThanATickMs = 800;
constexpr qint64 startIntervalMs = 500; // the fall is one row per 500 ms at the start
constexpr QSize screenSize{1024, 768};
constexpr QSize aboutClientSize{319, 245};
constexpr QRect aboutCloseButton{240, 216, 75, 25};
constexpr QRect aboutTitleLabel{72, 50, 144, 16};
constexpr QRect aboutHelpMemo{51, 136, 246, 72};
constexpr int statusBarHeight = 19;
constexpr int bevelWidth = 1;
constexpr int centringSlack = 2; // rounding of (screen - window) / 2
constexpr int minGlyphInk = 20;  // ink pixels of a rendered two-character caption

using menu::aboutItem;
using menu::captionCount;
using menu::exitItem;
const QString mainCaption = QStringLiteral("Kelvane(简洁版)");
const QString aboutCaption = QStringLiteral("关于");

// Centred on the screen, give or take the rounding of the halves.
bool isCentred(const QRect& rect) {
    const QPoint twiceOffset = rect.topLeft() * 2 + QPoint(rect.width(), rect.height());
    return qAbs(twiceOffset.x() - screenSize.width()) <= centringSlack &&
           qAbs(twiceOffset.y() - screenSize.height()) <= centringSlack;
}

QString describe(const QRect& rect) {
    return QStringLiteral("%1x%2+%3+%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
}

} // namespace

class E2eGame : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void mainWindowIsCentredWithItsTitle();
    void menuBarShowsFourDistinctCaptions();
    void startFromTheGameMenu();
    void boardIsDrawnTileByTile();
    void pausedPieceStaysPut();
    void pausedPieceFollowsTheKeys_data();
    void pausedPieceFollowsTheKeys();
    void returnContinuesTheFall();
    void aboutBoxOpensAndCloses();
    void exitEndsTheProgram();

private:
    void openGameMenu(QList<QRect>* items);
    void checkFirstPiece(const BoardView& view);
    [[nodiscard]] Cells pieceNow();
    // Polls until the piece on screen satisfies `expected`; `seen` gets the last piece read.
    bool waitForPiece(const std::function<bool(const Cells&)>& expected, Cells* seen);

    RunningGame game_;
    TileSheet sheet_{QStringLiteral(KELVANE_TILE_SHEET)};
    QList<QRect> captions_;
    std::optional<QPoint> boardOrigin_;
    Cells piece_;
    QList<QPoint> centres_; // where the piece's centre cell may be
    int ticksBeforePause_ = 0;
};

Cells E2eGame::pieceNow() {
    return BoardView(game_.grab(), *boardOrigin_, sheet_).pieceCells();
}

bool E2eGame::waitForPiece(const std::function<bool(const Cells&)>& expected, Cells* seen) {
    bool found = false;
    game_.waitForScreen(
        [&](const QImage& screen) {
            *seen = BoardView(screen, *boardOrigin_, sheet_).pieceCells();
            found = expected(*seen);
            return found;
        },
        screenTimeout);
    return found;
}

void E2eGame::initTestCase() {
    QVERIFY2(!sheet_.isNull(), KELVANE_TILE_SHEET);
    // KELVANE_E2E_GAME runs another build of the game, e.g. a sanitized one, through the same steps.
    const QString executable = qEnvironmentVariable("KELVANE_E2E_GAME", QStringLiteral(KELVANE_EXECUTABLE));
    const QString failure = game_.start(executable, QStringLiteral("Kelvane"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void E2eGame::cleanup() {
    game_.saveLastScreenIfFailed(QStringLiteral("e2e"));
}

void E2eGame::cleanupTestCase() {
    game_.stop();
}

void E2eGame::mainWindowIsCentredWithItsTitle() {
    QCOMPARE(game_.x().windowName(game_.mainWindow()), mainCaption);
    QVERIFY2(isCentred(game_.mainRect()), qPrintable(describe(game_.mainRect())));
}

void E2eGame::menuBarShowsFourDistinctCaptions() {
    captions_ = menu::waitForCaptions(game_);
    QVERIFY2(captions_.size() == captionCount,
             qPrintable(QStringLiteral("%1 captions on the menu bar").arg(captions_.size())));
    const QImage& screen = game_.lastScreen();
    for (int i = 0; i < captionCount; ++i) {
        QVERIFY2(inkCount(screen, captions_[i]) >= minGlyphInk, qPrintable(describe(captions_[i])));
        // Four different captions cannot render alike; missing glyphs would all be the same box.
        for (int j = 0; j < i; ++j) {
            QVERIFY2(screen.copy(captions_[i]) != screen.copy(captions_[j]),
                     qPrintable(QStringLiteral("captions %1 and %2 look the same").arg(j).arg(i)));
        }
    }
}

// Clicks "游戏" and reads where the lines of its open menu are.
void E2eGame::openGameMenu(QList<QRect>* items) {
    QVERIFY2(captions_.size() == captionCount, "the menu bar was not found");
    QString failure;
    *items = menu::openGameMenu(game_, captions_, &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2((*items)[0].width() < (*items)[1].width() && (*items)[0].width() < (*items)[2].width(),
             "the first item is not the two-character one");
}

void E2eGame::startFromTheGameMenu() {
    QList<QRect> items;
    openGameMenu(&items);
    if (QTest::currentTestFailed()) {
        return;
    }
    QElapsedTimer sinceStart;
    sinceStart.start();
    QVERIFY(game_.x().click(items[0].center()));
    const bool closed = game_.waitForWindows(
        [this](const QList<quint64>& windows) { return windows == QList<quint64>{game_.mainWindow()}; },
        screenTimeout);
    QVERIFY2(closed, "the game menu did not close");
    // Pause at once, so that the first piece is still near its spawn when it is looked at.
    QVERIFY(game_.x().moveTo(game_.mainRect().center()));
    QVERIFY(game_.x().keys({"Return"}));
    // Ticks that may have come before the pause: one per interval, and one for the delay in
    // taking the key.
    ticksBeforePause_ = static_cast<int>(sinceStart.elapsed() / startIntervalMs) + 1;
    const QImage wall = sheet_.tile(board::wallTile);
    const bool drawn = game_.waitForScreen(
        [&](const QImage& screen) {
            const std::optional<QPoint> topLeftWall = findPattern(screen, wall, game_.mainRect());
            if (topLeftWall) {
                // The first wall square found is cell (0, 1).
                boardOrigin_ = *topLeftWall - QPoint(0, board::wallTop * board::tileSize);
            }
            return topLeftWall.has_value();
        },
        screenTimeout);
    QVERIFY2(drawn, "no wall tile on screen after Start");
}

void E2eGame::boardIsDrawnTileByTile() {
    QVERIFY2(boardOrigin_, "the board was not found");
    const QPoint origin = *boardOrigin_;
    // The image fills the panel inside its one-pixel bevel, above the status bar.
    QCOMPARE(origin.x() - game_.mainRect().left(), bevelWidth);
    QCOMPARE(game_.mainRect().right() + 1 - (origin.x() + board::imageWidth), bevelWidth);
    QCOMPARE(game_.mainRect().bottom() + 1 - (origin.y() + board::imageHeight), bevelWidth + statusBarHeight);

    const BoardView view(game_.lastScreen(), origin, sheet_);
    for (int row = board::wallTop; row <= board::wallBottom; ++row) {
        for (int col = 0; col < board::columns; ++col) {
            const bool wall =
                col == 0 || col == board::columns - 1 || row == board::wallTop || row == board::wallBottom;
            if (wall) {
                QVERIFY2(view.tileAt({col, row}) == board::wallTile,
                         qPrintable(QStringLiteral("wall cell %1,%2").arg(col).arg(row)));
            }
        }
    }
    // "得分:0" in row 0, from x = 1.
    QVERIFY(inkCount(game_.lastScreen(),
                     QRect(origin + QPoint(1, 0), QSize(board::imageWidth / 2, board::tileSize))) >=
            minGlyphInk);
    QVERIFY(view.isWhite({board::columns - 1, 0}));
    checkFirstPiece(view);
}

// The first piece: three or four cells of one piece tile in the 3 x 3 box of columns 7..9,
// its centre filled; the box starts in row 2 unless a tick came before the pause.
void E2eGame::checkFirstPiece(const BoardView& view) {
    piece_ = view.pieceCells();
    QVERIFY2(piece_.size() == 3 || piece_.size() == 4, qPrintable(describe(piece_)));
    centres_.clear();
    for (int ticks = 0; ticks <= ticksBeforePause_; ++ticks) {
        const QPoint centre = board::spawnCentre + QPoint(0, ticks);
        if (fitsBox(piece_, centre)) {
            centres_.append(centre);
        }
    }
    QVERIFY2(!centres_.isEmpty(), qPrintable("not at the spawn: " + describe(piece_)));
    if (centres_.first() != board::spawnCentre) {
        qInfo("the first piece had fallen before the pause: %s", qPrintable(describe(piece_)));
    }
    const int tile = view.tileAt(piece_.first());
    for (const QPoint& cell : piece_) {
        QCOMPARE(view.tileAt(cell), tile);
    }
    for (int row = board::wallTop + 1; row < board::wallBottom; ++row) {
        for (int col = 1; col < board::columns - 1; ++col) {
            QVERIFY2(piece_.contains(QPoint(col, row)) || view.isWhite({col, row}),
                     qPrintable(QStringLiteral("cell %1,%2 is not blank").arg(col).arg(row)));
        }
    }
}

void E2eGame::pausedPieceStaysPut() {
    QVERIFY2(!piece_.isEmpty(), "no piece on the board");
    QTest::qWait(longerThanATickMs);
    QCOMPARE(pieceNow(), piece_);
}

void E2eGame::pausedPieceFollowsTheKeys_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QPoint>("move");
    QTest::addColumn<bool>("turn");
    QTest::newRow("Left three times") << QStringList{"Left", "Left", "Left"} << QPoint(-3, 0) << false;
    QTest::newRow("Right") << QStringList{"Right"} << QPoint(1, 0) << false;
    QTest::newRow("Up turns") << QStringList{"Up"} << QPoint() << true;
    QTest::newRow("Space turns") << QStringList{"space"} << QPoint() << true;
    QTest::newRow("Down") << QStringList{"Down"} << QPoint(0, 1) << false;
}

void E2eGame::pausedPieceFollowsTheKeys() {
    QFETCH(QStringList, keys);
    QFETCH(QPoint, move);
    QFETCH(bool, turn);
    QVERIFY2(!piece_.isEmpty() && !centres_.isEmpty(), "no piece on the board");
    // The square never turns; any other piece turns about its centre, which may be one of
    // a few cells when the shape alone does not tell.
    QList<Cells> expected;
    for (const QPoint& centre : std::as_const(centres_)) {
        expected.append(turn && !isSquare(piece_) ? turned(piece_, centre)
                                                  : shifted(piece_, move.x(), move.y()));
    }
    QVERIFY(game_.x().keys(keys));
    Cells seen;
    const bool moved = waitForPiece([&](const Cells& cells) { return expected.contains(cells); }, &seen);
    QVERIFY2(moved, qPrintable(QStringLiteral("%1 after %2").arg(describe(seen), describe(piece_))));
    QList<QPoint> centres;
    for (qsizetype i = 0; i < centres_.size(); ++i) {
        if (expected[i] == seen) {
            centres.append(centres_[i] + move);
        }
    }
    centres_ = centres;
    piece_ = seen;
}

void E2eGame::returnContinuesTheFall() {
    QVERIFY2(!piece_.isEmpty(), "no piece on the board");
    QVERIFY(game_.x().keys({"Return"}));
    Cells seen;
    const bool fell = waitForPiece(
        [this](const Cells& cells) {
            for (int rows = 1; rows < board::wallBottom; ++rows) {
                if (cells == shifted(piece_, 0, rows)) {
                    return true;
                }
            }
            return false;
        },
        &seen);
    QVERIFY2(fell, qPrintable(QStringLiteral("%1 after %2").arg(describe(seen), describe(piece_))));
}

void E2eGame::aboutBoxOpensAndCloses() {
    QVERIFY2(captions_.size() == captionCount, "the menu bar was not found");
    QVERIFY(game_.x().click(captions_[aboutItem].center()));
    std::optional<quint64> about;
    const bool opened = game_.waitForWindows(
        [&](const QList<quint64>&) {
            about = game_.dialogNamed(aboutCaption);
            return about.has_value();
        },
        screenTimeout);
    QVERIFY2(opened, "no window titled 关于 appeared");
    const std::optional<QRect> rect = game_.x().windowGeometry(*about);
    QVERIFY(rect);
    QCOMPARE(rect->size(), aboutClientSize);
    QVERIFY2(isCentred(*rect), "the About box is not centred");
    // The bold title, the keyboard help and the button caption are drawn.
    const bool painted = game_.waitForScreen(
        [&](const QImage& screen) {
            return inkCount(screen, aboutTitleLabel.translated(rect->topLeft())) >= minGlyphInk &&
                   inkCount(screen, aboutHelpMemo.translated(rect->topLeft())) >= 4 * minGlyphInk &&
                   inkCount(screen, aboutCloseButton.translated(rect->topLeft())) >= minGlyphInk;
        },
        screenTimeout);
    QVERIFY2(painted, "the About box shows no texts");

    QVERIFY(game_.x().click(aboutCloseButton.translated(rect->topLeft()).center()));
    const bool closed = game_.waitForWindows(
        [this](const QList<quint64>&) { return !game_.dialogNamed(aboutCaption); }, screenTimeout);
    QVERIFY2(closed, "the About box did not close");
    QVERIFY(game_.x().visibleWindows(game_.process().processId()).contains(game_.mainWindow()));
}

void E2eGame::exitEndsTheProgram() {
    QVERIFY2(captions_.size() == captionCount, "the menu bar was not found");
    QVERIFY(game_.x().click(captions_[exitItem].center()));
    QVERIFY2(
        game_.process().waitForFinished(static_cast<int>(std::chrono::milliseconds(exitTimeout).count())),
        "the program did not end");
    QCOMPARE(game_.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(game_.process().exitCode(), 0);
}

QTEST_GUILESS_MAIN(E2eGame)
#include "test_e2e_game.moc"
