#pragma once
// What a screen reader finds in the platform's widgets, beyond what Qt gives every widget:
// - the image control is a canvas whose announcements are notifications under it;
// - a link label is a link, with an action that opens it and returns at once;
// - a dialog says that it is modal, and leaves out the children it never shows.

#include <QObject>
#include <QString>

class QWidget;

// Makes Qt describe the widgets above as listed. Once is enough; later calls do nothing.
void InstallAccessibility();

// Tells a screen reader that `widget` has the keyboard focus, when it has it. A closed menu gives
// the focus back to the widget that had it without a word, which leaves a screen reader on the
// menu item.
void ReportFocus(QWidget& widget);

// Something a widget tells a screen reader the moment it happens: a notification object under
// the widget, shown anew with each text. Screen readers speak a notification as it shows. Qt 6.4
// sends a changed name or description to them without the text, so they stay silent on those.
class TAnnouncement : public QObject {
    Q_OBJECT

public:
    explicit TAnnouncement(QWidget& owner);

    // Shows the notification with `text`, when a screen reader is listening.
    void Announce(const QString& text);
    [[nodiscard]] QString Text() const { return text_; }

private:
    QString text_;
};
