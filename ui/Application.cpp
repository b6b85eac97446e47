#include "Application.h"

#include "Accessibility.h"
#include "KelvaneAddresses.h"
#include "QtTranslations.h"

#include <QApplication>
#include <QIcon>

void setUpApplication(QApplication& app) {
    // The class X11 desktops match the window to the desktop entry by (its StartupWMClass),
    // whatever the program file is called.
    QCoreApplication::setApplicationName(QString::fromUtf8(kelvaneWindowClass));
    // On Wayland the desktop matches windows to the desktop entry, and so to the icon and the
    // launcher, through this name alone.
    QGuiApplication::setDesktopFileName(QString::fromUtf8(kelvaneAppId));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon/MAINICON")));
    // Without them Qt's buttons would read "OK" among the Chinese; the game still runs.
    installQtTranslations(app);
    InstallAccessibility();
}
