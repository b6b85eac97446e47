#pragma once
// The program's command line, read before any window or display connection exists, so that
// --help, --version and every mistake are answered even where there is no display at all.

#include <QString>
#include <QStringList>

struct CommandLineOutcome {
    bool run = true; // start the game; otherwise end at once with `status`
    int status = 0;  // the exit status when not running
    QString out;     // for standard output
    QString err;     // for standard error
};

// The exit status of a command line the program does not accept.
inline constexpr int usageErrorStatus = 2;

// Reads `arguments` (the program's path first). The game takes no arguments of its own but
// --help and --version; Qt's own options (-platform, -style, -display, …) are accepted and
// left for QApplication, which reads them from argv itself.
[[nodiscard]] CommandLineOutcome readCommandLine(const QStringList& arguments, const QString& version);
