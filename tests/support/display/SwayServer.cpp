/*
 * Drives a headless sway through a WaylandSession and converts between the caller's device pixels
 * and the session's logical ones. When a session call fails, failed() copies the session's message
 * into lastFailure_. Window lookups go through windows(), which asks sway afresh and moves a
 * window to whole pixels on first sight, so even a const query can move a window. window(),
 * windowGeometry() and grabWindow() build on each other in that order, and waitForWindow() polls
 * the same list until a title and process match.
 */
#include "SwayServer.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>

namespace {

constexpr unsigned long pollMs = 50;

// Scales corner and size rather than two corners, since QRect's right and bottom are inclusive:
// 10,20 100x50 at scale 2 gives 20,40 200x100.
QRect scaled(const QRect& logical, int scale) {
    return QRect(logical.topLeft() * scale, logical.size() * scale);
}

} // namespace

SwayServer::~SwayServer() {
    stop();
}

void SwayServer::setScale(int scale) {
    // No QT_SCALE_FACTOR: the output scales.
    scale_ = scale;
    // Has to come before start(): the session writes the scale into sway's configuration there.
    session_.setScale(scale);
    setScreenSize(WaylandSession::logicalSize * scale);
}

// The result is false in every case, so callers can write "call || failed(step)". An empty step
// leaves the session's message to stand alone.
bool SwayServer::failed(const QString& step) const {
    lastFailure_ = step.isEmpty() ? QStringLiteral("sway: ") + session_.lastError()
                                  : QStringLiteral("sway: %1: %2").arg(step, session_.lastError());
    return false;
}

QString SwayServer::start() {
    // A new sway numbers its windows afresh; an old id left here could pass a new window off as
    // already pinned.
    pinned_.clear();
    if (const QString problem = session_.start(); !problem.isEmpty()) {
        return lastFailure_ = QStringLiteral("sway: start: ") + problem;
    }
    return {};
}

void SwayServer::stop() {
    // Nothing can be returned from here, and the destructor comes this way too, so problems end up
    // as a warning.
    if (const QString problems = session_.stop(); !problems.isEmpty()) {
        qWarning("sway: stop: %s", qPrintable(problems));
    }
}

// Needs a started session, because the variables are built from its temporary folder.
QProcessEnvironment SwayServer::serverEnvironment() const {
    QProcessEnvironment env = session_.clientEnvironment();
    env.remove(QStringLiteral("PATH"));
    env.remove(QStringLiteral("LC_ALL"));
    return env;
}

std::unique_ptr<QProcess> SwayServer::startClient(const QString& program, const QStringList& args,
                                                  const QProcessEnvironment& environment,
                                                  const QString& workingDirectory) const {
    // The caller owns the process. The session does not list it among its own clients; if it still
    // runs at stop(), it is found by its runtime folder and killed as left behind.
    std::unique_ptr<QProcess> process = session_.launchClient(
        program, args, environment.isEmpty() ? clientEnvironment() : environment, workingDirectory);
    if (!process) {
        failed(QStringLiteral("start %1").arg(program));
    }
    return process;
}

QImage SwayServer::grabScreen() const {
    // The session moves the pointer to the bottom-right corner first, so a grab changes the
    // pointer position.
    const QImage screen = session_.grabScreen();
    if (screen.isNull()) {
        failed(QStringLiteral("grim screenshot"));
    }
    return screen;
}

QImage SwayServer::grabWindow(WindowId id) const {
    // A compositor's picture shows every window as it is stacked: the window is its rectangle.
    const std::optional<QRect> rect = windowGeometry(id);
    if (!rect) {
        return {};
    }
    const QImage screen = grabScreen();
    // Where the window reaches beyond the screen, copy() fills the picture with black.
    return screen.isNull() ? screen : screen.copy(*rect);
}

bool SwayServer::moveTo(QPoint at) const {
    // Plain integer division keeps the point inside its logical pixel: device 101 at scale 2 gives
    // 50, while QPoint's own division would round to 51.
    const int s = scale();
    return session_.moveTo(QPoint(at.x() / s, at.y() / s)) ||
           failed(QStringLiteral("move the pointer to device pixel %1,%2").arg(at.x()).arg(at.y()));
}

