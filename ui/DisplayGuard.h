#pragma once
// The program's hold on its display. Where Qt reaches no display it would end the program with
// a core dump and a hint to reinstall it; the game says instead, in one line, which displays it
// tried, and ends with noDisplayStatus. Where Qt fails for another reason its own words are
// kept. And when the connection breaks later, the program ends with the same status whatever
// Qt's platform plugin would end it with.

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The exit status when no window could be opened, or the connection to the display was lost.
inline constexpr int noDisplayStatus = 1;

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
// Qt connects again after some breaks when asked to (`waylandReconnects`: QT_WAYLAND_RECONNECT).
[[nodiscard]] bool connectionLost(const QString& message, bool waylandReconnects);

// Watches Qt's messages for the program's life. From its creation until connected() it holds
// them back while QApplication connects to the display; should Qt give up, it prints
// startFailure() and ends the program with noDisplayStatus. From connected() on, every message
// goes out at once, and one that says the connection broke ends the program with
// noDisplayStatus. Where Qt is asked to abort on warnings (QT_FATAL_WARNINGS,
// QT_FATAL_CRITICALS) nothing is held back, so that Qt's words come out before it aborts.
class DisplayGuard {
public:
    explicit DisplayGuard(const QString& program);
    ~DisplayGuard();
    DisplayGuard(const DisplayGuard&) = delete;
    DisplayGuard& operator=(const DisplayGuard&) = delete;

    // The application object stands: the messages held so far go out.
    void connected();
};
