#pragma once
// What a screen reader finds in the platform's widgets, beyond what Qt gives every widget:
// - the image control is a canvas whose announcements are notifications under it;
// - a link label is a link, with an action that opens it and returns at once;
// - a dialog says that it is modal, and leaves out the children it never shows.

#include <QObject>
#include <QString>
#include <QStringList>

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

// What a widget tells a screen reader: its accessible description, and news announced under it
// while it has the focus. While a popup (a menu) is open, and until the last one has closed and
// what its closing set off has run, nothing is said: a new description is only set, and the
// announcements wait. Then the widget's focus is reported, which reads its description, and the
// waiting announcements follow, each once.
class TAccessibleVoice : public QObject {
    Q_OBJECT

public:
    explicit TAccessibleVoice(QWidget& owner);
    ~TAccessibleVoice() override;

    // Sets the description; once it is set, while the widget has the focus and no popup waits, it
    // is announced too. Nothing is sent when nothing changed.
    void Describe(const QString& text);
    // Tells `text` the moment it happens, while the widget has the focus; once the popups have
    // closed, while they are open.
    void Announce(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void popupClosed();

    QWidget& owner_;
    TAnnouncement announcement_;
    // From a popup's opening until the last one has closed.
    bool waiting_ = false;
    QStringList held_;
};
