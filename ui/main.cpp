// The program entry: one main window and the message loop.

#include "UFormMain.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/icon/MAINICON")));
    TFormMain FormMain;
    FormMain.show();
    return QApplication::exec();
}
