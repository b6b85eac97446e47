/*
 * Runs a program on a display server and watches it from outside, through its windows and
 * screenshots. start() brings up the server, then the client, then waits for the main window,
 * whose id the later calls use to tell that window from popups and dialogs. The waiting methods
 * poll: they capture or list, ask a condition, sleep and try again until a deadline. grab() also
 * keeps its screenshot, so a failed test can save what was last seen.
 */
#include "RunningGame.h"

#include "ScreenScan.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <algorithm>

using namespace std::chrono_literals;

namespace {

// A first start may still build font caches; the sanitized build under strace starts slowly.
constexpr auto windowTimeout = 60s;
constexpr unsigned long pollIntervalMs = 40;

// Copies `top` onto `screen` with its top-left corner at `at`, clipped to the screen.
void overlay(QImage& screen, const QImage& top, QPoint at) {
    const QRect target = QRect(at, top.size()) & screen.rect();
    for (int y = target.top(); y <= target.bottom(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(top.constScanLine(y - at.y()));
        auto* to = reinterpret_cast<QRgb*>(screen.scanLine(y));
        // QRect::right() is inclusive, hence the + 1. With `top` 100 wide at x = -10,
        // target.left() is 0 and copying starts at source column 10, so the part left of the
        // screen is skipped.
        std::copy(from + (target.left() - at.x()), from + (target.right() + 1 - at.x()), to + target.left());
    }
}

} // namespace

// A variable that is set but empty still wins over `built`; the default counts just when it is
// unset.
QString gameUnderTest(const QString& built) {
    return qEnvironmentVariable("KELVANE_E2E_GAME", built);
}

RunningGame::RunningGame(const DisplayChoice& choice)
    : server_(makeDisplayServer(choice.kind)), scale_(choice.scale) {
    if (!server_) {
        qFatal("no display server of kind %s", qPrintable(choice.kind));
    }
    server_->setScale(scale_);
}

RunningGame::~RunningGame() {
    stop();
}

QString RunningGame::start(const QString& executable, const QString& captionStart, const QStringList& args) {
    return start(GameLaunch{executable, args, false, {}, {}}, captionStart);
}

// Returns at the first step that fails and leaves what already runs to stop() or the destructor.
QString RunningGame::start(const GameLaunch& launch, const QString& captionStart) {
    if (QString failure = server_->start(); !failure.isEmpty()) {
        return failure;
    }
    QProcessEnvironment env =
        launch.bareEnvironment ? server_->bareEnvironment() : server_->clientEnvironment();
    // Inserted last, so the launch's own variables replace those of the same name in either
    // environment.
    env.insert(launch.variables);
    process_ = server_->startClient(launch.program, launch.args, env, launch.workingDirectory);
    if (!process_) {
        return QStringLiteral("starting %1 on %2: %3")
            .arg(launch.program, server_->name(), server_->lastFailure());
    }
    // startClient() may also return a process that failed to start; the reason is then in the
    // process, not in lastFailure().
    if (!process_->waitForStarted()) {
        return QStringLiteral("starting %1 on %2: %3")
            .arg(launch.program, server_->name(), process_->errorString());
    }
    QString failure;
    // The caption is escaped to match literally, and anchored at the start alone, so a title may
    // go on after it.
    const std::optional<DisplayServer::WindowId> window = server_->waitForWindow(
        *process_, QStringLiteral("^") + QRegularExpression::escape(captionStart), windowTimeout, &failure);
    if (!window) {
        return QStringLiteral("the main window did not appear: ") + failure;
    }
    mainWindow_ = *window;
    return {};
}

// The client goes before the server it is connected to. process_ stays set, so waitForExit() can
// still be asked afterwards.
void RunningGame::stop() {
    if (process_) {
        killProcessTree(*process_);
    }
    server_->stop();
}

// Follows the chain while a process has exactly one child: with strace as 100 and the game as 101
// without children, the result is 101. Windows belong to that process, not to the wrapper.
qint64 RunningGame::programPid() const {
    if (!process_) {
        return 0;
    }
    qint64 pid = process_->processId();
    for (QList<qint64> children = childProcesses(pid); children.size() == 1; children = childProcesses(pid)) {
        pid = children.first();
    }
    return pid;
}

QRect RunningGame::mainRect() const {
    return server_->windowGeometry(mainWindow_).value_or(QRect());
}

QImage RunningGame::grab() {
    lastScreen_ = server_->grabScreen();
    if (lastScreen_.isNull()) {
        return lastScreen_;
    }
    // A root capture on Xvfb shows override-redirect popups (the open menu) as black squares,
    // while a capture of the window itself shows its pixels. So every window of the program
    // but the main one is captured on its own and laid over the screen, bottom to top.
    for (DisplayServer::WindowId window : windows()) {
        // The main window is already right in the root capture. A popup that closes after being
        // listed yields no rectangle or a null image and is skipped.
        const std::optional<QRect> rect =
            window == mainWindow_ ? std::nullopt : server_->windowGeometry(window);
        const QImage contents = rect ? server_->grabWindow(window) : QImage();
        if (!contents.isNull()) {
            overlay(lastScreen_, contents, rect->topLeft());
        }
    }
    return lastScreen_;
}

// Tries at least once, even with a zero timeout. A failed capture counts as not ready, so `ready`
// is not given a null image.
bool RunningGame::waitForScreen(const std::function<bool(const QImage&)>& ready,
                                std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    do {
        const QImage screen = grab();
        if (!screen.isNull() && ready(screen)) {
            return true;
        }
        QThread::msleep(pollIntervalMs);
    } while (!deadline.hasExpired());
    return false;
}

// Needs a started client, as the loop reads its state; it gives up early once that process ends.
bool RunningGame::waitForWindows(const std::function<bool(const QList<DisplayServer::WindowId>&)>& ready,
                                 std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    do {
        if (ready(windows())) {
            return true;
        }
        QThread::msleep(pollIntervalMs);
    } while (!deadline.hasExpired() && process_->state() == QProcess::Running);
    return false;
}

QList<DisplayServer::WindowId> RunningGame::windows() const {
    return process_ ? server_->visibleWindows(programPid()) : QList<DisplayServer::WindowId>{};
}

std::optional<DisplayServer::WindowId> RunningGame::dialogNamed(const QString& name) const {
    for (DisplayServer::WindowId window : windows()) {
        if (window != mainWindow_ && server_->windowName(window) == name) {
            return window;
        }
    }
    return std::nullopt;
}

std::optional<QPoint> RunningGame::waitForBoard(const TileSheet& sheet, std::chrono::milliseconds timeout) {
    std::optional<QPoint> origin;
    waitForScreen(
        [&](const QImage& screen) {
            // The window's place is read anew at each try, so a window that moves meanwhile is
            // still found.
            origin = findBoard(screen, mainRect(), sheet, scale_);
            return origin.has_value();
        },
        timeout);
    return origin;
}

// `area` is relative to the window's own capture, so the window's place on the screen does not
// matter.
QImage RunningGame::grabMain(const QRect& area) const {
    const QImage window = server_->grabWindow(mainWindow_);
    return window.isNull() ? window : window.copy(area);
}

// The picture must stay equal for `steadyFor` without a break: with 200 ms, a change seen after
// 160 ms starts the count again from zero. A failed capture restarts it too.
bool RunningGame::waitForSteadyMain(const QRect& area, std::chrono::milliseconds steadyFor,
                                    std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    QImage earlier = grabMain(area);
    QElapsedTimer since;
    since.start();
    while (!deadline.hasExpired() && process_->state() == QProcess::Running) {
        QThread::msleep(pollIntervalMs);
        const QImage now = grabMain(area);
        if (now.isNull() || now != earlier) {
            earlier = now;
            since.restart();
        } else if (since.elapsed() >= steadyFor.count()) {
            return true;
        }
    }
    return false;
}

// `before` must come from the same `area`: an image of another size, or a null one, differs from
// the first good capture at once.
bool RunningGame::waitForMainChange(const QRect& area, const QImage& before, std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    do {
        const QImage now = grabMain(area);
        if (!now.isNull() && now != before) {
            return true;
        }
        QThread::msleep(pollIntervalMs);
    } while (!deadline.hasExpired() && process_->state() == QProcess::Running);
    return false;
}

QString RunningGame::waitForExit(std::chrono::milliseconds timeout) {
    if (!process_) {
        return QStringLiteral("the program was never started");
    }
    // waitForFinished() returns false for a process that has already ended, so the state is
    // checked first.
    if (process_->state() != QProcess::NotRunning &&
        !process_->waitForFinished(static_cast<int>(timeout.count()))) {
        return QStringLiteral("the program did not end within %1 ms").arg(timeout.count());
    }
    if (process_->exitStatus() != QProcess::NormalExit) {
        return QStringLiteral("the program crashed");
    }
    return process_->exitCode() == 0 ? QString() : QStringLiteral("exit code %1").arg(process_->exitCode());
}

// Saves the last grab(), not a new capture, and must be called while the test function is still
// current, since its result and name are read here.
void RunningGame::saveLastScreenIfFailed(const QString& prefix) const {
    if (!QTest::currentTestFailed() || lastScreen_.isNull())
        return;
    const QString path =
        QDir::current().filePath(QStringLiteral("%1_%2.png").arg(prefix, QTest::currentTestFunction()));
    lastScreen_.save(path);
    qWarning("last screenshot saved as %s", qPrintable(path));
}
