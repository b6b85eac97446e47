#include "Bitmap.h"

#include <QString>

TBitmap::TBitmap() : canvas_(std::make_unique<TCanvas>(image_)) {}

TBitmap::~TBitmap() = default;

int TBitmap::Width() const { return canvas_->Width(); }

int TBitmap::Height() const { return canvas_->Height(); }

void TBitmap::changed() {
    canvas_->Resync();
    if (OnChange)
        OnChange();
}

bool TBitmap::LoadFromResourceID(int id) {
    QImage loaded(QStringLiteral(":/bitmap/%1").arg(id));
    if (loaded.isNull())
        return false;
    image_ = loaded.convertToFormat(QImage::Format_RGB32);
    scale_ = 1;
    changed();
    return true;
}

void TBitmap::Assign(const TBitmap& source) {
    image_ = source.image_;
    scale_ = source.scale_;
    changed();
}

// Rebuilds the image at a new logical size and density, keeping what fits.
void TBitmap::resample(int width, int height, int scale) {
    QImage next(std::max(0, width) * scale, std::max(0, height) * scale, QImage::Format_RGB32);
    next.setDevicePixelRatio(scale);
    next.fill(Qt::white);
    if (!image_.isNull() && !next.isNull()) {
        TCanvas from(image_);
        TCanvas to(next);
        const TRect all{0, 0, std::min(Width(), width), std::min(Height(), height)};
        to.CopyRect(all, from, all);
    }
    image_ = std::move(next);
    scale_ = scale;
    changed();
}

void TBitmap::SetSize(int width, int height) {
    if (width == Width() && height == Height() && !image_.isNull())
        return;
    resample(width, height, Scale());
}

void TBitmap::SetScale(int scale) {
    scale = std::max(1, scale);
    if (scale == scale_)
        return;
    if (image_.isNull())
        scale_ = scale; // taken up when the bitmap gets a size
    else
        resample(Width(), Height(), scale);
}

TPicture::TPicture() {
    bitmap_.OnChange = [this] {
        if (OnChange)
            OnChange();
    };
}
