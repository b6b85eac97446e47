#pragma once
// What Qt says as it opens a window and while it keeps its connection to the display: the
// wording of its xcb and Wayland platform plugins, and the variables that name their displays.
// Only this file knows them; the program asks it what a message means.

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// One message of Qt's, as its message handler receives it.
struct QtMessage {
    QtMsgType type = QtDebugMsg;
    QString category;
    QString text;
};

// The line that says no display answered: for each platform tried ("xcb", "wayland", …) the
// variable naming its display and its value, or that it is not set.
[[nodiscard]] QString noDisplayLine(const QString& program, const QStringList& triedPlatforms,
                                    const QProcessEnvironment& environment);

// What to print when Qt gives up opening a window, having said `said` (its messages in order,
// the fatal one last). When every platform Qt tried found no display: the messages that are not
// about starting those platforms, then noDisplayLine(). Otherwise every message as Qt said it.
struct StartFailure {
    QList<QtMessage> qtSaid; // to print as Qt prints them
    QString line;            // the program's own line, when no display answered
};
[[nodiscard]] StartFailure startFailure(const QString& program, const QList<QtMessage>& said,
                                        const QProcessEnvironment& environment);

// True when Qt's `message` says that the connection to the display broke for good. On Wayland
// Qt connects again after some breaks when asked to (`waylandReconnects`).
[[nodiscard]] bool connectionLost(const QString& message, bool waylandReconnects);

// True when this process asks Qt's Wayland plugin to connect again after a break
// (QT_WAYLAND_RECONNECT).
[[nodiscard]] bool waylandReconnects();

// True when this process asks Qt to abort right after a warning (QT_FATAL_WARNINGS,
// QT_FATAL_CRITICALS), so that nothing Qt says may be held back.
[[nodiscard]] bool qtAbortsOnWarnings();
