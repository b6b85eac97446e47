// The main window as a screen reader and a keyboard user meet it: where the focus is, what the
// board tells and when, the menu bar from the keyboard, and that an accessibility action does
// what the menu table says of its command and never makes its caller wait for a window to close.
// The About box is test_about_accessible's.

#include "Application.h"
#include "CommandModel.h"
#include "ImageControl.h"
#include "Udiamonds.h"
#include "UnitFormAbout.h"
#include "WindowFixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QtTest>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace {

// The accessible menu item of that designer name, on the menu bar or in one of its menus.
QAccessibleInterface* menuItem(TFormMain& form, const QString& name) {
    QList<QWidget*> menus{form.menuBar()};
    for (QMenu* menu : form.menuBar()->findChildren<QMenu*>())
        menus << menu;
    for (QWidget* menu : menus) {
        QAccessibleInterface* owner = QAccessible::queryAccessibleInterface(menu);
        for (int i = 0; owner != nullptr && i < owner->childCount(); ++i)
            if (QAccessibleInterface* item = owner->child(i); item && item->object()->objectName() == name)
                return item;
    }
    return nullptr;
}

void press(QAccessibleInterface* item) {
    item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// Closes the modal window that the event loop runs next, if any, and notes that it ran; posted
// before a call, it runs within that call only if the call runs a window's loop of its own.
void closeNextModal(bool& ran) {
    QMetaObject::invokeMethod(
        qApp,
        [&ran] {
            ran = true;
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                modal->reject();
        },
        Qt::QueuedConnection);
}


// What a screen reader says, in order, from the accessibility events the windows send while it
// lives, as Orca says it: the text of each notification shown, and "→" with the board's
// description each time the focus comes to the board from another object (the focus coming
// again to the object that has it is no news). A screen reader asks for the description once the
// windows are done with what they were doing, so it is read when told() is called.
// lastReport() is the board's description as the last report of its focus was sent, with what
// was announced after it.
class Heard {
public:
    // Off screen no screen reader can switch accessibility on; the platform is told it is on,
    // as Qt's own tests do, so that the windows send their events.
    explicit Heard(QWidget& board) : board_(board), wasActive_(QAccessible::isActive()) {
        current = this;
        previous_ = QAccessible::installUpdateHandler(&Heard::handle);
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    }
    ~Heard() {
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(wasActive_);
        QAccessible::installUpdateHandler(previous_);
        current = nullptr;
    }
    Heard(const Heard&) = delete;
    Heard& operator=(const Heard&) = delete;

    [[nodiscard]] QStringList told() const {
        QStringList said = heard_;
        for (QString& item : said)
            if (item.isNull())
                item = focusMark + board_.accessibleDescription();
        return said;
    }
    [[nodiscard]] QStringList lastReport() const { return lastReport_; }
    static constexpr QChar focusMark{0x2192};

private:
    static void handle(QAccessibleEvent* event) {
        Heard& heard = *current;
        if (event->type() == QAccessible::ObjectShow)
            if (const auto* note = qobject_cast<const TAnnouncement*>(event->object())) {
                heard.heard_ << note->Text();
                heard.lastReport_ << note->Text();
            }
        if (event->type() == QAccessible::Focus) {
            if (event->object() == &heard.board_) {
                if (heard.lastFocus_ != &heard.board_)
                    heard.heard_ << QString(); // the board's description, read later
                heard.lastReport_ = QStringList{focusMark + heard.board_.accessibleDescription()};
            }
            heard.lastFocus_ = event->object();
        }
    }
    static inline Heard* current = nullptr;

    QWidget& board_;
    bool wasActive_;
    QAccessible::UpdateHandler previous_ = nullptr;
    QStringList heard_;
    QStringList lastReport_;
    const QObject* lastFocus_ = nullptr;
};

// Chooses the menu item of that designer name as a keyboard user does: F10 to the menu bar,
// Right to the item's menu, Down into it and on to the item, Return. Returns once the menu has
// closed and what follows its closing has run.
void chooseFromTheMenu(TFormMain& form, const QString& name) {
    QMenuBar* bar = form.menuBar();
    const auto* item = form.findChild<QAction*>(name);
    // Each key as the event loop delivers it, with what it posts run before the next.
    const auto key = [](QWidget* target, Qt::Key k) {
        QTest::keyClick(target, k);
        QCoreApplication::sendPostedEvents();
    };
    key(&form, Qt::Key_F10);
    for (int move = 0; move < 4 && bar->activeAction() && !bar->activeAction()->menu()->actions().contains(item);
         ++move)
        key(bar, Qt::Key_Right);
    key(bar, Qt::Key_Down);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY2(menu && menu->actions().contains(item), qPrintable(name + " is in no menu F10 reaches"));
    for (int move = 0; move < 8 && menu->activeAction() != item; ++move)
        key(menu, Qt::Key_Down);
    QCOMPARE(menu->activeAction(), item);
    key(menu, Qt::Key_Return);
    QVERIFY(QApplication::activePopupWidget() == nullptr);
}


} // namespace

