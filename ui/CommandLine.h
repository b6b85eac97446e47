#pragma once
// The program's command line, read before any window or display connection exists, so that
// --help, --version and every mistake are answered even where there is no display at all.

#include <QByteArrayList>
#include <QString>

struct CommandLineOutcome {
    bool run = true; // start the game; otherwise end at once with `status`
    int status = 0;  // the exit status when not running
    QString out;     // for standard output
    QString err;     // for standard error
    QString fault;   // a usage error's argument at fault, as given (up to a '=' for an option)
};

// The exit status of a command line the program does not accept.
inline constexpr int usageErrorStatus = 2;

// Reads `arguments` (the program's path first), as bytes in the locale's encoding. The game
// takes no arguments of its own but --help and --version; Qt's own options (-platform,
// -style, -display, …) are accepted and left for QApplication, which reads them from argv
// itself. The -psn_… argument that the macOS Finder adds is no mistake of the user's and is
// passed over.
[[nodiscard]] CommandLineOutcome readCommandLine(const QByteArrayList& arguments, const QString& version);
[[nodiscard]] CommandLineOutcome readCommandLine(int argc, const char* const* argv, const QString& version);

// The program's name for its messages, from the path it was started by: the file name, less the
// ".exe" a Windows program carries ("kelvane").
[[nodiscard]] QString programName(const QString& path);

// Shows the answer of a command line that does not start the game where its user sees it
// (showProgramAnswer): on standard output and standard error, in the console a Windows program
// was started from, or in a message box when it has none.
void showCommandLineAnswer(const CommandLineOutcome& outcome);
