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

TRect intersect(const TRect& a, const TRect& b) {
    return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
}

} // namespace

// The last text drawn, as pixels: the score is written again on every tick, mostly unchanged,
// and the box behind the text is opaque, so the same pixels can be copied instead of drawn.
struct TCanvas::TextCache {
    std::string text;
    TFont font;
    int scale = 1;
    QImage pixels;
};

TCanvas::TCanvas(QImage& surface) : surface_(surface) { Resync(); }

TCanvas::~TCanvas() = default;

void TCanvas::Resync() {
    // Pixels are read and written as 0xffRRGGBB.
    if (!surface_.isNull() && surface_.format() != QImage::Format_RGB32 &&
        surface_.format() != QImage::Format_ARGB32 && surface_.format() != QImage::Format_ARGB32_Premultiplied)
        surface_ = surface_.convertToFormat(QImage::Format_RGB32);
    scale_ = std::max(1, static_cast<int>(std::lround(surface_.devicePixelRatio())));
    // bits() gives this image its own storage, so writes never reach a shared copy.
    bits_ = surface_.isNull() ? nullptr : surface_.bits();
    stride_ = surface_.bytesPerLine();
    const std::pair<int, int> size(surface_.width() / scale_, surface_.height() / scale_);
    if (size != std::pair(width_, height_)) {
        // A surface of a new size has changed all over.
        width_ = size.first;
        height_ = size.second;
        changedColumns_.assign(static_cast<std::size_t>((height_ + changeBandRows - 1) / changeBandRows),
                               {0, width_});
    }
}

std::vector<TRect> TCanvas::TakeChanges() {
    std::vector<TRect> changes;
    for (std::size_t band = 0; band < changedColumns_.size(); ++band) {
        auto& [left, right] = changedColumns_[band];
        if (left < right) {
            const int top = static_cast<int>(band) * changeBandRows;
            changes.push_back({left, top, right, std::min(height_, top + changeBandRows)});
        }
        changedColumns_[band] = {width_, 0};
    }
    notified_ = false;
    return changes;
}

// Fills the device pixels under a logical rectangle, clipped to the surface.
void TCanvas::fillDevice(const TRect& logical, TColor colour) {
    const TRect r = intersect(logical, {0, 0, width_, height_});
    if (r.Width() <= 0 || r.Height() <= 0)
        return;
    ownPixels();
    const std::uint32_t value = toDevice(colour);
    for (int y = r.Top * scale_; y < r.Bottom * scale_; ++y) {
        std::uint32_t* line = deviceRow(y);
        std::fill(line + r.Left * scale_, line + r.Right * scale_, value);
    }
    changed(r);
}

void TCanvas::FillRect(const TRect& rect) { fillDevice(rect, BrushColor); }

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect) {
    const int w = dest.Width();
    const int h = dest.Height();
    if (w <= 0 || h <= 0 || sourceRect.Width() <= 0 || sourceRect.Height() <= 0)
        return;
    if (w == sourceRect.Width() && h == sourceRect.Height() && scale_ == source.scale_) {
        // Same size and pixel density: whole scan lines, clipped on both sides.
        const int offsetX = sourceRect.Left - dest.Left;
        const int offsetY = sourceRect.Top - dest.Top;
        const TRect src = intersect(intersect(sourceRect, {0, 0, source.width_, source.height_}),
                                    {offsetX, offsetY, offsetX + width_, offsetY + height_});
        if (src.Width() <= 0 || src.Height() <= 0)
            return;
        ownPixels();
        const int s = scale_;
        const int rows = src.Height() * s;
        const auto bytes = static_cast<std::size_t>(src.Width() * s) * sizeof(std::uint32_t);
        // Within one surface the two rectangles may overlap: then copy rows away from the overlap.
        const bool upwards = &source == this && offsetY < 0;
        for (int k = 0; k < rows; ++k) {
            const int y = upwards ? rows - 1 - k : k;
            std::memmove(deviceRow((src.Top - offsetY) * s + y) + (src.Left - offsetX) * s,
                         source.deviceRow(src.Top * s + y) + src.Left * s, bytes);
        }
        changed({src.Left - offsetX, src.Top - offsetY, src.Right - offsetX, src.Bottom - offsetY});
        return;
    }
    // Different sizes or densities: nearest source pixel for every logical pixel.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            setPixel(dest.Left + x, dest.Top + y,
                     source.pixel(sourceRect.Left + x * sourceRect.Width() / w,
                                  sourceRect.Top + y * sourceRect.Height() / h));
}

