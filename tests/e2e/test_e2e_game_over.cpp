// A whole game, played as a player plays it on a real display server under a window manager:
// Start clicked in the "游戏" menu, the speed raised to its floor through the menu bar from the
// keyboard (F10), the pieces moved and turned with the keys until one has no room and "失败!"
// shows on the board; then the About box opened and closed, and Exit. The steps share one game
// and run in the order they are declared.
//
// KELVANE_E2E_GAME runs another build of the game through the same steps (gameUnderTest), such
// as the Windows build under Wine.

#include "BoardView.h"
#include "GameMenu.h"
#include "RunningGame.h"
#include "Udiamonds.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTest>
#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr auto screenTimeout = 5s;
constexpr auto gameOverTimeout = 60s;
constexpr auto landingTimeout = 3s; // at 1 ms a row, from the first piece's start to the floor
// Three pieces landed show more grey cells than two can (a piece has four cells at most). At the
// 1 ms floor three pieces land within some 60 ms; at 100 ms a row a piece needs some 1.7 s from
// its start to the floor, so at most one more lands in this time.
constexpr int cellsOfThreePieces = 9;
constexpr auto threePiecesTimeout = 2s;
constexpr auto steadyFor = 300ms; // far longer than a tick at the 1 ms floor
constexpr auto exitTimeout = 10s;
constexpr int fasterToTheFloor = 5; // 500 ms down to 1 ms
const QString aboutCaption = QStringLiteral("关于");

} // namespace

class E2eGameOver : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void startFromTheGameMenu();
    void speedToTheFloorFromTheKeyboard();
    void playUntilAPieceHasNoRoom();
    void aboutBoxOpensAndCloses();
    void exitEndsTheProgram();

private:
    [[nodiscard]] QRect boardArea() const {
        const int side = board::tileSize * game_.scale();
        return {*origin_, QSize(board::columns * side, board::rows * side)};
    }

    RunningGame game_{DisplayChoice::fromEnvironment()};
    TileSheet sheet_;
    QList<QRect> captions_;
    std::optional<QPoint> origin_;
};

