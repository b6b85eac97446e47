// The real program started as a user starts it where no window can open: --help and --version
// answer without a display, and without one the game says which displays it tried and ends
// with its status for that, instead of a core dump. Where Qt fails for another reason, or is
// asked to abort on warnings, Qt's own words come out. Qt's options reach Qt.
//
// No display: no DISPLAY, no WAYLAND_DISPLAY and the xcb platform. Any attempt to make the
// application object, and so a window, fails there; an answer on standard output shows that
// none was made.

#include "DisplayServer.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr auto finishTimeout = 10s;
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
    void abortingOnWarningsKeepsQtsWords();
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
    QTest::addColumn<QString>("platforms"); // QT_QPA_PLATFORM
    QTest::addColumn<QString>("display");   // empty: DISPLAY unset
    QTest::addColumn<QString>("line");
    const QString start = QStringLiteral("kelvane: cannot open a window: no display answered (");
    QTest::newRow("no DISPLAY") << "xcb" << QString() << start + "DISPLAY is not set, WAYLAND_DISPLAY is not set)\n";
    QTest::newRow("unreachable DISPLAY") << "xcb" << unreachableDisplay
                                         << start + "DISPLAY=" + unreachableDisplay + ", WAYLAND_DISPLAY is not set)\n";
    QTest::newRow("Wayland, then X11") << "wayland;xcb" << QString()
                                       << start + "WAYLAND_DISPLAY is not set, DISPLAY is not set)\n";
}

// One line on standard error, nothing else, and the documented status: no abort, no core.
void ProgramStart::withoutADisplayItSaysSo() {
    QFETCH(QString, platforms);
    QFETCH(QString, display);
    QFETCH(QString, line);
    QProcessEnvironment env = noDisplayEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platforms);
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    // Without a runtime folder the Wayland library would complain on its own, past Qt.
    const QTemporaryDir runtime;
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    const Run result = run({}, env);
    QVERIFY(result.finished);
    QVERIFY2(!result.crashed, qPrintable(result.err));
    QCOMPARE(result.status, noDisplay);
    QCOMPARE(result.out, QString());
    QCOMPARE(result.err, line);
}

// Asked to abort at its first warning, Qt does, and what it said is there to read.
void ProgramStart::abortingOnWarningsKeepsQtsWords() {
    QProcessEnvironment env = noDisplayEnvironment();
    env.insert(QStringLiteral("QT_FATAL_WARNINGS"), QStringLiteral("1"));
    const Run result = run({}, env);
    QVERIFY(result.finished);
    QVERIFY(result.crashed);
    QVERIFY2(result.err.contains(QLatin1String("could not connect to display")), qPrintable(result.err));
}

// Qt reads its own options from what the parser accepted: a platform that does not exist makes
// Qt say so in its own words, where the no-display line would stand for them if the option had
// not reached it; the game ends with its status for a window it could not open.
void ProgramStart::qtOptionsReachQt() {
    const Run result = run({"-style", "Fusion", "-platform", "nosuch", "-reverse"});
    QVERIFY(result.finished);
    QVERIFY2(!result.crashed, qPrintable(result.err));
    QCOMPARE(result.status, noDisplay);
    for (const char* said : {R"(Could not find the Qt platform plugin "nosuch")",
                             "no Qt platform plugin could be initialized"})
        QVERIFY2(result.err.contains(QLatin1String(said)), qPrintable(result.err));
    QVERIFY2(!result.err.contains(QLatin1String("no display answered")), qPrintable(result.err));
}

QTEST_GUILESS_MAIN(ProgramStart)
#include "test_program_start.moc"
