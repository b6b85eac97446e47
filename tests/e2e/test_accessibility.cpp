// The game as a screen reader meets it, through AT-SPI on a private D-Bus session, while the
// game runs on Xvfb under a window manager and is played with real keys and clicks: the tree it
// reads, which object has the focus, the events it receives during a game, and the actions it
// performs, which must return at once and do only what the same menu command does. The steps
// share one program and run in the order they are declared; each needs the earlier ones.
//
// The addresses and the help come from the About box built here (offscreen), as the build
// decides them; every other text is the game's own words, written out.

#include "FormLayout.h"
#include "GameMenu.h"
#include "RunningGame.h"
#include "ScreenPlayer.h"
#include "ScreenReader.h"
#include "UnitFormAbout.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <chrono>

using namespace std::chrono_literals;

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
const QString boardName = QStringLiteral("游戏区");
const QString helpName = QStringLiteral("游戏控制");
const QString notStarted = QStringLiteral("未开始");
const QString linkFailed = QStringLiteral("无法打开链接");

QString running(int score) {
    return QStringLiteral("得分:%1，进行中").arg(score);
}
QString paused(int score) {
    return QStringLiteral("得分:%1，已暂停").arg(score);
}
QString over(int score) {
    return QStringLiteral("得分:%1，游戏结束").arg(score);
}

AccessibleAction menuItem(const QString& caption, const QString& action = QStringLiteral("Press")) {
    return {caption, QStringLiteral("menu item"), action};
}
const AccessibleAction startAction = menuItem(QStringLiteral("开始"));
const AccessibleAction pauseAction = menuItem(QStringLiteral("暂停/继续"));
const AccessibleAction restartAction = menuItem(QStringLiteral("重新开始"));
const AccessibleAction fasterAction = menuItem(QStringLiteral("速度加快100ms"));
const AccessibleAction gridAction = menuItem(QStringLiteral("网格(显示/关闭)"));
const AccessibleAction aboutAction = menuItem(aboutCaption);
// Actions after which a started game's board looks the same: the speed commands, which change
// only the interval; opening and closing both menus; the board taking the focus it has.
const QList<AccessibleAction> boardKeepingActions{
    menuItem(QStringLiteral("速度减慢100ms")),
    fasterAction,
    menuItem(QStringLiteral("正常速度(500ms)")),
    menuItem(QStringLiteral("游戏"), QStringLiteral("ShowMenu")),
    menuItem(QStringLiteral("游戏"), QStringLiteral("ShowMenu")),
    menuItem(QStringLiteral("设置"), QStringLiteral("ShowMenu")),
    menuItem(QStringLiteral("设置"), QStringLiteral("ShowMenu")),
    {boardName, QStringLiteral("canvas"), QStringLiteral("SetFocus")}};

const AccessibleNode* named(const QList<AccessibleNode>& tree, const QString& name, const QString& role) {
    const auto found = std::find_if(tree.cbegin(), tree.cend(), [&](const AccessibleNode& node) {
        return node.name == name && node.role == role;
    });
    return found == tree.cend() ? nullptr : &*found;
}

