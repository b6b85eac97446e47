/*
 * Sets one environment variable that Qt's xcb plugin reads at startup.
 */
#include "FrameTransport.h"

#include <QByteArray>
#include <QtGlobal>

void SendFramesThroughTheConnection() {
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", QByteArrayLiteral("1"));
}
