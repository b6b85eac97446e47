#pragma once
// A private Wayland desktop for the tests: sway on its headless backend with the pixman renderer,
// run as an unprivileged system user (sway refuses to run as root) with its own runtime folder
// and its own configuration. Input goes through the compositor, never through the toolkit:
// pointer from vpointer (built here), keys from wtype, screenshots from grim, windows from
// `swaymsg -t get_tree`.
//
// The output keeps a logical size of 1024 x 768 at every scale: at scale 2 it has 2048 x 1536
// device pixels. Points and rectangles of this class are logical; screenshots are in device
// pixels.
//
// One pointer device and one keyboard device live as long as the session. The seat offers a
// pointer or a keyboard only while such a device exists, and a client sets up its own only when
// the seat announces it, so the first events of a device that lived for one command only
// would be lost.
//
// Every process started here runs in a process group of its own and gets SIGKILL when the
// test process dies; stop() and the destructor end them, and only them. Calls that fail return
// false, null, an empty list or a null image, and lastError() says which tool failed at which
// step.
//
// Must run as root: it creates the system user when missing (useradd) and switches to it.
// A program given to startClient() that this user may not run where it lies (a build folder
// under /root, say) is copied into the session's own folder, which the user can read but not
// change; no permission of the caller's folders is loosened.

#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <sys/types.h>
#include <vector>

class WaylandSession {
public:
    // A window of a client as sway shows it: its content (the client's surface) in logical
    // layout coordinates, without sway's decorations (which the configuration turns off).
    struct Window {
        qint64 id = 0; // sway's container id
        qint64 pid = 0;
        QString title;
        QString appId;
        QRect rect;
        bool focused = false;
    };

    // A process of this session: its user and its private runtime folder.
    struct Process {
        qint64 pid = 0;
        QString command;
    };

    static constexpr QSize logicalSize{1024, 768};

    WaylandSession();
    ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    // Settings for the next start(). The scale of the output (1 or 2); the system user that
    // runs the compositor and the clients ("kelvane-test", created when missing; never root);
    // the folders searched for sway, swaymsg, grim, wtype and vpointer (by default PATH, then
    // the folder where the build put vpointer).
    void setScale(int scale) { scale_ = scale; }
    void setUser(const QString& name) { userName_ = name; }
    void setToolDirectories(const QStringList& directories) { toolDirectories_ = directories; }
    // A variable for every client started from now on; it wins over the session's own.
    void setClientVariable(const QString& name, const QString& value) {
        clientVariables_.insert(name, value);
    }

    // Starts sway and the input devices and waits until the output has its mode and scale and
    // the seat offers pointer and keyboard. Returns an empty string on success, otherwise what
    // went wrong (the session is then stopped again).
    [[nodiscard]] QString start();
    // Ends the clients, the input devices and sway, in that order, politely first. Returns an
    // empty string, or what had to be forced and what was left behind (those are killed).
    QString stop();
    [[nodiscard]] bool isRunning() const;
    [[nodiscard]] int scale() const { return scale_; }

    // Starts a client as the session's user with QT_QPA_PLATFORM=wayland, WAYLAND_DISPLAY,
    // XDG_RUNTIME_DIR, HOME (a fresh folder), LC_ALL=C.UTF-8, no session bus, then the
    // variables set above. The session owns the process and ends it in stop(); null on failure.
    QProcess* startClient(const QString& program, const QStringList& args = {});
    // The same, but with `environment` instead of the client environment below (the session's
    // display, runtime folder and home always win), in `workingDirectory` (the home folder when
    // empty), and owned by the caller. The process still runs in a process group of its own
    // and dies with the test process; stop() ends it too if it still runs then.
    [[nodiscard]] std::unique_ptr<QProcess> launchClient(const QString& program, const QStringList& args,
                                                         const QProcessEnvironment& environment,
                                                         const QString& workingDirectory = {});
    // What startClient() gives its clients.
    [[nodiscard]] QProcessEnvironment clientEnvironment() const;
    // What clients connect to ("wayland-1"), and sway's process id; empty and 0 when not running.
    [[nodiscard]] QString waylandDisplay() const { return waylandDisplay_; }
    [[nodiscard]] qint64 compositorPid() const;

    // Pointer input at logical layout positions, and keys by XKB key name (Left, Right, Up,
    // Down, space, Return ...), pressed and released one after the other.
    bool moveTo(QPoint at);
    bool click(QPoint at);
    bool keys(const QStringList& keyNames);

    // The whole output in device pixels (1024 x 768 times the scale), as RGB32. The pointer is
    // moved to the layout's bottom-right corner first, because it is drawn into the picture
    // (only its hot spot pixel is then inside the output).
    [[nodiscard]] QImage grabScreen();

    // The clients' windows, in sway's tree order.
    [[nodiscard]] QList<Window> windows();
    // Moves a floating window so that its top-left corner lies at `topLeft`. Sway centres a new
    // window at (output - size) / 2, which can fall between two pixels; after this the pointer
    // and the screenshots agree with the window's whole-pixel position.
    bool placeWindow(const Window& window, QPoint topLeft);

    // The processes that run as the session's user with its runtime folder, whoever started them.
    [[nodiscard]] QList<Process> processes() const;

    [[nodiscard]] QString lastError() const { return lastError_; }
    [[nodiscard]] QString runtimeDirectory() const;

    // The tools of the session that are not found, with where each comes from.
    [[nodiscard]] QStringList missingTools() const;
    // PATH, then the folder where the build put vpointer.
    [[nodiscard]] static QStringList defaultToolDirectories();

private:
    struct Result {
        bool ok = false;
        QByteArray out;
        QString error; // empty when ok
    };
    struct Account {
        uid_t uid = 0;
        gid_t gid = 0;
    };

    [[nodiscard]] QString findTool(const QString& name) const;
    [[nodiscard]] QString prepareAccount();
    [[nodiscard]] QString prepareFolders();
    [[nodiscard]] QString waitUntilReady();
    [[nodiscard]] QString startHolders();
    [[nodiscard]] QProcessEnvironment baseEnvironment() const;
    // A process not yet started that will run as the user, in a process group of its own,
    // and die with the test process.
    [[nodiscard]] std::unique_ptr<QProcess> asUser(const QProcessEnvironment& env) const;
    Result run(const QString& tool, const QStringList& args, int timeoutMs = 10000) const;
    bool fail(const QString& message);
    [[nodiscard]] QString describeEnd(const QString& name, QProcess& process) const;
    [[nodiscard]] QString swayLogTail() const;
    [[nodiscard]] QString runnableCopy(const QString& program);

    int scale_ = 1;
    QString userName_ = QStringLiteral("kelvane-test");
    QStringList toolDirectories_;
    QProcessEnvironment clientVariables_;

    Account account_;
    std::unique_ptr<QTemporaryDir> folder_;
    QString waylandDisplay_;
    QString swaySocket_;
    QString sway_, swaymsg_, grim_, wtype_, vpointer_;
    std::unique_ptr<QProcess> compositor_;
    std::unique_ptr<QProcess> pointerHolder_;
    std::unique_ptr<QProcess> keyboardHolder_;
    std::vector<std::unique_ptr<QProcess>> clients_;
    QString lastError_;
};
