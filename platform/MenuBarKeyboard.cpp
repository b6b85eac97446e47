#include "MenuBarKeyboard.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenuBar>

namespace {

// The menu bar's first menu a user can open.
QAction* firstMenu(const QMenuBar& bar) {
    for (QAction* action : bar.actions())
        if (action->menu() != nullptr && action->isVisible() && action->isEnabled())
            return action;
    return nullptr;
}

} // namespace

void OpenMenuBarFromKeyboard(QMenuBar& bar) {
    // A tap of Alt, as the keyboard reports it to the window: Alt not yet held as it goes down,
    // held as it comes up. (QKeyEvent::modifiers() turns Alt's own bit round for the Alt key, so
    // the press reads as Alt held, which is what the menu bar waits for.)
    QWidget* window = bar.window();
    QKeyEvent altPressed(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &altPressed);
    QKeyEvent altReleased(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(window, &altReleased);
    if (bar.activeAction() == nullptr)
        if (QAction* first = firstMenu(bar))
            bar.setActiveAction(first);
}