class TestAccessible : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void boardHasTheFocus();
    void boardAnnouncesWhileFocused();
    void changesAreSaidOnce_data();
    void changesAreSaidOnce();
    void ticksSayNothing();
    void f10OpensTheGameMenu_data();
    void f10OpensTheGameMenu();
    void f10OpensTheGameMenuWithoutAltNavigation();
    void actionsAreMenuCommands_data();
    void actionsAreMenuCommands();
};

// The application as the program sets it up, and nothing more: no window is made here first.
void TestAccessible::initTestCase() {
    setUpApplication(*qApp);
}

// The board has the focus when the window opens, after Start and after the About box closed.
void TestAccessible::boardHasTheFocus() {
    WindowFixture w;
    QWidget* board = &w->Image1();
    QVERIFY(QTest::qWaitForWindowActive(&w.form()));
    QCOMPARE(QApplication::focusWidget(), board);
    QVERIFY(QAccessible::queryAccessibleInterface(board)->state().focusable);
    w->menuBar()->setFocus(); // as a click elsewhere in the window would
    w.start();
    QCOMPARE(QApplication::focusWidget(), board);
    QWidget* focusInBox = nullptr;
    whileModal([&](QWidget& box) {
        QVERIFY(QTest::qWaitFor([&] { return box.isActiveWindow(); }));
        focusInBox = QApplication::focusWidget();
    });
    // The focus elsewhere in the window as the box opens, where Qt would give it back.
    w->menuBar()->setFocus();
    w.trigger("N9");
    QVERIFY(focusInBox != nullptr && focusInBox != board);
    QVERIFY(QTest::qWaitFor([&] { return QApplication::focusWidget() == board; }));
}

// The board is a canvas; each change of its state shows a notification under it while it has the
// focus, and only then.
void TestAccessible::boardAnnouncesWhileFocused() {
    WindowFixture w;
    QVERIFY(QTest::qWaitForWindowActive(&w.form()));
    QAccessibleInterface* board = QAccessible::queryAccessibleInterface(&w->Image1());
    QCOMPARE(board->role(), QAccessible::Canvas);
    QCOMPARE(board->childCount(), 1);
    QAccessibleInterface* notification = board->child(0);
    QCOMPARE(notification->role(), QAccessible::Notification);
    QCOMPARE(notification->parent()->object(), &w->Image1());
    w.start();
    w.trigger("N21");
    QCOMPARE(notification->text(QAccessible::Name), QStringLiteral("得分:0，已暂停"));
    whileModal([&](QWidget& box) {
        QVERIFY(QTest::qWaitFor([&] { return box.isActiveWindow(); })); // the box has the focus now
        w.trigger("N21");
    });
    w.trigger("N9");
    QCOMPARE(board->text(QAccessible::Description), QStringLiteral("得分:0，进行中"));
    QCOMPARE(notification->text(QAccessible::Name), QStringLiteral("得分:0，已暂停"));
}

