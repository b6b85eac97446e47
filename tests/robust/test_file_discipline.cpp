// The real program in its own X server (Xvfb, no window manager) under strace: it starts a game
// from the menu, plays, opens and closes the About box and exits through "退出". It may write
// nothing outside the toolkit's cache and runtime folders (given to it as fresh temporary
// folders) and may open no socket but the one to its display.
#include "ImageControl.h"
#include "TraceCheck.h"
#include "UFormMain.h"
#include "UnitFormAbout.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>
#include <sys/prctl.h>

namespace {

constexpr int firstDisplay = 140;
constexpr int lastDisplay = 240;
constexpr int windowWaitMs = 60000; // the sanitized build under strace starts slowly
constexpr int settleMs = 400;
constexpr int wallCol = 0;
constexpr int wallRow = 10;

// Where the test clicks, relative to the main window's top-left corner, and the About box's
// close button relative to the box: read off the real windows built here on the offscreen platform.
struct Layout {
    QPoint gameMenu, startItem, aboutItem, exitItem, wallCell;
    QPoint closeButton;
    QRgb wallColour = 0;
};

Layout layoutOf() {
    Layout l;
    TFormMain w;
    w.show();
    const auto* bar = w.findChild<QMenuBar*>("MainMenu1");
    const auto* game = w.findChild<QMenu*>("N1");
    const auto onBar = [&](const QAction* a) {
        return bar->mapTo(&w, bar->actionGeometry(const_cast<QAction*>(a)).center());
    };
    l.gameMenu = onBar(game->menuAction());
    l.aboutItem = onBar(w.findChild<QAction*>("N9"));
    l.exitItem = onBar(w.findChild<QAction*>("N7"));
    const QPoint popup = bar->mapTo(&w, bar->actionGeometry(game->menuAction()).bottomLeft()) + QPoint(0, 1);
    l.startItem = popup + game->actionGeometry(w.findChild<QAction*>("N2")).center();
    w.N2Click();
    l.wallCell = w.Image1().mapTo(&w, QPoint(wallCol * 16 + 8, wallRow * 16 + 8));
    l.wallColour = QImage(":/bitmap/101").pixel(8, 8);
    TFormAbout box;
    l.closeButton = box.findChild<QPushButton*>("Button1")->geometry().center();
    return l;
}

// Child processes die with the test, whatever happens to it.
std::unique_ptr<QProcess> spawn(const QString& program, const QStringList& args,
                                const QProcessEnvironment& env) {
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    p->start(program, args);
    return p;
}

class XRun {
public:
    ~XRun() {
        for (auto* p : {game.get(), server.get()})
            if (p && p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(3000);
            }
    }

    // Starts Xvfb on the first display number nobody uses.
    bool startServer() {
        for (int n = firstDisplay; n <= lastDisplay; ++n) {
            if (QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)) ||
                QFile::exists(QString("/tmp/.X%1-lock").arg(n)))
                continue;
            display = QString(":%1").arg(n);
            server = spawn("Xvfb", {display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                           QProcessEnvironment::systemEnvironment());
            for (int k = 0; k < 100 && server->state() != QProcess::NotRunning; ++k) {
                if (QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)))
                    return true;
                QTest::qWait(50);
            }
        }
        return false;
    }

    QByteArray tool(const QString& program, const QStringList& args, bool* ok = nullptr) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, args);
        const bool done = p.waitForFinished(10000) && p.exitCode() == 0;
        if (ok)
            *ok = done;
        return p.readAllStandardOutput();
    }

    // The first visible window whose name matches, and its place on the screen.
    std::optional<QRect> window(const QString& name, int waitMs) const {
        for (QElapsedTimer t; !t.isValid() || t.elapsed() < waitMs; QTest::qWait(100)) {
            if (!t.isValid())
                t.start();
            const QByteArray id =
                tool("xdotool", {"search", "--onlyvisible", "--name", name}).split('\n').value(0);
            if (id.isEmpty())
                continue;
            QMap<QString, int> g;
            for (const QByteArray& line : tool("xdotool", {"getwindowgeometry", "--shell", id}).split('\n'))
                if (const qsizetype eq = line.indexOf('='); eq > 0)
                    g[line.left(eq)] = line.mid(eq + 1).toInt();
            return QRect(g["X"], g["Y"], g["WIDTH"], g["HEIGHT"]);
        }
        return std::nullopt;
    }

    bool click(QPoint at) const {
        bool ok = false;
        tool("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}, &ok);
        QTest::qWait(settleMs);
        return ok;
    }

    QRgb pixel(QPoint at) const {
        const QByteArray png = tool(
            "import", {"-window", "root", "-crop", QString("1x1+%1+%2").arg(at.x()).arg(at.y()), "png:-"});
        return QImage::fromData(png).pixel(0, 0);
    }

    QString display;
    std::unique_ptr<QProcess> server;
    std::unique_ptr<QProcess> game;
};

} // namespace

