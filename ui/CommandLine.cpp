#include "CommandLine.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <iterator>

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

// The argument as typed (with its dashes) that named the unknown option `name`.
QString typedOption(const QStringList& arguments, const QString& name) {
    for (const QString& argument : arguments.mid(1)) {
        QString bare = argument.section(QLatin1Char('='), 0, 0);
        while (bare.startsWith(QLatin1Char('-'))) {
            bare.remove(0, 1);
        }
        if (argument.startsWith(QLatin1Char('-')) && bare == name) {
            return argument.section(QLatin1Char('='), 0, 0);
        }
    }
    return name;
}

CommandLineOutcome usageError(const QString& program, const QString& message) {
    return {false,
            usageErrorStatus,
            {},
            program + QStringLiteral(": ") + message + QStringLiteral("\nTry '") + program +
                QStringLiteral(" --help' for more information.\n")};
}

} // namespace

CommandLineOutcome readCommandLine(const QStringList& arguments, const QString& version) {
    const QString program =
        arguments.isEmpty() ? QStringLiteral("kelvane") : QFileInfo(arguments.first()).fileName();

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
    for (const QtOption& qt : qtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name));
        if (qt.takesValue) {
            option.setValueName(QStringLiteral("value"));
        }
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            return usageError(
                program,
                QStringLiteral("unknown option '%1'").arg(shown(typedOption(arguments, unknown.first()))));
        }
        // Qt's own message ("Missing value after '-platform'."), written like the others.
        QString message = parser.errorText();
        if (message.endsWith(QLatin1Char('.'))) {
            message.chop(1);
        }
        return usageError(program, shown(message.left(1).toLower() + message.mid(1)));
    }
    if (!parser.positionalArguments().isEmpty()) {
        return usageError(program, QStringLiteral("unexpected argument '%1'; the game takes no arguments")
                                       .arg(shown(parser.positionalArguments().first())));
    }
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        text.replace(QStringLiteral("<executable_name>"), program);
        return {false, 0, text, {}};
    }
    if (parser.isSet(showVersion)) {
        return {false, 0, QStringLiteral("Kelvane ") + version + QLatin1Char('\n'), {}};
    }
    return {};
}
