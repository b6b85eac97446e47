#pragma once
// Reads strace output (one line per system call, written with -f -ff -y) and names every call
// that writes to the file system outside the allowed folders, opens a socket other than a local
// one, connects anywhere but the X display, listens, or starts another program.

#include <QString>
#include <QStringList>

struct TraceRules {
    QStringList writableDirs; // writes below these folders are allowed
    QString workingDir;       // where relative paths of the traced program point
    QString display;          // ":N"; its socket is the one allowed connection
    QString program;          // the one program the trace may start
};

// The offence in one strace line, or an empty string when it is allowed or no call at all.
[[nodiscard]] QString offence(const QString& line, const TraceRules& rules);

// Every offence in the files of a trace, each prefixed with its file name.
[[nodiscard]] QStringList offences(const QStringList& traceFiles, const TraceRules& rules);
