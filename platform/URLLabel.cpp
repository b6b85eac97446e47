#include "URLLabel.h"

#include "Contrast.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QUrl>

namespace {

QColor toQColor(TColor c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

} // namespace

TURLLabel::TURLLabel(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
    // A Tab stop, as links are; a click opens the link and leaves the focus where it was, so
    // that Return still closes the box with its default button.
    setFocusPolicy(Qt::TabFocus);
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

// The colour as set where it reads on the background it is drawn on; on a dark one it is made
// lighter until it reads.
void TURLLabel::applyColor() {
    QPalette p = palette();
    const QColor ink = ReadableOn(toQColor(visited_ ? visitedColor_ : textColor_), p.color(QPalette::Window));
    if (testAttribute(Qt::WA_SetPalette) && p.color(QPalette::WindowText) == ink)
        return;
    p.setColor(QPalette::WindowText, ink);
    setPalette(p);
}

// A new background, as when the desktop switches between light and dark while the label shows,
// gets its ink anew. The label's own new ink comes back here and changes nothing more.
void TURLLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColor();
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

void TURLLabel::Activate() {
    if (!Open())
        emit openFailed(Address());
}

void TURLLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Activate();
}

void TURLLabel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        // A held key opens the link once; its repeats stop here rather than reach the dialog,
        // whose default button would close it.
        if (!event->isAutoRepeat())
            Activate();
        return;
    }
    QLabel::keyPressEvent(event);
}

namespace {

// The caption's font without its underline, which the label draws itself.
QFont plain(QFont font) {
    font.setUnderline(false);
    return font;
}

} // namespace

QSize TURLLabel::CaptionSize() const {
    const QRect line = underline();
    return {line.right() + 1, line.bottom() + 1};
}

// The underline's place: as wide as the caption, below its lowest descender.
QRect TURLLabel::underline() const {
    const QFontMetrics metrics(plain(font()));
    return {0, metrics.ascent() + metrics.descent(), metrics.horizontalAdvance(text()), metrics.lineWidth()};
}

// The caption, its underline under the lowest descender, and while the link has the focus the
// style's focus frame around it, so that a keyboard user sees which link Return opens.
void TURLLabel::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    const QColor ink = palette().color(QPalette::WindowText);
    painter.setFont(plain(font()));
    painter.setPen(ink);
    painter.drawText(QPoint(0, QFontMetrics(plain(font())).ascent()), text());
    if (font().underline())
        painter.fillRect(underline(), ink);
    if (!hasFocus())
        return;
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    frame.backgroundColor = palette().color(QPalette::Window);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, frame);
}
