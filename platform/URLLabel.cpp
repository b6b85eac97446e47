#include "URLLabel.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

namespace {

QColor toQColor(TColor c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

} // namespace

TURLLabel::TURLLabel(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    applyColor();
}

void TURLLabel::SetColors(TColor text, TColor visited) {
    textColor_ = text;
    visitedColor_ = visited;
    applyColor();
}

void TURLLabel::applyColor() {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, toQColor(visited_ ? visitedColor_ : textColor_));
    setPalette(p);
}

QString TURLLabel::Address() const {
    return (url_.trimmed().isEmpty() ? text() : url_).trimmed();
}

bool TURLLabel::Open() {
    const QString address = Address();
    const QUrl target(address, QUrl::StrictMode);
    // Only web and mail addresses are handed on, so a caption can never name a local program.
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || (scheme != "http" && scheme != "https" && scheme != "mailto"))
        return false;
    if (!QDesktopServices::openUrl(target))
        return false;
    visited_ = true;
    applyColor();
    emit opened(address);
    return true;
}

void TURLLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && !Open())
        emit openFailed(Address());
}