void E2eGameOver::initTestCase() {
    QVERIFY2(!sheet_.isNull(), "the tile sheet is not among the program's resources");
    // The game-over text is told from the tiles by its pure black: no tile has any.
    for (int tile = 0; tile < standardTileCount; ++tile) {
        const QImage image = sheet_.tile(tile);
        QVERIFY2(blackIn(image, image.rect()) == 0, qPrintable(QStringLiteral("tile %1 has black").arg(tile)));
    }
    const QString failure = game_.start(gameUnderTest(QStringLiteral(KELVANE_EXECUTABLE)), QStringLiteral("Kelvane"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    captions_ = menu::waitForCaptions(game_);
    QVERIFY2(captions_.size() == menu::captionCount,
             qPrintable(QStringLiteral("%1 captions on the menu bar").arg(captions_.size())));
}

void E2eGameOver::cleanup() {
    game_.saveLastScreenIfFailed(QStringLiteral("e2e_game_over"));
}

void E2eGameOver::cleanupTestCase() {
    game_.stop();
}

void E2eGameOver::startFromTheGameMenu() {
    QString failure;
    menu::OpenMenu open;
    const QList<QRect> items = menu::openGameMenu(game_, captions_, &failure, &open);
    QVERIFY2(failure.isEmpty() && !items.isEmpty(), qPrintable(failure));
    QVERIFY2(game_.x().click(items[0].center()), qPrintable(game_.x().lastFailure()));
    QVERIFY2(menu::waitUntilClosed(game_, open, screenTimeout), "the game menu did not close");
    origin_ = game_.waitForBoard(sheet_, screenTimeout);
    QVERIFY2(origin_, "no board on screen after Start");
    // The keys go to the game from here on, wherever the window manager puts the focus first.
    QVERIFY2(game_.x().moveTo(game_.mainRect().center()), qPrintable(game_.x().lastFailure()));
}

// F10 to the menu bar, Right to "设置", Down into it and on to "速度加快100ms", Return: five
// times, from 500 ms to the 1 ms floor. Then the first piece lands within a moment, where at the
// start speed it would take it nine seconds to fall to the floor, and three pieces have landed
// before one could at 100 ms.
void E2eGameOver::speedToTheFloorFromTheKeyboard() {
    QVERIFY2(origin_, "the board was not found");
    for (int press = 0; press < fasterToTheFloor; ++press)
        QVERIFY2(game_.x().keys({"F10", "Right", "Down", "Down", "Return"}), qPrintable(game_.x().lastFailure()));
    QElapsedTimer sinceFloor;
    sinceFloor.start();
    const bool landed = game_.waitForScreen(
        [&](const QImage& screen) {
            const BoardView view(screen, *origin_, sheet_, game_.scale());
            for (int col = board::wallLeft + 1; col < board::wallRight; ++col)
                if (view.tileAt({col, board::wallBottom - 1}) == tileBlock)
                    return true;
            return false;
        },
        landingTimeout);
    QVERIFY2(landed, "no piece landed within moments: the speed did not reach its floor");
    const auto remaining = threePiecesTimeout - std::chrono::milliseconds(sinceFloor.elapsed());
    const bool threeLanded = remaining > 0ms && game_.waitForScreen(
        [&](const QImage& screen) {
            const BoardView view(screen, *origin_, sheet_, game_.scale());
            int grey = 0;
            for (int row = board::wallTop + 1; row < board::wallBottom; ++row)
                for (int col = board::wallLeft + 1; col < board::wallRight; ++col)
                    grey += view.tileAt({col, row}) == tileBlock ? 1 : 0;
            return grey >= cellsOfThreePieces;
        },
        std::chrono::duration_cast<std::chrono::milliseconds>(remaining));
    QVERIFY2(threeLanded, "three pieces did not land within 2 s: the speed is slower than its 1 ms floor");
}

// The pieces fall at the floor's speed while the keys move and turn them, until one has no room:
// "失败!" shows in black on the board, which then stands still, its walls whole.
void E2eGameOver::playUntilAPieceHasNoRoom() {
    QVERIFY2(origin_, "the board was not found");
    const QStringList moves{"Left", "space", "Right", "Right", "Up", "Left"};
    const QDeadlineTimer deadline(gameOverTimeout);
    bool over = false;
    for (qsizetype move = 0; !over && !deadline.hasExpired(); ++move) {
        QVERIFY2(game_.x().keys({moves[move % moves.size()]}), qPrintable(game_.x().lastFailure()));
        const QImage screen = game_.grab();
        QVERIFY(!screen.isNull());
        over = BoardView(screen, *origin_, sheet_, game_.scale()).showsLostText();
    }
    QVERIFY2(over, "no \"失败!\" on the board: the game did not end");
    const QRect inWindow = boardArea().translated(-game_.mainRect().topLeft());
    QVERIFY2(game_.waitForSteadyMain(inWindow, steadyFor, screenTimeout), "the board kept changing after the game ended");
    const QImage screen = game_.grab(); // the view reads it, and keeps no copy
    const BoardView view(screen, *origin_, sheet_, game_.scale());
    const QString walls = view.wallMismatch();
    QVERIFY2(walls.isEmpty(), qPrintable(walls));
    // Away from the text every playfield cell shows, pixel for pixel, a grey block, the red of a
    // full top row the game keeps, or nothing: the blocked piece is not drawn.
    const QString well = view.wellMismatch(false, board::lostTextCells);
    QVERIFY2(well.isEmpty(), qPrintable(well));
}

void E2eGameOver::aboutBoxOpensAndCloses() {
    QVERIFY2(game_.x().click(captions_[menu::aboutItem].center()), qPrintable(game_.x().lastFailure()));
    QVERIFY2(game_.waitForWindows([&](const QList<quint64>&) { return game_.dialogNamed(aboutCaption).has_value(); },
                                  screenTimeout),
             "no window titled 关于 appeared");
    QVERIFY2(game_.x().keys({"Escape"}), qPrintable(game_.x().lastFailure()));
    QVERIFY2(game_.waitForWindows([&](const QList<quint64>&) { return !game_.dialogNamed(aboutCaption); },
                                  screenTimeout),
             "the About box did not close");
}

void E2eGameOver::exitEndsTheProgram() {
    QVERIFY2(game_.x().click(captions_[menu::exitItem].center()), qPrintable(game_.x().lastFailure()));
    const QString ended = game_.waitForExit(exitTimeout);
    QVERIFY2(ended.isEmpty(), qPrintable(ended));
}

QTEST_MAIN(E2eGameOver)
#include "test_e2e_game_over.moc"
