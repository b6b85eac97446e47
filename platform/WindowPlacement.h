#pragma once
// Placing top-level windows the same way with or without a window manager.

class QWidget;

// Centres the window's client area on its screen's available area. The client area is placed
// rather than the frame, whose size no window manager has told us before the first show, so the
// window sits in the middle under any decoration, and exactly so where there is none.
void CentreOnScreen(QWidget& window);
