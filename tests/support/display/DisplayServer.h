#pragma once
// A display server of the test's own, and what a test does on it: start clients, inject real
// input, take screenshots and look up the windows of a process. One class per kind of server
// (bare Xvfb, Xvfb with openbox); the tests talk only to this interface, so a scenario written once runs on
// every kind.
//
// Every failure says which tool failed at which step. Every process started here (the server,
// its clients, the tools) is killed when its owner goes away, and also when the test process
// itself dies (parent-death signal), so nothing outlives a failed, crashed or timed-out run.

#include <QImage>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <optional>

// What a tool run gave: `ok` when it started, finished in time and exited with 0; otherwise
// `failure` says which tool, what it was doing and how it failed.
struct ToolResult {
    bool ok = false;
    QByteArray out;
    QString failure;
};

// The environment of a program run with no display at all, as over ssh: no DISPLAY and no
// WAYLAND_DISPLAY, and the X platform asked for, so that any attempt to open a window fails.
[[nodiscard]] QProcessEnvironment noDisplayEnvironment();
// Starts `process` so that it receives SIGKILL when the test process dies.
void startDyingWithParent(QProcess& process, const QString& program, const QStringList& args);
// The processes `pid` started that still run.
[[nodiscard]] QList<qint64> childProcesses(qint64 pid);
// Waits at most `timeout` for a line on the standard output of `process`: how a server started
// here says it is ready (Xvfb its display number, a bus its address: the first line; openbox the
// line `wanted` that its start-up command prints, among its own messages). Null when the process
// ended first or said nothing fitting in time; then `failure` says which, with what the process
// wrote on its standard error.
[[nodiscard]] std::optional<QByteArray> waitForLine(QProcess& process, std::chrono::milliseconds timeout,
                                                    QString* failure, const QByteArray& wanted = {});
// Kills `process` and everything it started (e.g. the program under strace), and reaps it.
void killProcessTree(QProcess& process);

class DisplayServer {
public:
    using WindowId = quint64;

    virtual ~DisplayServer();
    DisplayServer(const DisplayServer&) = delete;
    DisplayServer& operator=(const DisplayServer&) = delete;

    // "Xvfb", for messages and for the name of a test's run.
    [[nodiscard]] virtual QString name() const = 0;
    // The programs this kind of server needs that are not on PATH.
    [[nodiscard]] virtual QStringList missingTools() const = 0;

