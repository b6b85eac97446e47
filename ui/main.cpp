// The program entry: the command line, then one main window and the message loop.

#include "Application.h"
#include "CommandLine.h"
#include "DisplayGuard.h"
#include "KelvaneAddresses.h"
#include "UFormMain.h"
#include "WindowShowing.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // Before QApplication, which needs a display: --help, --version and mistakes are
    // answered without one.
    const CommandLineOutcome commandLine = readCommandLine(argc, argv, QString::fromUtf8(kelvaneVersion));
    if (!commandLine.run) {
        showCommandLineAnswer(commandLine);
        return commandLine.status;
    }

    DisplayGuard display(programName(QString::fromLocal8Bit(argv[0])));
    QApplication app(argc, argv);
    display.connected();
    setUpApplication(app);
    TFormMain FormMain;
    ShowMainWindow(FormMain);
    return QApplication::exec();
}
