/*
 * Asks xprop and xdotool about focus and window frames, one tool run per question, and parses the
 * text they print.
 */
#include "XvfbServer.h"

#include <QRegularExpression>

ToolResult X11Display::property(WindowId window, const QString& name) const {
    return run(QStringLiteral("xprop"), {"-id", QString::number(window), name});
}

std::optional<DisplayServer::WindowId> X11Display::focusedWindow() const {
    // 1 stands for PointerRoot; the root window has an id of its own.
    const ToolResult focus = run(QStringLiteral("xdotool"), {"getwindowfocus"});
    bool ok = false;
    const WindowId window = focus.out.trimmed().toULongLong(&ok);
    // Output that is no number, empty output included, gives nullopt.
    return ok ? std::optional<WindowId>(window) : std::nullopt;
}

QMargins X11Display::frameExtents(WindowId window) const {
    // _NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom
    const ToolResult extents = property(window, QStringLiteral("_NET_FRAME_EXTENTS"));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral(R"(= (\d+), (\d+), (\d+), (\d+))")).match(QString::fromLatin1(extents.out));
    if (!extents.ok || !m.hasMatch()) {
        return {};
    }
    // QMargins takes left, top, right, bottom, so the middle groups swap: "= 1, 2, 30, 4" becomes
    // left 1, top 30, right 2, bottom 4.
    return QMargins(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(2).toInt(), m.captured(4).toInt());
}

bool X11Display::parkPointer() const {
    return moveTo(QPoint(screenSize().width() - 1, screenSize().height() - 1));
}
