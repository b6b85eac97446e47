// The real program on a real display server, driven as a player drives it: mouse clicks on the
// menu, key presses on the board, and checks on the pixels of screenshots. The steps share one
// game and run in the order they are declared; each later step needs the earlier ones.
//
// The same steps run on every display server and scale CTest registers them for (KELVANE_DISPLAY,
// KELVANE_SCALE). At scale 2 every picture (board tiles, the About box icon) must show as exact
// 2 x 2 blocks of its pixels, never smoothed, while every text is drawn with the detail of the
// device pixels, never magnified from a low-resolution rendering.
//
// Board facts come from the engine, positions inside the windows from the forms built here on
// the offscreen platform, the pictures from the program's compiled resources.

#include "BoardView.h"
#include "FormLayout.h"
#include "GameMenu.h"
#include "RunningGame.h"
#include "ScreenScan.h"

#include <QElapsedTimer>
#include <QTest>
#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr auto screenTimeout = 5s;
constexpr auto exitTimeout = 5s;
constexpr int longerThanATickMs = 800;
constexpr auto steadyFor = 300ms; // longer than the game takes to make Start ready
constexpr int centringSlack = 2; // device pixels of rounding in (screen - window) / 2
constexpr int minGlyphInk = 20;  // ink pixels of a rendered two-character caption at scale 1
constexpr int scoreFontPixels = 11;

using menu::aboutItem;
using menu::captionCount;
using menu::exitItem;
const QString mainCaption = QStringLiteral("Kelvane(简洁版)");
const QString aboutCaption = QStringLiteral("关于");
const QRgb white = qRgb(255, 255, 255);

