/*
 * Holds what the kinds of display server share: starting and killing processes, building the
 * environments of clients, running tools and choosing a server class by name. Clients and tools go
 * through startDyingWithParent(), and both get their variables from clientEnvironment() unless a
 * client is given its own. Settings such as setScale() and setClientVariable() are only stored, so
 * they must come before the start of whatever should see them. A failed run() leaves its message
 * in lastFailure_.
 */
#include "DisplayServer.h"

#include "OpenboxServer.h"
#include "XvfbServer.h"
#ifdef KELVANE_WITH_SWAY
#include "SwayServer.h"
#endif

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <csignal>
#include <sys/prctl.h>

namespace {

// How long killProcessTree() waits for the killed process to be reaped.
constexpr int reapWaitMs = 3000;
constexpr QSize screenAtScale1{1024, 768};
constexpr QSize logicalScreenWhenScaled{800, 600};

// Variables of the caller's desktop that would reach into it or change the program's looks.
const char* const desktopVariables[] = {"DISPLAY",
                                        "WAYLAND_DISPLAY",
                                        "XAUTHORITY",
                                        "DBUS_SESSION_BUS_ADDRESS",
                                        "SESSION_MANAGER",
                                        "QT_QPA_PLATFORM",
                                        "QT_SCALE_FACTOR",
                                        "QT_SCREEN_SCALE_FACTORS",
                                        "QT_AUTO_SCREEN_SCALE_FACTOR",
                                        "QT_ENABLE_HIGHDPI_SCALING",
                                        "QT_FONT_DPI",
                                        "QT_STYLE_OVERRIDE",
                                        "QT_QPA_PLATFORMTHEME",
                                        "KELVANE_DISPLAY",
                                        "KELVANE_SCALE"};

// Kills everything below `pid`, but not `pid` itself. It goes down before it kills, because the
// children of a dead process are handed to another parent and can no longer be found through it.
void killDescendants(qint64 pid) {
    for (qint64 child : childProcesses(pid)) {
        killDescendants(child);
        ::kill(static_cast<pid_t>(child), SIGKILL);
    }
}

} // namespace

// Linux lists children by the thread that started them, so the lists of all threads of `pid` are
// joined. Only direct children are returned; a process that has gone has no task folder and gives
// an empty list.
QList<qint64> childProcesses(qint64 pid) {
    QList<qint64> children;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile list(tasks.filePath(task + QStringLiteral("/children")));
        if (list.open(QIODevice::ReadOnly)) {
            for (const QByteArray& id : list.readAll().split(' ')) {
                // The ids are separated by spaces; the empty piece after the last one converts to
                // 0 and is skipped.
                if (const qint64 child = id.trimmed().toLongLong(); child > 0) {
                    children << child;
                }
            }
        }
    }
    return children;
}

QProcessEnvironment noDisplayEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

void startDyingWithParent(QProcess& process, const QString& program, const QStringList& args) {
    // Runs in the child between fork and exec, and so must be set before start(); the setting
    // survives the exec. Linux ties it to the thread that forked, so the signal also comes when
    // that thread ends before the test process does.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process.start(program, args);
}

// Output is read into a local buffer, so whatever the process wrote after the line found is not
// available to the caller any more.
std::optional<QByteArray> waitForLine(QProcess& process, std::chrono::milliseconds timeout, QString* failure,
                                      const QByteArray& wanted) {
    constexpr int pollMs = 50;
    QDeadlineTimer deadline(timeout);
    QByteArray out;
    const auto found = [&]() -> std::optional<QByteArray> {
        // Looks at complete lines only. "a\nb\npar" is cut to "a\nb\n", which splits into "a", "b"
        // and an empty piece that mid() drops; "par" waits for its newline.
        const QList<QByteArray> lines = out.left(out.lastIndexOf('\n') + 1).split('\n');
        for (const QByteArray& line : lines.mid(0, lines.size() - 1))
            if (wanted.isEmpty() || line.trimmed() == wanted)
                return line.trimmed();
        return std::nullopt;
    };
    while (!found() && !deadline.hasExpired()) {
        // found() has already searched what the previous pass read, so a line printed just before
        // the process ended still counts.
        if (process.state() == QProcess::NotRunning && !process.waitForReadyRead(0)) {
            *failure = QStringLiteral("it ended at once: ") +
                       (process.error() == QProcess::FailedToStart
                            ? process.errorString()
                            : QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
            return std::nullopt;
        }
        // A short wait, so that the deadline and the end of the process are noticed even when
        // nothing is printed.
        process.waitForReadyRead(pollMs);
        out += process.readAllStandardOutput();
    }
    if (const std::optional<QByteArray> line = found())
        return line;
    *failure = QStringLiteral("nothing said within %1 ms: %2")
                   .arg(timeout.count())
                   .arg(QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
    return std::nullopt;
}

void killProcessTree(QProcess& process) {
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    // A program under strace is strace's child and would only be detached when strace dies.
    killDescendants(process.processId());
    process.kill();
    // Reaps the process, so that it does not stay behind as a zombie and the caller can destroy
    // the QProcess.
    process.waitForFinished(reapWaitMs);
}

DisplayServer::~DisplayServer() = default;

// Starts from the caller's environment, so that PATH and the like remain, and takes out the
// desktop's variables. Later inserts replace earlier ones, so the order below decides which
// setting wins.
QProcessEnvironment DisplayServer::clientEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : desktopVariables) {
        env.remove(QString::fromLatin1(name));
    }
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // Replaces the desktop's own runtime folder, where clients would otherwise look for its
    // sockets.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir_.path());
    env.insert(serverEnvironment()); // a server with a runtime folder of its own names it here
    // Keeps GTK programs from loading their accessibility bridge. It comes after the server's
    // variables, so only a client variable can change it.
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    // Last, so that these win: setScale(2) brings back the QT_SCALE_FACTOR removed above with the
    // value 2, and setSessionBus() does the same for the bus address.
    env.insert(clientVariables_);
    return env;
}

