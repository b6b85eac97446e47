#pragma once
// Reading a screenshot without knowing the toolkit's metrics: exact matches of a known square
// of pixels, and runs of dark "ink" pixels that show where text was rendered.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <optional>

// A half-open run of rows or columns [begin, end).
struct Run {
    int begin = 0;
    int end = 0;
    [[nodiscard]] int length() const { return end - begin; }
    [[nodiscard]] int middle() const { return (begin + end) / 2; }
};

// Text pixels: clearly darker than any face, bevel or highlight colour of a light theme.
[[nodiscard]] bool isInk(QRgb pixel);
[[nodiscard]] int inkCount(const QImage& screen, const QRect& area);
// The smallest rectangle holding every ink pixel of `area`; null when there is none.
[[nodiscard]] QRect inkBounds(const QImage& screen, const QRect& area);

// `text` drawn alone in `font` and `colour` on `background`, its top-left corner at the image's,
// at `scale` device pixels per logical pixel: what a text should look like, to hold a
// screenshot against. The image is large enough to hold the whole text, whatever it needs.
[[nodiscard]] QImage drawnAlone(const QString& text, const QFont& font, QColor colour, QColor background,
                                int scale);

// The runs of rows (Qt::Vertical) or columns (Qt::Horizontal) of `area` that hold ink; runs
// separated by at most `maxGap` ink-free lines are merged into one.
[[nodiscard]] QList<Run> inkRuns(const QImage& screen, const QRect& area, Qt::Orientation orientation,
                                 int maxGap);

// The bounding boxes of text blocks in `area`: horizontal bands of ink at least `minHeight`
// high, and within the first such band, clusters of ink columns separated by more than
// `maxGap` blank columns. Empty when `area` has no such band.
[[nodiscard]] QList<QRect> firstLineOfText(const QImage& screen, const QRect& area, int minHeight,
                                           int maxGap);

// The ink bounding box of each line of text in `area`: bands of ink rows at least `minHeight`
// high, where gaps of at most `maxGap` blank rows stay inside one line.
[[nodiscard]] QList<QRect> textLines(const QImage& screen, const QRect& area, int minHeight, int maxGap);

// `image` with every pixel made a `scale` x `scale` block of its colour (nearest neighbour).
[[nodiscard]] QImage magnified(const QImage& image, int scale);

// Empty when the text in `area` shows detail at twice the resolution it would have at scale 1:
// 2 x 2 blocks of mixed colours on every alignment of the block grid (a text magnified from
// half the resolution shows none on the grid it was magnified on). Otherwise which grid lacks it.
[[nodiscard]] QString lacksDeviceDetail(const QImage& screen, const QRect& area);

// `picture` as a window shows it: drawn over `background`, every pixel a `scale` x `scale` block.
[[nodiscard]] QImage flatMagnified(const QImage& picture, QRgb background, int scale);

// True when the square of `pattern`'s size at `at` on `screen` equals `pattern` exactly.
[[nodiscard]] bool matchesAt(const QImage& screen, QPoint at, const QImage& pattern);
// The first exact match of `pattern` inside `area`, scanning rows top to bottom, each left to right.
[[nodiscard]] std::optional<QPoint> findPattern(const QImage& screen, const QImage& pattern,
                                                const QRect& area);
