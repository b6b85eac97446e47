#include "Bitmap.h"

#include <QHash>
#include <QString>
#include <utility>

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
    // The program's resources never change, so each is decoded once. The canvas gives a bitmap
    // its own copy of the pixels before it draws, so the decoded image stays as it was.
    static QHash<int, QImage> decoded;
    auto found = decoded.constFind(id);
    if (found == decoded.constEnd()) {
        const QImage loaded(QStringLiteral(":/bitmap/%1").arg(id));
        if (loaded.isNull())
            return false;
        found = decoded.insert(id, loaded.convertToFormat(QImage::Format_RGB32));
    }
    image_ = *found;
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
    const QSize pixels(std::max(0, width) * scale, std::max(0, height) * scale);
    QImage next = spare_.size() == pixels ? std::exchange(spare_, QImage()) : QImage(pixels, QImage::Format_RGB32);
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

void TBitmap::Reserve(int width, int height, int scale) {
    scale = std::max(1, scale);
    spare_ = QImage(std::max(0, width) * scale, std::max(0, height) * scale, QImage::Format_RGB32);
    spare_.fill(Qt::white); // touches every page now rather than at the resample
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
