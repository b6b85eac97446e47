#include "ImageControl.h"

#include <QPainter>
#include <cmath>

TImage::TImage(QWidget* parent) : QWidget(parent) {
    // Whatever is drawn on the canvas shows at the next paint, with no further call.
    picture_.Bitmap().Canvas().OnChange = [this] { update(); };
    picture_.OnChange = [this] { update(); };
}

int TImage::deviceScale() const {
    return std::max(1, static_cast<int>(std::lround(devicePixelRatioF())));
}

TCanvas& TImage::Canvas() {
    TBitmap& bitmap = picture_.Bitmap();
    if (bitmap.Empty()) {
        bitmap.SetScale(deviceScale());
        bitmap.SetSize(width(), height());
    }
    return bitmap.Canvas();
}

void TImage::paintEvent(QPaintEvent* /*event*/) {
    TBitmap& bitmap = picture_.Bitmap();
    bitmap.Canvas().Shown();
    if (bitmap.Empty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QPoint(0, 0), bitmap.Image());
}
