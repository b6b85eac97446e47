#pragma once
// Where things are in the program's windows, read off the real forms built in this process (on
// the offscreen platform; a QApplication must exist), in logical pixels. Tests take positions
// from here rather than copying the forms' numbers; the window tests pin the numbers.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// The main window after "开始", positions relative to its top-left corner.
struct MainLayout {
    QSize window;
    QRect image;                          // the board's image control
    int menuBarBottom = 0;                // the first row under the menu bar
    QPoint gameMenu, aboutItem, exitItem; // centres of menu bar captions
    QPoint startItem;                     // centre of "开始" in the open "游戏" menu
};

// A link of the About box: where it is, and what it shows.
struct LinkLayout {
    QRect rect;
    QString text;
    QFont font;
    QColor colour;
};

// The About box, positions relative to its top-left corner.
struct AboutLayout {
    QSize size;
    QRect icon, title, help, closeButton;
    QImage iconImage; // what the icon label shows
    QList<LinkLayout> links; // the home page, then the mail address
};

[[nodiscard]] MainLayout mainLayout();
[[nodiscard]] AboutLayout aboutLayout();
