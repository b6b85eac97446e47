#include "Accessibility.h"

#include "ImageControl.h"
#include "URLLabel.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <utility>

#ifdef Q_OS_WASM
#include <emscripten/val.h>
#endif

namespace {

#ifdef Q_OS_WASM
// On a web page Qt hands no announcement to the browser, and passes on no focus report: the text
// goes to the page's live region (its element "announcement"), a line of its own each time, which
// a screen reader reads as it is added. The last few lines stay.
void announceOnPage(const QString& text) {
    using emscripten::val;
    constexpr int keptLines = 3;
    const val document = val::global("document");
    val region = document.call<val>("getElementById", val("announcement"));
    if (region.isNull() || text.isEmpty())
        return;
    val line = document.call<val>("createElement", val("div"));
    line.set("textContent", val(text.toStdString()));
    region.call<void>("appendChild", line);
    while (region["childElementCount"].as<int>() > keptLines)
        region["firstElementChild"].call<void>("remove");
}
#endif

// The image control: a picture that may take the keyboard focus, with its announcements as
// children.
class TImageAccessible : public QAccessibleWidget {
public:
    explicit TImageAccessible(QWidget* image) : QAccessibleWidget(image, QAccessible::Canvas) {}

    int childCount() const override { return static_cast<int>(announcements().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<TAnnouncement*> all = announcements();
        return index >= 0 && index < all.size() ? QAccessible::queryAccessibleInterface(all[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? static_cast<int>(announcements().indexOf(qobject_cast<TAnnouncement*>(child->object()))) : -1;
    }

private:
    QList<TAnnouncement*> announcements() const {
        return widget()->findChildren<TAnnouncement*>(Qt::FindDirectChildrenOnly);
    }
};

// An announcement: a notification whose name is the last text announced.
class TAnnouncementAccessible : public QAccessibleObject {
public:
    explicit TAnnouncementAccessible(TAnnouncement* announcement) : QAccessibleObject(announcement) {}

    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(object()->parent());
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? static_cast<const TAnnouncement*>(object())->Text() : QString();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.readOnly = true;
        state.invisible = static_cast<const TAnnouncement*>(object())->Text().isEmpty();
        return state;
    }
    QRect rect() const override {
        const QAccessibleInterface* owner = parent();
        return owner ? owner->rect() : QRect();
    }
};

// A link label: a link named by its caption, whose one action opens it. The action only asks
// for the opening, which follows once the caller has its answer: opening may show a message box
// with a loop of its own.
class TURLLabelAccessible : public QAccessibleWidget {
public:
    explicit TURLLabelAccessible(TURLLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return label()->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction())
            QMetaObject::invokeMethod(
                label(), [link = QPointer<TURLLabel>(label())] { if (link) link->Activate(); },
                Qt::QueuedConnection);
        else
            QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        return action == pressAction() ? QStringList{QStringLiteral("Return"), QStringLiteral("Space")}
                                       : QAccessibleWidget::keyBindingsForAction(action);
    }

private:
    TURLLabel* label() const { return static_cast<TURLLabel*>(widget()); }
};

// A dialog that says whether it is modal, and lists only the children a user can come to see:
// a child hidden on purpose, never shown, is left out.
class TDialogAccessible : public QAccessibleWidget {
public:
    explicit TDialogAccessible(QWidget* dialog) : QAccessibleWidget(dialog, QAccessible::Dialog) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.modal = widget()->isModal();
        return state;
    }
    int childCount() const override { return static_cast<int>(shown().size()); }
    QAccessibleInterface* child(int index) const override {
        const QWidgetList children = shown();
        return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children[index])
                                                     : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? static_cast<int>(shown().indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
    }

private:
    // The children Qt would list, less those hidden on purpose.
    QWidgetList shown() const {
        QWidgetList children;
        for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
            QAccessibleInterface* child = QAccessibleWidget::child(i);
            auto* w = child ? qobject_cast<QWidget*>(child->object()) : nullptr;
            if (w != nullptr && !(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)))
                children << w;
        }
        return children;
    }
};

QAccessibleInterface* widgetAccessibility(const QString& className, QObject* object) {
    if (className == QLatin1String("TImage"))
        return new TImageAccessible(static_cast<QWidget*>(object));
    if (className == QLatin1String("TURLLabel"))
        return new TURLLabelAccessible(static_cast<TURLLabel*>(object));
    if (className == QLatin1String("TAnnouncement"))
        return new TAnnouncementAccessible(static_cast<TAnnouncement*>(object));
    // Reached for every dialog that Qt does not describe more closely, as it does a message box.
    if (className == QLatin1String("QDialog"))
        return new TDialogAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void InstallAccessibility() {
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(widgetAccessibility);
        installed = true;
    }
}

void ReportFocus(QWidget& widget) {
    if (!widget.hasFocus() || !QAccessible::isActive())
        return;
    QAccessibleEvent focus(&widget, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

TAnnouncement::TAnnouncement(QWidget& owner) : QObject(&owner) {}

void TAnnouncement::Announce(const QString& text) {
    text_ = text;
#ifdef Q_OS_WASM
    announceOnPage(text);
#endif
    if (!QAccessible::isActive())
        return;
    // The name first: a screen reader that kept the last one reads it afresh.
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleEvent hide(this, QAccessible::ObjectHide);
    QAccessible::updateAccessibility(&hide);
    QAccessibleEvent show(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&show);
}

TAccessibleVoice::TAccessibleVoice(QWidget& owner) : QObject(&owner), owner_(owner), announcement_(owner) {
    qApp->installEventFilter(this);
}

TAccessibleVoice::~TAccessibleVoice() {
    qApp->removeEventFilter(this);
}

void TAccessibleVoice::Describe(const QString& text) {
    if (owner_.accessibleDescription() == text)
        return;
    owner_.setAccessibleDescription(text); // Qt tells every call as a change
    if (!waiting_)
        Announce(text);
}

void TAccessibleVoice::Announce(const QString& text) {
    if (waiting_)
        held_ << text;
    else if (owner_.hasFocus())
        announcement_.Announce(text);
}

bool TAccessibleVoice::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::Hide) {
        const auto* widget = qobject_cast<const QWidget*>(watched);
        if (widget != nullptr && widget->windowType() == Qt::Popup) {
            waiting_ = true;
            // A menu hides before its command runs: what the command says waits for both.
            if (type == QEvent::Hide)
                QMetaObject::invokeMethod(this, &TAccessibleVoice::popupClosed, Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

// A closed popup gives the focus back to the widget that had it without a word. Once for the
// popups the user went through: not while the next one is open, and not again for an earlier one.
void TAccessibleVoice::popupClosed() {
    if (!waiting_ || QApplication::activePopupWidget() != nullptr)
        return;
    waiting_ = false;
    ReportFocus(owner_);
#ifdef Q_OS_WASM
    // The focus report that reads the description on the desktop says nothing on a page.
    if (owner_.hasFocus())
        announceOnPage(owner_.accessibleDescription());
#endif
    for (const QString& text : std::exchange(held_, {}))
        Announce(text);
}
