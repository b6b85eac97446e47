/*
 * Runs openbox on top of the Xvfb server of the base class and reads window geometry through
 * xwininfo. start() brings up Xvfb, then openbox with a private home, and waits for the line that
 * the startup command echoes; stop() takes them down in the reverse order. windowManagerLost()
 * turns the state of the openbox process into a message, which is empty while it runs.
 */
#include "OpenboxServer.h"


using namespace std::chrono_literals;

namespace {

constexpr auto managerStartTimeout = 20s;
// What openbox's --startup command prints once openbox manages the screen.
constexpr char readyLine[] = "kelvane-openbox-ready";

} // namespace

OpenboxServer::~OpenboxServer() {
    // In a destructor this resolves to this class's own stop(), so openbox ends before the base
    // class is destroyed.
    stop();
}

QStringList OpenboxServer::requiredTools() const {
    return XvfbServer::requiredTools() << "openbox" << "xwininfo" << "xprop" << "wmctrl";
}

QString OpenboxServer::start() {
    // Checked before anything is launched, so a missing tool leaves nothing to clean up.
    if (const QStringList missing = missingTools(); !missing.isEmpty()) {
        return QStringLiteral("openbox start: not installed: ") + missing.join(QLatin1Char(' '));
    }
    if (QString failure = XvfbServer::start(); !failure.isEmpty()) {
        return failure;
    }
    // A home of its own, so that no user's ~/.config/openbox is read.
    home_ = std::make_unique<QTemporaryDir>();
    windowManager_ = std::make_unique<QProcess>();
    QProcessEnvironment env = clientEnvironment();
    env.insert(QStringLiteral("HOME"), home_->path());
    windowManager_->setProcessEnvironment(env);
    // --startup runs once openbox manages the screen; its output is openbox's own, so the line
    // on stdout is the event to wait for. Openbox's messages stay on stderr.
    windowManager_->setProcessChannelMode(QProcess::SeparateChannels);
    windowManager_->setReadChannel(QProcess::StandardOutput);
    startDyingWithParent(*windowManager_, QStringLiteral("openbox"),
                         {"--sm-disable", "--startup", QStringLiteral("echo ") + readyLine});
    QString failure;
    if (!waitForLine(*windowManager_, managerStartTimeout, &failure, readyLine)) {
        // Xvfb is already up at this point, so a failed openbox must take it down too.
        stop();
        return QStringLiteral("openbox start on %1, waiting for it to manage the screen: %2").arg(display_, failure);
    }
    return {};
}

void OpenboxServer::stop() {
    // openbox is killed before its home directory is removed, and the display it is a client of
    // goes last.
    if (windowManager_) {
        killProcessTree(*windowManager_);
        windowManager_.reset();
    }
    home_.reset();
    XvfbServer::stop();
}

qint64 OpenboxServer::windowManagerPid() const {
    return windowManager_ ? windowManager_->processId() : 0;
}

QString OpenboxServer::windowManagerLost() const {
    if (!windowManager_) {
        return QStringLiteral("openbox is not running");
    }
    // waitForFinished(0) lets QProcess notice an exit that no event loop has handled yet; state()
    // alone could still say Running for a process that has ended.
    if (windowManager_->state() != QProcess::NotRunning && !windowManager_->waitForFinished(0)) {
        return {};
    }
    // A process that never started has no exit code to report, only an error string.
    if (windowManager_->error() == QProcess::FailedToStart) {
        return QStringLiteral("openbox cannot start: ") + windowManager_->errorString();
    }
    const QString err = QString::fromLocal8Bit(windowManager_->readAllStandardError()).trimmed();
    return QStringLiteral("openbox (the window manager) has ended: %1 %2%3")
        .arg(windowManager_->exitStatus() == QProcess::NormalExit ? "exit code" : "killed, exit code")
        .arg(windowManager_->exitCode())
        .arg(err.isEmpty() ? QString() : QStringLiteral(": ") + err);
}

std::optional<QRect> OpenboxServer::windowGeometry(WindowId window) const {
    const ToolResult info = run(QStringLiteral("xwininfo"), {"-id", QString::number(window)});
    if (!info.ok) {
        return std::nullopt;
    }
    // The move calls keep the size and the set calls keep the corner, so the order of xwininfo's
    // lines does not matter. A line `Width: 640` gives the key `Width` and the value 640.
    QRect rect;
    for (const QByteArray& raw : info.out.split('\n')) {
        const QByteArray line = raw.trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) {
            continue;
        }
        const QByteArray key = line.left(colon);
        const int value = line.mid(colon + 1).trimmed().toInt();
        if (key == "Absolute upper-left X") {
            rect.moveLeft(value);
        } else if (key == "Absolute upper-left Y") {
            rect.moveTop(value);
        } else if (key == "Width") {
            rect.setWidth(value);
        } else if (key == "Height") {
            rect.setHeight(value);
        }
    }
    // If the width or height was not found it is still 0, which isValid() rejects.
    return rect.isValid() ? std::optional<QRect>(rect) : std::nullopt;
}
