#include "Timer.h"

#include <QTimer>
#include <algorithm>

namespace {

using Clock = std::chrono::steady_clock;
// A tick this close to its deadline is on time.
constexpr auto earlyEnough = std::chrono::microseconds(500);

} // namespace

TTimer::TTimer() : timer_(std::make_unique<QTimer>()) {
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setSingleShot(true);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { timeout(); });
}

TTimer::~TTimer() = default;

bool TTimer::Active() const { return timer_->isActive(); }

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    update();
}

void TTimer::SetInterval(std::uint32_t interval) {
    interval = std::min(interval, MaxInterval);
    if (interval == interval_)
        return;
    interval_ = interval;
    update();
}

void TTimer::SetOnTimer(std::function<void()> handler) {
    onTimer_ = std::move(handler);
    update();
}

void TTimer::update() {
    if (enabled_ && interval_ != 0 && onTimer_) {
        deadline_ = Clock::now() + std::chrono::milliseconds(interval_);
        arm();
    } else {
        timer_->stop();
    }
}

// Ticks keep to a running deadline on the steady clock. Qt rounds every wait up to whole
// milliseconds, so a plain repeating timer drifts and drops ticks at short intervals; this
// asks for the whole milliseconds left and checks the clock when it wakes.
void TTimer::arm() {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
    timer_->start(static_cast<int>(std::max<std::int64_t>(0, left.count())));
}

void TTimer::timeout() {
    const auto now = Clock::now();
    if (deadline_ - now > earlyEnough) {
        arm();
        return;
    }
    deadline_ += std::chrono::milliseconds(interval_);
    if (deadline_ <= now)
        deadline_ = now + std::chrono::milliseconds(interval_); // a whole period late: no catching up
    arm();
    if (onTimer_)
        onTimer_();
}
