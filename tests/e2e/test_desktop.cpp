// The game as a window among others on an X desktop: what the window manager may do with it,
// where it and its About box open, where the keys go while something else has them, and how
// the close box ends it. Input is real (XTEST through xdotool); facts about the windows come
// from the X server (xprop, xwininfo, wmctrl), as a window manager sees them.
//
// Runs under openbox (KELVANE_DISPLAY=xvfb-openbox) and on bare Xvfb; the checks that need a
// window manager are skipped on bare Xvfb. The steps share one game and run in order.

#include "FormLayout.h"
#include "GameMenu.h"
#include "OpenboxServer.h"
#include "RunningGame.h"

#include "Udiamonds.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <csignal>

using namespace std::chrono_literals;

namespace {

constexpr auto screenTimeout = 5s;
constexpr auto exitTimeout = 5s;
// Longer than a tick of the game's timer: a board that stays the same that long is paused.
constexpr auto longerThanATick = std::chrono::milliseconds(TDispGroup::startInterval + 300);
constexpr auto pauseTimeout = 10s;
constexpr int centringSlack = 2; // pixels of rounding in (screen - window) / 2
// Where the close button sits on openbox's default title bar: this far left of the frame's
// right edge, half way down the title bar.
constexpr int closeButtonFromRight = 11;

const QString mainCaption = QStringLiteral("^Kelvane");
const QString aboutCaption = QStringLiteral("关于");
// Keys that would move the piece; they neither activate a menu item or a button nor switch to
// another menu, and they do not cancel each other out.
const QStringList movingKeys{"Down", "Down"};

QString describe(const QRect& rect) {
    return QStringLiteral("%1x%2+%3+%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
}

QString text(const ToolResult& result) {
    return result.ok ? QString::fromUtf8(result.out).trimmed() : result.failure;
}

// What has the keys while they are sent.
enum class Obstacle { OpenMenu, AboutBox, OtherWindow };

} // namespace

Q_DECLARE_METATYPE(Obstacle)

class DesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void windowManagerFailuresAreNamed();
    void clientAreaOpensCentred();
    void aboutBoxIsTransientAndCentred();
    void startAndPause();
    void keysDoNotReachTheBoard_data();
    void keysDoNotReachTheBoard();
    // Last but one: openbox moves the window when it refuses a new size.
    void windowHasAFixedSize();
    void windowClassIsTheDesktopEntrys();
    void closeBoxEndsTheGameWithStatusZero();

private:
    [[nodiscard]] X11Display& x() { return static_cast<X11Display&>(game_.display()); }
    [[nodiscard]] bool hasWindowManager() const { return choice_.kind == QLatin1String("xvfb-openbox"); }
    [[nodiscard]] bool isCentred(const QRect& rect) const;
    [[nodiscard]] QString focusDescription();
    // Opens the About box from the menu bar and returns its window.
    std::optional<DisplayServer::WindowId> openAbout();
    bool closeAbout(DisplayServer::WindowId about);
    // The board's image inside the main window, once the game has started.
    [[nodiscard]] QImage board() const { return game_.grabMain(board_); }

    DisplayChoice choice_ = DisplayChoice::fromEnvironment();
    RunningGame game_{choice_};
    MainLayout main_;
    AboutLayout about_;
    QList<QRect> captions_;
    QRect board_;
    bool paused_ = false;
};

bool DesktopTest::isCentred(const QRect& rect) const {
    const QSize screen = game_.x().screenSize();
    const QPoint twiceOffset = rect.topLeft() * 2 + QPoint(rect.width(), rect.height());
    return qAbs(twiceOffset.x() - screen.width()) <= centringSlack &&
           qAbs(twiceOffset.y() - screen.height()) <= centringSlack;
}

QString DesktopTest::focusDescription() {
    const std::optional<quint64> focus = x().focusedWindow();
    return focus ? QStringLiteral("focus on window %1 (main window %2)").arg(*focus).arg(game_.mainWindow())
                 : x().lastFailure();
}

