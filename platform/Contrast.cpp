#include "Contrast.h"

#include <algorithm>
#include <cmath>

namespace {

// The relative luminance of an sRGB colour, from 0 (black) to 1 (white).
double luminance(const QColor& c) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// `from` moved towards `to` by `share` (0: `from`, 1: `to`), channel by channel.
QColor mixed(const QColor& from, const QColor& to, double share) {
    const auto channel = [share](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * share)); };
    return {channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue())};
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& ink, const QColor& ground, double minimum) {
    if (ContrastRatio(ink, ground) >= minimum)
        return ink;
    const QColor far = ContrastRatio(Qt::white, ground) >= ContrastRatio(Qt::black, ground) ? QColor(Qt::white)
                                                                                             : QColor(Qt::black);
    // The least share of the far end that reads, in steps too small to see; the far end itself
    // where nothing less does (on a middle grey even white hardly reaches the ratio).
    constexpr int steps = 256;
    for (int step = 1; step < steps; ++step) {
        const QColor candidate = mixed(ink, far, static_cast<double>(step) / steps);
        if (ContrastRatio(candidate, ground) >= minimum)
            return candidate;
    }
    return far;
}
