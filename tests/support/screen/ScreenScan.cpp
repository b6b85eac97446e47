/*
 * Finds text and known pictures in a screenshot from its pixels alone. One group of functions
 * rests on isInk: inkCount tests single rows or columns, inkRuns joins those with ink into runs,
 * and firstLineOfText and textLines turn the runs into rectangles. The other compares exact
 * colours, with findPattern trying matchesAt at each position and magnified preparing pictures for
 * larger scales. Scans clip their area to the screen, so an area wholly outside it yields zero or
 * an empty result. No state is kept between calls.
 */
#include "ScreenScan.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

// qGray runs from 0 to 255, so a grey of 127 is ink and 128 is not.
constexpr int inkGreyLimit = 128;
// Each of the four grids must reach this count by itself; seven mixed blocks on one of them are
// too few.
constexpr int minDetailBlocks = 8;

// The 2 x 2 blocks of `area` whose pixels are not all the same colour, on the block grid that
// starts at `phase`.
int mixedBlocks(const QImage& screen, const QRect& area, QPoint phase) {
    const QRect inside = area & screen.rect();
    int mixed = 0;
    // A block needs both its rows and both its columns inside, so a leftover line is ignored: rows
    // 0 to 4 give blocks at 0 and 2 for phase 0, at 1 and 3 for phase 1.
    for (int y = inside.top() + phase.y(); y + 1 <= inside.bottom(); y += 2) {
        for (int x = inside.left() + phase.x(); x + 1 <= inside.right(); x += 2) {
            const QRgb first = screen.pixel(x, y);
            const bool uniform = screen.pixel(x + 1, y) == first && screen.pixel(x, y + 1) == first &&
                                 screen.pixel(x + 1, y + 1) == first;
            mixed += uniform ? 0 : 1;
        }
    }
    return mixed;
}

} // namespace

// Weighs the channels into one grey, so strongly coloured text counts too: pure red has a grey of
// 87.
bool isInk(QRgb pixel) {
    return qGray(pixel) < inkGreyLimit;
}

int inkCount(const QImage& screen, const QRect& area) {
    const QRect inside = area & screen.rect();
    int count = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            count += isInk(screen.pixel(x, y)) ? 1 : 0;
        }
    }
    return count;
}

