#include "CommandLine.h"

#include "ConsoleOutput.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QStringList>

namespace {

// An argument echoed in a message is cut to this many characters.
constexpr qsizetype shownArgumentLength = 60;

// The options QGuiApplication, QApplication and the xcb platform plugin read from argv, and
// whether each takes a value. Known here so that they are not reported as unknown; Qt itself
// applies them.
struct QtOption {
    const char* name;
    bool takesValue;
};
constexpr QtOption qtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"geometry", true},
    {"qwindowtitle", true},
    {"title", true},
    {"qwindowicon", true},
    {"icon", true},
    {"reverse", false},
    {"session", true},
    {"testability", false},
    {"qmljsdebugger", true},
    {"style", true},
    {"stylesheet", true},
    {"widgetcount", false},
    {"display", true},
    {"name", true},
    {"nograb", false},
    {"dograb", false},
    {"visual", true},
    {"sync", false},
};

// The argument the macOS Finder adds to a program it starts: -psn_ and the process's serial.
const QString finderArgumentPrefix = QStringLiteral("-psn_");

// An argument as a message shows it: control characters as '?', at most
// shownArgumentLength characters.
QString shown(const QString& argument) {
    QString text = argument.left(shownArgumentLength);
    for (QChar& c : text) {
        if (!c.isPrint()) {
            c = QLatin1Char('?');
        }
    }
    return argument.size() > shownArgumentLength ? text + QStringLiteral("...") : text;
}

// The option as typed (its dashes and name, up to a '=') that named the unknown option `name`:
// the parser takes two dashes from "--name" and one from "-name". The first that fits comes
// before any "--" that ends the options, and a "--" may as well be an option's value.
QString typedOption(const QStringList& arguments, const QString& name) {
    for (const QString& argument : arguments.mid(1)) {
        const QString option = argument.section(QLatin1Char('='), 0, 0);
        const qsizetype dashes = option.startsWith(QLatin1String("--")) ? 2 : 1;
        if (option.startsWith(QLatin1Char('-')) && option.mid(dashes) == name) {
            return option;
        }
    }
    return name;
}

// The argument a message of Qt's names between its first and last quote ("Missing value
// after '-platform'.").
QString quotedArgument(const QString& message) {
    const qsizetype first = message.indexOf(QLatin1Char('\''));
    const qsizetype last = message.lastIndexOf(QLatin1Char('\''));
    return first >= 0 && last > first ? message.mid(first + 1, last - first - 1) : QString();
}

CommandLineOutcome usageError(const QString& program, const QString& message, const QString& fault) {
    return {false,
            usageErrorStatus,
            {},
            program + QStringLiteral(": ") + message + QStringLiteral("\nTry '") + program +
                QStringLiteral(" --help' for more information.\n"),
            fault};
}

// The message of a failed parse, naming the first argument at fault.
CommandLineOutcome parseError(const QCommandLineParser& parser, const QStringList& arguments,
                              const QString& program) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString typed = typedOption(arguments, unknown.first());
        return usageError(program, QStringLiteral("unknown option '%1'").arg(shown(typed)), typed);
    }
    // Qt's own message ("Missing value after '-platform'."), written like the others.
    QString message = parser.errorText();
    if (message.endsWith(QLatin1Char('.'))) {
        message.chop(1);
    }
    const QString fault = quotedArgument(message);
    const qsizetype quote = message.indexOf(QLatin1Char('\''));
    message = message.left(quote + 1).toLower() + shown(fault) + QLatin1Char('\'');
    return usageError(program, message, fault);
}

void addOptions(QCommandLineParser& parser) {
    for (const QtOption& qt : qtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name));
        if (qt.takesValue) {
            option.setValueName(QStringLiteral("value"));
        }
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

} // namespace

QString programName(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) ? name.chopped(4) : name;
}

CommandLineOutcome readCommandLine(const QByteArrayList& arguments, const QString& version) {
    QStringList words;
    for (const QByteArray& argument : arguments) {
        const QString word = QString::fromLocal8Bit(argument);
        if (words.isEmpty() || !word.startsWith(finderArgumentPrefix)) {
            words << word;
        }
    }
    const QString program = words.isEmpty() ? QStringLiteral("kelvane") : programName(words.first());
    if (words.isEmpty()) {
        words << program;
    }

    QCommandLineParser parser;
    // Qt's own options are words after one dash (-platform, -style), so words are never
    // read as bundles of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Kelvane, a falling-block puzzle game. It takes no files and no arguments;\n"
                       "Qt's own options, such as -platform and -style, are passed on to Qt."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption showVersion({QStringLiteral("v"), QStringLiteral("version")},
                                         QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(showVersion);
    addOptions(parser);

    if (!parser.parse(words)) {
        return parseError(parser, words, program);
    }
    if (!parser.positionalArguments().isEmpty()) {
        const QString stray = parser.positionalArguments().first();
        return usageError(program,
                          QStringLiteral("unexpected argument '%1'; the game takes no arguments").arg(shown(stray)),
                          stray);
    }
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        text.replace(QStringLiteral("<executable_name>"), program);
        return {false, 0, text, {}, {}};
    }
    if (parser.isSet(showVersion)) {
        return {false, 0, QStringLiteral("Kelvane ") + version + QLatin1Char('\n'), {}, {}};
    }
    return {};
}

CommandLineOutcome readCommandLine(int argc, const char* const* argv, const QString& version) {
    QByteArrayList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QByteArray(argv[i]);
    }
    return readCommandLine(arguments, version);
}

void showCommandLineAnswer(const CommandLineOutcome& outcome) {
    showProgramAnswer(outcome.out, outcome.err);
}
