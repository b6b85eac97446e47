/*
 * Centres a rectangle of the window's present size, so the window must be sized before the call.
 */
#include "WindowPlacement.h"

#include <QRect>
#include <QScreen>
#include <QWidget>

void CentreOnScreen(QWidget& window) {
    const QScreen* display = window.screen();
    if (display == nullptr)
        return;
    QRect client(QPoint(), window.size());
    client.moveCenter(display->availableGeometry().center());
    window.setGeometry(client);
}
