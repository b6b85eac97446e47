// The command line of the real program, run with no display: no DISPLAY, no WAYLAND_DISPLAY
// and the xcb platform. Any attempt to make the application object, and so a window, ends
// the program with Qt's "could not connect to display"; an answer with our status and text
// shows that none was made.

#include "DisplayServer.h"

#include <QProcess>
#include <QTest>
#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr auto finishTimeout = 10s;
constexpr auto stillRunningAfter = 1500ms;
constexpr int usageError = 2;
constexpr int longArgumentLength = 100'000; // under Linux's 128 KiB limit for one argument
constexpr qsizetype shownLength = 60;       // characters of an argument a message repeats

const QString executable = QStringLiteral(KELVANE_EXECUTABLE);

struct Run {
    bool finished = false;
    int status = -1;
    QString out;
    QString err;
};


Run run(const QString& program, const QStringList& args) {
    QProcess process;
    process.setProcessEnvironment(noDisplayEnvironment());
    process.start(program, args);
    Run result;
    result.finished =
        process.waitForFinished(static_cast<int>(std::chrono::milliseconds(finishTimeout).count()));
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace

class CommandLine : public QObject {
    Q_OBJECT

private slots:
    void answersWithoutAWindow_data();
    void answersWithoutAWindow();
    void invalidUtf8IsRefused();
    void qtOptionsReachQt();
};

void CommandLine::answersWithoutAWindow_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out"); // the start of standard output
    QTest::addColumn<QString>("err"); // the first line of standard error

    const QString version = QStringLiteral("Kelvane " KELVANE_VERSION "\n");
    const QString usage = QStringLiteral("Usage: kelvane [options]\n");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << usage << QString();
    QTest::newRow("-h") << QStringList{"-h"} << 0 << usage << QString();
    QTest::newRow("--version") << QStringList{"--version"} << 0 << version << QString();
    QTest::newRow("-v") << QStringList{"-v"} << 0 << version << QString();
    QTest::newRow("Qt's options before --version")
        << QStringList{"-platform", "xcb", "-style=Fusion", "--version"} << 0 << version << QString();
    QTest::newRow("unknown long option")
        << QStringList{"--fullscreen"} << usageError << QString() << "kelvane: unknown option '--fullscreen'";
    QTest::newRow("unknown single-dash option")
        << QStringList{"-x"} << usageError << QString() << "kelvane: unknown option '-x'";
    QTest::newRow("unknown option beside --help") << QStringList{"--help", "--nosuch=1"} << usageError
                                                  << QString() << "kelvane: unknown option '--nosuch'";
    QTest::newRow("value given to --version") << QStringList{"--version=2"} << usageError << QString()
                                              << "kelvane: unexpected value after '--version'";
    QTest::newRow("Qt option missing its value")
        << QStringList{"-platform"} << usageError << QString() << "kelvane: missing value after '-platform'";
    QTest::newRow("an argument, not an option")
        << QStringList{"save.dat"} << usageError << QString()
        << "kelvane: unexpected argument 'save.dat'; the game takes no arguments";
    const QString longArgument(longArgumentLength, QLatin1Char('a'));
    QTest::newRow("very long argument") << QStringList{longArgument} << usageError << QString()
                                        << "kelvane: unexpected argument '" + longArgument.left(shownLength) +
                                               "...'; the game takes no arguments";
    QTest::newRow("very long option")
        << QStringList{"--" + longArgument} << usageError << QString()
        << "kelvane: unknown option '--" + longArgument.left(shownLength - 2) + "...'";
    QTest::newRow("control characters")
        << QStringList{"--a\x1b[31m\nb"} << usageError << QString() << "kelvane: unknown option '--a?[31m?b'";
}

void CommandLine::answersWithoutAWindow() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const Run result = run(executable, args);
    QVERIFY(result.finished);
    QCOMPARE(result.status, status);
    if (err.isEmpty()) {
        QVERIFY2(!out.isEmpty() && result.out.startsWith(out), qPrintable(result.out));
        QCOMPARE(result.err, QString());
    } else {
        QCOMPARE(result.out, QString());
        QCOMPARE(result.err, err + QStringLiteral("\nTry 'kelvane --help' for more information.\n"));
    }
}

// Bytes that are no UTF-8 reach the program unchanged only through a shell.
void CommandLine::invalidUtf8IsRefused() {
    const QString script = QStringLiteral(R"sh(exec "$0" "$(printf '\377\376x')")sh");
    const Run result = run(QStringLiteral("/bin/sh"), {"-c", script, executable});
    QVERIFY(result.finished);
    QCOMPARE(result.status, usageError);
    QCOMPARE(result.out, QString());
    QVERIFY2(result.err.startsWith(QStringLiteral("kelvane: unexpected argument '")), qPrintable(result.err));
    QVERIFY2(result.err.contains(QStringLiteral("x'; the game takes no arguments")), qPrintable(result.err));
}

// Qt reads its own options from what the parser accepted: -platform offscreen lets the game
// run without a display, where the xcb platform would end it at once.
void CommandLine::qtOptionsReachQt() {
    QProcess game;
    game.setProcessEnvironment(noDisplayEnvironment());
    game.start(executable, {"-platform", "offscreen", "-style", "Fusion", "-reverse"});
    QVERIFY(game.waitForStarted());
    QVERIFY2(!game.waitForFinished(static_cast<int>(std::chrono::milliseconds(stillRunningAfter).count())),
             qPrintable(QString::fromUtf8(game.readAllStandardError())));
    game.kill();
    game.waitForFinished();
}

QTEST_GUILESS_MAIN(CommandLine)
#include "test_command_line.moc"
