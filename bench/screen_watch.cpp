// Watches a program from outside, through the X server's pixels, the way a player sees it.
// The display, the programs and the input go through the tests' display harness.
//   screen_watch session [--screen WIDTHxHEIGHT] -- <command> [args...]
//       starts a private X server (black root, no window manager), runs the command on it,
//       stops the server and exits with the command's status
//   screen_watch colour
//       prints the wall tile's panel colour (RRGGBB), the colour that shows a painted board
//   screen_watch size <window name pattern> -- <program> [args...]
//       starts the program and prints the size of its first window, "<width> <height>"
//   screen_watch [--board RRGGBB] [--wakeups SECONDS] [--keys PRESSES] [--play SECONDS]
//                -- <program> [args...]
//       starts the program and prints, one key=value a line:
//       first_frame_ms     process start to the first pixels of its window at the screen centre
//       wakeups_idle       (--wakeups) wake-ups a second of all the program's threads (their
//                          voluntary context switches), before Start
//       start_to_board_ms  (--board) the Return that picks "开始" in the opened "游戏" menu to
//                          the first frame showing the board (many pixels of the given colour)
//       wakeups_paused     (--board --wakeups) the same after Return has paused the game
//       key_isolated_median_ms, key_isolated_p99_ms, key_7ms_median_ms, key_7ms_p99_ms
//                          (--board --keys) Left and Right while paused, from the XTEST press to
//                          the X server's damage report on the window (key_latency), pressed
//                          alone (100 ms apart) and 7 ms apart
//       wakeups_running    (--board --wakeups) the same after Return has resumed the game, which
//                          drops a row every 500 ms
//       peak_rss_kb        (--play) peak resident memory (VmHWM) after SECONDS of random keys
// All but session need an X server with a plain black root (as session starts), xdotool and
// ImageMagick; the window must be centred. The frames are read by this process itself, straight
// from the server, so that a frame is seen within a millisecond of its drawing.
#include "BoardView.h"
#include "DisplayServer.h"
#include "XvfbServer.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto pollEvery = 1ms;
constexpr auto giveUpAfter = 30s;
constexpr auto settle = 700ms;    // after the first frame, before the menu is opened
constexpr auto menuOpens = 400ms; // after a click on the menu bar, after Down
constexpr auto keyEvery = 40ms;   // while playing
constexpr int boardPixels = 3000; // pixels of the board colour that count as a painted board
constexpr int menuX = 16;         // "游戏" on the menu bar, from the window's top-left corner
constexpr int menuY = 9;
constexpr int wallPanel = 8; // the centre pixel of tile 0 shows the wall's panel colour
constexpr int isolatedGapMs = 100; // longer than a frame: each press shows before the next
constexpr int burstGapMs = 7;      // faster than a 60 Hz frame: presses queue up behind frames
const QStringList moveKeys{QStringLiteral("ff51"), QStringLiteral("ff53")}; // Left, Right

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Polls `done` until it holds; the milliseconds since t0, or nothing after giveUpAfter.
std::optional<double> waitFor(Clock::time_point t0, const std::function<bool()>& done) {
    while (Clock::now() - t0 < giveUpAfter) {
        if (done())
            return msSince(t0);
        std::this_thread::sleep_for(pollEvery);
    }
    return std::nullopt;
}

QImage grab(const QRect& r) {
    return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

QRgb rgb(QRgb c) {
    return c & 0xFFFFFFu;
}

// The bounding box of everything that is not the black root.
QRect windowRect() {
    const QImage screen = grab(QGuiApplication::primaryScreen()->geometry());
    QRect box;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            if (rgb(screen.pixel(x, y)) != 0)
                box |= QRect(x, y, 1, 1);
    return box;
}

int countColour(const QRect& r, QRgb colour) {
    const QImage image = grab(r).convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            n += rgb(line[x]) == colour ? 1 : 0;
    }
    return n;
}

// One xdotool that reads its commands from a pipe, so a key costs no process start.
class Xdo {
public:
    Xdo() {
        startDyingWithParent(proc_, QStringLiteral("xdotool"), {QStringLiteral("-")});
        proc_.waitForStarted();
    }
    ~Xdo() {
        proc_.closeWriteChannel();
        proc_.waitForFinished(2000);
    }
    void send(const QString& command) {
        proc_.write((command + QLatin1Char('\n')).toUtf8());
        proc_.waitForBytesWritten(1000);
    }

private:
    QProcess proc_;
};

struct Options {
    std::optional<QRgb> board;
    double wakeupSeconds = 0;
    int keyPresses = 0;
    double playSeconds = 0;
    QString program;
    QStringList args;
};

