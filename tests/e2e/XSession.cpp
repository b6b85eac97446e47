/*
 * Runs a private Xvfb server and works on it through short-lived command-line tools. start()
 * learns the display number, and toolEnvironment() hands it to clients and tools, so start() must
 * succeed before anything else is run. Captures, input and window lookups go through run(), which
 * blocks until its tool ends or times out. Their callers see a failure as a null image, false, an
 * empty result or nullopt, not as an error text.
 */
#include "XSession.h"

#include "XwdImage.h"

#include <QDeadlineTimer>
#include <QStandardPaths>
#include <csignal>
#include <sys/prctl.h>

using namespace std::chrono_literals;

namespace {

constexpr auto serverStartTimeout = 10s;
constexpr auto stopTimeout = 3s;
const QStringList requiredTools{"Xvfb", "xdotool", "xwd"};

// Makes a started process die with the test process, whatever ends the test.
void dieWithParent(QProcess& process) {
    // Must be called before start(): the modifier runs in the child between fork and exec, and the
    // setting survives the exec. Linux ties the signal to the thread that started the child, so
    // that thread has to last as long as the process is needed.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// Asks politely first, then kills. Each wait lasts at most stopTimeout, so the call can block for
// up to 6 seconds.
void terminate(QProcess& process) {
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(static_cast<int>(std::chrono::milliseconds(stopTimeout).count()))) {
        process.kill();
        process.waitForFinished(static_cast<int>(std::chrono::milliseconds(stopTimeout).count()));
    }
}

} // namespace

XSession::XSession() = default;

XSession::~XSession() {
    stop();
}

QStringList XSession::missingTools() {
    QStringList missing;
    for (const QString& tool : requiredTools) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            missing << tool;
        }
    }
    return missing;
}

QString XSession::start() {
    if (!runtimeDir_.isValid()) {
        return QStringLiteral("cannot create a temporary runtime directory");
    }
    server_ = std::make_unique<QProcess>();
    dieWithParent(*server_);
    // Standard output then carries the display number alone, and the error text stays apart for
    // the message below.
    server_->setProcessChannelMode(QProcess::SeparateChannels);
    // -displayfd 1: Xvfb picks the first free display and writes its number to stdout once it
    // accepts connections, so there is no guessing and no race with other servers.
    server_->start(QStringLiteral("Xvfb"),
                   {"-displayfd", "1", "-screen", "0",
                    QStringLiteral("%1x%2x24").arg(screenSize_.width()).arg(screenSize_.height()),
                    "-nolisten", "tcp", "-noreset"});
    QDeadlineTimer deadline(serverStartTimeout);
    QByteArray number;
    // The number may arrive in pieces, such as "1" and then "2\n". Only the newline shows that it
    // is complete; stopping earlier could give display :1 instead of :12.
    while (!number.contains('\n') && !deadline.hasExpired()) {
        if (server_->state() == QProcess::NotRunning) {
            return QStringLiteral("Xvfb ended at start: ") +
                   QString::fromLocal8Bit(server_->readAllStandardError());
        }
        // Short waits let the loop notice a server that has ended, or the deadline, within about
        // 100 ms.
        server_->waitForReadyRead(100);
        number += server_->readAllStandardOutput();
    }
    if (!number.contains('\n')) {
        // The server is still running here and has to be ended before giving up.
        stop();
        return QStringLiteral("Xvfb did not report its display in time");
    }
    // An output of "99\n" becomes ":99".
    display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    return {};
}

void XSession::stop() {
    if (server_) {
        // The reset makes a further stop() do nothing, so the destructor may follow an explicit
        // call.
        terminate(*server_);
        server_.reset();
    }
}

QProcessEnvironment XSession::toolEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These would leak in from the desktop the tests are run on. A scale factor, for one, would
    // change the program's pixel sizes and break exact comparisons with a screenshot.
    for (const char* name :
         {"WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER", "QT_SCALE_FACTOR",
          "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING",
          "QT_FONT_DPI", "QT_STYLE_OVERRIDE", "QT_QPA_PLATFORMTHEME"}) {
        env.remove(QString::fromLatin1(name));
    }
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return env;
}

