#include "XvfbServer.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

using namespace std::chrono_literals;

namespace {

constexpr auto serverStartTimeout = 20s;
constexpr int pollMs = 50;

QList<quint64> windowIds(const QByteArray& listing) {
    QList<quint64> windows;
    for (const QByteArray& line : listing.split('\n')) {
        bool ok = false;
        const quint64 id = line.trimmed().toULongLong(&ok);
        if (ok) {
            windows << id;
        }
    }
    return windows;
}

} // namespace

XvfbServer::~XvfbServer() {
    stop();
}

QStringList X11Display::requiredTools() const {
    return {"xdotool", "import"};
}

QStringList XvfbServer::requiredTools() const {
    return X11Display::requiredTools() << "Xvfb";
}

QStringList X11Display::missingTools() const {
    QStringList missing;
    for (const QString& tool : requiredTools()) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            missing << tool;
        }
    }
    return missing;
}

QString XvfbServer::start() {
    if (const QStringList missing = missingTools(); !missing.isEmpty()) {
        return QStringLiteral("Xvfb start: not installed: ") + missing.join(QLatin1Char(' '));
    }
    if (runtimeDir().isEmpty()) {
        return QStringLiteral("Xvfb start: cannot create a temporary runtime directory");
    }
    server_ = std::make_unique<QProcess>();
    // -displayfd 1: Xvfb takes the first free display number (atomically, through its lock
    // file) and writes it to stdout only once it accepts connections, so there is neither a
    // guess nor a race with other servers. -noreset: without it the server resets whenever its
    // last client leaves, and drops any client that is connecting meanwhile; a test's tool
    // calls come and go all the time.
    startDyingWithParent(*server_, QStringLiteral("Xvfb"),
                         {"-displayfd", "1", "-screen", "0",
                          QStringLiteral("%1x%2x24").arg(screenSize().width()).arg(screenSize().height()),
                          "-br", "-nolisten", "tcp", "-noreset"});
    // -displayfd writes the number once the server accepts connections.
    QString failure;
    const std::optional<QByteArray> number = waitForLine(*server_, serverStartTimeout, &failure);
    if (!number) {
        stop();
        return QStringLiteral("Xvfb start, waiting for its display number: ") + failure;
    }
    display_ = QStringLiteral(":") + QString::fromLatin1(*number);
    return {};
}

void XvfbServer::stop() {
    if (server_) {
        server_->terminate();
        if (!server_->waitForFinished(3000)) {
            killProcessTree(*server_);
        }
        server_.reset();
    }
}

QProcessEnvironment X11Display::serverEnvironment() const {
    QProcessEnvironment env;
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

QImage X11Display::imported(const QString& window) const {
    // PPM: no compression to pay for, and a format QImage reads by itself.
    const ToolResult shot =
        run(QStringLiteral("import"), {"-silent", "-window", window, "-depth", "8", "ppm:-"});
    if (!shot.ok) {
        return {};
    }
    const QImage image = QImage::fromData(shot.out, "PPM");
    if (image.isNull()) {
        lastFailure_ = QStringLiteral("import -window %1: no PPM image in %2 bytes of output")
                           .arg(window)
                           .arg(shot.out.size());
        return {};
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage X11Display::grabScreen() const {
    return imported(QStringLiteral("root"));
}

QImage X11Display::grabWindow(WindowId window) const {
    return imported(QString::number(window));
}

bool X11Display::moveTo(QPoint at) const {
    return run(QStringLiteral("xdotool"), {"mousemove", QString::number(at.x()), QString::number(at.y())}).ok;
}

bool X11Display::click(QPoint at) const {
    return run(QStringLiteral("xdotool"),
               {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"})
        .ok;
}

bool X11Display::keys(const QStringList& keyNames) const {
    return run(QStringLiteral("xdotool"), QStringList{"key", "--delay", "40"} + keyNames).ok;
}

QList<DisplayServer::WindowId> X11Display::visibleWindows(qint64 pid) const {
    // xdotool exits 1 when nothing matches; that is an empty list, not an error.
    return windowIds(
        run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid)}).out);
}

QString X11Display::windowName(WindowId window) const {
    const ToolResult name = run(QStringLiteral("xdotool"), {"getwindowname", QString::number(window)});
    return name.ok ? QString::fromUtf8(name.out).chopped(name.out.endsWith('\n') ? 1 : 0) : QString();
}

std::optional<QRect> X11Display::windowGeometry(WindowId window) const {
    const ToolResult shell =
        run(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", QString::number(window)});
    if (!shell.ok) {
        return std::nullopt;
    }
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
    return rect.isValid() ? std::optional<QRect>(rect) : std::nullopt;
}

std::optional<DisplayServer::WindowId> X11Display::waitForWindow(QProcess& process, const QString& name,
                                                                 std::chrono::milliseconds timeout,
                                                                 QString* failure) const {
    // An xdotool that blocks until a mapped window of that name exists (--sync), while this
    // side watches the program: a program that ends is reported at once, with its status.
    // Only the program's own windows exist on this private server, so the name is enough even
    // when the program runs under another one (strace, Wine). A window that goes away while
    // xdotool reads the tree (Wine makes and drops helper windows as a program starts) ends
    // that search with BadWindow, and another one starts.
    const QString step =
        QStringLiteral("xdotool search --sync --name %1 on %2 %3").arg(name, this->name(), display_);
    const QDeadlineTimer deadline(timeout);
    for (;;) {
        QProcess search;
        search.setProcessEnvironment(clientEnvironment());
        startDyingWithParent(search, QStringLiteral("xdotool"),
                             {"search", "--sync", "--onlyvisible", "--name", name});
        if (!search.waitForStarted()) {
            *failure = step + QStringLiteral(": cannot start: ") + search.errorString();
            return std::nullopt;
        }
        while (!search.waitForFinished(pollMs)) {
            if (process.state() == QProcess::NotRunning || process.waitForFinished(0)) {
                killProcessTree(search);
                *failure =
                    QStringLiteral("%1: the program ended first (%2, exit code %3)")
                        .arg(step, process.exitStatus() == QProcess::NormalExit ? "normal exit" : "crashed")
                        .arg(process.exitCode());
                return std::nullopt;
            }
            if (deadline.hasExpired()) {
                killProcessTree(search);
                *failure = step + QStringLiteral(": no such window within %1 ms").arg(timeout.count());
                return std::nullopt;
            }
        }
        const QList<WindowId> found = windowIds(search.readAllStandardOutput());
        if (search.exitCode() == 0 && !found.isEmpty()) {
            return found.first();
        }
        const QString said = QString::fromLocal8Bit(search.readAllStandardError()).trimmed();
        if (!said.contains(QLatin1String("BadWindow")) || deadline.hasExpired()) {
            *failure = step + QStringLiteral(": exit code %1: ").arg(search.exitCode()) + said;
            return std::nullopt;
        }
    }
}

QString GivenX11Display::start() {
    display_ = qEnvironmentVariable("DISPLAY");
    if (display_.isEmpty()) {
        return QStringLiteral("X11 display: DISPLAY is not set");
    }
    if (const QStringList missing = missingTools(); !missing.isEmpty()) {
        return QStringLiteral("X11 display: not installed: ") + missing.join(QLatin1Char(' '));
    }
    return {};
}
