#pragma once
// X11 displays and the command-line X tools that work on them: real XTEST input through
// xdotool (never with --window, whose synthetic events toolkits drop), screenshots through
// ImageMagick's import, window lookups through xdotool. Without a window manager keyboard
// focus follows the pointer: move it into a window before typing.

#include "DisplayServer.h"

#include <QMargins>

// What every X11 display shares: the tools. How the server comes and goes is up to the kind.
class X11Display : public DisplayServer {
public:
    [[nodiscard]] QStringList missingTools() const override;
    [[nodiscard]] QString display() const override { return display_; }

    [[nodiscard]] QImage grabScreen() const override;
    [[nodiscard]] QImage grabWindow(WindowId window) const override;

    bool moveTo(QPoint at) const override;
    bool click(QPoint at) const override;
    bool keys(const QStringList& keyNames) const override;

    [[nodiscard]] QList<WindowId> visibleWindows(qint64 pid) const override;
    [[nodiscard]] QString windowName(WindowId window) const override;
    [[nodiscard]] std::optional<QRect> windowGeometry(WindowId window) const override;
    [[nodiscard]] std::optional<WindowId> waitForWindow(QProcess& process, const QString& name,
                                                        std::chrono::milliseconds timeout,
                                                        QString* failure) const override;

    // Window-manager facts (X11Windows.cpp, through xprop and xdotool).
    // One property of a window as xprop prints it ("NAME(TYPE) = ..."); not ok when unreadable.
    [[nodiscard]] ToolResult property(WindowId window, const QString& name) const;
    // The window with keyboard focus (the root's id or 1 for PointerRoot when no client has it);
    // nullopt when xdotool could not tell.
    [[nodiscard]] std::optional<WindowId> focusedWindow() const;
    // What the window manager's frame adds on each side (_NET_FRAME_EXTENTS); none without one.
    [[nodiscard]] QMargins frameExtents(WindowId window) const;
    // Moves the pointer onto the bare root window in the screen's bottom-right corner, where no
    // window of a centred program lies, so that no key can reach a window through the pointer.
    bool parkPointer() const;

protected:
    [[nodiscard]] QProcessEnvironment serverEnvironment() const override;
    [[nodiscard]] virtual QStringList requiredTools() const;

    QString display_;

private:
    [[nodiscard]] QImage imported(const QString& window) const;
};

// A bare X server (Xvfb) of the test's own, with no window manager.
class XvfbServer : public X11Display {
public:
    XvfbServer() = default;
    ~XvfbServer() override;

    [[nodiscard]] QString name() const override { return QStringLiteral("Xvfb"); }

    // Starts Xvfb with a screen of 24 bits per pixel and a black root on the first free display
    // number; returns once the server accepts connections.
    [[nodiscard]] QString start() override;
    void stop() override;

protected:
    [[nodiscard]] QStringList requiredTools() const override;

private:
    std::unique_ptr<QProcess> server_;
};

// The X display this process was given in DISPLAY, started and stopped by someone else (e.g.
// the session a benchmark script runs in): start() only checks that there is one.
class GivenX11Display : public X11Display {
public:
    [[nodiscard]] QString name() const override { return QStringLiteral("X11"); }
    [[nodiscard]] QString start() override;
    void stop() override {}
};
