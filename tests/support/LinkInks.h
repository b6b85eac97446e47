#pragma once
// The About box's link inks on the faces a desktop may give it, worked out apart from the game
// with the contrast guidelines' formula (WCAG 2): the ink itself where it reads at 4.5 : 1 on the
// face, otherwise the least mix with white (on a face where white reads better than black) or
// black, in steps of 1/256 and each channel rounded, that reads. The tests check the game
// against this table, and the table against wcagRatio().

#include <QColor>
#include <QList>
#include <algorithm>
#include <cmath>

struct LinkInks {
    const char* face;    // its name, for the tests' rows
    QColor window;       // the desktop's window and button face
    QColor link, visited;
};

inline const QColor linkColour(0x3C, 0x3C, 0x78);
inline const QColor visitedColour(0x82, 0x5F, 0x46);

inline const QList<LinkInks> linkInks{
    {"light", QColor(0xEF, 0xEF, 0xEF), linkColour, visitedColour},
    {"white", QColor(0xFF, 0xFF, 0xFF), linkColour, visitedColour},
    {"dark", QColor(0x32, 0x32, 0x32), QColor(0x97, 0x97, 0xB7), QColor(0xAC, 0x95, 0x84)},
    {"black", QColor(0x00, 0x00, 0x00), QColor(0x71, 0x71, 0x9C), QColor(0x8E, 0x6E, 0x57)},
};

// The guidelines' contrast ratio of two sRGB colours, from 1 (the same) to 21 (black on white).
[[nodiscard]] inline double wcagRatio(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto linear = [](int channel) {
            const double v = channel / 255.0;
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
