// The real program started as a user starts it where no window can open: --help and --version
// answer without a display, and without one the game says which displays it tried and ends
// with its status for that, instead of a core dump. Qt's options reach Qt.
//
// No display: no DISPLAY, no WAYLAND_DISPLAY and the xcb platform. Any attempt to make the
// application object, and so a window, fails there; an answer on standard output shows that
// none was made.

#include "DisplayServer.h"

#include <QProcess>
#include <QTest>
#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr auto finishTimeout = 10s;
constexpr auto stillRunningAfter = 1500ms;
constexpr int noDisplay = 1;
// A display number no test starts a server on.
const QString unreachableDisplay = QStringLiteral(":987");

const QString executable = QStringLiteral(KELVANE_EXECUTABLE);

struct Run {
    bool finished = false;
    bool crashed = false;
    int status = -1;
    QString out;
    QString err;
};

Run run(const QStringList& args, const QProcessEnvironment& env = noDisplayEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(executable, args);
    Run result;
    result.finished = process.waitForFinished(static_cast<int>(std::chrono::milliseconds(finishTimeout).count()));
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    result.crashed = process.exitStatus() != QProcess::NormalExit;
    result.status = result.crashed ? -1 : process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace

class ProgramStart : public QObject {
    Q_OBJECT

private slots:
    void helpAndVersionNeedNoDisplay_data();
    void helpAndVersionNeedNoDisplay();
    void withoutADisplayItSaysSo_data();
    void withoutADisplayItSaysSo();
    void qtOptionsReachQt();
};

void ProgramStart::helpAndVersionNeedNoDisplay_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("out"); // the start of standard output
    QTest::newRow("--help") << "--help" << "Usage: kelvane [options]\n";
    QTest::newRow("--version") << "--version" << "Kelvane " KELVANE_VERSION "\n";
}

void ProgramStart::helpAndVersionNeedNoDisplay() {
    QFETCH(QString, option);
    QFETCH(QString, out);
    const Run result = run({option});
    QVERIFY(result.finished);
    QCOMPARE(result.status, 0);
    QVERIFY2(result.out.startsWith(out), qPrintable(result.out));
    QCOMPARE(result.err, QString());
}

void ProgramStart::withoutADisplayItSaysSo_data() {
    QTest::addColumn<QString>("display"); // empty: DISPLAY unset
    QTest::addColumn<QString>("line");
    const QString start = QStringLiteral("kelvane: cannot open a window: no display answered (");
    QTest::newRow("no DISPLAY") << QString() << start + "DISPLAY is not set, WAYLAND_DISPLAY is not set)\n";
    QTest::newRow("unreachable DISPLAY")
        << unreachableDisplay << start + "DISPLAY=" + unreachableDisplay + ", WAYLAND_DISPLAY is not set)\n";
}

// One line on standard error, nothing else, and the documented status: no abort, no core.
void ProgramStart::withoutADisplayItSaysSo() {
    QFETCH(QString, display);
    QFETCH(QString, line);
    QProcessEnvironment env = noDisplayEnvironment();
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    const Run result = run({}, env);
    QVERIFY(result.finished);
    QVERIFY2(!result.crashed, qPrintable(result.err));
    QCOMPARE(result.status, noDisplay);
    QCOMPARE(result.out, QString());
    QCOMPARE(result.err, line);
}

// Qt reads its own options from what the parser accepted: -platform offscreen lets the game
// run without a display, where the xcb platform would end it at once.
void ProgramStart::qtOptionsReachQt() {
    QProcess game;
    game.setProcessEnvironment(noDisplayEnvironment());
    game.start(executable, {"-platform", "offscreen", "-style", "Fusion", "-reverse"});
    QVERIFY(game.waitForStarted());
    QVERIFY2(!game.waitForFinished(static_cast<int>(std::chrono::milliseconds(stillRunningAfter).count())),
             qPrintable(QString::fromUtf8(game.readAllStandardError())));
    game.kill();
    game.waitForFinished();
}

QTEST_GUILESS_MAIN(ProgramStart)
#include "test_program_start.moc"
