#pragma once
// A drawing surface over an image, with the handful of services the game draws with.
// Coordinates are logical pixels; an image with a device pixel ratio of 2 shows each
// logical pixel as a 2 x 2 block, while text is drawn at the full device resolution.

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QFont;

// A colour as $00BBGGRR: red in the low byte.
using TColor = std::uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;

// A half-open rectangle: [Left, Right) x [Top, Bottom).
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    [[nodiscard]] int Width() const { return Right - Left; }
    [[nodiscard]] int Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};

struct TPen {
    TColor Color = clBlack;
};

struct TFont {
    std::string Name = "Arial";
    int Size = 8; // points, at 96 pixels per inch
    bool operator==(const TFont&) const = default;
};

class TCanvas {
public:
    // One pixel of the surface, read or written through Pixels(x, y).
    class TPixel {
    public:
        TPixel(TCanvas& canvas, int x, int y) : canvas_(canvas), x_(x), y_(y) {}
        operator TColor() const { return canvas_.pixel(x_, y_); }
        TPixel& operator=(TColor colour) {
            canvas_.setPixel(x_, y_, colour);
            return *this;
        }

    private:
        TCanvas& canvas_;
        int x_;
        int y_;
    };

    // The surface stays owned by the caller and must outlive the canvas. Whoever replaces or
    // resizes the surface afterwards calls Resync() before the next pixel is read or written.
    explicit TCanvas(QImage& surface);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TPen Pen;
    TFont Font;
    // The brush is always solid white.
    static constexpr TColor BrushColor = clWhite;
    // Called once after the first change since the last call to TakeChanges().
    std::function<void()> OnChange;

    void FillRect(const TRect& rect);
    // Copies pixels unchanged; rectangles of different sizes are stretched pixel by pixel.
    void CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect);
    // Copies `dest`'s size from another surface, from (sourceLeft, sourceTop) on, but source pixels
    // of colour `key` are not copied: the surface keeps what it had there.
    void CopyRectKeyed(const TRect& dest, const TCanvas& source, int sourceLeft, int sourceTop, TColor key);
    [[nodiscard]] TPixel Pixels(int x, int y) { return {*this, x, y}; }
    [[nodiscard]] TColor Pixels(int x, int y) const { return pixel(x, y); }
    void MoveTo(int x, int y);
    // Draws a one-pixel line in the pen colour that stops short of (x, y).
    void LineTo(int x, int y);
    [[nodiscard]] int TextWidth(const std::string& text) const;
    // Black text in Font, top-left corner at (x, y), on an opaque brush-coloured box.
    void TextOut(int x, int y, const std::string& text);


    // Logical size of the surface, and device pixels per logical pixel.
    [[nodiscard]] int Width() const { return width_; }
    [[nodiscard]] int Height() const { return height_; }
    [[nodiscard]] int Scale() const { return scale_; }
    // Takes up the surface's current size, pixel ratio and pixel storage.
    void Resync();
    // Rectangles that cover every pixel the canvas changed since the last call (all of the
    // surface after a change of its size), one for each band of changeBandRows rows with
    // changes; the next change notifies again.
    [[nodiscard]] std::vector<TRect> TakeChanges();
    static constexpr int changeBandRows = 16;

private:
    struct TextCache;

    // Pixels are read and written straight in the surface's 32-bit storage (0xffRRGGBB);
    // these run once per pixel, so they stay inline.
    [[nodiscard]] bool inside(int x, int y) const {
        return static_cast<unsigned>(x) < static_cast<unsigned>(width_) &&
               static_cast<unsigned>(y) < static_cast<unsigned>(height_);
    }
    [[nodiscard]] std::uint32_t* deviceRow(int deviceY) const {
        return reinterpret_cast<std::uint32_t*>(bits_ + deviceY * stride_);
    }
    [[nodiscard]] TColor pixel(int x, int y) const {
        if (!inside(x, y))
            return clBlack;
        const std::uint32_t v = deviceRow(y * scale_)[x * scale_];
        return ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
    }
    void setPixel(int x, int y, TColor colour) {
        if (!inside(x, y))
            return;
        if (scale_ != 1) {
            fillDevice({x, y, x + 1, y + 1}, colour);
            return;
        }
        ownPixels();
        deviceRow(y)[x] = toDevice(colour);
        // One pixel, known to be inside: its band is widened directly, as this runs per pixel.
        widen(y / changeBandRows, x, x + 1);
        notify();
    }
    [[nodiscard]] static std::uint32_t toDevice(TColor c) {
        return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }
    // Before a write: takes the surface's storage again if it is shared with a copy or was
    // replaced since, so a write never reaches a copy of the image or freed memory.
    void ownPixels() {
        if (bits_ != nullptr && (!surface_.isDetached() || surface_.constBits() != bits_))
            Resync();
    }
    // Notes that the pixels of a logical rectangle changed: it widens the changed columns of
    // every band it touches.
    void changed(const TRect& rect) {
        const int left = std::max(0, rect.Left);
        const int right = std::min(width_, rect.Right);
        const int top = std::max(0, rect.Top);
        const int bottom = std::min(height_, rect.Bottom);
        if (left < right && top < bottom)
            for (int band = top / changeBandRows; band <= (bottom - 1) / changeBandRows; ++band)
                widen(band, left, right);
        notify();
    }
    void widen(int band, int left, int right) {
        auto& [from, to] = changedColumns_[static_cast<std::size_t>(band)];
        from = std::min(from, left);
        to = std::max(to, right);
    }
    void notify() {
        if (!notified_ && OnChange) {
            notified_ = true;
            OnChange();
        }
    }
    void fillDevice(const TRect& logical, TColor colour);
    // Writes one logical pixel, known to be inside, as a block of device pixels; no notice.
    void fillBlock(int x, int y, std::uint32_t device) {
        for (int dy = 0; dy < scale_; ++dy)
            std::fill_n(deviceRow(y * scale_ + dy) + x * scale_, scale_, device);
    }
    void blit(const QImage& from, int x, int y);
    [[nodiscard]] const QFont& qfont() const;

    QImage& surface_;
    unsigned char* bits_ = nullptr;
    std::ptrdiff_t stride_ = 0;
    int width_ = 0;
    int height_ = 0;
    int scale_ = 1;
    int penX_ = 0;
    int penY_ = 0;
    bool notified_ = false;
    // For each band of rows, the changed columns [first, second); empty while first >= second.
    std::vector<std::pair<int, int>> changedColumns_;
    mutable TFont cachedFor_;
    mutable std::unique_ptr<QFont> cachedFont_;
    std::unique_ptr<TextCache> textCache_;
};
