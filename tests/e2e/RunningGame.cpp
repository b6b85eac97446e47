/*
 * Starts the program on a private X server, finds its main window by name, and lets a test poll
 * for windows or screen contents. start() must succeed first, since it sets the process and the
 * main window that later calls rely on. windows() lists the program's windows for the polling, the
 * dialog lookup and the popups that grab() adds to its screenshot. The last screenshot is kept, so
 * that it can be saved when a test fails.
 */
#include "RunningGame.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTest>
#include <QThread>
#include <algorithm>

using namespace std::chrono_literals;

namespace {

constexpr auto windowTimeout = 20s; // a first start may still be building font caches
constexpr unsigned long pollIntervalMs = 40;
constexpr int killWaitMs = 3000;

// Copies `top` onto `screen` with its top-left corner at `at`, clipped to the screen.
void overlay(QImage& screen, const QImage& top, QPoint at) {
    // With `top` 100 pixels wide at x = -10, the target runs from x = 0 to 89 and the copy takes
    // source pixels 10 to 99. Without overlap the rectangle is empty and the loop does not run.
    // Both images are read as QRgb, so they must have 32 bits per pixel.
    const QRect target = QRect(at, top.size()) & screen.rect();
    for (int y = target.top(); y <= target.bottom(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(top.constScanLine(y - at.y()));
        auto* to = reinterpret_cast<QRgb*>(screen.scanLine(y));
        std::copy(from + (target.left() - at.x()), from + (target.right() + 1 - at.x()), to + target.left());
    }
}

} // namespace

RunningGame::~RunningGame() {
    stop();
}

QString RunningGame::start(const QString& executable, const QString& captionStart) {
    const QStringList missing = XSession::missingTools();
    if (!missing.isEmpty()) {
        return QStringLiteral("not installed: ") + missing.join(QLatin1Char(' '));
    }
    if (QString failure = x_.start(); !failure.isEmpty()) {
        return failure;
    }
    // The server must be up by now, because the client's environment carries its display number.
    process_ = x_.startClient(executable);
    if (!process_->waitForStarted()) {
        return executable + QStringLiteral(": ") + process_->errorString();
    }
    // The check also records its match: mainWindow_ is set by the poll that succeeds.
    const bool mapped = waitForWindows(
        [&](const QList<quint64>& windows) {
            for (quint64 window : windows) {
                if (x_.windowName(window).startsWith(captionStart)) {
                    mainWindow_ = window;
                    return true;
                }
            }
            return false;
        },
        windowTimeout);
    if (!mapped) {
        return QStringLiteral("no window named %1... appeared").arg(captionStart);
    }
    return {};
}

void RunningGame::stop() {
    // The program is ended before its server. A second call, as from the destructor, finds nothing
    // running and does no harm.
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(killWaitMs);
    }
    x_.stop();
}

QRect RunningGame::mainRect() const {
    return x_.windowGeometry(mainWindow_).value_or(QRect());
}

QImage RunningGame::grab() {
    lastScreen_ = x_.grabScreen();
    if (lastScreen_.isNull()) {
        return lastScreen_;
    }
    // A root capture on Xvfb shows override-redirect popups (the open menu) as black squares,
    // while a capture of the window itself shows its pixels. So every window of the program
    // but the main one is captured on its own and laid over the screen, bottom to top.
    for (quint64 window : windows()) {
        // The main window gets no rectangle and so is skipped. A window that closes between the
        // listing and its capture is skipped too, and the rest of the screenshot still counts.
        const std::optional<QRect> rect = window == mainWindow_ ? std::nullopt : x_.windowGeometry(window);
        const QImage contents = rect ? x_.grabWindow(window) : QImage();
        if (!contents.isNull()) {
            overlay(lastScreen_, contents, rect->topLeft());
        }
    }
    return lastScreen_;
}

bool RunningGame::waitForScreen(const std::function<bool(const QImage&)>& ready,
                                std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    // At least one screenshot is tried, even with a zero timeout. The deadline is checked only
    // between rounds, so a slow capture can run past it.
    do {
        const QImage screen = grab();
        if (!screen.isNull() && ready(screen)) {
            return true;
        }
        QThread::msleep(pollIntervalMs);
    } while (!deadline.hasExpired());
    return false;
}

bool RunningGame::waitForWindows(const std::function<bool(const QList<quint64>&)>& ready,
                                 std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    do {
        if (ready(windows())) {
            return true;
        }
        // Polling stops early once the program has ended, as no window can appear then. process_
        // is dereferenced here, so start() must have created it.
        QThread::msleep(pollIntervalMs);
    } while (!deadline.hasExpired() && process_->state() == QProcess::Running);
    return false;
}

QList<quint64> RunningGame::windows() const {
    return process_ ? x_.visibleWindows(process_->processId()) : QList<quint64>{};
}

std::optional<quint64> RunningGame::dialogNamed(const QString& name) const {
    for (quint64 window : windows()) {
        if (window != mainWindow_ && x_.windowName(window) == name) {
            return window;
        }
    }
    return std::nullopt;
}

void RunningGame::saveLastScreenIfFailed(const QString& prefix) const {
    if (!QTest::currentTestFailed() || lastScreen_.isNull())
        return;
    // The name holds no data row, so a later save for the same function replaces the earlier
    // picture.
    const QString path =
        QDir::current().filePath(QStringLiteral("%1_%2.png").arg(prefix, QTest::currentTestFunction()));
    lastScreen_.save(path);
    qWarning("last screenshot saved as %s", qPrintable(path));
}
