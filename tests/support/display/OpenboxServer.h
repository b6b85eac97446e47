#pragma once
// Xvfb with openbox managing it: frames, focus and placement as on a real X desktop.
// Geometry is always the client area (from xwininfo; xdotool adds the frame offset twice
// under a reparenting window manager), and every failed tool call also says when openbox
// itself has gone.

#include "XvfbServer.h"

class OpenboxServer : public XvfbServer {
public:
    OpenboxServer() = default;
    ~OpenboxServer() override;

    [[nodiscard]] QString name() const override { return QStringLiteral("Xvfb+openbox"); }

    // Starts Xvfb, then openbox, and returns once openbox manages the screen (its --startup
    // command has run). Nothing is left running on failure.
    [[nodiscard]] QString start() override;
    void stop() override;

    [[nodiscard]] std::optional<QRect> windowGeometry(WindowId window) const override;

    // The window manager's process, for tests that make it go away.
    [[nodiscard]] qint64 windowManagerPid() const;
    // Empty while openbox runs, otherwise how it ended.
    [[nodiscard]] QString windowManagerLost() const;

protected:
    [[nodiscard]] QStringList requiredTools() const override;
    [[nodiscard]] QString serverLost() const override { return windowManagerLost(); }

private:
    std::unique_ptr<QProcess> windowManager_;
    std::unique_ptr<QTemporaryDir> home_;
};