void TestAccessible::changesAreSaidOnce_data() {
    QTest::addColumn<QString>("how"); // "menu": chosen from the menu by keys; "action": its accessible action
    QTest::addColumn<QStringList>("items"); // given in turn
    QTest::addColumn<bool>("gridOn");       // the grid shows before the first
    QTest::addColumn<QStringList>("said");
    const QString runs = QString(Heard::focusMark) + QStringLiteral("得分:0，进行中");
    const QString paused = QString(Heard::focusMark) + QStringLiteral("得分:0，已暂停");
    // From a menu the board gets the focus back, which reads the new state out; what else the
    // command changed is announced after that. An action is told by announcements alone.
    QTest::newRow("pause, menu") << "menu" << QStringList{"N21"} << false << QStringList{paused};
    QTest::newRow("pause, action") << "action" << QStringList{"N21"} << false << QStringList{"得分:0，已暂停"};
    QTest::newRow("start, menu") << "menu" << QStringList{"N2"} << false << QStringList{runs};
    QTest::newRow("start, action") << "action" << QStringList{"N2"} << false << QStringList{};
    QTest::newRow("restart, menu") << "menu" << QStringList{"N13"} << false << QStringList{runs};
    QTest::newRow("slower, menu") << "menu" << QStringList{"N10"} << false << QStringList{runs, "速度:600ms"};
    QTest::newRow("slower, action") << "action" << QStringList{"N10"} << false << QStringList{"速度:600ms"};
    QTest::newRow("faster, menu") << "menu" << QStringList{"N11"} << false << QStringList{runs, "速度:400ms"};
    QTest::newRow("faster, action") << "action" << QStringList{"N11"} << false << QStringList{"速度:400ms"};
    QTest::newRow("normal speed, action") << "action" << QStringList{"N12"} << false << QStringList{"速度:500ms"};
    QTest::newRow("grid, menu") << "menu" << QStringList{"N14"} << false << QStringList{runs, "网格:显示"};
    QTest::newRow("grid, action") << "action" << QStringList{"N14"} << false << QStringList{"网格:显示"};
    QTest::newRow("grid off, menu") << "menu" << QStringList{"N14"} << true << QStringList{runs, "网格:关闭"};
    QTest::newRow("grid off, action") << "action" << QStringList{"N14"} << true << QStringList{"网格:关闭"};
    // Once over the whole exchange: nothing of the first menu's is said again after the second.
    QTest::newRow("slower, then grid, menu")
        << "menu" << QStringList{"N10", "N14"} << false << QStringList{runs, "速度:600ms", runs, "网格:显示"};
}

// In a running game, each command's change is said once, however it was given.
void TestAccessible::changesAreSaidOnce() {
    QFETCH(QString, how);
    QFETCH(QStringList, items);
    QFETCH(bool, gridOn);
    QFETCH(QStringList, said);
    WindowFixture w;
    QVERIFY(QTest::qWaitForWindowActive(&w.form()));
    w.start(); // a tick in between would change nothing a screen reader is told
    w.board().setgrid(gridOn);
    Heard heard(w->Image1());
    for (const QString& item : std::as_const(items)) {
        if (how == "menu") {
            chooseFromTheMenu(w.form(), item);
        } else {
            press(menuItem(w.form(), item));
            QCoreApplication::sendPostedEvents();
        }
    }
    QCOMPARE(heard.told(), said);
    // From a menu the board's focus is reported once the command has run, as Qt does not always
    // report it itself, and the other news follow, so that the report does not cut them short.
    if (how == "menu") {
        qsizetype lastFocus = said.size() - 1;
        while (lastFocus > 0 && !said[lastFocus].startsWith(Heard::focusMark))
            --lastFocus;
        QCOMPARE(heard.lastReport(), said.mid(lastFocus));
    }
}

// The drop ticks change what the board shows, never what it is described as: nothing is said.
void TestAccessible::ticksSayNothing() {
    WindowFixture w;
    QVERIFY(QTest::qWaitForWindowActive(&w.form()));
    w.start();
    Heard heard(w->Image1());
    QSignalSpy painted(&w->Image1(), &TImage::painted);
    for (int tick = 0; tick < 5; ++tick) {
        w.board().ontick();
        QVERIFY(painted.wait());
    }
    QCOMPARE(heard.told(), QStringList{});
}

