#pragma once
// Where a program that answers its command line and ends (its help, its version, a usage
// error) shows that answer so that its user sees it.

#include <QString>

// Writes `out` on standard output and `err` on standard error. On Windows a program of the GUI
// subsystem started from a console prompt has no standard handles of its own: it writes in the
// console it was started from. Started from Explorer or a shortcut, with no console at all, it
// shows the answer in a message box titled "Kelvane" instead (err if any, else out), as Qt's own
// parser does; the box returns once it is closed.
void showProgramAnswer(const QString& out, const QString& err);
