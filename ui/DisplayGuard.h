#pragma once
// The program's hold on its display. Where Qt reaches no display it would end the program with
// a core dump and a hint to reinstall it; the game says instead, in one line, which displays it
// tried, and ends with noDisplayStatus. Where Qt fails for another reason its own words are
// kept. And when the connection breaks later, the program ends with the same status whatever
// Qt's platform plugin would end it with.

// What Qt's messages mean is QtDisplayMessages' knowledge; the guard only acts on it.
#include "QtDisplayMessages.h"

#include <QString>

// The exit status when no window could be opened, or the connection to the display was lost.
inline constexpr int noDisplayStatus = 1;

// Watches Qt's messages for the program's life. From its creation until connected() it holds
// them back while QApplication connects to the display; should Qt give up, it prints
// startFailure() and ends the program with noDisplayStatus. From connected() on, every message
// goes out at once, and one that says the connection broke ends the program with
// noDisplayStatus. Where Qt is asked to abort on warnings (qtAbortsOnWarnings()) nothing is
// held back, so that Qt's words come out before it aborts.
class DisplayGuard {
public:
    explicit DisplayGuard(const QString& program);
    ~DisplayGuard();
    DisplayGuard(const DisplayGuard&) = delete;
    DisplayGuard& operator=(const DisplayGuard&) = delete;

    // The application object stands: the messages held so far go out.
    void connected();
};
