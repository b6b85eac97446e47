#include "DisplayStart.h"

#include <QList>
#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>

namespace {

struct HeldMessage {
    QtMsgType type;
    QString category;
    QString text;
};

// The state of the one guard a program has; the message handler is a plain function.
struct Start {
    QString program;
    QtMessageHandler previous = nullptr;
    QList<HeldMessage> held;
    bool active = false;
};
Start start;

// What the platform plugins say when the display they need does not answer.
const QRegularExpression noConnection(QStringLiteral("could not connect to display|wl_display"));
// Qt names every plugin it found but could not start.
const QRegularExpression pluginNotStarted(QStringLiteral("Could not load the Qt platform plugin \"([^\"]+)\""));

// The display variable a platform plugin reads.
QString displayVariable(const QString& platform) {
    return platform.startsWith(QLatin1String("wayland")) ? QStringLiteral("WAYLAND_DISPLAY")
                                                         : QStringLiteral("DISPLAY");
}

[[noreturn]] void giveUp(const QString& lastWords) {
    QStringList tried;
    bool displayMissing = false;
    for (const HeldMessage& m : std::as_const(start.held)) {
        displayMissing = displayMissing || noConnection.match(m.text).hasMatch();
        if (const QRegularExpressionMatch plugin = pluginNotStarted.match(m.text); plugin.hasMatch())
            tried << plugin.captured(1);
    }
    QString text;
    if (displayMissing) {
        text = noDisplayLine(start.program, tried, QProcessEnvironment::systemEnvironment()) + QLatin1Char('\n');
    } else {
        for (const HeldMessage& m : std::as_const(start.held))
            text += m.text + QLatin1Char('\n');
        text += lastWords + QLatin1Char('\n');
    }
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    std::_Exit(noDisplayStatus);
}

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg)
        giveUp(text);
    start.held.append({type, QString::fromUtf8(context.category), text});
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

DisplayStartGuard::DisplayStartGuard(const QString& program) {
    start.program = program;
    start.held.clear();
    start.previous = qInstallMessageHandler(holdMessage);
    start.active = true;
}

DisplayStartGuard::~DisplayStartGuard() {
    release();
}

void DisplayStartGuard::release() {
    if (!start.active)
        return;
    start.active = false;
    qInstallMessageHandler(start.previous);
    const QList<HeldMessage> held = std::exchange(start.held, {});
    for (const HeldMessage& m : held) {
        const QByteArray category = m.category.toUtf8();
        const QMessageLogContext context(nullptr, 0, nullptr, category.isEmpty() ? nullptr : category.constData());
        start.previous(m.type, context, m.text);
    }
}
