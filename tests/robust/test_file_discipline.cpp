// The real program on its own display server (bare Xvfb) under strace: it starts a game from the
// menu, plays, opens and closes the About box and exits through "退出". It may write nothing
// outside the toolkit's cache and runtime folders (given to it as fresh temporary folders) and
// may open no socket but the one to its display.
#include "FormLayout.h"
#include "RunningGame.h"
#include "TraceCheck.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>

using namespace std::chrono_literals;

namespace {

// Bounds of waits for the program under strace, which starts and reacts slowly (the sanitized
// build even more); each wait ends as soon as what it waits for happens.
constexpr auto screenTimeout = 30s;
constexpr auto exitTimeout = 60s;
const QString aboutCaption = QStringLiteral("关于");
// Every process of the program into a file of its own, descriptors with their paths, and only
// the calls that touch files, sockets or start programs.
const QStringList traceOptions{"-f", "-ff", "-y", "-qq",
                               "-s", "512", "-e", "trace=%file,socket,connect,bind,listen,accept,accept4"};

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
        QVERIFY2(!QStandardPaths::findExecutable("strace").isEmpty(), "strace is not installed");
        // Where to click, relative to the windows' top-left corners, from the forms built here.
        const MainLayout at = mainLayout();
        const AboutLayout about = aboutLayout();
        const TileSheet sheet;
        QTemporaryDir root;
        const QString home = root.filePath("home"), cache = home + "/.cache",
                      runtime = root.filePath("runtime"), work = root.filePath("work");
        for (const QString& d : {cache, runtime, work})
            QVERIFY(QDir().mkpath(d));
        QFile::setPermissions(runtime,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        GameLaunch launch;
        launch.program = "strace";
        launch.args = traceOptions + QStringList{"-o", root.filePath("trace"), KELVANE_EXECUTABLE};
        // A clean environment: no session bus, no desktop settings.
        launch.bareEnvironment = true;
        launch.variables.insert("HOME", home);
        launch.variables.insert("XDG_CACHE_HOME", cache);
        launch.variables.insert("XDG_RUNTIME_DIR", runtime);
        launch.variables.insert("ASAN_OPTIONS", "detect_leaks=0"); // LeakSanitizer cannot run under ptrace
        // Without any session bus address the D-Bus library would try to start one with
        // dbus-launch when the toolkit looks for a global menu bar; say there is none.
        launch.variables.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        launch.workingDirectory = work;
        RunningGame game;
        const QString failure = game.start(launch, "Kelvane");
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        DisplayServer& x = game.x();
        const QPoint o = game.mainRect().topLeft();

        QVERIFY2(x.click(o + at.gameMenu), qPrintable(x.lastFailure()));
        QVERIFY2(game.waitForWindows([&](const QList<quint64>& windows) { return windows.size() > 1; },
                                     screenTimeout),
                 "the game menu did not open");
        QVERIFY2(x.click(o + at.startItem), qPrintable(x.lastFailure()));
        const std::optional<QPoint> board = game.waitForBoard(sheet, screenTimeout);
        QVERIFY2(board, "no board on screen after 开始");
        QCOMPARE(*board, o + at.image.topLeft());
        QVERIFY2(x.moveTo(*board + QPoint(board::imageWidth / 2, board::imageHeight / 2)),
                 qPrintable(x.lastFailure()));
        QVERIFY2(x.keys({"Left", "Left", "Up", "space", "Right", "Down", "Down", "Return", "Return", "Down",
                         "Left", "Up"}),
                 qPrintable(x.lastFailure()));

        QVERIFY2(x.click(o + at.aboutItem), qPrintable(x.lastFailure()));
        std::optional<quint64> box;
        const bool opened = game.waitForWindows(
            [&](const QList<quint64>&) { return (box = game.dialogNamed(aboutCaption)).has_value(); },
            screenTimeout);
        QVERIFY2(opened, "the About box did not appear");
        const std::optional<QRect> boxRect = x.windowGeometry(*box);
        QVERIFY(boxRect);
        QVERIFY2(x.click(boxRect->topLeft() + about.closeButton.center()), qPrintable(x.lastFailure()));
        QVERIFY2(game.waitForWindows([&](const QList<quint64>&) { return !game.dialogNamed(aboutCaption); },
                                     screenTimeout),
                 "the About box did not close");

        QVERIFY2(x.click(o + at.exitItem), qPrintable(x.lastFailure()));
        const QString ended = game.waitForExit(exitTimeout);
        QVERIFY2(ended.isEmpty(), qPrintable("after 退出: " + ended));

        QStringList traces;
        for (const QString& f : QDir(root.path()).entryList({"trace.*"}, QDir::Files))
            traces << root.filePath(f);
        QVERIFY(!traces.isEmpty());
        const TraceRules rules{
            {cache, runtime}, work, x.display(), QFileInfo(KELVANE_EXECUTABLE).absoluteFilePath()};
        const QStringList found = offences(traces, rules);
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
    }
};

QTEST_MAIN(TestFileDiscipline)
#include "test_file_discipline.moc"
