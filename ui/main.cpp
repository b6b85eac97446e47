// The program entry: the command line, then one main window and the message loop.

#include "CommandLine.h"
#include "KelvaneAddresses.h"
#include "UFormMain.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>

namespace {

void write(std::FILE* stream, const QString& text) {
    if (!text.isEmpty()) {
        std::fputs(text.toLocal8Bit().constData(), stream);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    // Before QApplication, which needs a display: --help, --version and mistakes are
    // answered without one.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const CommandLineOutcome commandLine = readCommandLine(arguments, QString::fromUtf8(kelvaneVersion));
    if (!commandLine.run) {
        write(stdout, commandLine.out);
        write(stderr, commandLine.err);
        return commandLine.status;
    }

    QApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/icon/MAINICON")));
    // On Wayland the desktop matches windows to the desktop entry, and so to the icon and the
    // launcher, through this name alone.
    QGuiApplication::setDesktopFileName(QString::fromUtf8(kelvaneAppId));
    TFormMain FormMain;
    FormMain.show();
    return QApplication::exec();
}