// Built up from nothing, so variables such as HOME are absent unless the server or
// setClientVariable() supplies them.
QProcessEnvironment DisplayServer::bareEnvironment() const {
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir_.path());
    env.insert(serverEnvironment());
    env.insert(clientVariables_);
    return env;
}

void DisplayServer::setScale(int scale) {
    scale_ = scale;
    // Scale 2 gives a screen of 1600 x 1200 device pixels, scale 3 one of 2400 x 1800. This
    // replaces an earlier setScreenSize(), so a size of one's own must be set afterwards.
    setScreenSize(scale == 1 ? screenAtScale1 : logicalScreenWhenScaled * scale);
    if (scale != 1) {
        setClientVariable(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
    }
}

std::unique_ptr<QProcess> DisplayServer::startClient(const QString& program, const QStringList& args,
                                                     const QProcessEnvironment& environment,
                                                     const QString& workingDirectory) const {
    auto process = std::make_unique<QProcess>();
    // Empty stands for the default, so a client cannot be started with no variables at all this
    // way.
    process->setProcessEnvironment(environment.isEmpty() ? clientEnvironment() : environment);
    // The client's output appears among the test's own and cannot be read from the returned
    // process.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setWorkingDirectory(workingDirectory);
    // Does not wait for the program to be running; a failed start shows in the state and error of
    // the returned process.
    startDyingWithParent(*process, program, args);
    return process;
}

ToolResult DisplayServer::run(const QString& program, const QStringList& args,
                              std::chrono::milliseconds timeout) const {
    QProcess tool;
    tool.setProcessEnvironment(clientEnvironment());
    startDyingWithParent(tool, program, args);
    ToolResult result;
    const QString step =
        QStringLiteral("%1 %2 on %3 %4").arg(program, args.join(QLatin1Char(' ')), name(), display());
    if (!tool.waitForStarted()) {
        result.failure = step + QStringLiteral(": cannot start: ") + tool.errorString();
    } else if (!tool.waitForFinished(static_cast<int>(timeout.count()))) {
        // The tool's own children go too, so a tool that hangs leaves nothing running.
        killProcessTree(tool);
        result.failure = step + QStringLiteral(": no answer within %1 ms").arg(timeout.count());
    } else {
        // Kept whatever the exit code, so a caller can still look at what a failed tool printed.
        result.out = tool.readAllStandardOutput();
        // A tool ended by a signal has no meaningful exit code, so the way it exited is checked as
        // well.
        result.ok = tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
        if (!result.ok) {
            result.failure = step + QStringLiteral(": exit code %1: ").arg(tool.exitCode()) +
                             QString::fromLocal8Bit(tool.readAllStandardError()).trimmed();
        }
    }
    if (!result.ok) {
        // A tool may fail only because the server has ended; the message then names that cause
        // too.
        if (const QString lost = serverLost(); !lost.isEmpty()) {
            result.failure += QStringLiteral(" (%1)").arg(lost);
        }
        // Set on failure only: a later success leaves the old message, so it means something only
        // right after a failed call.
        lastFailure_ = result.failure;
    }
    return result;
}

// "x11" is left out although makeDisplayServer() accepts it, as it uses a display given from
// outside.
QStringList displayServerKinds() {
#ifdef KELVANE_WITH_SWAY
    return {QStringLiteral("xvfb"), QStringLiteral("xvfb-openbox"), QStringLiteral("sway")};
#else
    return {QStringLiteral("xvfb"), QStringLiteral("xvfb-openbox")};
#endif
}

std::unique_ptr<DisplayServer> makeDisplayServer(const QString& kind) {
    if (kind == QLatin1String("xvfb")) {
        return std::make_unique<XvfbServer>();
    }
    if (kind == QLatin1String("xvfb-openbox")) {
        return std::make_unique<OpenboxServer>();
    }
    if (kind == QLatin1String("x11")) {
        return std::make_unique<GivenX11Display>();
    }
#ifdef KELVANE_WITH_SWAY
    if (kind == QLatin1String("sway")) {
        return std::make_unique<SwayServer>();
    }
#endif
    // Also reached for "sway" in a build without it, so callers must check for null.
    return nullptr;
}

DisplayChoice DisplayChoice::fromEnvironment() {
    DisplayChoice choice;
    // The name is not checked here; an unknown kind shows up as null from makeDisplayServer().
    // Unset and empty both keep the default.
    if (const QString kind = qEnvironmentVariable("KELVANE_DISPLAY"); !kind.isEmpty()) {
        choice.kind = kind;
    }
    bool ok = false;
    // Text that is not a whole number, such as "1.5", and values below 1 keep the scale at 1.
    if (const int scale = qEnvironmentVariableIntValue("KELVANE_SCALE", &ok); ok && scale > 0) {
        choice.scale = scale;
    }
    return choice;
}
