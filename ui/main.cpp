// The program entry: the command line, then one main window and the message loop.

#include "CommandLine.h"
#include "DisplayGuard.h"
#include "KelvaneAddresses.h"
#include "QtTranslations.h"
#include "UFormMain.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>

int main(int argc, char* argv[]) {
    // Before QApplication, which needs a display: --help, --version and mistakes are
    // answered without one.
    const CommandLineOutcome commandLine = readCommandLine(argc, argv, QString::fromUtf8(kelvaneVersion));
    if (!commandLine.run) {
        showCommandLineAnswer(commandLine);
        return commandLine.status;
    }

    DisplayGuard display(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName());
    QApplication app(argc, argv);
    display.connected();
    // The class X11 desktops match the window to the desktop entry by (its StartupWMClass),
    // whatever the program file is called.
    QCoreApplication::setApplicationName(QString::fromUtf8(kelvaneWindowClass));
    app.setWindowIcon(QIcon(QStringLiteral(":/icon/MAINICON")));
    // On Wayland the desktop matches windows to the desktop entry, and so to the icon and the
    // launcher, through this name alone.
    QGuiApplication::setDesktopFileName(QString::fromUtf8(kelvaneAppId));
    installQtTranslations(app);
    TFormMain FormMain;
    FormMain.show();
    return QApplication::exec();
}
