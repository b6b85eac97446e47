#include "QtDisplayMessages.h"

#include <QRegularExpression>

namespace {

// What the platform plugins say when the display they need does not answer.
const QRegularExpression noConnection(QStringLiteral("could not connect to display|wl_display"));
// Qt's verdict on each platform plugin it tried, once the plugin's own messages are out: found
// but not started ("load"), or not there at all ("find").
const QRegularExpression pluginVerdict(QStringLiteral("Could not (load|find) the Qt platform plugin \"([^\"]+)\""));
// A connection that broke under a running program. Qt's xcb plugin then ends the program with 1;
// its Wayland plugin with 1 up to Qt 6.4 and with -1 (255) from Qt 6.5 on.
const QRegularExpression brokenConnection(QStringLiteral("^The (X11|Wayland) connection (broke|experienced a fatal error)"));
// The one break after which Qt's Wayland plugin connects again, when asked to.
const QRegularExpression reconnectableBreak(QStringLiteral("^The Wayland connection broke\\. "));

// The display variable a platform plugin reads.
QString displayVariable(const QString& platform) {
    return platform.startsWith(QLatin1String("wayland")) ? QStringLiteral("WAYLAND_DISPLAY")
                                                         : QStringLiteral("DISPLAY");
}

// A message about starting a platform plugin. Beside the failed connection this takes in the
// hint Qt 6.5 and later add to every failed start of xcb (that libxcb-cursor is needed), which
// is wrong when the display did not answer.
bool aboutPlatformStart(const QtMessage& m) {
    return m.category.startsWith(QLatin1String("qt.qpa")) || noConnection.match(m.text).hasMatch();
}

} // namespace

QString noDisplayLine(const QString& program, const QStringList& triedPlatforms,
                      const QProcessEnvironment& environment) {
    QStringList variables;
    for (const QString& platform : triedPlatforms)
        if (!variables.contains(displayVariable(platform)))
            variables << displayVariable(platform);
    const QStringList both{QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY")};
    if (variables.isEmpty())
        variables = both;
    // A display variable that is not set is named too, tried or not: the line then tells that
    // there is no display of that kind either.
    for (const QString& variable : both)
        if (!variables.contains(variable) && environment.value(variable).isEmpty())
            variables << variable;
    QStringList tried;
    for (const QString& variable : std::as_const(variables)) {
        const QString value = environment.value(variable);
        tried << (value.isEmpty() ? variable + QStringLiteral(" is not set") : variable + QLatin1Char('=') + value);
    }
    return program + QStringLiteral(": cannot open a window: no display answered (") + tried.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

StartFailure startFailure(const QString& program, const QList<QtMessage>& said, const QProcessEnvironment& environment) {
    // Each plugin's messages come before Qt's verdict on it.
    QStringList tried;
    bool everyOneWithoutDisplay = true;
    bool displayMissing = false;
    for (const QtMessage& m : said) {
        displayMissing = displayMissing || noConnection.match(m.text).hasMatch();
        const QRegularExpressionMatch verdict = pluginVerdict.match(m.text);
        if (!verdict.hasMatch())
            continue;
        tried << verdict.captured(2);
        everyOneWithoutDisplay = everyOneWithoutDisplay && verdict.captured(1) == QLatin1String("load") && displayMissing;
        displayMissing = false;
    }
    if (tried.isEmpty() || !everyOneWithoutDisplay)
        return {said, {}};
    StartFailure failure;
    for (const QtMessage& m : said)
        if (m.type != QtFatalMsg && !aboutPlatformStart(m))
            failure.qtSaid << m;
    failure.line = noDisplayLine(program, tried, environment);
    return failure;
}

bool connectionLost(const QString& message, bool waylandReconnects) {
    return brokenConnection.match(message).hasMatch() &&
           !(waylandReconnects && reconnectableBreak.match(message).hasMatch());
}

// Qt reads QT_FATAL_WARNINGS and QT_FATAL_CRITICALS this way: set to anything but a number that
// is 0, they make it abort right after a warning's message handler returns.
bool qtAbortsOnWarnings() {
    for (const char* name : {"QT_FATAL_WARNINGS", "QT_FATAL_CRITICALS"}) {
        const QByteArray value = qgetenv(name);
        bool number = false;
        if (!value.isEmpty() && (value.toInt(&number, 0) != 0 || !number))
            return true;
    }
    return false;
}

bool waylandReconnects() {
    return qEnvironmentVariableIsSet("QT_WAYLAND_RECONNECT");
}
