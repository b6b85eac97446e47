#include "ImageControl.h"

#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <algorithm>
#include <cmath>

TImage::TImage(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Whatever is drawn on the canvas shows at the next paint, with no further call.
    picture_.Bitmap().Canvas().OnChange = [this] { scheduleFrame(); };
    picture_.OnChange = [this] { update(); };
}

// Shows the canvas's changes once the code that made them has run to its end, and no sooner
// than frameMs after the last frame; a change after a quiet spell shows at once.
void TImage::scheduleFrame() {
    if (framePending_)
        return;
    framePending_ = true;
    const qint64 since = lastFrame_.isValid() ? lastFrame_.elapsed() : frameMs;
    QTimer::singleShot(static_cast<int>(std::max<qint64>(0, frameMs - since)), Qt::PreciseTimer, this, [this] {
        framePending_ = false;
        showChanges();
    });
}

// Repaints only what the canvas changed: a falling piece sends a few tiles to the display,
// not the whole board.
void TImage::showChanges() {
    QRegion changed;
    for (const TRect& r : picture_.Bitmap().Canvas().TakeChanges())
        changed += QRect(r.Left, r.Top, r.Width(), r.Height());
    update(changed);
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
    const TBitmap& bitmap = picture_.Bitmap();
    lastFrame_.start();
    if (!bitmap.Empty()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QPoint(0, 0), bitmap.Image());
    }
    emit painted();
}
