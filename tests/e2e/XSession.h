#pragma once
// A private X server (Xvfb) on a free display, and the command-line X tools that work on it:
// real XTEST input through xdotool (never with --window, whose synthetic events toolkits drop),
// root-window screenshots through xwd, and window lookups. There is no window manager, so
// keyboard focus follows the pointer: move it into a window before typing.
//
// Every process started here is killed when the session ends, and also when the test process
// itself dies (parent-death signal), so no server or game outlives a crashed or timed-out run.

#include <QImage>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <optional>

class XSession {
public:
    XSession();
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // The screen of the next start(): 1024 x 768 unless set.
    void setScreenSize(QSize size) { screenSize_ = size; }
    // A variable for every client started from now on, e.g. QT_SCALE_FACTOR; it wins over the
    // session's own settings.
    void setClientVariable(const QString& name, const QString& value) {
        clientVariables_.insert(name, value);
    }

    // Starts Xvfb with a screen of 24 bits per pixel on the first free display number.
    // Returns an empty string on success, otherwise what went wrong.
    [[nodiscard]] QString start();
    void stop();
    [[nodiscard]] QString display() const { return display_; }

    // Starts a client of this server: platform xcb, its own runtime directory, UTF-8 locale,
    // no scaling and no session bus, then the variables set above. The process is owned by the caller.
    [[nodiscard]] std::unique_ptr<QProcess> startClient(const QString& program,
                                                        const QStringList& args = {}) const;

    struct ToolResult {
        bool ok = false; // started, finished in time, exit code 0
        QByteArray out;
    };
    // Runs an X tool against this server and waits at most `timeout` for it.
    ToolResult run(const QString& program, const QStringList& args,
                   std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

    // The whole screen, or one window's contents, as RGB32; a null image when the capture failed.
    [[nodiscard]] QImage grabScreen() const;
    [[nodiscard]] QImage grabWindow(quint64 window) const;

    // Real input through XTEST.
    bool moveTo(QPoint at) const;
    bool click(QPoint at) const;
    bool keys(const QStringList& keyNames) const;

    // Mapped windows whose _NET_WM_PID is `pid`, and a window's name and root geometry.
    [[nodiscard]] QList<quint64> visibleWindows(qint64 pid) const;
    [[nodiscard]] QString windowName(quint64 window) const;
    [[nodiscard]] std::optional<QRect> windowGeometry(quint64 window) const;

    // The X tools this session needs that are not on PATH.
    [[nodiscard]] static QStringList missingTools();

private:
    [[nodiscard]] QProcessEnvironment toolEnvironment() const;

    std::unique_ptr<QProcess> server_;
    QTemporaryDir runtimeDir_;
    QString display_;
    QSize screenSize_{1024, 768};
    QProcessEnvironment clientVariables_;
};
