#include "Timer.h"

#include <QTimer>
#include <algorithm>

TTimer::TTimer() : timer_(std::make_unique<QTimer>()) {
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
        if (onTimer_)
            onTimer_();
    });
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
    if (enabled_ && interval_ != 0 && onTimer_)
        timer_->start(static_cast<int>(interval_));
    else
        timer_->stop();
}