void DesktopTest::initTestCase() {
    QVERIFY2(choice_.scale == 1, "these checks are written for scale 1");
    main_ = mainLayout();
    about_ = aboutLayout();
    board_ = main_.image;
    qInfo("on %s", qPrintable(game_.x().name()));
    const QString failure = game_.start(QStringLiteral(KELVANE_EXECUTABLE), QStringLiteral("Kelvane"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    captions_ = menu::waitForCaptions(game_);
    QVERIFY2(captions_.size() == menu::captionCount,
             qPrintable(QStringLiteral("%1 captions on the menu bar").arg(captions_.size())));
}

void DesktopTest::cleanup() {
    game_.saveLastScreenIfFailed(QStringLiteral("desktop_") + choice_.kind);
}

void DesktopTest::cleanupTestCase() {
    game_.stop();
}

// A window manager that is not installed, or that dies during a test, is named in the failure
// of the step that needs it, and stopping the server leaves none of its processes behind.
void DesktopTest::windowManagerFailuresAreNamed() {
    if (!hasWindowManager()) {
        QSKIP("needs a window manager");
    }
    const QList<qint64> ownBefore = childProcesses(QCoreApplication::applicationPid());
    {
        // Every tool but openbox on PATH.
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        for (const char* tool : {"Xvfb", "xdotool", "import", "xwininfo", "xprop", "wmctrl"}) {
            const QString path = QStandardPaths::findExecutable(QString::fromLatin1(tool));
            QVERIFY2(!path.isEmpty(), tool);
            QVERIFY(QFile::link(path, bin.filePath(QString::fromLatin1(tool))));
        }
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.path().toLocal8Bit());
        OpenboxServer server;
        const QString failure = server.start();
        qputenv("PATH", path);
        QCOMPARE(failure, QStringLiteral("openbox start: not installed: openbox"));
    }
    {
        OpenboxServer server;
        const QString started = server.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QVERIFY(server.run(QStringLiteral("wmctrl"), {"-m"}).ok);
        QVERIFY(::kill(static_cast<pid_t>(server.windowManagerPid()), SIGKILL) == 0);
        // wmctrl asks the window manager for its name, which only a running one answers.
        const ToolResult asked = server.run(QStringLiteral("wmctrl"), {"-m"});
        QVERIFY(!asked.ok);
        QVERIFY2(asked.failure.startsWith(QLatin1String("wmctrl -m on Xvfb+openbox")) &&
                     asked.failure.contains(QLatin1String("openbox (the window manager) has ended")),
                 qPrintable(asked.failure));
        server.stop();
    }
    QCOMPARE(childProcesses(QCoreApplication::applicationPid()), ownBefore);
}

void DesktopTest::windowHasAFixedSize() {
    const quint64 window = game_.mainWindow();
    // Qt's own hints: the smallest and largest sizes are the same.
    const QString hints = text(x().property(window, QStringLiteral("WM_NORMAL_HINTS")));
    const QRegularExpressionMatch minimum =
        QRegularExpression(QStringLiteral("minimum size: (\\d+) by (\\d+)")).match(hints);
    const QRegularExpressionMatch maximum =
        QRegularExpression(QStringLiteral("maximum size: (\\d+) by (\\d+)")).match(hints);
    QVERIFY2(minimum.hasMatch() && maximum.hasMatch(), qPrintable(hints));
    QCOMPARE(QSize(maximum.captured(1).toInt(), maximum.captured(2).toInt()),
             QSize(minimum.captured(1).toInt(), minimum.captured(2).toInt()));
    if (!hasWindowManager()) {
        QSKIP("the rest needs a window manager");
    }
    const QString actions = text(x().property(window, QStringLiteral("_NET_WM_ALLOWED_ACTIONS")));
    QVERIFY2(actions.contains(QLatin1String("_NET_WM_ACTION_CLOSE")), qPrintable(actions));
    QVERIFY2(!actions.contains(QLatin1String("_NET_WM_ACTION_RESIZE")) &&
                 !actions.contains(QLatin1String("_NET_WM_ACTION_MAXIMIZE")),
             qPrintable(actions));

    // A request to maximise leaves the window where and as it is; one for another size leaves
    // its size. Each is followed by a request whose answer shows: the window manager handles
    // requests in order, so once that one is done, the one before is too.
    const QString id = QString::number(window);
    const auto request = [&](const QStringList& change, const QString& answerState, bool shows) {
        for (const QStringList& args : {change, QStringList{"-b", (shows ? "add," : "remove,") + answerState}}) {
            const ToolResult sent = x().run(QStringLiteral("wmctrl"), QStringList{"-i", "-r", id} + args);
            if (!sent.ok) {
                return false;
            }
        }
        return game_.waitForWindows(
            [&](const QList<quint64>&) {
                return text(x().property(window, QStringLiteral("_NET_WM_STATE")))
                           .contains(answerState.toUpper()) == shows;
            },
            screenTimeout);
    };
    const QRect before = game_.mainRect();
    QVERIFY2(request({"-b", "add,maximized_vert,maximized_horz"}, QStringLiteral("above"), true),
             qPrintable("no answer from openbox: " + x().lastFailure()));
    const QString state = text(x().property(window, QStringLiteral("_NET_WM_STATE")));
    QVERIFY2(!state.contains(QLatin1String("MAXIMIZED")), qPrintable(state));
    QCOMPARE(game_.mainRect(), before);
    QVERIFY2(request({"-e", "0,-1,-1,800,700"}, QStringLiteral("above"), false),
             qPrintable("no answer from openbox: " + x().lastFailure()));
    QCOMPARE(game_.mainRect().size(), before.size());
}

// Desktops on X11 tie a window to its launcher and icon through its class (WM_CLASS), which the
// desktop entry names as StartupWMClass.
void DesktopTest::windowClassIsTheDesktopEntrys() {
    QFile entry(QStringLiteral(KELVANE_DESKTOP_ENTRY));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QRegularExpressionMatch named =
        QRegularExpression(QStringLiteral("^StartupWMClass=(.+)$"), QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(entry.readAll()));
    QVERIFY2(named.hasMatch(), "the desktop entry names no StartupWMClass");
    const QString wmClass = text(x().property(game_.mainWindow(), QStringLiteral("WM_CLASS")));
    // WM_CLASS(STRING) = "instance", "class"
    const QRegularExpressionMatch shown =
        QRegularExpression(QStringLiteral("= \"([^\"]*)\", \"([^\"]*)\"$")).match(wmClass);
    QVERIFY2(shown.hasMatch(), qPrintable(wmClass));
    QCOMPARE(shown.captured(2), named.captured(1).trimmed());
}

void DesktopTest::clientAreaOpensCentred() {
    const QRect client = game_.mainRect();
    QVERIFY2(isCentred(client), qPrintable(describe(client)));
}

std::optional<DisplayServer::WindowId> DesktopTest::openAbout() {
    if (!game_.x().click(captions_[menu::aboutItem].center())) {
        return std::nullopt;
    }
    std::optional<quint64> about;
    game_.waitForWindows(
        [&](const QList<quint64>&) {
            about = game_.dialogNamed(aboutCaption);
            return about.has_value();
        },
        screenTimeout);
    return about;
}

bool DesktopTest::closeAbout(DisplayServer::WindowId about) {
    const std::optional<QRect> rect = game_.x().windowGeometry(about);
    return rect && game_.x().click(rect->topLeft() + about_.closeButton.center()) &&
           game_.waitForWindows([this](const QList<quint64>&) { return !game_.dialogNamed(aboutCaption); },
                                screenTimeout);
}

void DesktopTest::aboutBoxIsTransientAndCentred() {
    const std::optional<quint64> about = openAbout();
    QVERIFY2(about, "no window titled 关于 appeared");
    const QString owner = text(x().property(*about, QStringLiteral("WM_TRANSIENT_FOR")));
    const std::optional<QRect> rect = game_.x().windowGeometry(*about);
    QVERIFY(closeAbout(*about));
    QVERIFY2(owner.endsWith(QStringLiteral("0x%1").arg(game_.mainWindow(), 0, 16)),
             qPrintable(QStringLiteral("%1; main window 0x%2").arg(owner).arg(game_.mainWindow(), 0, 16)));
    QVERIFY(rect);
    QCOMPARE(rect->size(), about_.size);
    QVERIFY2(isCentred(*rect), qPrintable("the About box's client area is not centred: " + describe(*rect)));
}

void DesktopTest::startAndPause() {
    QString failure;
    const QList<QRect> items = menu::openGameMenu(game_, captions_, &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(game_.x().click(items[0].center()), qPrintable(game_.x().lastFailure()));
    const bool closed = game_.waitForWindows(
        [this](const QList<quint64>& windows) { return windows == QList<quint64>{game_.mainWindow()}; },
        screenTimeout);
    QVERIFY2(closed, "the game menu did not close");
    // From here on the keys find the game through its focus alone.
    QVERIFY2(x().parkPointer(), qPrintable(x().lastFailure()));
    QVERIFY2(x().focusedWindow() == game_.mainWindow(), qPrintable(focusDescription()));
    QVERIFY2(x().keys({"Return"}), qPrintable(x().lastFailure()));
    paused_ = game_.waitForSteadyMain(board_, longerThanATick, pauseTimeout);
    QVERIFY2(paused_, "the board kept changing after Return");
}

void DesktopTest::keysDoNotReachTheBoard_data() {
    QTest::addColumn<Obstacle>("obstacle");
    QTest::newRow("menu open") << Obstacle::OpenMenu;
    QTest::newRow("About box open") << Obstacle::AboutBox;
    QTest::newRow("another window focused") << Obstacle::OtherWindow;
}

// The game is paused, so only keys can change the board: it must look the same after the keys
// were sent while something else had them. Then, with the obstacle gone and the pointer parked
// on the root, a key must move the piece again: focus came back to the game by itself.
void DesktopTest::keysDoNotReachTheBoard() {
    QFETCH(Obstacle, obstacle);
    QVERIFY2(paused_, "the game is not paused");
    const QImage before = board();
    QVERIFY2(!before.isNull(), qPrintable(x().lastFailure()));

    std::optional<quint64> about;
    std::unique_ptr<QProcess> other;
    switch (obstacle) {
    case Obstacle::OpenMenu: {
        QString failure;
        (void)menu::openGameMenu(game_, captions_, &failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        break;
    }
    case Obstacle::AboutBox:
        about = openAbout();
        QVERIFY2(about, "no window titled 关于 appeared");
        QVERIFY2(x().parkPointer(), qPrintable(x().lastFailure()));
        QVERIFY2(x().focusedWindow() == about, qPrintable(focusDescription()));
        break;
    case Obstacle::OtherWindow: {
        other = game_.x().startClient(QStringLiteral("xmessage"), {"-geometry", "+0+0", "kelvane-other"});
        QString failure;
        const std::optional<quint64> window =
            game_.x().waitForWindow(*other, QStringLiteral("^xmessage$"), screenTimeout, &failure);
        QVERIFY2(window, qPrintable(failure));
        if (!hasWindowManager()) {
            // Nothing gives a new window the focus on bare X; the player's click would.
            QVERIFY(x().run(QStringLiteral("xdotool"), {"windowfocus", "--sync", QString::number(*window)}).ok);
        }
        QVERIFY2(x().parkPointer(), qPrintable(x().lastFailure()));
        const bool focused =
            game_.waitForWindows([&](const QList<quint64>&) { return x().focusedWindow() == window; }, screenTimeout);
        QVERIFY2(focused, qPrintable(focusDescription()));
        break;
    }
    }

    QVERIFY2(x().keys(movingKeys), qPrintable(x().lastFailure()));

    switch (obstacle) {
    case Obstacle::OpenMenu: {
        // A second click on the caption closes the menu without choosing anything.
        QVERIFY2(game_.x().click(captions_[menu::gameMenu].center()), qPrintable(x().lastFailure()));
        const bool closed = game_.waitForWindows(
            [this](const QList<quint64>& windows) { return windows == QList<quint64>{game_.mainWindow()}; },
            screenTimeout);
        QVERIFY2(closed, "the game menu did not close");
        break;
    }
    case Obstacle::AboutBox:
        QVERIFY2(closeAbout(*about), "the About box did not close");
        break;
    case Obstacle::OtherWindow:
        killProcessTree(*other);
        break;
    }
    QVERIFY2(board() == before, "keys reached the board");
    if (obstacle == Obstacle::OtherWindow) {
        return; // the focus goes wherever the window manager wants; the player would click
    }

    QVERIFY2(x().parkPointer(), qPrintable(x().lastFailure()));
    const bool focused = game_.waitForWindows(
        [this](const QList<quint64>&) { return x().focusedWindow() == game_.mainWindow(); }, screenTimeout);
    QVERIFY2(focused, qPrintable(focusDescription()));
    QVERIFY2(x().keys({"Left"}), qPrintable(x().lastFailure()));
    QVERIFY2(game_.waitForMainChange(board_, before, screenTimeout),
             "a key did not move the piece once the game had the focus again");
}

void DesktopTest::closeBoxEndsTheGameWithStatusZero() {
    if (!hasWindowManager()) {
        QSKIP("no close box without a window manager");
    }
    const QRect client = game_.mainRect();
    const QMargins frame = x().frameExtents(game_.mainWindow());
    QVERIFY2(frame.top() > 0, qPrintable("no frame: " + x().lastFailure()));
    const QPoint closeBox(client.right() + frame.right() - closeButtonFromRight, client.top() - frame.top() / 2);
    QVERIFY2(game_.x().click(closeBox), qPrintable(x().lastFailure()));
    const QString ended = game_.waitForExit(exitTimeout);
    QVERIFY2(ended.isEmpty(), qPrintable(ended));
}

QTEST_MAIN(DesktopTest)
#include "test_desktop.moc"