std::optional<Options> parse(const QStringList& argv) {
    Options o;
    int k = 1;
    for (; k < argv.size() && argv[k] != QLatin1String("--"); k += 2) {
        if (k + 1 >= argv.size())
            return std::nullopt;
        if (argv[k] == QLatin1String("--board"))
            o.board = argv[k + 1].toUInt(nullptr, 16);
        else if (argv[k] == QLatin1String("--play"))
            o.playSeconds = argv[k + 1].toDouble();
        else if (argv[k] == QLatin1String("--wakeups"))
            o.wakeupSeconds = argv[k + 1].toDouble();
        else if (argv[k] == QLatin1String("--keys"))
            o.keyPresses = argv[k + 1].toInt();
        else
            return std::nullopt;
    }
    if (k + 1 >= argv.size())
        return std::nullopt;
    o.program = argv[k + 1];
    o.args = argv.mid(k + 2);
    return o;
}

void report(const char* key, std::optional<double> value) {
    if (value)
        std::printf("%s=%.1f\n", key, *value);
    else
        std::printf("%s=timeout\n", key);
    std::fflush(stdout);
}

// Opens "游戏", moves to "开始" and times the Return that picks it until the board shows.
std::optional<double> startBoard(Xdo& xdo, const QRect& window, QRgb colour) {
    xdo.send(QStringLiteral("mousemove %1 %2 click 1").arg(window.x() + menuX).arg(window.y() + menuY));
    std::this_thread::sleep_for(menuOpens);
    xdo.send(QStringLiteral("key Down"));
    std::this_thread::sleep_for(menuOpens);
    const auto t0 = Clock::now();
    xdo.send(QStringLiteral("key Return"));
    return waitFor(t0, [&] { return countColour(window, colour) >= boardPixels; });
}

void playKeys(Xdo& xdo, double seconds) {
    static const QStringList keys{QStringLiteral("Left"),  QStringLiteral("Right"), QStringLiteral("Up"),
                                  QStringLiteral("space"), QStringLiteral("Down"),  QStringLiteral("Down")};
    std::minstd_rand rng(1);
    std::uniform_int_distribution<qsizetype> pick(0, keys.size() - 1);
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        xdo.send(QStringLiteral("key ") + keys[pick(rng)]);
        std::this_thread::sleep_for(keyEvery);
    }
}

// Voluntary context switches so far of every thread of process `pid`: each is a thread going to
// sleep and so, once it runs again, a wake-up. Preemptions by other programs are not counted.
long contextSwitches(qint64 pid) {
    long total = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::ifstream status(tasks.filePath(task + QStringLiteral("/status")).toStdString());
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                total += std::stol(line.substr(line.find(':') + 1));
    }
    return total;
}

// Wake-ups a second of process `pid` over `seconds` in which nobody touches it.
void reportWakeups(const char* key, qint64 pid, double seconds) {
    const long before = contextSwitches(pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    std::printf("%s=%.2f\n", key, static_cast<double>(contextSwitches(pid) - before) / seconds);
    std::fflush(stdout);
}

// Runs key_latency, which lies beside this program, on `window` and passes on its figures.
void reportKeys(const char* prefix, DisplayServer::WindowId window, int presses, int gapMs) {
    QProcess probe;
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/key_latency"),
                QStringList{QString::number(window), QString::number(presses), QString::number(gapMs)} + moveKeys);
    probe.waitForFinished(60000);
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    for (const char* field : {"median_ms", "p99_ms"}) {
        const QString marker = QString::fromLatin1(field) + QLatin1Char('=');
        const qsizetype at = out.indexOf(marker);
        std::printf("%s_%s=%s\n", prefix, field,
                    at < 0 ? "timeout" : qPrintable(out.mid(at + marker.size()).section(QLatin1Char(' '), 0, 0).trimmed()));
    }
    std::fflush(stdout);
}

