#pragma once
// The game running on a display server of its own, with the waits a test needs: for its main
// window, for windows to map or unmap, for the screen to show something, for the program to
// end. Every wait is bounded and says what it waited for when it fails; none depends on window
// activation, which a bare X server without a window manager never gives.

#include "BoardView.h"
#include "DisplayServer.h"

#include <QImage>
#include <QProcess>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// How to start the program: the executable with its arguments, or a wrapper such as strace
// with the executable among its arguments.
struct GameLaunch {
    QString program;
    QStringList args;
    // Only what reaches the server (DisplayServer::bareEnvironment()) instead of the whole
    // client environment, for tests that control every variable the program sees.
    bool bareEnvironment = false;
    QProcessEnvironment variables; // on top of either
    QString workingDirectory;
};

// The program an end-to-end test plays: `built`, this build's own, unless KELVANE_E2E_GAME names
// another build to run through the same steps (a sanitized one, the Windows one under Wine).
[[nodiscard]] QString gameUnderTest(const QString& built);

class RunningGame {
public:
    // A game on a server of the chosen kind and scale; the screen is as the server's
    // setScale() makes it.
    explicit RunningGame(const DisplayChoice& choice = {});
    ~RunningGame();
    RunningGame(const RunningGame&) = delete;
    RunningGame& operator=(const RunningGame&) = delete;

    // Starts the display server and the program, and waits for a window whose name begins
    // with `captionStart`. Returns an empty string on success, otherwise which step failed.
    [[nodiscard]] QString start(const QString& executable, const QString& captionStart,
                                const QStringList& args = {});
    [[nodiscard]] QString start(const GameLaunch& launch, const QString& captionStart);
    // Kills the program (and whatever it started) and stops the server.
    void stop();

    [[nodiscard]] DisplayServer& display() { return *server_; }
    [[nodiscard]] DisplayServer& x() { return *server_; }
    [[nodiscard]] const DisplayServer& x() const { return *server_; }
    [[nodiscard]] int scale() const { return scale_; }
    [[nodiscard]] QProcess& process() { return *process_; }
    [[nodiscard]] DisplayServer::WindowId mainWindow() const { return mainWindow_; }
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
    bool waitForWindows(const std::function<bool(const QList<DisplayServer::WindowId>&)>& ready,
                        std::chrono::milliseconds timeout);
    [[nodiscard]] QList<DisplayServer::WindowId> windows() const;
    // A mapped window of the program, other than the main window, named `name`.
    [[nodiscard]] std::optional<DisplayServer::WindowId> dialogNamed(const QString& name) const;
    // Waits until the main window shows the board, and returns the place of its cell (0, 0).
    [[nodiscard]] std::optional<QPoint> waitForBoard(const TileSheet& sheet,
                                                     std::chrono::milliseconds timeout);
    // The main window's own contents within `area` (device pixels, relative to its top-left
    // corner); a null image when the capture failed.
    [[nodiscard]] QImage grabMain(const QRect& area) const;
    // Waits until `area` of the main window shows the same pixels on two captures at least
    // `steadyFor` apart (e.g. longer than a tick of the game's timer), at most `timeout`.
    bool waitForSteadyMain(const QRect& area, std::chrono::milliseconds steadyFor,
                           std::chrono::milliseconds timeout);
    // Waits until `area` of the main window no longer shows `before`, at most `timeout`.
    bool waitForMainChange(const QRect& area, const QImage& before, std::chrono::milliseconds timeout);
    // Waits for the program to end; empty when it ended normally with status 0, otherwise how
    // it ended or that it did not.
    [[nodiscard]] QString waitForExit(std::chrono::milliseconds timeout);

private:
    // The program's own process: the launched one, or the program a wrapper started.
    [[nodiscard]] qint64 programPid() const;

    std::unique_ptr<DisplayServer> server_;
    int scale_ = 1;
    std::unique_ptr<QProcess> process_;
    DisplayServer::WindowId mainWindow_ = 0;
    QImage lastScreen_;
};
