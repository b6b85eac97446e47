// What the program answers to its command line, and to a display it cannot reach, before any
// window exists: read in-process, as main() reads them.

#include "CommandLine.h"
#include "DisplayGuard.h"

#include <QTest>

namespace {

// Spelled out instead of using the header's usageErrorStatus, so a changed status makes the error
// rows of answers() fail.
constexpr int usageError = 2;
constexpr int longArgumentLength = 100'000; // under Linux's 128 KiB limit for one argument
constexpr qsizetype shownLength = 60;       // characters of an argument a message repeats
// Passed to readCommandLine() as the program's version; versionLine in answers_data() repeats the
// number, so the two have to change together.
const QString version = QStringLiteral("2.9");
// Begins with the line break that ends the message, so the err cells hold the message alone and
// answers() appends this to those that are not empty.
const QString tryHelp = QStringLiteral("\nTry 'kelvane --help' for more information.\n");

} // namespace

// Lets QtTest keep messages in a data table, as the "said" column does with a list of them. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(QtMessage)

class CommandLine : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls the slot with the _data suffix before its namesake and runs the namesake once
    // per row. The two names have to keep matching, or QFETCH finds no column to read.
    void answers_data();
    void answers();
    void helpListsOnlyTheGamesOptions();
    void programNames_data();
    void programNames();
    void noDisplayLineNamesWhatWasTried_data();
    void noDisplayLineNamesWhatWasTried();
    void startFailureKeepsWhatTheLineDoesNotSay_data();
    void startFailureKeepsWhatTheLineDoesNotSay();
    void connectionLostForGood_data();
    void connectionLostForGood();
};