bool SwayServer::click(QPoint at) const {
    const int s = scale();
    return session_.click(QPoint(at.x() / s, at.y() / s)) ||
           failed(QStringLiteral("click at device pixel %1,%2").arg(at.x()).arg(at.y()));
}

bool SwayServer::keys(const QStringList& keyNames) const {
    return session_.keys(keyNames) || failed({}); // the session's message names the keys
}

QList<WaylandSession::Window> SwayServer::windows() const {
    QList<WaylandSession::Window> found = session_.windows();
    // An empty list is normal while no window is open, so it counts as a failure only when sway is
    // gone.
    if (found.isEmpty() && !session_.isRunning()) {
        failed(QStringLiteral("list the windows"));
    }
    for (WaylandSession::Window& window : found) {
        // The id is stored only after a successful move, so a refused move is tried again at the
        // next listing. A window 301 wide centred on 1024 would start at 361.5, for example.
        if (!pinned_.contains(window.id) && session_.placeWindow(window, window.rect.topLeft())) {
            pinned_.insert(window.id);
        }
    }
    return found;
}

std::optional<WaylandSession::Window> SwayServer::window(WindowId id) const {
    for (const WaylandSession::Window& window : windows()) {
        if (static_cast<WindowId>(window.id) == id) {
            return window;
        }
    }
    return std::nullopt;
}

QList<DisplayServer::WindowId> SwayServer::visibleWindows(qint64 pid) const {
    QList<WindowId> ids;
    for (const WaylandSession::Window& window : windows()) {
        // The process id must match exactly: windows of a program's child processes are not
        // counted.
        if (window.pid == pid && !window.rect.isEmpty()) {
            ids << static_cast<WindowId>(window.id);
        }
    }
    return ids;
}

QString SwayServer::windowName(WindowId id) const {
    const std::optional<WaylandSession::Window> found = window(id);
    return found ? found->title : QString();
}

std::optional<QRect> SwayServer::windowGeometry(WindowId id) const {
    const std::optional<WaylandSession::Window> found = window(id);
    if (!found || found->rect.isEmpty()) {
        return std::nullopt;
    }
    return scaled(found->rect, scale());
}

std::optional<DisplayServer::WindowId> SwayServer::waitForWindow(QProcess& process, const QString& name,
                                                                 std::chrono::milliseconds timeout,
                                                                 QString* failure) const {
    // The name is an unanchored regular expression: "Edit" also finds "Text Editor".
    const QRegularExpression pattern(name);
    const QString step = QStringLiteral("sway: wait for a window named %1 of process %2")
                             .arg(name)
                             .arg(process.processId());
    QStringList seen;
    for (QDeadlineTimer deadline(timeout);; QThread::msleep(pollMs)) {
        // A client whose compositor died ends too: name the cause, not the consequence.
        if (!session_.isRunning()) {
            *failure = QStringLiteral("%1: sway is no longer running").arg(step);
            return std::nullopt;
        }
        // waitForFinished(0) lets QProcess notice an exit although no event loop runs here.
        if (process.state() == QProcess::NotRunning || process.waitForFinished(0)) {
            *failure = QStringLiteral("%1: the program ended first (%2, exit code %3)")
                           .arg(step,
                                process.exitStatus() == QProcess::NormalExit ? QStringLiteral("normal exit")
                                                                             : QStringLiteral("crashed"))
                           .arg(process.exitCode());
            return std::nullopt;
        }
        // Only the last round's windows go into the timeout message.
        seen.clear();
        for (const WaylandSession::Window& window : windows()) {
            seen << QStringLiteral("\"%1\" of %2").arg(window.title).arg(window.pid);
            // A window whose move failed is not returned yet; the next round tries to pin it
            // again.
            if (window.pid == process.processId() && !window.rect.isEmpty() &&
                pattern.match(window.title).hasMatch() && pinned_.contains(window.id)) {
                return static_cast<WindowId>(window.id);
            }
        }
        // Checked after the listing, so even a zero timeout gets one look at the windows.
        if (deadline.hasExpired()) {
            *failure = QStringLiteral("%1: none within %2 ms; windows: %3")
                           .arg(step)
                           .arg(timeout.count())
                           .arg(seen.isEmpty() ? QStringLiteral("none") : seen.join(QStringLiteral(", ")));
            return std::nullopt;
        }
    }
}
