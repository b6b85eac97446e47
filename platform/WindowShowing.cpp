#include "WindowShowing.h"

#include <QWidget>

void ShowMainWindow(QWidget& window) {
#ifdef Q_OS_WASM
    window.setVisible(true); // show() would make it full-page
#else
    window.show();
#endif
}

void RunModalBox(std::unique_ptr<QDialog> box, std::function<void()> closed) {
#ifdef Q_OS_WASM
    QDialog* open = box.release();
    QObject::connect(open, &QDialog::finished, open, [open, closed = std::move(closed)] {
        closed();
        open->deleteLater();
    });
    // The widget the box gave the keyboard to, its default button as a rule.
    QWidget* first = open->focusWidget();
    open->open();
    // The page gives the keyboard to the window last clicked, the main window; the box takes it.
    open->activateWindow();
    // The page's platform activates a window as soon as it makes it, before the box's widgets
    // are shown, and the keyboard then went to the first that took it: a link, which Return
    // opened in a tab of its own instead of closing the box.
    if (first != nullptr)
        first->setFocus(Qt::ActiveWindowFocusReason);
#else
    box->exec();
    closed();
#endif
}
