// The real program on a screen of twice the pixel density (QT_SCALE_FACTOR=2): the board's
// tiles and the About box icon must show as exact 2 x 2 blocks of their pixels, never smoothed,
// while every text is drawn with the detail of the device pixels, never magnified from a
// low-resolution rendering. The steps share one game and run in the order they are declared.

#include "BoardView.h"
#include "GameMenu.h"
#include "RunningGame.h"
#include "ScreenScan.h"

#include <QDir>
#include <QPainter>
#include <QTest>
#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr int scale = 2;
constexpr QSize screenSize{1600, 1200};
constexpr auto screenTimeout = 5s;
constexpr auto exitTimeout = 5s;
// Logical geometry, multiplied by the scale where it is used.
constexpr QSize aboutClientSize{319, 245};
constexpr QRect aboutIcon{136, 8, 32, 32};
constexpr QRect aboutTitleLabel{72, 50, 144, 16};
constexpr QRect aboutHelpMemo{51, 136, 246, 72};
constexpr QRect aboutCloseButton{240, 216, 75, 25};
constexpr int bevelWidth = 1;
constexpr int statusBarHeight = 19;
constexpr int minGlyphInk = 20 * scale * scale; // ink pixels of a two-character caption
// 2 x 2 blocks of mixed colours that a text must show on every alignment of the block grid;
// a text magnified from half the resolution shows none on the grid it was magnified on.
constexpr int minDetailBlocks = 8;
// Rows the first piece may fall between Start and the pause that follows at once.
constexpr int maxRowsBeforePause = 3;

const QString aboutCaption = QStringLiteral("关于");
const QRgb white = qRgb(255, 255, 255);

[[nodiscard]] QRect scaled(const QRect& logical) {
    return {logical.topLeft() * scale, logical.size() * scale};
}

// The 2 x 2 blocks of `area` whose pixels are not all the same colour, on the block grid that
// starts at `phase`.
[[nodiscard]] int mixedBlocks(const QImage& screen, const QRect& area, QPoint phase) {
    const QRect inside = area & screen.rect();
    int mixed = 0;
    for (int y = inside.top() + phase.y(); y + 1 <= inside.bottom(); y += 2) {
        for (int x = inside.left() + phase.x(); x + 1 <= inside.right(); x += 2) {
            const QRgb first = screen.pixel(x, y);
            const bool uniform = screen.pixel(x + 1, y) == first && screen.pixel(x, y + 1) == first &&
                                 screen.pixel(x + 1, y + 1) == first;
            mixed += uniform ? 0 : 1;
        }
    }
    return mixed;
}

// Empty when the text in `area` has detail at device resolution on all four block grids,
// otherwise which grid shows too little.
[[nodiscard]] QString lacksDeviceDetail(const QImage& screen, const QRect& area) {
    for (const QPoint phase : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
        const int mixed = mixedBlocks(screen, area, phase);
        if (mixed < minDetailBlocks) {
            return QStringLiteral("%1x%2+%3+%4: %5 mixed blocks on grid (%6,%7)")
                .arg(area.width())
                .arg(area.height())
                .arg(area.x())
                .arg(area.y())
                .arg(mixed)
                .arg(phase.x())
                .arg(phase.y());
        }
    }
    return {};
}

// The icon as the About box should show it: drawn over `background`, every pixel a block.
[[nodiscard]] QImage expectedIcon(const QImage& icon, QRgb background) {
    QImage flat(icon.size(), QImage::Format_RGB32);
    flat.fill(background);
    QPainter(&flat).drawImage(0, 0, icon);
    return magnified(flat, scale);
}

} // namespace

class E2eHidpi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void menuCaptionsHaveDeviceDetail();
    void startDrawsTheBoardInExactBlocks();
    void scoreTextHasDeviceDetail();
    void aboutBoxIconIsMagnifiedExactly();
    void exitEndsTheProgram();

private:
    void startAndPause();

    RunningGame game_;
    TileSheet sheet_{QStringLiteral(KELVANE_TILE_SHEET)};
    QImage icon_{QStringLiteral(KELVANE_ICON)};
    QList<QRect> captions_;
    std::optional<QPoint> boardOrigin_;
};

