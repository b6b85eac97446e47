#pragma once
// What the program sets up once for the whole application, before its first window: the names
// by which desktops know its windows, its icon, Qt's own texts in the game's language, and what
// screen readers find in the platform's widgets.

class QApplication;

void setUpApplication(QApplication& app);
