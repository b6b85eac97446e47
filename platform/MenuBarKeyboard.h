#pragma once
// The menu bar worked from the keyboard without Alt: F10 on the game's first home.

class QMenuBar;

// Gives `bar` the keyboard with its first menu chosen, just as a tap of Alt gives it to it, so
// that the arrow keys, Return and Escape then work as they do after Alt. Qt's menu bar knows only
// Alt; where the bar's style has no Alt navigation, the first menu opens instead.
void OpenMenuBarFromKeyboard(QMenuBar& bar);