// The score of a description such as "得分:15，进行中" in the given state; -1 for any other.
int scoreOf(const QString& description, const QString& state) {
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^得分:(\\d+)，") + state + QLatin1Char('$')).match(description);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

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
    // says (see ScreenReader::act), and the program still runs.
    [[nodiscard]] QString act(const QList<AccessibleAction>& actions, const QStringList& descriptions = {});
    [[nodiscard]] QString announced(qsizetype from, const QString& text) {
        return reader_.announced(from, boardName, text);
    }
    // The windows titled 关于: the box, and a message box over it.
    [[nodiscard]] qsizetype aboutWindows() const;
    bool waitForAboutWindows(qsizetype count) {
        return game_.waitForWindows([&](const QList<quint64>&) { return aboutWindows() == count; },
                                    screenTimeout);
    }
    [[nodiscard]] QImage boardImage() const { return game_.grabMain(main_.image); }
    bool waitForBoardImage(const std::function<bool(const BoardView&)>& ready);
    // The description event after `from` of the board in `state`, waited for at most `timeout`;
    // its score, or -1.
    int describedScore(qsizetype from, const QString& state, std::chrono::milliseconds timeout);
    // The highest score the board was described with after event `from`.
    int highestScore(qsizetype from);
    // Pauses at the piece that shows, places and lands it, and continues.
    QString placePiece();

    ScreenReader reader_;
    DisplayChoice choice_ = DisplayChoice::fromEnvironment();
    RunningGame game_{choice_};
    TileSheet sheet_;
    MainLayout main_;
    QString homePage_, mail_, help_;
    QList<QRect> captions_;
    ScreenPlayer player_;
    int score_ = 0;
};

QString AccessibilityTest::act(const QList<AccessibleAction>& actions, const QStringList& descriptions) {
    const QString failure = reader_.act(actions, boardName, descriptions);
    if (!failure.isEmpty()) {
        return failure;
    }
    return game_.process().waitForFinished(0) ? QStringLiteral("the program ended") : QString();
}

qsizetype AccessibilityTest::aboutWindows() const {
    const QList<quint64> windows = game_.windows();
    return std::count_if(windows.cbegin(), windows.cend(), [this](quint64 window) {
        return window != game_.mainWindow() && game_.x().windowName(window) == aboutCaption;
    });
}

bool AccessibilityTest::waitForBoardImage(const std::function<bool(const BoardView&)>& ready) {
    QDeadlineTimer deadline(screenTimeout);
    do {
        const QImage image = boardImage();
        if (!image.isNull() && ready(BoardView(image, {}, sheet_))) {
            return true;
        }
    } while (!deadline.hasExpired());
    return false;
}

int AccessibilityTest::describedScore(qsizetype from, const QString& state,
                                      std::chrono::milliseconds timeout) {
    const auto event = reader_.events().waitFor(
        from,
        [&](const AccessibleEvent& e) {
            return isEvent(e, atspi::descriptionChanged, boardName) && scoreOf(e.description, state) >= 0;
        },
        timeout);
    return event ? scoreOf(reader_.events().events()[*event].description, state) : -1;
}

int AccessibilityTest::highestScore(qsizetype from) {
    int score = 0;
    const QList<AccessibleEvent>& all = reader_.events().events();
    for (qsizetype i = from; i < all.size(); ++i) {
        if (isEvent(all[i], atspi::descriptionChanged, boardName)) {
            for (const QString& state : {QStringLiteral("进行中"), QStringLiteral("已暂停")}) {
                score = std::max(score, scoreOf(all[i].description, state));
            }
        }
    }
    return score;
}