QRect inkBounds(const QImage& screen, const QRect& area) {
    const QRect inside = area & screen.rect();
    QRect bounds;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (isInk(screen.pixel(x, y))) {
                // Uniting with a null rectangle gives the other one, so the first ink pixel starts
                // the bounds.
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

QImage drawnAlone(const QString& text, const QFont& font, QColor colour, QColor background, int scale) {
    const QFontMetrics metrics(font);
    // Room beyond the font's own measure for glyphs, underlines and hinting that reach past it.
    const QSize room = metrics.size(Qt::TextSingleLine, text) + QSize(metrics.height(), metrics.height());
    QImage image(room * scale, QImage::Format_RGB32);
    // Set before the painter opens, so that font and rectangle stay in logical units while glyphs
    // are rendered at full device resolution. A room of 100 x 20 at scale 2 is an image of 200 x
    // 40 pixels.
    image.setDevicePixelRatio(scale);
    image.fill(background);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QRect(QPoint(), room), Qt::AlignLeft | Qt::AlignTop, text);
    return image;
}

QList<Run> inkRuns(const QImage& screen, const QRect& area, Qt::Orientation orientation, int maxGap) {
    const QRect inside = area & screen.rect();
    const bool rows = orientation == Qt::Vertical;
    const int first = rows ? inside.top() : inside.left();
    const int last = rows ? inside.bottom() : inside.right();
    QList<Run> runs;
    for (int line = first; line <= last; ++line) {
        const QRect strip = rows ? QRect(inside.left(), line, inside.width(), 1)
                                 : QRect(line, inside.top(), 1, inside.height());
        if (inkCount(screen, strip) == 0) {
            continue;
        }
        if (!runs.isEmpty() && line - runs.last().end <= maxGap) {
            runs.last().end = line + 1;
        } else {
            runs.append({line, line + 1});
        }
    }
    return runs;
}

QList<QRect> firstLineOfText(const QImage& screen, const QRect& area, int minHeight, int maxGap) {
    // Up to two blank rows stay inside a band, whatever `maxGap` is; that limit applies to columns
    // only.
    for (const Run& band : inkRuns(screen, area, Qt::Vertical, 2)) {
        if (band.length() < minHeight) {
            continue;
        }
        const QRect line(area.left(), band.begin, area.width(), band.length());
        QList<QRect> blocks;
        for (const Run& columns : inkRuns(screen, line, Qt::Horizontal, maxGap)) {
            // Each block takes the height of the whole band, not of its own ink.
            blocks.append(QRect(columns.begin, band.begin, columns.length(), band.length()));
        }
        return blocks;
    }
    return {};
}

QList<QRect> textLines(const QImage& screen, const QRect& area, int minHeight, int maxGap) {
    QList<QRect> lines;
    for (const Run& band : inkRuns(screen, area, Qt::Vertical, maxGap)) {
        if (band.length() < minHeight) {
            continue;
        }
        // No gap can exceed the area's width, so all ink columns merge into one run. The band was
        // found by its ink in the same columns, so the list is never empty here.
        const QList<Run> columns =
            inkRuns(screen, QRect(area.left(), band.begin, area.width(), band.length()), Qt::Horizontal,
                    area.width());
        lines.append(QRect(columns.first().begin, band.begin, columns.last().end - columns.first().begin,
                           band.length()));
    }
    return lines;
}

QImage magnified(const QImage& image, int scale) {
    // At scale 1 the image keeps its own format; larger scales give RGB32.
    if (scale == 1) {
        return image;
    }
    QImage result(image.size() * scale, QImage::Format_RGB32);
    for (int y = 0; y < result.height(); ++y) {
        for (int x = 0; x < result.width(); ++x) {
            // Integer division repeats each source pixel: at scale 2, columns 0 and 1 read source
            // column 0, and 2 and 3 read column 1.
            result.setPixel(x, y, image.pixel(x / scale, y / scale));
        }
    }
    return result;
}

bool matchesAt(const QImage& screen, QPoint at, const QImage& pattern) {
    // A pattern that sticks out of the screen is no match, rather than being compared in part.
    if (!screen.rect().contains(QRect(at, pattern.size()))) {
        return false;
    }
    for (int y = 0; y < pattern.height(); ++y) {
        for (int x = 0; x < pattern.width(); ++x) {
            if ((screen.pixel(at.x() + x, at.y() + y) & RGB_MASK) != (pattern.pixel(x, y) & RGB_MASK)) {
                return false;
            }
        }
    }
    return true;
}

std::optional<QPoint> findPattern(const QImage& screen, const QImage& pattern, const QRect& area) {
    const QRect inside = area & screen.rect();
    // The pattern must fit inside the area entirely: in rows 0 to 9, one of height 4 is last tried
    // at row 6.
    for (int y = inside.top(); y + pattern.height() - 1 <= inside.bottom(); ++y) {
        for (int x = inside.left(); x + pattern.width() - 1 <= inside.right(); ++x) {
            if (matchesAt(screen, {x, y}, pattern)) {
                return QPoint(x, y);
            }
        }
    }
    return std::nullopt;
}

QString lacksDeviceDetail(const QImage& screen, const QRect& area) {
    // Text doubled from half the resolution may start on an odd or even pixel either way, and its
    // blocks are uniform on just the grid that fits. All four are therefore tried, counted from
    // the clipped area's corner, and the first poor one is reported.
    for (const QPoint phase : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
        const int mixed = mixedBlocks(screen, area, phase);
        if (mixed < minDetailBlocks) {
            return QStringLiteral("%1x%2+%3+%4: %5 mixed blocks on grid (%6,%7)")
                .arg(area.width())
                .arg(area.height())
                .arg(area.x())
                .arg(area.y())
                .arg(mixed)
                .arg(phase.x())
                .arg(phase.y());
        }
    }
    return {};
}

QImage flatMagnified(const QImage& picture, QRgb background, int scale) {
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(background);
    // Flattening comes first, so that transparent parts take the background before pixels are
    // copied into a format without alpha. The temporary painter ends with this statement, before
    // `flat` is read.
    QPainter(&flat).drawImage(0, 0, picture);
    return magnified(flat, scale);
}
