// Timer delivery in a real event loop. Counts the ticks that arrive at a given interval for a
// few seconds and reports how many arrived per second and how far each period strayed from
// the interval. Modes:
//   qtimer  a bare QTimer (Qt::PreciseTimer) with an empty handler: the baseline
//   ttimer  the platform's TTimer with an empty handler
//   board   a board playing on an image control in a shown window, ticked by its own timer
// Usage: timer_probe <qtimer|ttimer|board> <interval ms> <seconds>
// Prints one line: mode=.. interval_ms=.. ticks=.. per_second=.. median_error_ms=.. p90_error_ms=..
#include "Bitmap.h"
#include "ImageControl.h"
#include "Timer.h"
#include "Udiamonds.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int settleMs = 300; // let the window map and paint before counting
constexpr int clearBelowRows = 5; // the stack is cleared before it comes this close to the top

struct Options {
    std::string mode;
    int interval = 0;
    double seconds = 0;
};

// Arrival times of the ticks.
class Ticks {
public:
    void begin() { begin_ = Clock::now(); }
    void end() { end_ = Clock::now(); }
    void record() { at_.push_back(Clock::now()); }
    void report(const Options& o) const;

private:
    Clock::time_point begin_;
    Clock::time_point end_;
    std::vector<Clock::time_point> at_;
};

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    const auto k = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
    return values[k];
}

void Ticks::report(const Options& o) const {
    std::vector<double> errors;
    for (std::size_t k = 1; k < at_.size(); ++k) {
        const std::chrono::duration<double, std::milli> period = at_[k] - at_[k - 1];
        errors.push_back(std::abs(period.count() - o.interval));
    }
    const std::chrono::duration<double> counted = end_ - begin_;
    std::printf("mode=%s interval_ms=%d ticks=%zu per_second=%.1f median_error_ms=%.3f p90_error_ms=%.3f\n",
                o.mode.c_str(), o.interval, at_.size(), static_cast<double>(at_.size()) / counted.count(),
                percentile(errors, 0.5), percentile(errors, 0.9));
}

// A board on an image control, drawn as the main window starts a game. Before each tick the
// stack is cleared when it nears the top, so the game never ends and the timer never stops.
class BoardRun {
public:
    BoardRun(TImage& image, int interval, Ticks& ticks) {
        if (!sheet_.LoadFromResourceID(tileSheetResource))
            qFatal("tile sheet %d is missing", tileSheetResource);
        board_ = std::make_unique<TDispGroup>(sheet_, standardBoard);
        board_->canvas = &image.Canvas();
        board_->setinterval(static_cast<std::uint32_t>(interval));
        board_->timer->SetOnTimer([this, &ticks] {
            ticks.record();
            keepgoing();
            board_->ontick();
        });
        startgame(*board_);
    }

private:
    void keepgoing() {
        TDispGroup& b = *board_;
        for (int c = b.left; c < b.right; ++c)
            if (b.cells[b.top + clearBelowRows][c] != cellEmpty) {
                for (int r = b.top; r < b.bottom; ++r)
                    b.eraserow(r);
                b.resetcells();
                return;
            }
    }

    TBitmap sheet_;
    std::unique_ptr<TDispGroup> board_;
};

// Starts the timer of the chosen mode; what it returns keeps it alive.
std::shared_ptr<void> start(const Options& o, TImage& image, Ticks& ticks) {
    if (o.mode == "qtimer") {
        auto timer = std::make_shared<QTimer>();
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer.get(), &QTimer::timeout, [&ticks] { ticks.record(); });
        timer->start(o.interval);
        return timer;
    }
    if (o.mode == "ttimer") {
        auto timer = std::make_shared<TTimer>();
        timer->SetInterval(static_cast<std::uint32_t>(o.interval));
        timer->SetOnTimer([&ticks] { ticks.record(); });
        timer->SetEnabled(true);
        return timer;
    }
    return std::make_shared<BoardRun>(image, o.interval, ticks);
}

bool parse(int argc, char** argv, Options& o) {
    if (argc != 4)
        return false;
    o.mode = argv[1];
    o.interval = std::atoi(argv[2]);
    o.seconds = std::atof(argv[3]);
    return (o.mode == "qtimer" || o.mode == "ttimer" || o.mode == "board") && o.interval > 0 && o.seconds > 0;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: timer_probe <qtimer|ttimer|board> <interval ms> <seconds>\n");
        return 2;
    }
    QApplication app(argc, argv);
    QWidget window; // the same window in every mode, so every mode runs the same event loop
    auto* image = new TImage(&window);
    image->setFixedSize(standardBoard.imagewidth(standardTileSize), standardBoard.imageheight(standardTileSize));
    (new QVBoxLayout(&window))->addWidget(image);
    window.show();
    Ticks ticks;
    std::shared_ptr<void> running;
    QTimer::singleShot(settleMs, [&] {
        ticks.begin();
        running = start(o, *image, ticks);
        QTimer::singleShot(static_cast<int>(o.seconds * 1000), Qt::PreciseTimer, [&] {
            ticks.end();
            running.reset();
            QApplication::quit();
        });
    });
    QApplication::exec();
    ticks.report(o);
    return 0;
}
