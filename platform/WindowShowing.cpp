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
    open->open();
    // The page gives the keyboard to the window last clicked, the main window; the box takes it.
    open->activateWindow();
#else
    box->exec();
    closed();
#endif
}