void AccessibilityTest::initTestCase() {
    QVERIFY2(choice_.scale == 1, "these checks are written for scale 1");
    main_ = mainLayout();
    {
        const TFormAbout form;
        homePage_ = form.findChild<QLabel*>(QStringLiteral("RzURLLabel4"))->text();
        mail_ = form.findChild<QLabel*>(QStringLiteral("RzURLLabel1"))->text();
        help_ = form.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->toPlainText();
    }
    const QString bus = reader_.startBus();
    QVERIFY2(bus.isEmpty(), qPrintable(bus));
    game_.display().setSessionBus(reader_.address());
    // Qt joins the accessibility bus only when asked to; no screen reader runs to ask it.
    game_.display().setClientVariable(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"),
                                      QStringLiteral("1"));
    const QString failure = game_.start(QStringLiteral(KELVANE_EXECUTABLE), QStringLiteral("Kelvane"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    captions_ = menu::waitForCaptions(game_);
    QVERIFY2(captions_.size() == menu::captionCount,
             qPrintable(QStringLiteral("%1 captions on the menu bar").arg(captions_.size())));
    const QString listening = reader_.listen(game_.process().processId());
    QVERIFY2(listening.isEmpty(), qPrintable(listening));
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
    const QString focus = reader_.focusedInTree(boardName, &nodes);
    QVERIFY2(focus.isEmpty(), qPrintable(focus));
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
    const AccessibleNode* board = named(nodes, boardName, QStringLiteral("canvas"));
    QVERIFY2(board && board->description == notStarted && board->focusable, qPrintable(describe(nodes)));
}

// Opened through its menu item's action, which returns at once, the box then runs its own loop.
// Its texts, set as it opens, are the first name changes the listener can hear: until they come,
// the program may not know of the listener yet, and the box is closed and opened again.
void AccessibilityTest::aboutOpensAtOnceFromItsMenuItem() {
    bool heard = false;
    for (int attempt = 0; attempt < 3 && !heard; ++attempt) {
        const qsizetype from = now();
        const QString failure = act({aboutAction}, {notStarted});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(waitForAboutWindows(1), "no window titled 关于 appeared");
        heard = reader_.events()
                    .waitFor(
                        from,
                        [](const AccessibleEvent& e) { return isEvent(e, atspi::nameChanged, "(Ver 2.9)"); },
                        heardTimeout)
                    .has_value();
        if (heard) {
            const QString focus = reader_.focusWentTo(from, closeButton);
            QVERIFY2(focus.isEmpty(), qPrintable(focus));
        } else {
            QVERIFY2(game_.x().keys({"Escape"}) && waitForAboutWindows(0), "the About box did not close");
        }
    }
    QVERIFY2(heard,
             qPrintable("the listener never heard the About box open:\n" + reader_.events().describe()));
}

void AccessibilityTest::aboutBoxReadsAsAModalBox() {
    QList<AccessibleNode> nodes;
    const QString focus = reader_.focusedInTree(closeButton, &nodes);
    QVERIFY2(focus.isEmpty(), qPrintable(focus));
    const auto dialog = std::find_if(nodes.cbegin(), nodes.cend(), [](const AccessibleNode& node) {
        return node.role == QLatin1String("dialog") && node.name == aboutCaption;
    });
    QVERIFY2(dialog != nodes.cend() && dialog->modal, qPrintable(describe(nodes)));
    // Its children, in order, by role and name; the English help, hidden, is not among them.
    QStringList children;
    for (auto node = dialog + 1; node != nodes.cend() && node->depth > dialog->depth; ++node) {
        if (node->depth == dialog->depth + 1) {
            children << node->role + QLatin1Char(' ') + node->name;
        }
    }
    const QStringList expected{"image Kelvane 图标", "label Kelvane(简洁版)", "label (Ver 2.9)",
                               "label 主页:",        "link " + homePage_,     "label 邮箱:",
                               "link " + mail_,      "text " + helpName,      "push button " + closeButton};
    QVERIFY2(children == expected, qPrintable(describe(nodes)));
    for (const auto& [link, label] :
         {std::pair{homePage_, QStringLiteral("主页:")}, std::pair{mail_, QStringLiteral("邮箱:")}}) {
        const AccessibleNode* node = named(nodes, link, QStringLiteral("link"));
        QVERIFY2(node->focusable && node->actions.contains("Press") && node->labelledBy == QStringList{label},
                 qPrintable(describe(nodes)));
    }
    QCOMPARE(named(nodes, helpName, QStringLiteral("text"))->text, help_);
}

// From the close button, which has the focus, Tab goes round the box; each stop is named.
void AccessibilityTest::tabStopsAreNamed() {
    for (const QString& stop : {homePage_, mail_, helpName, closeButton}) {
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
    QTest::addColumn<QString>("link"); // the label's name in the box
    QTest::addColumn<QString>("how");  // a key pressed on the focused link, or its action
    QTest::newRow("home page by Return") << "RzURLLabel4"
                                         << "Return";
    QTest::newRow("mail by Space") << "RzURLLabel1"
                                   << "space";
    QTest::newRow("home page by its action") << "RzURLLabel4"
                                             << "Press";
    QTest::newRow("mail by its action") << "RzURLLabel1"
                                        << "Press";
}

// No program here opens links, so the box says it could not: the sign that the link was opened.
void AccessibilityTest::linksOpen() {
    QFETCH(QString, link);
    QFETCH(QString, how);
    const QString address = link == QLatin1String("RzURLLabel4") ? homePage_ : mail_;
    const qsizetype from = now();
    if (how == QLatin1String("Press")) {
        const QString failure = act({{address, QStringLiteral("link"), how}});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    } else {
        const QString failure = act({{address, QStringLiteral("link"), QStringLiteral("SetFocus")}});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString focus = reader_.focusWentTo(from, address);
        QVERIFY2(focus.isEmpty(), qPrintable(focus));
        QVERIFY2(game_.x().keys({how}), qPrintable(game_.x().lastFailure()));
    }
    const auto said = reader_.events().waitFor(
        from,
        [&](const AccessibleEvent& e) {
            return isEvent(e, atspi::showingChanged, {}, 1) && e.name.startsWith(linkFailed) &&
                   e.name.contains(address);
        },
        eventTimeout);
    QVERIFY2(said && waitForAboutWindows(2),
             qPrintable("no message that the link failed:\n" + reader_.events().describe(from)));
    // Its button has the focus.
    QVERIFY2(game_.x().keys({"Return"}) && waitForAboutWindows(1), "the message did not close");
}

// A second 关于 only raises the box; the other commands do nothing before a game.
void AccessibilityTest::actionsWithTheAboutBoxOpenBeforeStartChangeNothing() {
    const QString failure = act(QList<AccessibleAction>{aboutAction, restartAction, pauseAction, gridAction} +
                                    boardKeepingActions,
                                {notStarted});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QList<AccessibleNode> nodes = reader_.tree();
    QVERIFY2(std::count_if(nodes.cbegin(), nodes.cend(),
                           [](const AccessibleNode& node) { return node.role == QLatin1String("dialog"); }) ==
                 1,
             qPrintable(describe(nodes)));
    QCOMPARE(aboutWindows(), 1);
}

void AccessibilityTest::closingTheAboutBoxGivesTheBoardTheFocus() {
    const qsizetype from = now();
    QVERIFY2(game_.x().keys({"Escape"}) && waitForAboutWindows(0), "Escape did not close the About box");
    const QString focus = reader_.focusWentTo(from, boardName);
    QVERIFY2(focus.isEmpty(), qPrintable(focus));
    const QString inTree = reader_.focusedInTree(boardName);
    QVERIFY2(inTree.isEmpty(), qPrintable(inTree));
}

void AccessibilityTest::actionsBeforeStartChangeNothing() {
    const QString failure =
        act(QList<AccessibleAction>{restartAction, pauseAction, gridAction, gridAction} + boardKeepingActions,
            {notStarted});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(!findBoard(game_.grab(), game_.mainRect(), sheet_), "a board shows before Start");
}

// As a keyboard user starts: Alt to the menu bar, Down into "游戏", Return on "开始".
void AccessibilityTest::startGivesTheBoardTheFocus() {
    for (const auto& [key, focused] : {std::pair{"Alt_L", "游戏"}, std::pair{"Down", "开始"}}) {
        const qsizetype from = now();
        QVERIFY2(game_.x().keys({key}), qPrintable(game_.x().lastFailure()));
        const QString focus = reader_.focusWentTo(from, focused);
        QVERIFY2(focus.isEmpty(), qPrintable(focus));
    }
    const qsizetype from = now();
    QVERIFY2(game_.x().keys({"Return"}), qPrintable(game_.x().lastFailure()));
    const QString focus = reader_.focusWentTo(from, boardName);
    QVERIFY2(focus.isEmpty(), qPrintable(focus));
    const QString said = announced(from, running(0));
    QVERIFY2(said.isEmpty(), qPrintable(said));
    const QString inTree = reader_.focusedInTree(boardName);
    QVERIFY2(inTree.isEmpty(), qPrintable(inTree));
    QVERIFY2(waitForBoardImage([](const BoardView& view) { return view.wallMismatch().isEmpty(); }),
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
    const QString said = announced(from, description);
    QVERIFY2(said.isEmpty(), qPrintable(said));
}

// Each piece is placed while the game is paused, then the game goes on, until a row is full.
void AccessibilityTest::removedRowIsAnnounced() {
    const qsizetype from = now();
    for (int piece = 0; piece < pieceLimit && score_ == 0; ++piece) {
        QVERIFY2(waitForBoardImage([](const BoardView& view) { return !view.pieceCells().isEmpty(); }),
                 qPrintable(QStringLiteral("piece %1 did not show:\n").arg(piece + 1) +
                            reader_.events().describe(from)));
        // The tick that brings a piece removes the full rows of the last one.
        score_ = highestScore(from);
        const QString failure = score_ == 0 ? placePiece() : QString();
        QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("piece %1: ").arg(piece + 1) + failure));
    }
    QVERIFY2(score_ > 0 && score_ % TDispGroup::rowScore == 0,
             qPrintable(QStringLiteral("no row removed in %1 pieces; score %2").arg(pieceLimit).arg(score_)));
    const QString said = announced(from, running(score_));
    QVERIFY2(said.isEmpty(), qPrintable(said));
}

QString AccessibilityTest::placePiece() {
    qsizetype from = now();
    if (!game_.x().keys({"Return"}) || describedScore(from, QStringLiteral("已暂停"), eventTimeout) < 0) {
        return QStringLiteral("the game did not pause:\n") + reader_.events().describe(from);
    }
    const QImage image = boardImage();
    QString failure;
    const std::optional<QStringList> keys = player_.keysFor(BoardView(image, {}, sheet_), &failure);
    if (!keys) {
        return failure;
    }
    const ToolResult sent =
        game_.x().run(QStringLiteral("xdotool"), QStringList{"key", "--delay", "10"} + *keys);
    if (!sent.ok || !waitForBoardImage([](const BoardView& view) { return view.pieceCells().isEmpty(); })) {
        return QStringLiteral("the piece did not land after %1 %2")
            .arg(keys->join(QLatin1Char(' ')), sent.failure);
    }
    from = now();
    if (!game_.x().keys({"Return"}) || describedScore(from, QStringLiteral("进行中"), eventTimeout) < 0) {
        return QStringLiteral("the game did not continue:\n") + reader_.events().describe(from);
    }
    return {};
}

// Paused, the board stays exactly as it is, whatever the actions; the grid shows and goes as its
// command says, leaving its last lines on the right wall and the floor; pausing and continuing
// by action toggle as the command does.
void AccessibilityTest::actionsWhilePausedKeepTheBoard() {
    const qsizetype from = now();
    QVERIFY2(game_.x().keys({"Return"}), qPrintable(game_.x().lastFailure()));
    const QString said = announced(from, paused(score_));
    QVERIFY2(said.isEmpty(), qPrintable(said));
    const QRect playfield(QPoint(standardBoard.left, standardBoard.top) * standardTileSize,
                          QPoint(standardBoard.right, standardBoard.bottom) * standardTileSize -
                              QPoint(1, 1));
    const QImage gridOff = boardImage().copy(playfield);
    QString failure = act({gridAction}, {paused(score_)});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(boardImage().pixel(gridPixel), gridColour);
    failure = act({gridAction}, {paused(score_)});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(boardImage().copy(playfield) == gridOff, "the playfield changed with the grid on and off");
    const QImage before = boardImage();
    failure =
        act(boardKeepingActions + QList<AccessibleAction>{pauseAction, pauseAction},
            QStringList(boardKeepingActions.size(), paused(score_)) << running(score_) << paused(score_));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(boardImage() == before, "the paused board changed");
}

// Five times faster is the floor, 1 ms: the pieces then fall unguided until one has no room.
void AccessibilityTest::gameOverIsAnnounced() {
    QString failure = act(QList<AccessibleAction>(5, fasterAction), {paused(score_)});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const qsizetype from = now();
    failure = act({pauseAction});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const int score = describedScore(from, QStringLiteral("游戏结束"), gameOverTimeout);
    QVERIFY2(score >= score_ && score % TDispGroup::rowScore == 0,
             qPrintable("no game over, or at a wrong score:\n" + reader_.events().describe(from)));
    score_ = score;
    const QString said = announced(from, over(score_));
    QVERIFY2(said.isEmpty(), qPrintable(said));
}

// Over, the board stays as it is; the grid, which redraws it, leaves it over; Start then begins a
// fresh game at once, as its command does.
void AccessibilityTest::actionsAfterGameOverKeepTheBoard() {
    const QImage before = boardImage();
    QString failure = act(boardKeepingActions, {over(score_)});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(boardImage() == before, "the board changed after the game was over");
    failure = act({gridAction, gridAction}, {over(score_)});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const qsizetype from = now();
    failure = act({startAction}, {running(0)});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QString said = announced(from, running(0));
    QVERIFY2(said.isEmpty(), qPrintable(said));
    QVERIFY2(waitForBoardImage([](const BoardView& view) {
                 const Cells piece = view.pieceCells();
                 return !piece.isEmpty() &&
                        view.playfieldMismatch(piece, view.tileAt(piece.first())).isEmpty();
             }),
             "Start did not show an empty board with a new piece");
}

// Chosen with the mouse, Start announces the new game too; the board takes the focus back from
// the menu, but Qt hands it back without a focus event (the menu never had the focus of the
// window), and no other comes: a screen reader stays on the menu item "开始".
void AccessibilityTest::startClickedInTheMenuGivesTheBoardTheFocus() {
    qsizetype from = now();
    QVERIFY2(game_.x().keys({"Return"}), qPrintable(game_.x().lastFailure()));
    QString said = announced(from, paused(0));
    QVERIFY2(said.isEmpty(), qPrintable(said));
    QString failure;
    const QList<QRect> items = menu::openGameMenu(game_, captions_, &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    from = now();
    QVERIFY2(game_.x().click(items[0].center()), qPrintable(game_.x().lastFailure()));
    said = announced(from, running(0));
    QVERIFY2(said.isEmpty(), qPrintable(said));
    const QString inTree = reader_.focusedInTree(boardName);
    QVERIFY2(inTree.isEmpty(), qPrintable(inTree));
    const QString focus = reader_.focusWentTo(from, boardName);
    QEXPECT_FAIL("", "the board gets no focus event after a menu command chosen with the mouse", Continue);
    QVERIFY2(focus.isEmpty(), qPrintable(focus));
}

// The commands work behind the box as their menu items would; Exit closes it and ends the game.
void AccessibilityTest::exitWithTheAboutBoxOpenEndsTheProgram() {
    QString failure = act({aboutAction});
    QVERIFY2(failure.isEmpty() && waitForAboutWindows(1), qPrintable("no About box: " + failure));
    failure = act({pauseAction, startAction}, {paused(0), running(0)});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    failure = reader_.act({menuItem(QStringLiteral("退出"))});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QString exit = game_.waitForExit(exitTimeout);
    QVERIFY2(exit.isEmpty(), qPrintable(exit));
}

QTEST_MAIN(AccessibilityTest)
#include "test_accessibility.moc"
