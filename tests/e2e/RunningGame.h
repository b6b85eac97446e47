#pragma once
// The game running on its own X server, with the waits a test needs: for windows to map or
// unmap and for the screen to show something. Every wait is bounded, polls, and never
// depends on window activation, which a bare X server without a window manager never gives.

#include "XSession.h"

#include <QImage>
#include <QProcess>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class RunningGame {
public:
    RunningGame() = default;
    ~RunningGame();
    RunningGame(const RunningGame&) = delete;
    RunningGame& operator=(const RunningGame&) = delete;

    // Starts the X server and the program, and waits for a window whose name begins with
    // `captionStart`. Returns an empty string on success, otherwise what went wrong.
    [[nodiscard]] QString start(const QString& executable, const QString& captionStart);
    void stop();

    [[nodiscard]] XSession& x() { return x_; }
    [[nodiscard]] QProcess& process() { return *process_; }
    [[nodiscard]] quint64 mainWindow() const { return mainWindow_; }
    // Where the main window is now (it changes size at each start); empty when unknown.
    [[nodiscard]] QRect mainRect() const;

    // A new screenshot, kept as lastScreen() too; a null image when the capture failed.
    QImage grab();
    [[nodiscard]] const QImage& lastScreen() const { return lastScreen_; }
    // After a failed test function: keeps the last screenshot as <prefix>_<function>.png in the
    // working folder, for whoever reads the failure.
    void saveLastScreenIfFailed(const QString& prefix) const;
    // Grabs until `ready` holds for a screenshot, at most `timeout`.
    bool waitForScreen(const std::function<bool(const QImage&)>& ready, std::chrono::milliseconds timeout);
    // Polls the program's mapped windows until `ready` holds for them, at most `timeout`.
    bool waitForWindows(const std::function<bool(const QList<quint64>&)>& ready,
                        std::chrono::milliseconds timeout);
    [[nodiscard]] QList<quint64> windows() const;
    // A mapped window of the program, other than the main window, named `name`.
    [[nodiscard]] std::optional<quint64> dialogNamed(const QString& name) const;

private:
    XSession x_;
    std::unique_ptr<QProcess> process_;
    quint64 mainWindow_ = 0;
    QImage lastScreen_;
};