void E2eHidpi::initTestCase() {
    QVERIFY2(!sheet_.isNull(), KELVANE_TILE_SHEET);
    QVERIFY2(icon_.size() == aboutIcon.size(), KELVANE_ICON);
    game_.x().setScreenSize(screenSize);
    game_.x().setClientVariable(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
    const QString failure = game_.start(QStringLiteral(KELVANE_EXECUTABLE), QStringLiteral("Kelvane"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void E2eHidpi::cleanup() {
    game_.saveLastScreenIfFailed(QStringLiteral("hidpi"));
}

void E2eHidpi::cleanupTestCase() {
    game_.stop();
}

void E2eHidpi::menuCaptionsHaveDeviceDetail() {
    captions_ = menu::waitForCaptions(game_, scale);
    QVERIFY2(captions_.size() == menu::captionCount,
             qPrintable(QStringLiteral("%1 captions on the menu bar").arg(captions_.size())));
    for (const QRect& caption : std::as_const(captions_)) {
        QVERIFY(inkCount(game_.lastScreen(), caption) >= minGlyphInk);
        const QString lack = lacksDeviceDetail(game_.lastScreen(), caption);
        QVERIFY2(lack.isEmpty(), qPrintable(lack));
    }
}

// Starts a game from the menu, pauses it at once and finds the board by its first wall tile.
void E2eHidpi::startAndPause() {
    QString failure;
    const QList<QRect> items = menu::openGameMenu(game_, captions_, &failure, scale);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(game_.x().click(items.first().center()));
    const bool closed = game_.waitForWindows(
        [this](const QList<quint64>& windows) { return windows == QList<quint64>{game_.mainWindow()}; },
        screenTimeout);
    QVERIFY2(closed, "the game menu did not close");
    QVERIFY(game_.x().moveTo(game_.mainRect().center()));
    QVERIFY(game_.x().keys({"Return"}));
    const QImage wall = sheet_.tile(board::wallTile, scale);
    const bool drawn = game_.waitForScreen(
        [&](const QImage& screen) {
            const std::optional<QPoint> topLeftWall = findPattern(screen, wall, game_.mainRect());
            if (topLeftWall) {
                boardOrigin_ = *topLeftWall - QPoint(0, board::wallTop * board::tileSize * scale);
            }
            return topLeftWall.has_value();
        },
        screenTimeout);
    QVERIFY2(drawn, "no wall tile magnified to 2 x 2 blocks on screen after Start");
}

void E2eHidpi::startDrawsTheBoardInExactBlocks() {
    startAndPause();
    QVERIFY(boardOrigin_);
    const QPoint origin = *boardOrigin_;
    const QRect window = game_.mainRect();
    // The image is 512 x 672 device pixels: it fills the panel inside its bevel, above the
    // status bar, and the first wall row lies 32 pixels under its top.
    constexpr QSize imageSize = QSize(board::imageWidth, board::imageHeight) * scale;
    QCOMPARE(origin.x() - window.left(), bevelWidth * scale);
    QCOMPARE(window.right() + 1 - (origin.x() + imageSize.width()), bevelWidth * scale);
    QCOMPARE(window.bottom() + 1 - (origin.y() + imageSize.height()), (bevelWidth + statusBarHeight) * scale);
    // Right above row 0 lies the panel's bevel, not more white image.
    for (int x = 0; x < imageSize.width(); ++x) {
        QVERIFY2(game_.lastScreen().pixel(origin + QPoint(x, -1)) != white,
                 qPrintable(QStringLiteral("white above row 0 at x = %1").arg(x)));
    }

    const BoardView view(game_.lastScreen(), origin, sheet_, scale);
    for (int row = board::wallTop; row <= board::wallBottom; ++row) {
        for (int col = 0; col < board::columns; ++col) {
            const bool wall =
                col == 0 || col == board::columns - 1 || row == board::wallTop || row == board::wallBottom;
            QVERIFY2(!wall || view.tileAt({col, row}) == board::wallTile,
                     qPrintable(QStringLiteral("wall cell %1,%2").arg(col).arg(row)));
        }
    }
    // The piece: three or four cells of one piece tile, each an exact magnified tile, near its
    // spawn box in columns 7..9; everything else in the well is blank.
    const Cells piece = view.pieceCells();
    QVERIFY2(piece.size() == 3 || piece.size() == 4, qPrintable(describe(piece)));
    bool nearSpawn = false;
    for (int fallen = 0; fallen <= maxRowsBeforePause; ++fallen) {
        nearSpawn = nearSpawn || fitsBox(piece, board::spawnCentre + QPoint(0, fallen));
    }
    QVERIFY2(nearSpawn, qPrintable(describe(piece)));
    for (const QPoint& cell : piece) {
        QCOMPARE(view.tileAt(cell), view.tileAt(piece.first()));
    }
    for (int row = board::wallTop + 1; row < board::wallBottom; ++row) {
        for (int col = 1; col < board::columns - 1; ++col) {
            QVERIFY2(piece.contains(QPoint(col, row)) || view.isWhite({col, row}),
                     qPrintable(QStringLiteral("cell %1,%2 is not blank").arg(col).arg(row)));
        }
    }
    QVERIFY(view.isWhite({board::columns - 1, 0}));
}

void E2eHidpi::scoreTextHasDeviceDetail() {
    QVERIFY2(boardOrigin_, "the board was not found");
    // "得分:0" in row 0, from x = 1 logical pixel.
    const QRect scoreArea(*boardOrigin_ + QPoint(scale, 0),
                          QSize(board::imageWidth / 2, board::tileSize) * scale);
    QVERIFY(inkCount(game_.lastScreen(), scoreArea) >= minGlyphInk);
    const QString lack = lacksDeviceDetail(game_.lastScreen(), scoreArea);
    QVERIFY2(lack.isEmpty(), qPrintable(lack));
}

void E2eHidpi::aboutBoxIconIsMagnifiedExactly() {
    QVERIFY2(captions_.size() == menu::captionCount, "the menu bar was not found");
    QVERIFY(game_.x().click(captions_[menu::aboutItem].center()));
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
    QCOMPARE(rect->size(), aboutClientSize * scale);
    const QPoint at = rect->topLeft();
    const QRect title = scaled(aboutTitleLabel).translated(at);
    const QRect help = scaled(aboutHelpMemo).translated(at);
    const QRect button = scaled(aboutCloseButton).translated(at);
    const bool painted = game_.waitForScreen(
        [&](const QImage& screen) {
            return inkCount(screen, title) >= minGlyphInk && inkCount(screen, help) >= 4 * minGlyphInk &&
                   inkCount(screen, button) >= minGlyphInk;
        },
        screenTimeout);
    QVERIFY2(painted, "the About box shows no texts");

    // Closed before the checks, so that a failure here leaves the later steps a usable game.
    const QImage screen = game_.lastScreen();
    QVERIFY(game_.x().click(button.center()));
    const bool closed = game_.waitForWindows(
        [this](const QList<quint64>&) { return !game_.dialogNamed(aboutCaption); }, screenTimeout);

    const QRect icon = scaled(aboutIcon).translated(at);
    const QImage expected = expectedIcon(icon_, screen.pixel(icon.topLeft() - QPoint(1, 0)));
    QVERIFY2(screen.copy(icon) == expected, "the icon is not its pixels magnified to exact 2 x 2 blocks");
    for (const QRect& text : {title, help, button}) {
        const QString lack = lacksDeviceDetail(screen, text);
        QVERIFY2(lack.isEmpty(), qPrintable(lack));
    }
    QVERIFY2(closed, "the About box did not close");
}

void E2eHidpi::exitEndsTheProgram() {
    QVERIFY2(captions_.size() == menu::captionCount, "the menu bar was not found");
    QVERIFY(game_.x().click(captions_[menu::exitItem].center()));
    QVERIFY2(
        game_.process().waitForFinished(static_cast<int>(std::chrono::milliseconds(exitTimeout).count())),
        "the program did not end");
    QCOMPARE(game_.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(game_.process().exitCode(), 0);
}

QTEST_GUILESS_MAIN(E2eHidpi)
#include "test_hidpi.moc"