std::unique_ptr<QProcess> XSession::startClient(const QString& program, const QStringList& args) const {
    auto process = std::make_unique<QProcess>();
    dieWithParent(*process);
    QProcessEnvironment env = toolEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir_.path());
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    // Has to stay the last insert, since it overwrites variables of the same name, QT_QPA_PLATFORM
    // included.
    env.insert(clientVariables_);
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // Returns without waiting; the caller finds out through waitForStarted() whether the program
    // could be run.
    process->start(program, args);
    return process;
}

XSession::ToolResult XSession::run(const QString& program, const QStringList& args,
                                   std::chrono::milliseconds timeout) const {
    QProcess tool;
    dieWithParent(tool);
    tool.setProcessEnvironment(toolEnvironment());
    tool.start(program, args);
    ToolResult result;
    // A tool that could not be started ends up here as well as one that ran too long. Both give ok
    // = false and no output.
    if (!tool.waitForFinished(static_cast<int>(timeout.count()))) {
        tool.kill();
        tool.waitForFinished(1000);
        return result;
    }
    result.out = tool.readAllStandardOutput();
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    result.ok = tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    return result;
}

QImage XSession::grabScreen() const {
    const ToolResult dump = run(QStringLiteral("xwd"), {"-root", "-silent", "-display", display_});
    return dump.ok ? imageFromXwd(dump.out) : QImage();
}

QImage XSession::grabWindow(quint64 window) const {
    const ToolResult dump =
        run(QStringLiteral("xwd"), {"-id", QString::number(window), "-silent", "-display", display_});
    return dump.ok ? imageFromXwd(dump.out) : QImage();
}

bool XSession::moveTo(QPoint at) const {
    return run(QStringLiteral("xdotool"), {"mousemove", QString::number(at.x()), QString::number(at.y())}).ok;
}

bool XSession::click(QPoint at) const {
    // One xdotool call runs both commands in order, so the pointer has arrived before button 1 is
    // pressed.
    return run(QStringLiteral("xdotool"),
               {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"})
        .ok;
}

bool XSession::keys(const QStringList& keyNames) const {
    // The 40 ms delays count towards run()'s default timeout of 5 seconds, so a very long list of
    // keys would be cut off.
    return run(QStringLiteral("xdotool"), QStringList{"key", "--delay", "40"} + keyNames).ok;
}

QList<quint64> XSession::visibleWindows(qint64 pid) const {
    // xdotool exits 1 when nothing matches; that is an empty list, not an error.
    const ToolResult found =
        run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid)});
    QList<quint64> windows;
    for (const QByteArray& line : found.out.split('\n')) {
        bool ok = false;
        const quint64 id = line.trimmed().toULongLong(&ok);
        // The output ends in a newline, so the last piece is empty; it does not parse and is
        // passed over.
        if (ok) {
            windows << id;
        }
    }
    return windows;
}

QString XSession::windowName(quint64 window) const {
    const ToolResult name = run(QStringLiteral("xdotool"), {"getwindowname", QString::number(window)});
    // Only the final newline is taken off, so spaces that belong to the name remain.
    return name.ok ? QString::fromUtf8(name.out).chopped(name.out.endsWith('\n') ? 1 : 0) : QString();
}

std::optional<QRect> XSession::windowGeometry(quint64 window) const {
    const ToolResult shell =
        run(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", QString::number(window)});
    if (!shell.ok) {
        return std::nullopt;
    }
    // moveLeft() and moveTop() keep the size, and setWidth() and setHeight() keep the corner, so
    // the lines may come in any order. X=30 and WIDTH=200 give left 30 and right 229.
    QRect rect;
    for (const QByteArray& line : shell.out.split('\n')) {
        const QList<QByteArray> pair = line.split('=');
        if (pair.size() != 2) {
            continue;
        }
        const int value = pair[1].toInt();
        if (pair[0] == "X") {
            rect.moveLeft(value);
        } else if (pair[0] == "Y") {
            rect.moveTop(value);
        } else if (pair[0] == "WIDTH") {
            rect.setWidth(value);
        } else if (pair[0] == "HEIGHT") {
            rect.setHeight(value);
        }
    }
    // A rectangle without a positive width and height, as when those lines are absent, counts as
    // unknown.
    return rect.isValid() ? std::optional<QRect>(rect) : std::nullopt;
}