void TCanvas::CopyRectKeyed(const TRect& dest, const TCanvas& source, int sourceLeft, int sourceTop, TColor key) {
    const TRect r = intersect(dest, {0, 0, width_, height_});
    if (r.Width() <= 0 || r.Height() <= 0)
        return;
    ownPixels();
    // A row at a time; a source pixel outside the source reads black, as pixel() reads it.
    const std::uint32_t keyRgb = toDevice(key) & 0xFFFFFFu;
    const std::uint32_t black = toDevice(clBlack);
    const int offsetX = sourceLeft - dest.Left;
    const int offsetY = sourceTop - dest.Top;
    for (int y = r.Top; y < r.Bottom; ++y) {
        const int sy = y + offsetY;
        const bool rowInside = sy >= 0 && sy < source.height_;
        const std::uint32_t* from = rowInside ? source.deviceRow(sy * source.scale_) : nullptr;
        std::uint32_t* to = deviceRow(y * scale_);
        for (int x = r.Left; x < r.Right; ++x) {
            const int sx = x + offsetX;
            const std::uint32_t v =
                rowInside && sx >= 0 && sx < source.width_ ? from[sx * source.scale_] | 0xFF000000u : black;
            if ((v & 0xFFFFFFu) == keyRgb)
                continue;
            if (scale_ == 1)
                to[x] = v;
            else
                fillBlock(x, y, v);
        }
    }
    changed(r);
}

void TCanvas::MoveTo(int x, int y) {
    penX_ = x;
    penY_ = y;
}

void TCanvas::LineTo(int x, int y) {
    // A level or upright line, as the grid's, is one run of pixels, the end point left out.
    if (penY_ == y && penX_ != x) {
        fillDevice({std::min(penX_, x + 1), y, std::max(penX_ + 1, x), y + 1}, Pen.Color);
        MoveTo(x, y);
        return;
    }
    if (penX_ == x && penY_ != y) {
        fillDevice({x, std::min(penY_, y + 1), x + 1, std::max(penY_ + 1, y)}, Pen.Color);
        MoveTo(x, y);
        return;
    }
    // Otherwise Bresenham's walk from the pen position, leaving out the end point.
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

// Copies an image of the same pixel density onto the surface at logical (x, y), clipped.
void TCanvas::blit(const QImage& from, int x, int y) {
    const int left = std::max(0, -x * scale_);
    const int top = std::max(0, -y * scale_);
    const int right = std::min(from.width(), width_ * scale_ - x * scale_);
    const int bottom = std::min(from.height(), height_ * scale_ - y * scale_);
    if (right <= left || bottom <= top)
        return;
    ownPixels();
    const auto bytes = static_cast<std::size_t>(right - left) * sizeof(std::uint32_t);
    for (int row = top; row < bottom; ++row)
        std::memcpy(deviceRow(y * scale_ + row) + x * scale_ + left,
                    reinterpret_cast<const std::uint32_t*>(from.constScanLine(row)) + left, bytes);
    changed({x + left / scale_, y + top / scale_, x + (right + scale_ - 1) / scale_, y + (bottom + scale_ - 1) / scale_});
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    if (bits_ == nullptr)
        return;
    if (!textCache_ || textCache_->text != text || !(textCache_->font == Font) || textCache_->scale != scale_) {
        const QString s = QString::fromStdString(text);
        const QFontMetrics metrics(qfont());
        auto cache = std::make_unique<TextCache>(TextCache{text, Font, scale_, {}});
        cache->pixels = QImage(metrics.horizontalAdvance(s) * scale_, metrics.height() * scale_, QImage::Format_RGB32);
        cache->pixels.setDevicePixelRatio(scale_);
        cache->pixels.fill(Qt::white);
        if (!cache->pixels.isNull()) {
            QPainter painter(&cache->pixels);
            painter.setFont(qfont());
            painter.setPen(Qt::black);
            painter.drawText(0, metrics.ascent(), s);
        }
        textCache_ = std::move(cache);
    }
    blit(textCache_->pixels, x, y);
}