void TestAccessible::f10OpensTheGameMenu_data() {
    QTest::addColumn<QString>("state");
    for (const char* state : {"before Start", "running", "paused", "over"})
        QTest::newRow(state) << state;
}

// F10 gives the menu bar the keyboard with "游戏" chosen, as Alt does, in every state; Down then
// opens it at "开始", and the game goes on untouched throughout.
void TestAccessible::f10OpensTheGameMenu() {
    QFETCH(QString, state);
    WindowFixture w;
    QVERIFY(QTest::qWaitForWindowActive(&w.form()));
    enter(w, state);
    const Seen before = seen(w.form());
    QTest::keyClick(&w.form(), Qt::Key_F10);
    QMenuBar* bar = w->menuBar();
    QCOMPARE(bar->activeAction(), w->findChild<QMenu*>("N1")->menuAction());
    QCOMPARE(QApplication::focusWidget(), bar);
    QTest::keyClick(bar, Qt::Key_Down);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    QCOMPARE(menu->objectName(), QStringLiteral("N1"));
    QCOMPARE(menu->activeAction(), w.action("N2"));
    QVERIFY(seen(w.form()) == before);
    QTest::keyClick(menu, Qt::Key_Escape);
    QTest::keyClick(bar, Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), &w->Image1());
    QVERIFY(seen(w.form()) == before);
}

// A style whose menu bar has no Alt navigation, as some desktops' styles are.
class NoAltNavigation : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        return hint == SH_MenuBar_AltKeyNavigation ? 0 : QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// Under such a style, where Alt gives the menu bar nothing, F10 opens "游戏" at once.
void TestAccessible::f10OpensTheGameMenuWithoutAltNavigation() {
    NoAltNavigation style; // the window's menu bar uses it, and does not own it
    WindowFixture w;
    QVERIFY(QTest::qWaitForWindowActive(&w.form()));
    w.start();
    w->menuBar()->setStyle(&style);
    const Seen before = seen(w.form());
    QTest::keyClick(&w.form(), Qt::Key_Alt);
    QVERIFY(w->menuBar()->activeAction() == nullptr); // the style at work: Alt does nothing
    QTest::keyClick(&w.form(), Qt::Key_F10);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    QCOMPARE(menu->objectName(), QStringLiteral("N1"));
    QTest::keyClick(menu, Qt::Key_Escape);
    QVERIFY(seen(w.form()) == before);
}

void TestAccessible::actionsAreMenuCommands_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("aboutOpen");
    for (const char* state : {"before Start", "running", "paused", "over"})
        for (const char* item : {"N2", "N13", "N21", "N10", "N11", "N12", "N14", "N9", "N7"}) {
            QTest::addRow("%s, %s", state, item) << state << item << false;
            QTest::addRow("%s with the About box open, %s", state, item) << state << item << true;
        }
}

// The accessibility action on each menu item, in each state, does what the menu table says of its
// command, and returns before any window of its own opens.
void TestAccessible::actionsAreMenuCommands() {
    QFETCH(QString, state);
    QFETCH(QString, item);
    QFETCH(bool, aboutOpen);
    WindowFixture w;
    enter(w, state);
    const Seen before = seen(w.form());
    const auto act = [&] {
        TFormAbout* const box = FormAbout;
        bool ran = false;
        closeNextModal(ran);
        press(menuItem(w.form(), item));
        QVERIFY2(!ran, "the action waited for a window to close");
        QCoreApplication::sendPostedEvents(&w.form(), QEvent::MetaCall);
        QCOMPARE(FormAbout, box); // one box at a time
        if (aboutOpen && item == "N7") // Exit ends the program, the box with it
            QVERIFY(!box->isVisible());
        QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
    };
    if (aboutOpen) {
        whileModal([&](QWidget&) { act(); });
        w.trigger("N9");
    } else {
        act();
    }
    QVERIFY(FormAbout == nullptr);
    const Seen after = seen(w.form());
    QVERIFY(after == expectedAfter(item, before, after));
}

QTEST_MAIN(TestAccessible)
#include "test_accessible.moc"