QString describe(const QRect& rect) {
    return QStringLiteral("%1x%2+%3+%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
}

// Empty when the ink of a text on screen has the size of the same text drawn alone, give or take
// what the hinting of another font engine moves: a fifth, or a device pixel on a small text.
QString sameTextSize(const QRect& shown, const QRect& alone) {
    const auto near = [](int a, int b) { return qAbs(a - b) <= qMax(1, b / 5); };
    if (!shown.isNull() && near(shown.width(), alone.width()) && near(shown.height(), alone.height())) {
        return {};
    }
    return QStringLiteral("its ink is %1 x %2, drawn alone %3 x %4")
        .arg(shown.width()).arg(shown.height()).arg(alone.width()).arg(alone.height());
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
    void imageIsEmptyUntilStart();
    void startFromTheGameMenu();
    void boardIsDrawnTileByTile();
    void pausedPieceStaysPut();
    void pausedPieceFollowsTheKeys_data();
    void pausedPieceFollowsTheKeys();
    void returnContinuesTheFall();
    void aboutBoxOpensAndCloses();
    void exitEndsTheProgram();

private:
    void openGameMenu(QList<QRect>* items, menu::OpenMenu* open);
    void checkFirstPiece(const BoardView& view);
    // Centred on the screen, give or take the rounding of the halves.
    [[nodiscard]] bool isCentred(const QRect& rect) const;
    // A logical rectangle of a window at `windowAt`, in device pixels on the screen.
    [[nodiscard]] QRect onScreen(const QRect& logical, QPoint windowAt) const;
    // Empty when the link shows its whole caption inside `label`: its descenders end where they end
    // when the caption is drawn alone, and so does its last letter, with the underline below them.
    [[nodiscard]] QString linkCut(const QImage& screen, const QRect& label, const LinkLayout& link) const;
    // Empty when `area` has the detail of device pixels at scale 2, or at scale 1.
    [[nodiscard]] QString lacksDetail(const QImage& screen, const QRect& area) const;
    [[nodiscard]] Cells pieceNow();
    // Polls until the piece on screen satisfies `expected`; `seen` gets the last piece read,
    // `playfield` what the rest of the playfield showed on that screen.
    bool waitForPiece(const std::function<bool(const Cells&)>& expected, Cells* seen, QString* playfield);

    DisplayChoice choice_ = DisplayChoice::fromEnvironment();
    int scale_ = choice_.scale;
    RunningGame game_{choice_};
    TileSheet sheet_;
    MainLayout main_;
    AboutLayout about_;
    QList<QRect> captions_;
    std::optional<QPoint> boardOrigin_;
    Cells piece_;
    int pieceTile_ = -1;
    QList<QPoint> centres_; // where the piece's centre cell may be
    int ticksBeforePause_ = 0;
};

bool E2eGame::isCentred(const QRect& rect) const {
    const QSize screen = game_.x().screenSize();
    const QPoint twiceOffset = rect.topLeft() * 2 + QPoint(rect.width(), rect.height());
    return qAbs(twiceOffset.x() - screen.width()) <= centringSlack * scale_ &&
           qAbs(twiceOffset.y() - screen.height()) <= centringSlack * scale_;
}

QRect E2eGame::onScreen(const QRect& logical, QPoint windowAt) const {
    return QRect(windowAt + logical.topLeft() * scale_, logical.size() * scale_);
}

QString E2eGame::lacksDetail(const QImage& screen, const QRect& area) const {
    return scale_ == 2 ? lacksDeviceDetail(screen, area) : QString();
}

QString E2eGame::linkCut(const QImage& screen, const QRect& label, const LinkLayout& link) const {
    QFont font = link.font;
    font.setUnderline(false);
    const QImage alone = drawnAlone(link.text, font, link.colour, QColor(screen.pixel(label.topLeft())), scale_);
    const QRect caption = inkBounds(alone, alone.rect());
    // The underline: rows whose ink runs along most of the caption. The rest is the caption.
    int captionBottom = -1;
    int captionRight = -1;
    int underlineTop = -1;
    for (int y = 0; y < label.height(); ++y) {
        const QRect row = inkBounds(screen, QRect(label.left(), label.top() + y, label.width(), 1));
        if (row.isNull()) {
            continue;
        }
        if (inkCount(screen, row) * 10 >= caption.width() * 9) {
            underlineTop = underlineTop < 0 ? y : underlineTop;
        } else {
            captionBottom = y;
            captionRight = qMax(captionRight, row.right() - label.left());
        }
    }
    if (captionBottom == caption.bottom() && captionRight >= caption.right() - scale_ && underlineTop > captionBottom) {
        return {};
    }
    return QStringLiteral("the link %1 shows its caption down to row %2 and across to column %3 of its label, "
                          "its underline from row %4; drawn alone the caption reaches row %5 and column %6")
        .arg(link.text).arg(captionBottom).arg(captionRight).arg(underlineTop).arg(caption.bottom()).arg(caption.right());
}

Cells E2eGame::pieceNow() {
    return BoardView(game_.grab(), *boardOrigin_, sheet_, scale_).pieceCells();
}

bool E2eGame::waitForPiece(const std::function<bool(const Cells&)>& expected, Cells* seen,
                           QString* playfield) {
    bool found = false;
    game_.waitForScreen(
        [&](const QImage& screen) {
            const BoardView view(screen, *boardOrigin_, sheet_, scale_);
            *seen = view.pieceCells();
            found = expected(*seen);
            if (found) {
                *playfield = view.playfieldMismatch(*seen, pieceTile_);
            }
            return found;
        },
        screenTimeout);
    return found;
}

void E2eGame::initTestCase() {
    QVERIFY2(!sheet_.isNull(), "the tile sheet is not among the program's resources");
    main_ = mainLayout();
    about_ = aboutLayout();
    QVERIFY2(about_.iconImage.size() == about_.icon.size(),
             "the About box shows no icon of its label's size");
    qInfo("on %s at scale %d", qPrintable(game_.x().name()), scale_);
    const QString failure = game_.start(gameUnderTest(QStringLiteral(KELVANE_EXECUTABLE)), QStringLiteral("Kelvane"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void E2eGame::cleanup() {
    game_.saveLastScreenIfFailed(scale_ == 1 ? QStringLiteral("e2e")
                                             : QStringLiteral("e2e_scale%1").arg(scale_));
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
        QVERIFY2(inkCount(screen, captions_[i]) >= minGlyphInk * scale_ * scale_,
                 qPrintable(describe(captions_[i])));
        const QString lack = lacksDetail(screen, captions_[i]);
        QVERIFY2(lack.isEmpty(), qPrintable(lack));
        // Four different captions cannot render alike; missing glyphs would all be the same box.
        for (int j = 0; j < i; ++j) {
            QVERIFY2(screen.copy(captions_[i]) != screen.copy(captions_[j]),
                     qPrintable(QStringLiteral("captions %1 and %2 look the same").arg(j).arg(i)));
        }
    }
}

// Before Start the window shows an empty image: the panel's face where the board will be, with no
// wall, no piece, no score, even once the game has made Start ready behind the scenes. The panel's
// bevel, a logical pixel around it, is left out.
void E2eGame::imageIsEmptyUntilStart() {
    const QRect image = onScreen(main_.image, game_.mainRect().topLeft()).adjusted(scale_, scale_, -scale_, -scale_);
    const QRect inWindow = image.translated(-game_.mainRect().topLeft());
    QVERIFY2(game_.waitForSteadyMain(inWindow, steadyFor, screenTimeout), "the main window kept changing before Start");
    const QImage screen = game_.grab();
    QVERIFY(!screen.isNull());
    QVERIFY2(!findBoard(screen, image, sheet_, scale_), "a wall tile shows before Start");
    const QRgb face = screen.pixel(image.topLeft());
    QVERIFY2(face != white && !isInk(face), "the panel's face is white or dark before Start");
    for (int y = image.top(); y <= image.bottom(); ++y) {
        for (int x = image.left(); x <= image.right(); ++x) {
            if (screen.pixel(x, y) != face) {
                QFAIL(qPrintable(QStringLiteral("the image shows something at %1,%2 before Start").arg(x).arg(y)));
            }
        }
    }
}

// Clicks "游戏" and reads where the lines of its open menu are.
void E2eGame::openGameMenu(QList<QRect>* items, menu::OpenMenu* open) {
    QVERIFY2(captions_.size() == captionCount, "the menu bar was not found");
    QString failure;
    *items = menu::openGameMenu(game_, captions_, &failure, open);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2((*items)[0].width() < (*items)[1].width() && (*items)[0].width() < (*items)[2].width(),
             "the first item is not the two-character one");
}

void E2eGame::startFromTheGameMenu() {
    QList<QRect> items;
    menu::OpenMenu open;
    openGameMenu(&items, &open);
    if (QTest::currentTestFailed()) {
        return;
    }
    QElapsedTimer sinceStart;
    sinceStart.start();
    QVERIFY2(game_.x().click(items[0].center()), qPrintable(game_.x().lastFailure()));
    QVERIFY2(menu::waitUntilClosed(game_, open, screenTimeout), "the game menu did not close");
    // Pause at once, so that the first piece is still near its spawn when it is looked at.
    QVERIFY2(game_.x().moveTo(game_.mainRect().center()), qPrintable(game_.x().lastFailure()));
    QVERIFY2(game_.x().keys({"Return"}), qPrintable(game_.x().lastFailure()));
    // Ticks that may have come before the pause: one per interval, and one for the delay in
    // taking the key.
    ticksBeforePause_ = static_cast<int>(sinceStart.elapsed() / TDispGroup::startInterval) + 1;
    boardOrigin_ = game_.waitForBoard(sheet_, screenTimeout);
    QVERIFY2(boardOrigin_,
             qPrintable(QStringLiteral("no wall tile at scale %1 on screen after Start").arg(scale_)));
}

void E2eGame::boardIsDrawnTileByTile() {
    QVERIFY2(boardOrigin_, "the board was not found");
    const QPoint origin = *boardOrigin_;
    const QRect window = game_.mainRect();
    const QImage& screen = game_.lastScreen();
    // The image lies where the form puts it, and is the engine's board image in size: the gaps
    // to the window's left, right and bottom edges are the form's, times the scale.
    QCOMPARE(origin.x() - window.left(), main_.image.left() * scale_);
    QCOMPARE(window.right() + 1 - (origin.x() + board::imageWidth * scale_),
             (main_.window.width() - main_.image.left() - board::imageWidth) * scale_);
    QCOMPARE(window.bottom() + 1 - (origin.y() + board::imageHeight * scale_),
             (main_.window.height() - main_.image.top() - board::imageHeight) * scale_);
    // Right above row 0 lies the panel's bevel, not more white image.
    for (int x = 0; x < board::imageWidth * scale_; ++x) {
        QVERIFY2(screen.pixel(origin + QPoint(x, -1)) != white,
                 qPrintable(QStringLiteral("white above row 0 at x = %1").arg(x)));
    }

    const BoardView view(screen, origin, sheet_, scale_);
    const QString walls = view.wallMismatch();
    QVERIFY2(walls.isEmpty(), qPrintable(walls));
    // "得分:0" in row 0, from x = 1 logical pixel.
    const QRect scoreArea(origin + QPoint(scale_, 0), QSize(board::imageWidth / 2, board::tileSize) * scale_);
    QVERIFY(inkCount(screen, scoreArea) >= minGlyphInk * scale_ * scale_);
    const QString lack = lacksDetail(screen, scoreArea);
    QVERIFY2(lack.isEmpty(), qPrintable(lack));
    QVERIFY(view.isWhite({board::wallRight, 0}));
    checkFirstPiece(view);
    // As large as the text drawn alone at this scale: the score in Arial at 8 points of 96 to the
    // inch, that is 11 pixels, black on white.
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(scoreFontPixels);
    const QImage alone = drawnAlone(QStringLiteral("得分:0"), arial, Qt::black, Qt::white, scale_);
    const QString size = sameTextSize(inkBounds(screen, scoreArea), inkBounds(alone, alone.rect()));
    QVERIFY2(size.isEmpty(), qPrintable("the score: " + size));
}

// The first piece: three or four cells of one piece tile in the 3 x 3 box around the spawn
// centre, its centre filled; the box starts at the spawn unless a tick came before the pause.
// Every other playfield cell is blank.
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
    pieceTile_ = view.tileAt(piece_.first());
    const QString playfield = view.playfieldMismatch(piece_, pieceTile_);
    QVERIFY2(playfield.isEmpty(), qPrintable(playfield));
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
    QVERIFY2(game_.x().keys(keys), qPrintable(game_.x().lastFailure()));
    Cells seen;
    QString playfield;
    const bool moved =
        waitForPiece([&](const Cells& cells) { return expected.contains(cells); }, &seen, &playfield);
    QVERIFY2(moved, qPrintable(QStringLiteral("%1 after %2").arg(describe(seen), describe(piece_))));
    // Only the piece, in its tile, where it went: no block left behind, none missing.
    QVERIFY2(playfield.isEmpty(), qPrintable(playfield));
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
    QVERIFY2(game_.x().keys({"Return"}), qPrintable(game_.x().lastFailure()));
    Cells seen;
    QString playfield;
    const bool fell = waitForPiece(
        [this](const Cells& cells) {
            for (int rows = 1; rows < board::wallBottom; ++rows) {
                if (cells == shifted(piece_, 0, rows)) {
                    return true;
                }
            }
            return false;
        },
        &seen, &playfield);
    QVERIFY2(fell, qPrintable(QStringLiteral("%1 after %2").arg(describe(seen), describe(piece_))));
    QVERIFY2(playfield.isEmpty(), qPrintable(playfield));
}

void E2eGame::aboutBoxOpensAndCloses() {
    QVERIFY2(captions_.size() == captionCount, "the menu bar was not found");
    QVERIFY2(game_.x().click(captions_[aboutItem].center()), qPrintable(game_.x().lastFailure()));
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
    QCOMPARE(rect->size(), about_.size * scale_);
    QVERIFY2(isCentred(*rect), qPrintable("the About box is not centred: " + describe(*rect)));
    // The bold title, the keyboard help and the button caption are drawn.
    const QPoint at = rect->topLeft();
    const QRect title = onScreen(about_.title, at);
    const QRect help = onScreen(about_.help, at);
    const QRect button = onScreen(about_.closeButton, at);
    const int glyphInk = minGlyphInk * scale_ * scale_;
    const bool painted = game_.waitForScreen(
        [&](const QImage& screen) {
            return inkCount(screen, title) >= glyphInk && inkCount(screen, help) >= 4 * glyphInk &&
                   inkCount(screen, button) >= glyphInk;
        },
        screenTimeout);
    QVERIFY2(painted, "the About box shows no texts");

    // Closed before the checks of what it showed, so that a failure there leaves the later
    // steps a usable game.
    const QImage screen = game_.lastScreen();
    QVERIFY2(game_.x().click(button.center()), qPrintable(game_.x().lastFailure()));
    const bool closed = game_.waitForWindows(
        [this](const QList<quint64>&) { return !game_.dialogNamed(aboutCaption); }, screenTimeout);

    const QRect icon = onScreen(about_.icon, at);
    const QImage expected =
        flatMagnified(about_.iconImage, screen.pixel(icon.topLeft() - QPoint(1, 0)), scale_);
    QVERIFY2(screen.copy(icon) == expected,
             qPrintable(
                 QStringLiteral("the icon is not its pixels magnified to exact %1 x %1 blocks").arg(scale_)));
    for (const QRect& text : {title, help, button}) {
        const QString lack = lacksDetail(screen, text);
        QVERIFY2(lack.isEmpty(), qPrintable(lack));
    }
    for (const LinkLayout& link : about_.links) {
        const QString cut = linkCut(screen, onScreen(link.rect, at), link);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }
    QVERIFY2(closed, "the About box did not close");
    QVERIFY(game_.windows().contains(game_.mainWindow()));
}

void E2eGame::exitEndsTheProgram() {
    QVERIFY2(captions_.size() == captionCount, "the menu bar was not found");
    QVERIFY2(game_.x().click(captions_[exitItem].center()), qPrintable(game_.x().lastFailure()));
    const QString ended = game_.waitForExit(exitTimeout);
    QVERIFY2(ended.isEmpty(), qPrintable(ended));
}

QTEST_MAIN(E2eGame)
#include "test_e2e_game.moc"