class TestFileDiscipline : public QObject {
    Q_OBJECT

private slots:
    // The checker itself, on lines as strace writes them.
    void traceRules_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("offends");
        const auto row = [](const char* name, const char* line, bool offends) {
            QTest::newRow(name) << QString(line) << offends;
        };
        row("read anywhere", R"(openat(AT_FDCWD, "/etc/fonts/fonts.conf", O_RDONLY|O_CLOEXEC) = 3)", false);
        row("write in cache",
            R"(openat(AT_FDCWD, "/c/cache/fontconfig/x", O_WRONLY|O_CREAT|O_TRUNC, 0666) = 3)", false);
        row("write in home", R"(openat(AT_FDCWD, "/c/home/x.ini", O_RDWR|O_CREAT, 0644) = 3)", true);
        row("relative write", R"(openat(AT_FDCWD, "scores", O_WRONLY|O_CREAT, 0644) = 3)", true);
        row("dir fd write", R"(openat(5</c/home>, "x", O_WRONLY|O_CREAT, 0644) = 3)", true);
        row("dir fd cache", R"(openat(5</c/cache>, "x", O_WRONLY|O_CREAT, 0644) = 3)", false);
        row("failed write",
            R"(openat(AT_FDCWD, "/tmp/x", O_WRONLY|O_CREAT, 0644) = -1 EACCES (Permission denied))", true);
        row("mkdir runtime", R"(mkdir("/c/runtime/sub", 0700) = 0)", false);
        row("mkdir home", R"(mkdir("/c/home/.config", 0700) = 0)", true);
        row("unlink", R"(unlinkat(AT_FDCWD, "/tmp/lock", 0) = 0)", true);
        row("rename into cache", R"(rename("/c/cache/a", "/c/cache/b") = 0)", false);
        row("rename out", R"(rename("/c/cache/a", "/tmp/b") = 0)", true);
        row("x11 socket", R"(socket(AF_UNIX, SOCK_STREAM|SOCK_CLOEXEC, 0) = 3)", false);
        row("inet socket", R"(socket(AF_INET, SOCK_DGRAM|SOCK_CLOEXEC, IPPROTO_IP) = 4)", true);
        row("display",
            R"(connect(3<socket:[1]>, {sa_family=AF_UNIX, sun_path=@"/tmp/.X11-unix/X150"}, 20) = 0)", false);
        row("other display", R"(connect(3, {sa_family=AF_UNIX, sun_path="/tmp/.X11-unix/X1"}, 110) = 0)",
            true);
        row("session bus", R"(connect(4, {sa_family=AF_UNIX, sun_path="/run/user/0/bus"}, 110) = 0)", true);
        row("listen", R"(listen(5, 128) = 0)", true);
        row("the game", R"(execve("/b/kelvane", ["/b/kelvane"], 0x7ffd /* 9 vars */) = 0)", false);
        row("another program", R"(execve("/usr/bin/xdg-open", ["xdg-open"], 0x7ffd /* 9 vars */) = 0)", true);
        row("signal", R"(--- SIGCHLD {si_signo=SIGCHLD} ---)", false);
    }

    void traceRules() {
        QFETCH(QString, line);
        QFETCH(bool, offends);
        const TraceRules rules{{"/c/cache", "/c/runtime"}, "/c/work", ":150", "/b/kelvane"};
        QCOMPARE(!offence(line, rules).isEmpty(), offends);
    }

    void playsWithoutWritingOrNetworking() {
        const Layout at = layoutOf();
        QTemporaryDir root;
        const QString home = root.filePath("home"), cache = home + "/.cache",
                      runtime = root.filePath("runtime"), work = root.filePath("work");
        for (const QString& d : {cache, runtime, work})
            QVERIFY(QDir().mkpath(d));
        QFile::setPermissions(runtime,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        XRun x;
        QVERIFY2(x.startServer(), "no Xvfb could be started");
        QProcessEnvironment env; // a clean environment: no session bus, no desktop settings
        env.insert("PATH", qEnvironmentVariable("PATH"));
        env.insert("DISPLAY", x.display);
        env.insert("HOME", home);
        env.insert("XDG_CACHE_HOME", cache);
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("LC_ALL", "C.UTF-8");
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("ASAN_OPTIONS", "detect_leaks=0"); // LeakSanitizer cannot run under ptrace
        // Without any session bus address the D-Bus library would try to start one with
        // dbus-launch when the toolkit looks for a global menu bar; say there is none.
        env.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        x.game = spawn("strace",
                       {"-f", "-ff", "-y", "-qq", "-s", "512", "-o", root.filePath("trace"), "-e",
                        "trace=%file,socket,connect,bind,listen,accept,accept4", KELVANE_EXECUTABLE},
                       env);
        x.game->setWorkingDirectory(work);

        const auto main = x.window("^Kelvane", windowWaitMs);
        QVERIFY2(main, "the main window did not appear");
        const QPoint o = main->topLeft();
        QVERIFY(x.click(o + at.gameMenu));
        QVERIFY(x.click(o + at.startItem));
        QTRY_COMPARE_WITH_TIMEOUT(x.pixel(o + at.wallCell) & 0xFFFFFF, at.wallColour & 0xFFFFFF, 10000);
        x.tool("xdotool", {"mousemove", QString::number(o.x() + at.wallCell.x() + 100),
                           QString::number(o.y() + at.wallCell.y())});
        x.tool("xdotool", {"key", "--delay", "40", "Left", "Left", "Up", "space", "Right", "Down", "Down",
                           "Return", "Return", "Down", "Left", "Up"});

        QVERIFY(x.click(o + at.aboutItem));
        const auto box = x.window("^关于$", windowWaitMs);
        QVERIFY2(box, "the About box did not appear");
        QVERIFY(x.click(box->topLeft() + at.closeButton));
        QTRY_VERIFY_WITH_TIMEOUT(!x.window("^关于$", 0), 10000);

        QVERIFY(x.click(o + at.exitItem));
        const bool ended = x.game->state() == QProcess::NotRunning || x.game->waitForFinished(windowWaitMs);
        QVERIFY2(ended, "the game did not end after 退出");
        QCOMPARE(x.game->exitStatus(), QProcess::NormalExit);
        QCOMPARE(x.game->exitCode(), 0);

        QStringList traces;
        for (const QString& f : QDir(root.path()).entryList({"trace.*"}, QDir::Files))
            traces << root.filePath(f);
        QVERIFY(!traces.isEmpty());
        const TraceRules rules{
            {cache, runtime}, work, x.display, QFileInfo(KELVANE_EXECUTABLE).absoluteFilePath()};
        const QStringList found = offences(traces, rules);
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
    }
};

QTEST_MAIN(TestFileDiscipline)
#include "test_file_discipline.moc"
