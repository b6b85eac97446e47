#include "Canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double pixelsPerPoint = 96.0 / 72.0;

QRgb toQRgb(TColor c) {
    return qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

TColor fromQRgb(QRgb c) {
    return static_cast<TColor>(qRed(c)) | static_cast<TColor>(qGreen(c)) << 8 | static_cast<TColor>(qBlue(c)) << 16;
}

TRect intersect(const TRect& a, const TRect& b) {
    return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
}

} // namespace

TCanvas::TCanvas(QImage& surface) : surface_(surface) {}

TCanvas::~TCanvas() = default;

int TCanvas::Scale() const {
    return std::max(1, static_cast<int>(std::lround(surface_.devicePixelRatio())));
}

int TCanvas::Width() const { return surface_.width() / Scale(); }

int TCanvas::Height() const { return surface_.height() / Scale(); }

void TCanvas::changed() {
    if (!notified_ && OnChange) {
        notified_ = true;
        OnChange();
    }
}

TColor TCanvas::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return clBlack;
    const int s = Scale();
    return fromQRgb(reinterpret_cast<const QRgb*>(surface_.constScanLine(y * s))[x * s]);
}

void TCanvas::setPixel(int x, int y, TColor colour) {
    fillDevice({x, y, x + 1, y + 1}, colour);
}

// Fills the device pixels under a logical rectangle, clipped to the surface.
void TCanvas::fillDevice(const TRect& logical, TColor colour) {
    const TRect r = intersect(logical, {0, 0, Width(), Height()});
    if (r.Width() <= 0 || r.Height() <= 0)
        return;
    const int s = Scale();
    const QRgb value = toQRgb(colour);
    for (int y = r.Top * s; y < r.Bottom * s; ++y) {
        auto* line = reinterpret_cast<QRgb*>(surface_.scanLine(y));
        std::fill(line + r.Left * s, line + r.Right * s, value);
    }
    changed();
}

void TCanvas::FillRect(const TRect& rect) { fillDevice(rect, BrushColor); }

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect) {
    const int w = dest.Width();
    const int h = dest.Height();
    if (w <= 0 || h <= 0 || sourceRect.Width() <= 0 || sourceRect.Height() <= 0)
        return;
    if (w == sourceRect.Width() && h == sourceRect.Height() && Scale() == source.Scale()) {
        // Same size and pixel density: whole scan lines, clipped on both sides.
        const TRect src = intersect(intersect(sourceRect, {0, 0, source.Width(), source.Height()}),
                                    {sourceRect.Left - dest.Left, sourceRect.Top - dest.Top,
                                     sourceRect.Left - dest.Left + Width(), sourceRect.Top - dest.Top + Height()});
        if (src.Width() <= 0 || src.Height() <= 0)
            return;
        const int s = Scale();
        const int dx = (dest.Left + src.Left - sourceRect.Left) * s;
        const int dy = (dest.Top + src.Top - sourceRect.Top) * s;
        const auto bytes = static_cast<std::size_t>(src.Width() * s) * sizeof(QRgb);
        for (int y = 0; y < src.Height() * s; ++y) {
            const auto* from = reinterpret_cast<const QRgb*>(source.surface_.constScanLine(src.Top * s + y));
            auto* to = reinterpret_cast<QRgb*>(surface_.scanLine(dy + y));
            std::memcpy(to + dx, from + src.Left * s, bytes);
        }
        changed();
        return;
    }
    // Different sizes or densities: nearest source pixel for every logical pixel.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            setPixel(dest.Left + x, dest.Top + y,
                     source.pixel(sourceRect.Left + x * sourceRect.Width() / w,
                                  sourceRect.Top + y * sourceRect.Height() / h));
}

void TCanvas::MoveTo(int x, int y) {
    penX_ = x;
    penY_ = y;
}

void TCanvas::LineTo(int x, int y) {
    // Bresenham's walk from the pen position, leaving out the end point.
    const int dx = std::abs(x - penX_);
    const int dy = -std::abs(y - penY_);
    const int sx = penX_ < x ? 1 : -1;
    const int sy = penY_ < y ? 1 : -1;
    int err = dx + dy;
    int cx = penX_;
    int cy = penY_;
    while (cx != x || cy != y) {
        setPixel(cx, cy, Pen.Color);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            cx += sx;
        }
        if (e2 <= dx) {
            err += dx;
            cy += sy;
        }
    }
    MoveTo(x, y);
}

const QFont& TCanvas::qfont() const {
    if (!cachedFont_ || !(cachedFor_ == Font)) {
        cachedFont_ = std::make_unique<QFont>(QString::fromStdString(Font.Name));
        cachedFont_->setPixelSize(std::max(1, static_cast<int>(std::lround(Font.Size * pixelsPerPoint))));
        cachedFor_ = Font;
    }
    return *cachedFont_;
}

int TCanvas::TextWidth(const std::string& text) const {
    return QFontMetrics(qfont()).horizontalAdvance(QString::fromStdString(text));
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    if (surface_.isNull())
        return;
    const QString s = QString::fromStdString(text);
    const QFontMetrics metrics(qfont());
    QPainter painter(&surface_);
    painter.fillRect(QRect(x, y, metrics.horizontalAdvance(s), metrics.height()), QColor(toQRgb(BrushColor)));
    painter.setFont(qfont());
    painter.setPen(Qt::black);
    painter.drawText(x, y + metrics.ascent(), s);
    changed();
}