    // The screen of the next start(), in device pixels: 1024 x 768 unless set.
    void setScreenSize(QSize size) { screenSize_ = size; }
    [[nodiscard]] QSize screenSize() const { return screenSize_; }
    // Device pixels per logical pixel for the next start() and every client: on X11 the
    // clients' QT_SCALE_FACTOR, with a screen of 1024 x 768 at scale 1 and 800 x 600 logical
    // pixels at higher scales; a compositor scales its output instead.
    virtual void setScale(int scale);
    [[nodiscard]] int scale() const { return scale_; }
    // A variable for every client started from now on, e.g. QT_SCALE_FACTOR; it wins over the
    // server's own settings.
    void setClientVariable(const QString& name, const QString& value) {
        clientVariables_.insert(name, value);
    }
    // Clients started from now on join this D-Bus session bus (e.g. to reach the accessibility
    // bus) instead of having none.
    void setSessionBus(const QString& address) {
        setClientVariable(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    }

    // Starts the server. Returns an empty string on success, otherwise which tool failed and how;
    // nothing is left running then.
    [[nodiscard]] virtual QString start() = 0;
    virtual void stop() = 0;
    // What clients connect to, e.g. ":3".
    [[nodiscard]] virtual QString display() const = 0;

    // The environment of a client of this server: its platform, its own runtime directory, a
    // UTF-8 locale, no scaling and no session bus, then the variables set above.
    [[nodiscard]] QProcessEnvironment clientEnvironment() const;
    // Only what a client needs to reach this server: PATH, the server's variables, the runtime
    // directory, the UTF-8 locale and the variables set above; for tests that control every
    // variable a program sees.
    [[nodiscard]] QProcessEnvironment bareEnvironment() const;
    // Starts a client with `environment` (clientEnvironment() when empty) in `workingDirectory`;
    // the process is owned by the caller and dies with the test. Null, or a process that failed
    // to start, on failure (see lastFailure()).
    [[nodiscard]] virtual std::unique_ptr<QProcess> startClient(const QString& program,
                                                                const QStringList& args = {},
                                                                const QProcessEnvironment& environment = {},
                                                                const QString& workingDirectory = {}) const;

    // Runs a tool against this server and waits at most `timeout` for it.
    ToolResult run(const QString& program, const QStringList& args,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // The whole screen, or one window's contents, as RGB32; a null image when the capture
    // failed, and then lastFailure() says why.
    [[nodiscard]] virtual QImage grabScreen() const = 0;
    [[nodiscard]] virtual QImage grabWindow(WindowId window) const = 0;

    // Real input, as a device gives it. Each returns false when the tool failed (see lastFailure()).
    virtual bool moveTo(QPoint at) const = 0;
    virtual bool click(QPoint at) const = 0;
    // Key names as X keysyms: "Left", "Return", "space".
    virtual bool keys(const QStringList& keyNames) const = 0;

    // Whether a popup menu shows among visibleWindows() as a window of its own (X11: an
    // override-redirect window). A Wayland compositor keeps popups to itself: there an open
    // menu can only be seen on the screen.
    [[nodiscard]] virtual bool listsPopups() const { return true; }

    // Mapped windows of process `pid`, and a window's name and place on the screen (device
    // pixels, as every position of this interface).
    [[nodiscard]] virtual QList<WindowId> visibleWindows(qint64 pid) const = 0;
    [[nodiscard]] virtual QString windowName(WindowId window) const = 0;
    [[nodiscard]] virtual std::optional<QRect> windowGeometry(WindowId window) const = 0;
    // Waits until `process` maps a window whose name matches the regular expression `name`,
    // at most `timeout`, and ends the wait early when the process ends. On failure `failure`
    // says what was seen.
    [[nodiscard]] virtual std::optional<WindowId> waitForWindow(QProcess& process, const QString& name,
                                                                std::chrono::milliseconds timeout,
                                                                QString* failure) const = 0;

    // What the last failed tool call said.
    [[nodiscard]] QString lastFailure() const { return lastFailure_; }

protected:
    DisplayServer() = default;
    // What clients and tools of this kind of server need on top of a clean environment.
    [[nodiscard]] virtual QProcessEnvironment serverEnvironment() const = 0;
    [[nodiscard]] QString runtimeDir() const { return runtimeDir_.path(); }
    // Empty while every process of the server runs, otherwise which one ended and how; added to
    // the message of every failed tool call.
    [[nodiscard]] virtual QString serverLost() const { return {}; }

    mutable QString lastFailure_;
    int scale_ = 1;

private:
    QSize screenSize_{1024, 768};
    QProcessEnvironment clientVariables_;
    QTemporaryDir runtimeDir_;
};

// The kinds of display server a test can run on, by name ("xvfb", "xvfb-openbox", and "sway"
// when built).
[[nodiscard]] QStringList displayServerKinds();
// A server of kind `kind`, not started; null for an unknown kind. Besides the kinds above,
// "x11" is the X display this process was given in DISPLAY.
[[nodiscard]] std::unique_ptr<DisplayServer> makeDisplayServer(const QString& kind);

// Where a scenario runs, as CTest chooses it through the environment: KELVANE_DISPLAY names the
// kind of server (xvfb unless set), KELVANE_SCALE the device pixel ratio (1 unless set).
struct DisplayChoice {
    QString kind = QStringLiteral("xvfb");
    int scale = 1;
    [[nodiscard]] static DisplayChoice fromEnvironment();
};
