#pragma once
// A bare X server (Xvfb) with no window manager, and the command-line X tools that work on it:
// real XTEST input through xdotool (never with --window, whose synthetic events toolkits drop),
// screenshots through ImageMagick's import, window lookups through xdotool. Without a window
// manager keyboard focus follows the pointer: move it into a window before typing.

#include "DisplayServer.h"

class XvfbServer : public DisplayServer {
public:
    XvfbServer() = default;
    ~XvfbServer() override;

    [[nodiscard]] QString name() const override { return QStringLiteral("Xvfb"); }
    [[nodiscard]] QStringList missingTools() const override;

    // Starts Xvfb with a screen of 24 bits per pixel and a black root on the first free display
    // number; returns once the server accepts connections.
    [[nodiscard]] QString start() override;
    void stop() override;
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

protected:
    [[nodiscard]] QProcessEnvironment serverEnvironment() const override;

private:
    [[nodiscard]] QImage imported(const QString& window) const;

    std::unique_ptr<QProcess> server_;
    QString display_;
};
