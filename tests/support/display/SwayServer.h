#pragma once
// Sway on its headless backend (WaylandSession), presented as the X11 kinds present themselves:
// every position and size in device pixels. Sway works in logical pixels, so its window
// rectangles are multiplied by the scale and pointer positions divided by it. The scale is the
// output's (2048 x 1536 device pixels for 1024 x 768 logical ones at scale 2); clients get no
// QT_SCALE_FACTOR. Clients run as the session's unprivileged user. There is no window manager
// frame around the windows, and popup menus are not among the windows (see listsPopups()).
//
// Sway centres every new window on the output, which can put it between two pixels; each window
// is moved to the whole pixel its listing shows the first time it is listed, so that pointer,
// screenshots and geometry agree.
//
// Every failure names sway and the step, and says so when sway itself is gone.

#include "DisplayServer.h"
#include "WaylandSession.h"

#include <QSet>

class SwayServer : public DisplayServer {
public:
    SwayServer() = default;
    ~SwayServer() override;

    [[nodiscard]] QString name() const override { return QStringLiteral("sway"); }
    [[nodiscard]] QStringList missingTools() const override { return session_.missingTools(); }
    void setScale(int scale) override;

    [[nodiscard]] QString start() override;
    void stop() override;
    [[nodiscard]] QString display() const override { return session_.waylandDisplay(); }

    [[nodiscard]] std::unique_ptr<QProcess> startClient(const QString& program, const QStringList& args = {},
                                                        const QProcessEnvironment& environment = {},
                                                        const QString& workingDirectory = {}) const override;

    [[nodiscard]] QImage grabScreen() const override;
    [[nodiscard]] QImage grabWindow(WindowId window) const override;

    bool moveTo(QPoint at) const override;
    bool click(QPoint at) const override;
    bool keys(const QStringList& keyNames) const override;

    [[nodiscard]] bool listsPopups() const override { return false; }
    [[nodiscard]] QList<WindowId> visibleWindows(qint64 pid) const override;
    [[nodiscard]] QString windowName(WindowId window) const override;
    [[nodiscard]] std::optional<QRect> windowGeometry(WindowId window) const override;
    [[nodiscard]] std::optional<WindowId> waitForWindow(QProcess& process, const QString& name,
                                                        std::chrono::milliseconds timeout,
                                                        QString* failure) const override;

    // The session underneath, for tests of the harness itself (its processes, sway's pid).
    [[nodiscard]] const WaylandSession& session() const { return session_; }

protected:
    [[nodiscard]] QProcessEnvironment serverEnvironment() const override;

private:
    // The session's windows, each pinned to whole pixels once; empty and lastFailure() set
    // when sway did not answer.
    [[nodiscard]] QList<WaylandSession::Window> windows() const;
    [[nodiscard]] std::optional<WaylandSession::Window> window(WindowId id) const;
    bool failed(const QString& step) const;

    mutable WaylandSession session_;
    mutable QSet<qint64> pinned_;
};