long peakRssKb(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

int watch(const DisplayServer& display, const Options& o) {
    const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
    const QRect centrePixel(centre, QSize(1, 1));
    const QRgb root = rgb(grab(centrePixel).pixel(0, 0));
    const auto t0 = Clock::now();
    const std::unique_ptr<QProcess> started = display.startClient(o.program, o.args);
    QProcess& target = *started;
    report("first_frame_ms", waitFor(t0, [&] { return rgb(grab(centrePixel).pixel(0, 0)) != root; }));
    Xdo xdo;
    if (o.wakeupSeconds > 0) {
        std::this_thread::sleep_for(settle);
        reportWakeups("wakeups_idle", target.processId(), o.wakeupSeconds);
    }
    if (o.board) {
        std::this_thread::sleep_for(settle);
        report("start_to_board_ms", startBoard(xdo, windowRect(), *o.board));
        xdo.send(QStringLiteral("key Return")); // pauses the game; nothing in the bare window
        std::this_thread::sleep_for(settle);
        if (o.wakeupSeconds > 0)
            reportWakeups("wakeups_paused", target.processId(), o.wakeupSeconds);
        if (const QList<DisplayServer::WindowId> windows = display.visibleWindows(target.processId());
            o.keyPresses > 0 && !windows.isEmpty()) {
            reportKeys("key_isolated", windows.first(), o.keyPresses, isolatedGapMs);
            reportKeys("key_7ms", windows.first(), o.keyPresses, burstGapMs);
        }
        xdo.send(QStringLiteral("key Return")); // the game runs again, at 500 ms
        std::this_thread::sleep_for(settle);
        if (o.wakeupSeconds > 0)
            reportWakeups("wakeups_running", target.processId(), o.wakeupSeconds);
    }
    if (o.playSeconds > 0) {
        playKeys(xdo, o.playSeconds);
        std::printf("peak_rss_kb=%ld\n", peakRssKb(target.processId()));
    }
    target.terminate();
    if (!target.waitForFinished(2000))
        killProcessTree(target);
    return 0;
}

// The command after "--" in `args`, from index `from`; empty when there is none.
QStringList commandAfter(const QStringList& args, qsizetype from) {
    const qsizetype dashes = args.indexOf(QStringLiteral("--"), from);
    return dashes < 0 ? QStringList() : args.mid(dashes + 1);
}

int session(const QStringList& args) {
    XvfbServer server;
    if (args.size() > 3 && args[2] == QLatin1String("--screen")) {
        const QStringList size = args[3].split(QLatin1Char('x'));
        server.setScreenSize({size.value(0).toInt(), size.value(1).toInt()});
    }
    const QStringList command = commandAfter(args, 2);
    if (command.isEmpty()) {
        std::fprintf(stderr, "usage: screen_watch session [--screen WIDTHxHEIGHT] -- <command> [args]\n");
        return 2;
    }
    if (const QString failure = server.start(); !failure.isEmpty()) {
        std::fprintf(stderr, "screen_watch session: %s\n", qPrintable(failure));
        return 1;
    }
    const std::unique_ptr<QProcess> run = server.startClient(command.first(), command.mid(1));
    if (!run->waitForStarted()) {
        std::fprintf(stderr, "screen_watch session: %s: %s\n", qPrintable(command.first()),
                     qPrintable(run->errorString()));
        return 1;
    }
    run->waitForFinished(-1);
    server.stop();
    return run->exitStatus() == QProcess::NormalExit ? run->exitCode() : 1;
}

int windowSize(const DisplayServer& display, const QString& name, const QStringList& command) {
    if (command.isEmpty()) {
        return 2;
    }
    const std::unique_ptr<QProcess> target = display.startClient(command.first(), command.mid(1));
    QString failure;
    const std::optional<DisplayServer::WindowId> window =
        display.waitForWindow(*target, name, giveUpAfter, &failure);
    const std::optional<QRect> rect = window ? display.windowGeometry(*window) : std::nullopt;
    killProcessTree(*target);
    if (!rect) {
        std::fprintf(stderr, "screen_watch size: %s\n", qPrintable(window ? display.lastFailure() : failure));
        return 1;
    }
    std::printf("%d %d\n", rect->width(), rect->height());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "session") == 0) {
        const QCoreApplication app(argc, argv);
        return session(QCoreApplication::arguments());
    }
    if (argc == 2 && std::strcmp(argv[1], "colour") == 0) {
        const TileSheet sheet;
        if (sheet.isNull())
            return 1;
        const QRgb c = sheet.tile(tileWall).pixel(wallPanel, wallPanel);
        std::printf("%02X%02X%02X\n", qRed(c), qGreen(c), qBlue(c));
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "xcb"); // the pixels must come from the X server
    QGuiApplication app(argc, argv);
    const QStringList argList = QCoreApplication::arguments();
    const std::unique_ptr<DisplayServer> display = makeDisplayServer(QStringLiteral("x11"));
    if (const QString failure = display->start(); !failure.isEmpty()) {
        std::fprintf(stderr, "screen_watch: %s\n", qPrintable(failure));
        return 1;
    }
    if (argList.size() > 2 && argList[1] == QLatin1String("size"))
        return windowSize(*display, argList[2], commandAfter(argList, 3));
    const std::optional<Options> o = parse(argList);
    if (!o) {
        std::fprintf(stderr,
                     "usage: screen_watch session [--screen WIDTHxHEIGHT] -- <command> [args] | colour |\n"
                     "       size <window name pattern> -- <program> [args] |\n"
                     "       [--board RRGGBB] [--wakeups SECONDS] [--keys PRESSES] [--play SECONDS]\n"
                     "       -- <program> [args]\n");
        return 2;
    }
    return watch(*display, *o);
}