void CommandLine::answers_data() {
    QTest::addColumn<QByteArrayList>("args"); // after the program's path
    QTest::addColumn<bool>("run");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");   // the start of standard output
    QTest::addColumn<QString>("err");   // standard error up to the hint at --help
    QTest::addColumn<QString>("fault"); // the argument a usage error names

    const QString versionLine = QStringLiteral("Kelvane 2.9\n");
    const QString usage = QStringLiteral("Usage: kelvane [options]\n");
    QTest::newRow("no arguments") << QByteArrayList{} << true << 0 << QString() << QString() << QString();
    QTest::newRow("--help") << QByteArrayList{"--help"} << false << 0 << usage << QString() << QString();
    QTest::newRow("-h") << QByteArrayList{"-h"} << false << 0 << usage << QString() << QString();
    QTest::newRow("-?") << QByteArrayList{"-?"} << false << 0 << usage << QString() << QString();
    QTest::newRow("--version") << QByteArrayList{"--version"} << false << 0 << versionLine << QString() << QString();
    QTest::newRow("-v") << QByteArrayList{"-v"} << false << 0 << versionLine << QString() << QString();
    // Covers a value in the next argument, a value after '=', an option that takes none, and the
    // two-dash spelling. If "xcb" or ":1" were not consumed as a value, it would be refused as an
    // unexpected argument.
    QTest::newRow("Qt's options are passed on")
        << QByteArrayList{"-platform", "xcb", "-style=Fusion", "-reverse", "--display", ":1"} << true << 0
        << QString() << QString() << QString();
    // Options that are passed on do not hide the game's own: once "xcb" is taken as the value of
    // -platform, --version is still found and the game does not run.
    QTest::newRow("Qt's options before --version")
        << QByteArrayList{"-platform", "xcb", "-style=Fusion", "--version"} << false << 0 << versionLine
        << QString() << QString();
    // Starts with a dash and is no option of Qt's or the game's, yet must not be refused the way
    // "-x" is below.
    QTest::newRow("the Finder's process serial")
        << QByteArrayList{"-psn_0_1234567"} << true << 0 << QString() << QString() << QString();
    QTest::newRow("-- alone") << QByteArrayList{"--"} << true << 0 << QString() << QString() << QString();

    // Fills in what the usage errors share: no run, status 2 and nothing on standard output. A row
    // gives only the message without the hint, and the argument at fault.
    const auto error = [](const char* name, const QByteArrayList& args, const QString& err, const QString& fault) {
        QTest::newRow(name) << args << false << usageError << QString() << err << fault;
    };
    error("unknown long option", {"--fullscreen"}, "kelvane: unknown option '--fullscreen'", "--fullscreen");
    error("unknown single-dash option", {"-x"}, "kelvane: unknown option '-x'", "-x");
    // Message and fault stop at the '=', so "--nosuch=1" is reported as '--nosuch'.
    error("unknown option with a value", {"--nosuch=1"}, "kelvane: unknown option '--nosuch'", "--nosuch");
    error("three dashes", {"---help"}, "kelvane: unknown option '---help'", "---help");
    // The error wins although --help comes first: a request for help does not excuse the rest of
    // the line.
    error("unknown option beside --help", {"--help", "--nosuch=1"}, "kelvane: unknown option '--nosuch'",
          "--nosuch");
    error("value given to --version", {"--version=2"}, "kelvane: unexpected value after '--version'", "--version");
    error("Qt option missing its value", {"-platform"}, "kelvane: missing value after '-platform'", "-platform");
    error("Qt option missing its value, two dashes", {"--style"}, "kelvane: missing value after '--style'",
          "--style");
    error("an argument, not an option", {"save.dat"},
          "kelvane: unexpected argument 'save.dat'; the game takes no arguments", "save.dat");
    // Here "--" is the value of -platform and does not end the options, so "-s" is still read as
    // one. Were "--" taken as the separator, the message would call "-s" an unexpected argument.
    error("unknown option after -- as a value", {"-platform", "--", "-s"}, "kelvane: unknown option '-s'", "-s");
    // After a real "--" even a known option is a plain argument, so no help is shown.
    error("an argument after --", {"--", "--help"},
          "kelvane: unexpected argument '--help'; the game takes no arguments", "--help");
    // The fault is empty here just as in the rows without an error, so only the status and the
    // message tell them apart.
    error("an empty argument", {""}, "kelvane: unexpected argument ''; the game takes no arguments", "");
    error("a lone dash", {"-"}, "kelvane: unexpected argument '-'; the game takes no arguments", "-");
    const QString longArgument(longArgumentLength, QLatin1Char('a'));
    // The message shows the first 60 characters and "...", while the fault keeps all 100,000.
    error("very long argument", {longArgument.toLatin1()},
          "kelvane: unexpected argument '" + longArgument.left(shownLength) + "...'; the game takes no arguments",
          longArgument);
    // The two dashes count towards the 60 characters shown, which leaves 58 of the letters.
    error("very long option", {"--" + longArgument.toLatin1()},
          "kelvane: unknown option '--" + longArgument.left(shownLength - 2) + "...'", "--" + longArgument);
    // Only the message is masked: the escape character and the line break each become '?', while
    // "[31m" is printable and stays. The fault keeps the raw characters.
    error("control characters", {"--a\x1b[31m\nb"}, "kelvane: unknown option '--a?[31m?b'", "--a\x1b[31m\nb");
    // Bytes that are no UTF-8, read as the program reads its arguments, in UTF-8 (on Windows,
    // the code page its manifest names): each stands for one replacement character.
    const QString unreadable = QString::fromUtf8("\uFFFD\uFFFDx");
    // The escape \xfe ends before the 'x' because x is no hexadecimal digit; a letter from a to f
    // in its place would be read as part of the escape.
    error("invalid UTF-8", {"\xff\xfex"},
          "kelvane: unexpected argument '" + unreadable + "'; the game takes no arguments", unreadable);
}

