#include "ImageControl.h"

#include <QPainter>
#include <QTimer>
#include <cmath>

TImage::TImage(QWidget* parent) : QWidget(parent) {
    // Whatever is drawn on the canvas shows at the next paint, with no further call.
    picture_.Bitmap().Canvas().OnChange = [this] { scheduleFrame(); };
    picture_.OnChange = [this] { update(); };
}

// Repaints at once when the last frame is older than frameMs, otherwise when it is due:
// a 1 ms drop timer must not cost a repaint per tick, but a single change shows at once.
void TImage::scheduleFrame() {
    if (framePending_)
        return;
    const qint64 since = lastFrame_.isValid() ? lastFrame_.elapsed() : frameMs;
    if (since >= frameMs) {
        update();
        return;
    }
    framePending_ = true;
    QTimer::singleShot(static_cast<int>(frameMs - since), Qt::PreciseTimer, this, [this] {
        framePending_ = false;
        update();
    });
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

void TImage::Reserve(QSize size) {
    picture_.Bitmap().Reserve(size.width(), size.height(), deviceScale());
}

void TImage::paintEvent(QPaintEvent* /*event*/) {
    TBitmap& bitmap = picture_.Bitmap();
    bitmap.Canvas().Shown();
    lastFrame_.start();
    if (!bitmap.Empty()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QPoint(0, 0), bitmap.Image());
    }
    emit painted();
}
