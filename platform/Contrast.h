#pragma once
// How well a colour reads on another, as the Web Content Accessibility Guidelines measure it:
// the ratio of their relative luminances, from 1 (the same) to 21 (black on white).

#include <QColor>

// Body text must reach this ratio against its background to read (WCAG 2, level AA).
inline constexpr double readableContrast = 4.5;

[[nodiscard]] double ContrastRatio(const QColor& a, const QColor& b);
// `ink` itself where it reads on `ground`; otherwise `ink` mixed with white (on a dark ground)
// or black (on a light one), just enough to read, so that it keeps its hue.
[[nodiscard]] QColor ReadableOn(const QColor& ink, const QColor& ground, double minimum = readableContrast);