void CommandLine::answers() {
    QFETCH(QByteArrayList, args);
    QFETCH(bool, run);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(QString, fault);
    // The path goes in as the first argument and is not itself judged; the messages expected in
    // the rows begin with its file name, "kelvane".
    const CommandLineOutcome outcome = readCommandLine(QByteArrayList{"/usr/games/kelvane"} + args, version);
    QCOMPARE(outcome.run, run);
    QCOMPARE(outcome.status, status);
    // Any text starts with an empty one, so the first test alone would let an error row print
    // something on standard output. The second demands output exactly where the row expects some.
    QVERIFY2(outcome.out.startsWith(out) && (out.isEmpty() == outcome.out.isEmpty()), qPrintable(outcome.out));
    // Compared in full, unlike the output, so a stray character after the hint fails too.
    QCOMPARE(outcome.err, err.isEmpty() ? QString() : err + tryHelp);
    QCOMPARE(outcome.fault, fault);
}

void CommandLine::programNames_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("installed on Debian") << "/usr/games/kelvane" << "kelvane";
    QTest::newRow("started by its file name") << "kelvane" << "kelvane";
    QTest::newRow("Windows") << "C:/Program Files/Kelvane/kelvane.exe" << "kelvane";
    // The suffix is recognised in either case, and the rest of the name keeps its capitals.
    QTest::newRow("Windows, in capitals") << "KELVANE.EXE" << "KELVANE";
    // Only an .exe at the very end is dropped; one inside the name stays.
    QTest::newRow("renamed") << "/tmp/game.exe.old" << "game.exe.old";
}

// The name messages give the program: its file name, without the .exe of Windows programs; and
// so the usage line and the errors on Windows read as they do on Debian.
void CommandLine::programNames() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(programName(path), name);
    // The comparison above tests programName() by itself; the two checks below show that
    // readCommandLine() puts the same name in its usage line and its errors.
    const QByteArray program = path.toLocal8Bit();
    QVERIFY(readCommandLine({program, "--help"}, version).out.startsWith("Usage: " + name + " [options]\n"));
    QVERIFY(readCommandLine({program, "--bad"}, version).err.startsWith(name + ": unknown option '--bad'"));
}

// Qt's options work but are Qt's: the help lists the game's own two and no other.
void CommandLine::helpListsOnlyTheGamesOptions() {
    const QString help = readCommandLine(QByteArrayList{"kelvane", "--help"}, version).out;
    QStringList listed;
    // Option lines are known by two spaces and a dash. Trimmed, they are cut at the first double
    // space, before the description; the single spaces in "-h, --help, -?" do not cut it.
    for (const QString& line : help.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("  -")))
            listed << line.trimmed().section(QStringLiteral("  "), 0, 0);
    QCOMPARE(listed, (QStringList{"-h, --help, -?", "-v, --version"}));
}

void CommandLine::noDisplayLineNamesWhatWasTried_data() {
    QTest::addColumn<QStringList>("tried");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("line");
    const QString start = QStringLiteral("kelvane: cannot open a window: no display answered (");
    QTest::newRow("X11, no display set")
        << QStringList{"xcb"} << QStringList{} << start + "DISPLAY is not set, WAYLAND_DISPLAY is not set)";
    QTest::newRow("X11, DISPLAY unreachable, no Wayland")
        << QStringList{"xcb"} << QStringList{"DISPLAY=:99"} << start + "DISPLAY=:99, WAYLAND_DISPLAY is not set)";
    // Only xcb was tried, so a Wayland display that is set goes unmentioned, whereas the rows
    // above do mention one that is not set.
    QTest::newRow("X11 chosen, DISPLAY unreachable, Wayland set")
        << QStringList{"xcb"} << QStringList{"DISPLAY=:99", "WAYLAND_DISPLAY=wayland-9"} << start + "DISPLAY=:99)";
    // The variables follow the order in which the platforms were tried.
    QTest::newRow("Wayland, then X11") << QStringList{"wayland", "xcb"} << QStringList{"WAYLAND_DISPLAY=wayland-9"}
                                       << start + "WAYLAND_DISPLAY=wayland-9, DISPLAY is not set)";
    // Two plugins that read the same variable yield one mention, and DISPLAY is left out though
    // set, since xcb was not tried.
    QTest::newRow("both Wayland plugins name one variable")
        << QStringList{"wayland-egl", "wayland"} << QStringList{"DISPLAY=:0"}
        << start + "WAYLAND_DISPLAY is not set)";
    QTest::newRow("nothing known: both") << QStringList{} << QStringList{"DISPLAY=:0"}
                                         << start + "DISPLAY=:0, WAYLAND_DISPLAY is not set)";
}

