#pragma once
// A message-driven timer: ticks arrive through the event loop of the user-interface thread,
// so a tick never interrupts other code, and a modal dialog's loop keeps delivering them.

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

class QTimer;

class TTimer {
public:
    // The longest period the timer can keep, in milliseconds.
    static constexpr std::uint32_t MaxInterval = std::numeric_limits<int>::max();

    TTimer();
    ~TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    [[nodiscard]] bool Enabled() const { return enabled_; }
    [[nodiscard]] std::uint32_t Interval() const { return interval_; }
    [[nodiscard]] bool Active() const;
    // Writing a new value restarts the count; writing the same value changes nothing.
    void SetEnabled(bool enabled);
    // Values above MaxInterval are kept as MaxInterval.
    void SetInterval(std::uint32_t interval);
    void SetOnTimer(std::function<void()> handler);

private:
    // Ticks only while enabled, with a non-zero interval and a handler.
    void update();
    void arm();
    void timeout();

    std::unique_ptr<QTimer> timer_;
    bool enabled_ = true;
    std::uint32_t interval_ = 1000;
    std::function<void()> onTimer_;
    std::chrono::steady_clock::time_point deadline_;
};
