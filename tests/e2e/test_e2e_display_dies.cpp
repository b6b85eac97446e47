// The display dies under a running game. With sway, every later step of the harness fails at
// once with a message that names sway, the step and that sway is gone; stopping leaves no process
// of the session behind; a compositor that is not installed is named too. With sway or Xvfb, the
// game ends on its own with status 1, on X11 (where the test reads its words) with a line that
// says the connection broke.

#include "RunningGame.h"
#include "SwayServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using namespace std::chrono_literals;

namespace {

constexpr int goneTimeoutMs = 10000;

constexpr int displayLostStatus = 1;

bool exists(qint64 pid) {
    return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

// The game with its standard error kept in `errors`, to read what it said as it ended.
GameLaunch keepingErrors(const QTemporaryDir& folder) {
    GameLaunch launch;
    launch.program = QStringLiteral("/bin/sh");
    launch.args = {"-c", R"(exec "$0" 2>"$1")", QStringLiteral(KELVANE_EXECUTABLE), folder.filePath("errors")};
    return launch;
}

QString errors(const QTemporaryDir& folder) {
    QFile file(folder.filePath("errors"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class E2eDisplayDies : public QObject {
    Q_OBJECT

private slots:
    void harnessNamesSwayAndTheStep() {
        RunningGame game(DisplayChoice{QStringLiteral("sway"), 1});
        const QString started = game.start(QStringLiteral(KELVANE_EXECUTABLE), QStringLiteral("Kelvane"));
        QVERIFY2(started.isEmpty(), qPrintable(started));
        const auto& sway = dynamic_cast<const SwayServer&>(game.x());
        const qint64 compositor = sway.session().compositorPid();
        QVERIFY(compositor > 0);
        QList<qint64> session;
        for (const WaylandSession::Process& process : sway.session().processes())
            session << process.pid;
        // sway, the lasting pointer and keyboard, the game.
        QVERIFY2(session.size() >= 4 && session.contains(compositor) &&
                     session.contains(game.process().processId()),
                 qPrintable(QStringLiteral("%1 processes in the session").arg(session.size())));

        QCOMPARE(::kill(static_cast<pid_t>(compositor), SIGKILL), 0);
        QDeadlineTimer deadline(goneTimeoutMs);
        while (sway.session().isRunning() && !deadline.hasExpired())
            QTest::qWait(20);
        QVERIFY(!sway.session().isRunning());

        QVERIFY(!game.x().keys({"Left"}));
        const QString keys = game.x().lastFailure();
        QVERIFY2(keys.startsWith("sway: keys Left: ") && keys.contains("sway was killed or crashed"),
                 qPrintable(keys));
        QVERIFY(game.grab().isNull());
        const QString shot = game.x().lastFailure();
        QVERIFY2(shot.startsWith("sway: grim screenshot: ") && shot.contains("sway was killed or crashed"),
                 qPrintable(shot));
        QVERIFY(!game.x().click(QPoint(10, 10)));
        QVERIFY2(game.x().lastFailure().startsWith("sway: click at device pixel 10,10: "),
                 qPrintable(game.x().lastFailure()));

        // The game sees its connection break and ends by itself with its status for that.
        QCOMPARE(game.waitForExit(10s), QStringLiteral("exit code %1").arg(displayLostStatus));
        qInfo("%s\n%s", qPrintable(keys), qPrintable(shot));

        game.stop();
        for (qint64 pid : std::as_const(session))
            QVERIFY2(!exists(pid), qPrintable(QStringLiteral("process %1 of the session is still there").arg(pid)));
        QCOMPARE(childProcesses(QCoreApplication::applicationPid()), QList<qint64>());
    }

    // The X server goes away under the game: the game ends by itself with status 1, and says why.
    void x11ServerDies() {
        RunningGame game(DisplayChoice{QStringLiteral("xvfb"), 1});
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString started = game.start(keepingErrors(folder), QStringLiteral("Kelvane"));
        QVERIFY2(started.isEmpty(), qPrintable(started));
        game.display().stop();
        QCOMPARE(game.waitForExit(10s), QStringLiteral("exit code %1").arg(displayLostStatus));
        QVERIFY2(errors(folder).contains(QLatin1String("The X11 connection broke")), qPrintable(errors(folder)));
        game.stop();
    }

    // Every tool of the session is on PATH but sway.
    void missingCompositorIsNamed() {
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        for (const char* tool : {"swaymsg", "grim", "wtype"})
            QVERIFY(QFile::link(QStandardPaths::findExecutable(QString::fromLatin1(tool)),
                                bin.filePath(QString::fromLatin1(tool))));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.path().toLocal8Bit());
        RunningGame game(DisplayChoice{QStringLiteral("sway"), 1});
        const QString started = game.start(QStringLiteral(KELVANE_EXECUTABLE), QStringLiteral("Kelvane"));
        qputenv("PATH", path);
        QVERIFY2(started.startsWith("sway: start: sway: not installed") && !started.contains(';'),
                 qPrintable(started));
        QCOMPARE(childProcesses(QCoreApplication::applicationPid()), QList<qint64>());
    }
};

QTEST_MAIN(E2eDisplayDies)
#include "test_e2e_display_dies.moc"