void CommandLine::noDisplayLineNamesWhatWasTried() {
    QFETCH(QStringList, tried);
    QFETCH(QStringList, environment);
    QFETCH(QString, line);
    // Starts empty instead of as a copy of the test's own environment, so a display on the machine
    // running it cannot reach the line.
    QProcessEnvironment env;
    for (const QString& assignment : environment)
        env.insert(assignment.section('=', 0, 0), assignment.section('=', 1));
    QCOMPARE(noDisplayLine(QStringLiteral("kelvane"), tried, env), line);
}

namespace {

// Qt's words while it tries its platform plugins, as Qt 6.4 and 6.8 say them.
const QtMessage xcbNoDisplay{QtWarningMsg, "qt.qpa.xcb", "could not connect to display "};
const QtMessage xcbNotStarted{QtInfoMsg, "qt.qpa.plugin",
                              R"(Could not load the Qt platform plugin "xcb" in "" even though it was found.)"};
// Comes both when no display answers and when a library is lacking, so by itself it does not tell
// which of the two happened.
const QtMessage xcbCursorHint{QtWarningMsg, "qt.qpa.plugin",
                              "From 6.5.0, xcb-cursor0 or libxcb-cursor0 is needed to load the Qt xcb platform plugin."};
const QtMessage waylandNoDisplay{QtCriticalMsg, "", "Failed to create wl_display (No such file or directory)"};
const QtMessage waylandNotStarted{QtInfoMsg, "qt.qpa.plugin",
                                  R"(Could not load the Qt platform plugin "wayland" in "" even though it was found.)"};
const QtMessage noSuchPlatform{QtWarningMsg, "qt.qpa.plugin", R"(Could not find the Qt platform plugin "nosuch" in "")"};
const QtMessage localeWarning{QtWarningMsg, "default",
                              R"(Detected locale "C" with character encoding "ANSI_X3.4-1968", which is not UTF-8.)"};
const QtMessage givesUp{QtFatalMsg, "default",
                        "This application failed to start because no Qt platform plugin could be initialized."};

// Reduces messages to their texts, in order; type and category therefore take no part in the
// comparison.
QStringList texts(const QList<QtMessage>& messages) {
    QStringList all;
    for (const QtMessage& m : messages)
        all << m.text;
    return all;
}

} // namespace

