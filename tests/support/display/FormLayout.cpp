/*
 * Builds the real main form and About box in this process and copies the geometry of their child
 * widgets into plain structs. Widgets are looked up by object name, and the results stay valid
 * after the forms are destroyed at the end of each function.
 */
#include "FormLayout.h"

#include "ImageControl.h"
#include "UFormMain.h"
#include "UnitFormAbout.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

MainLayout mainLayout() {
    MainLayout l;
    TFormMain w;
    // Showing the form lays out its menu bar, from which the action geometries below are read.
    w.show();
    const auto* bar = w.findChild<QMenuBar*>("MainMenu1");
    const auto* game = w.findChild<QMenu*>("N1");
    const auto onBar = [&](const QAction* a) {
        return bar->mapTo(&w, bar->actionGeometry(const_cast<QAction*>(a)).center());
    };
    l.gameMenu = onBar(game->menuAction());
    l.aboutItem = onBar(w.findChild<QAction*>("N9"));
    l.exitItem = onBar(w.findChild<QAction*>("N7"));
    // The menu opens right under its caption.
    const QPoint popup = bar->mapTo(&w, bar->actionGeometry(game->menuAction()).bottomLeft()) + QPoint(0, 1);
    l.menuBarBottom = bar->mapTo(&w, QPoint(0, bar->height())).y();
    // The menu is never opened here. Its item's rectangle is relative to the menu itself, so the
    // computed popup corner is added.
    l.startItem = popup + game->actionGeometry(w.findChild<QAction*>("N2")).center();
    // Run before the window and image are measured, so both are those of a started game.
    w.N2Click();
    l.window = w.size();
    l.image = QRect(w.Image1().mapTo(&w, QPoint()), w.Image1().size());
    return l;
}

AboutLayout aboutLayout() {
    AboutLayout l;
    TFormAbout box;
    l.size = box.size();
    const auto* icon = box.findChild<QLabel*>("Image1");
    l.icon = icon->geometry();
    l.iconImage = icon->pixmap().toImage();
    l.title = box.findChild<QLabel*>("Label1")->geometry();
    l.help = box.findChild<QPlainTextEdit*>("Memo1")->geometry();
    l.closeButton = box.findChild<QPushButton*>("Button1")->geometry();
    for (const char* name : {"RzURLLabel4", "RzURLLabel1"}) {
        const auto* link = box.findChild<QLabel*>(name);
        l.links.append({link->geometry(), link->text(), link->font(), link->palette().color(QPalette::WindowText)});
    }
    return l;
}
