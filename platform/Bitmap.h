#pragma once
// Bitmaps with their own canvas, and a picture that holds a copy of one.

#include "Canvas.h"

#include <QImage>
#include <functional>
#include <memory>

class TBitmap {
public:
    TBitmap();
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    // Loads bitmap resource `id` of the program (":/bitmap/<id>"). False when there is none.
    // Each resource is decoded once; later loads share its pixels until they draw.
    bool LoadFromResourceID(int id);
    // Takes a copy of another bitmap's pixels; the canvas stays the same object.
    void Assign(const TBitmap& source);

    [[nodiscard]] int Width() const;
    [[nodiscard]] int Height() const;
    void SetWidth(int width) { SetSize(width, Height()); }
    void SetHeight(int height) { SetSize(Width(), height); }
    // Keeps the pixels that still fit; new pixels are white.
    void SetSize(int width, int height);
    // Makes ready the memory of the next SetSize or SetScale to this size and density, so that
    // it then costs no fresh pages. Changes nothing that shows.
    void Reserve(int width, int height, int scale);
    [[nodiscard]] bool Reserved() const { return !spare_.isNull(); }
    // Device pixels per logical pixel; the picture is kept, each pixel as a block.
    void SetScale(int scale);
    [[nodiscard]] int Scale() const { return scale_; }
    [[nodiscard]] bool Empty() const { return image_.isNull(); }

    [[nodiscard]] TCanvas& Canvas() { return *canvas_; }
    [[nodiscard]] const TCanvas& Canvas() const { return *canvas_; }
    [[nodiscard]] const QImage& Image() const { return image_; }

    // Fires after every change of size or content by Load, Assign, SetSize and SetScale.
    std::function<void()> OnChange;

private:
    void changed();
    void resample(int width, int height, int scale);

    QImage image_;
    QImage spare_; // Reserve's memory, taken by the next resample of its size
    int scale_ = 1; // kept here too: an empty image holds no pixel ratio
    std::unique_ptr<TCanvas> canvas_;
};

class TPicture {
public:
    TPicture();
    // Stores a copy of `source` and fires OnChange.
    void Assign(const TBitmap& source) { bitmap_.Assign(source); }
    [[nodiscard]] TBitmap& Bitmap() { return bitmap_; }
    [[nodiscard]] const TBitmap& Bitmap() const { return bitmap_; }

    // Fires on every change of the picture's bitmap, its first assignment included.
    std::function<void()> OnChange;

private:
    TBitmap bitmap_;
};