void CommandLine::startFailureKeepsWhatTheLineDoesNotSay_data() {
    QTest::addColumn<QList<QtMessage>>("said");
    QTest::addColumn<QStringList>("printed"); // Qt's messages that go out as Qt says them
    QTest::addColumn<QString>("line");        // the program's own line, or none
    const QString start = QStringLiteral("kelvane: cannot open a window: no display answered (");
    const QString neither = start + "DISPLAY is not set, WAYLAND_DISPLAY is not set)";
    QTest::newRow("xcb without a display") << QList{xcbNoDisplay, xcbNotStarted, givesUp} << QStringList{} << neither;
    // The locale warning is not about starting a platform, so it is still printed beside the line,
    // while the cursor hint is dropped with the rest.
    QTest::newRow("xcb without a display, Qt 6.8's hint and a warning of its own")
        << QList{localeWarning, xcbNoDisplay, xcbCursorHint, xcbNotStarted, givesUp}
        << QStringList{localeWarning.text} << neither;
    QTest::newRow("Wayland, then xcb, neither answers")
        << QList{waylandNoDisplay, waylandNotStarted, xcbNoDisplay, xcbCursorHint, xcbNotStarted, givesUp}
        << QStringList{} << start + "WAYLAND_DISPLAY is not set, DISPLAY is not set)";
    // Nothing says that xcb could not connect, so a missing display does not explain its failure.
    // The line stays empty and all of Qt's messages are kept, those about Wayland included.
    QTest::newRow("Wayland does not answer, xcb lacks a library")
        << QList{waylandNoDisplay, waylandNotStarted, xcbCursorHint, xcbNotStarted, givesUp}
        << texts({waylandNoDisplay, waylandNotStarted, xcbCursorHint, xcbNotStarted, givesUp}) << QString();
    QTest::newRow("a platform that is not there")
        << QList{noSuchPlatform, givesUp} << texts({noSuchPlatform, givesUp}) << QString();
    // One platform that failed for another reason is enough to keep all of Qt's words, even though
    // xcb found no display.
    QTest::newRow("a platform that is not there, then xcb without a display")
        << QList{noSuchPlatform, xcbNoDisplay, xcbNotStarted, givesUp}
        << texts({noSuchPlatform, xcbNoDisplay, xcbNotStarted, givesUp}) << QString();
    QTest::newRow("a fatal message before any platform")
        << QList{localeWarning, QtMessage{QtFatalMsg, "", "out of memory"}}
        << QStringList{localeWarning.text, "out of memory"} << QString();
}

// Only where every platform tried found no display does the line stand for Qt's words, and only
// for its words about starting those platforms.
void CommandLine::startFailureKeepsWhatTheLineDoesNotSay() {
    QFETCH(QList<QtMessage>, said);
    QFETCH(QStringList, printed);
    QFETCH(QString, line);
    // With an empty environment, the variables named in the line read "is not set" on any machine.
    const StartFailure failure = startFailure(QStringLiteral("kelvane"), said, QProcessEnvironment());
    QCOMPARE(texts(failure.qtSaid), printed);
    QCOMPARE(failure.line, line);
}

void CommandLine::connectionLostForGood_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("waylandReconnects");
    QTest::addColumn<bool>("lost");
    const QString waylandBroke = QStringLiteral("The Wayland connection broke. Did the Wayland compositor die?");
    QTest::newRow("X11, Qt 6.4") << "The X11 connection broke (error 1). Did the X11 server die?" << false << true;
    // The wording after "broke" differs from the row above, and the loss counts for X11 even with
    // waylandReconnects true.
    QTest::newRow("X11, Qt 6.8") << "The X11 connection broke: I/O error (code 1)" << true << true;
    QTest::newRow("Wayland") << waylandBroke << false << true;
    // The same words as in the row above: only the flag turns the loss into one that can be
    // recovered from.
    QTest::newRow("Wayland, reconnecting") << waylandBroke << true << false;
    // Reconnecting does not help here: a break during a blocking read is final even with the flag
    // set, as is the protocol error below.
    QTest::newRow("Wayland, in a blocking read, reconnecting")
        << "The Wayland connection broke during blocking read event. Did the Wayland compositor die?" << true << true;
    QTest::newRow("Wayland, a protocol error, reconnecting")
        << "The Wayland connection experienced a fatal error: Protocol error" << true << true;
    // A connection that was never made is not a lost one; startFailure() deals with this message.
    QTest::newRow("no display at the start") << xcbNoDisplay.text << false << false;
    // The words count only at the start of a message, not where another text quotes them.
    QTest::newRow("a message that quotes one") << "qt.qpa: The X11 connection broke" << false << false;
}

void CommandLine::connectionLostForGood() {
    QFETCH(QString, message);
    QFETCH(bool, waylandReconnects);
    QFETCH(bool, lost);
    QCOMPARE(connectionLost(message, waylandReconnects), lost);
}

// Makes no application object, so these tests need no display; the functions under test are handed
// their arguments, messages and environment.
QTEST_APPLESS_MAIN(CommandLine)
#include "test_command_line.moc"
