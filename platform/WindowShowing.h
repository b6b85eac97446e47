#pragma once
// Showing windows the way each platform can: the desktop's own way everywhere but in a web
// page, where the page's platform would fill the whole page with a main window, and where a box
// cannot run a loop of its own (the browser owns the loop; only Asyncify, at 70 % more code,
// would let it).

#include <QDialog>
#include <functional>
#include <memory>

class QWidget;

// Shows a main window at the size and place it has set itself.
void ShowMainWindow(QWidget& window);

// Shows `box` modally and calls `closed` once the player has closed it; the box is released
// right after. On the desktop it returns only then, as QDialog::exec() does; in a web page it
// returns at once and the rest follows from the box's finished signal.
void RunModalBox(std::unique_ptr<QDialog> box, std::function<void()> closed);
