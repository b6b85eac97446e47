#pragma once
// The start of the connection to the display, which QApplication makes. Where Qt reaches no
// display it would end the program with a core dump and a hint to reinstall it; the game says
// instead, in one line, which displays it tried, and ends with noDisplayStatus. Qt itself ends
// the program with the same status when the connection breaks later.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The exit status when no display could be opened, or the connection to it was lost.
inline constexpr int noDisplayStatus = 1;

// The line that says no display answered: for each platform tried ("xcb", "wayland", …) the
// variable naming its display and its value, or that it is not set.
[[nodiscard]] QString noDisplayLine(const QString& program, const QStringList& triedPlatforms,
                                    const QProcessEnvironment& environment);

// Holds Qt's messages while the application object connects to the display. Should Qt then
// give up for want of a display, it writes noDisplayLine() and ends the program with
// noDisplayStatus; any other failure keeps Qt's own words but no longer aborts. Once the
// connection stands (release() or the end of the guard), held messages go out as usual.
class DisplayStartGuard {
public:
    explicit DisplayStartGuard(const QString& program);
    ~DisplayStartGuard();
    DisplayStartGuard(const DisplayStartGuard&) = delete;
    DisplayStartGuard& operator=(const DisplayStartGuard&) = delete;

    void release();
};
