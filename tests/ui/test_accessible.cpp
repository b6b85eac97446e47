// The windows as a screen reader and a keyboard user meet them: where the focus is, what the
// board and the About box tell, what Tab reaches, and that an accessibility action does what the
// same menu command does and never makes its caller wait for a window to close.

#include "Application.h"
#include "ImageControl.h"
#include "URLLabel.h"
#include "Udiamonds.h"
#include "UnitFormAbout.h"
#include "WindowFixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace {

// Where a successful open goes instead of a browser or a mail program.
class Opened : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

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

// What a command can change, as the player sees it or the game keeps it.
struct Seen {
    bool started = false;
    bool board = false;
    bool visible = false;
    std::vector<std::vector<std::int32_t>> cells;
    std::array<std::int32_t, 9> shape{};
    std::array<std::int32_t, 5> piece{}; // kind, col, row, tile, state
    std::int32_t score = 0;
    bool running = false;
    std::uint32_t interval = 0;
    bool gridon = false;
    bool operator==(const Seen&) const = default;
};

Seen seen(TFormMain& form) {
    Seen s;
    s.started = form.started;
    s.board = form.board != nullptr;
    s.visible = form.isVisible();
    if (const TDispGroup* b = form.board.get()) {
        const TDiamonds& p = *b->piece;
        s.cells = b->cells;
        s.shape = p.shape.cells;
        s.piece = {p.kind, p.col, p.row, p.tile, p.state};
        s.score = b->score;
        s.running = b->getrunning();
        s.interval = b->getinterval();
        s.gridon = b->gridon;
    }
    return s;
}

// What the windows tell a screen reader, in order, from the accessibility events they send while
// it lives: the text of each notification shown, and "→" with the board's description each time
// the board is reported to have the focus (a screen reader then reads the description out).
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

    QStringList told;

    [[nodiscard]] QStringList notified() const {
        QStringList texts;
        for (const QString& item : told)
            if (!item.startsWith(focusMark))
                texts << item;
        return texts;
    }
    static constexpr QChar focusMark{0x2192};

private:
    static void handle(QAccessibleEvent* event) {
        Heard& heard = *current;
        if (event->type() == QAccessible::ObjectShow)
            if (const auto* note = qobject_cast<const TAnnouncement*>(event->object()))
                heard.told << note->Text();
        if (event->type() == QAccessible::Focus && event->object() == &heard.board_)
            heard.told << focusMark + heard.board_.accessibleDescription();
    }
    static inline Heard* current = nullptr;

    QWidget& board_;
    bool wasActive_;
    QAccessible::UpdateHandler previous_ = nullptr;
};

// Chooses the menu item of that designer name as a keyboard user does: F10 opens the first menu,
// Right goes on to the next, Down to the item, Return chooses it. Returns once the menu has
// closed and what follows its closing has run.
void chooseFromTheMenu(TFormMain& form, const QString& name) {
    QTest::keyClick(&form, Qt::Key_F10);
    const auto* item = form.findChild<QAction*>(name);
    for (int move = 0; move < 4 && QApplication::activePopupWidget() != nullptr; ++move) {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu->actions().contains(item))
            break;
        QTest::keyClick(menu, Qt::Key_Right);
    }
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY2(menu && menu->actions().contains(item), qPrintable(name + " is in no menu F10 reaches"));
    for (int move = 0; move < 8 && menu->activeAction() != item; ++move)
        QTest::keyClick(menu, Qt::Key_Down);
    QCOMPARE(menu->activeAction(), item);
    QTest::keyClick(menu, Qt::Key_Return);
    QVERIFY(QApplication::activePopupWidget() == nullptr);
    QCoreApplication::sendPostedEvents();
}

// Brings a started game (when `state` asks for one) into `state`.
void enter(WindowFixture& w, const QString& state) {
    if (state == "before Start")
        return;
    w.start();
    if (state == "paused" || state == "over")
        w.enterState(state);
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
    void aboutBoxForAScreenReader();
    void tabStopsAreNamed();
    void linksOpenByKeyAndAction_data();
    void linksOpenByKeyAndAction();
    void actionsAreMenuCommands_data();
    void actionsAreMenuCommands();
    void qtTextsAreChinese();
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
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("notified"); // the notifications shown, in order
    QTest::addColumn<QString>("told");         // the board's description as its focus comes back
    const QString runs = QStringLiteral("得分:0，进行中");
    const QString paused = QStringLiteral("得分:0，已暂停");
    // From a menu the board gets the focus back, which reads the new state out: no notification
    // says it again. What else the command changed is notified after that.
    QTest::newRow("pause, menu") << "menu" << "N21" << QStringList{} << paused;
    QTest::newRow("pause, action") << "action" << "N21" << QStringList{paused} << QString();
    QTest::newRow("start, menu") << "menu" << "N2" << QStringList{} << runs;
    QTest::newRow("start, action") << "action" << "N2" << QStringList{} << QString();
    QTest::newRow("restart, menu") << "menu" << "N13" << QStringList{} << runs;
    QTest::newRow("slower, menu") << "menu" << "N10" << QStringList{"速度:600ms"} << runs;
    QTest::newRow("slower, action") << "action" << "N10" << QStringList{"速度:600ms"} << QString();
    QTest::newRow("faster, menu") << "menu" << "N11" << QStringList{"速度:400ms"} << runs;
    QTest::newRow("faster, action") << "action" << "N11" << QStringList{"速度:400ms"} << QString();
    QTest::newRow("normal speed, action") << "action" << "N12" << QStringList{"速度:500ms"} << QString();
    QTest::newRow("grid, menu") << "menu" << "N14" << QStringList{"网格:显示"} << runs;
    QTest::newRow("grid, action") << "action" << "N14" << QStringList{"网格:显示"} << QString();
}

// In a running game, each command's change is told once, however it was given.
void TestAccessible::changesAreSaidOnce() {
    QFETCH(QString, how);
    QFETCH(QString, item);
    QFETCH(QStringList, notified);
    QFETCH(QString, told);
    WindowFixture w;
    QVERIFY(QTest::qWaitForWindowActive(&w.form()));
    w.start(); // a tick in between would change nothing a screen reader is told
    Heard heard(w->Image1());
    if (how == "menu") {
        chooseFromTheMenu(w.form(), item);
    } else {
        press(menuItem(w.form(), item));
        QCoreApplication::sendPostedEvents();
    }
    QCOMPARE(heard.notified(), notified);
    if (told.isEmpty())
        return;
    // The last report of the board's focus tells the state the command left, and the
    // notifications follow it rather than be cut short by it.
    qsizetype lastFocus = -1;
    for (qsizetype i = 0; i < heard.told.size(); ++i)
        if (heard.told[i].startsWith(Heard::focusMark))
            lastFocus = i;
    QVERIFY2(lastFocus >= 0, qPrintable(heard.told.join(" | ")));
    QCOMPARE(heard.told[lastFocus], Heard::focusMark + told);
    QCOMPARE(heard.told.mid(lastFocus + 1), notified);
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
    QCOMPARE(heard.told, QStringList{});
}

void TestAccessible::f10OpensTheGameMenu_data() {
    QTest::addColumn<QString>("state");
    for (const char* state : {"before Start", "running", "paused", "over"})
        QTest::newRow(state) << state;
}

// F10 opens "游戏" with "开始" chosen, in every state, and the game goes on untouched.
void TestAccessible::f10OpensTheGameMenu() {
    QFETCH(QString, state);
    WindowFixture w;
    QVERIFY(QTest::qWaitForWindowActive(&w.form()));
    enter(w, state);
    const Seen before = seen(w.form());
    QTest::keyClick(&w.form(), Qt::Key_F10);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    QCOMPARE(menu->objectName(), QStringLiteral("N1"));
    QCOMPARE(menu->activeAction(), w.action("N2"));
    QVERIFY(seen(w.form()) == before);
    QTest::keyClick(menu, Qt::Key_Escape);
    QVERIFY(seen(w.form()) == before);
}

// The dialog is modal and lists what a user can see: the named icon, the links as links with an
// action, and not the English help it never shows.
void TestAccessible::aboutBoxForAScreenReader() {
    TFormAbout box;
    box.setModal(true);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(&box);
    QCOMPARE(dialog->role(), QAccessible::Dialog);
    QVERIFY(dialog->state().modal);
    QStringList children;
    for (int i = 0; i < dialog->childCount(); ++i)
        children << dialog->child(i)->object()->objectName();
    children.sort();
    QCOMPARE(children, (QStringList{"Button1", "Image1", "Label1", "Label2", "Label5", "Label6", "Memo1",
                                    "RzURLLabel1", "RzURLLabel4"}));
    const auto named = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w); };
    QCOMPARE(named(box.findChild<QWidget*>("Image1"))->text(QAccessible::Name), QStringLiteral("Kelvane 图标"));
    for (const char* name : {"RzURLLabel4", "RzURLLabel1"}) {
        auto* link = box.findChild<TURLLabel*>(name);
        QAccessibleInterface* iface = named(link);
        QCOMPARE(iface->role(), QAccessible::Link);
        QCOMPARE(iface->text(QAccessible::Name), link->text());
        QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // Read with its label: "主页:" or "邮箱:".
        const auto labels = iface->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QVERIFY(labels.first().first->text(QAccessible::Name).endsWith(':'));
    }
}

// Tab goes round the close button, the two links and the help, each named for a screen reader.
void TestAccessible::tabStopsAreNamed() {
    TFormAbout box;
    box.show();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    QStringList stops;
    for (int k = 0; k < 5; ++k) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        stops << focus->objectName();
        QVERIFY2(!QAccessible::queryAccessibleInterface(focus)->text(QAccessible::Name).isEmpty(),
                 qPrintable(focus->objectName()));
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    QCOMPARE(stops, (QStringList{"Button1", "RzURLLabel4", "RzURLLabel1", "Memo1", "Button1"}));
}

void TestAccessible::linksOpenByKeyAndAction_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("key"); // 0: the accessible action
    for (const char* link : {"RzURLLabel4", "RzURLLabel1"}) {
        QTest::addRow("%s Return", link) << link << int(Qt::Key_Return);
        QTest::addRow("%s Space", link) << link << int(Qt::Key_Space);
        QTest::addRow("%s action", link) << link << 0;
    }
}

// Return or Space on a focused link opens it, as its action does; the action returns before the
// link opens, since opening may show a message box with a loop of its own.
void TestAccessible::linksOpenByKeyAndAction() {
    QFETCH(QString, link);
    QFETCH(int, key);
    Opened opened;
    for (const char* scheme : {"https", "http", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &opened, "open");
    TFormAbout box;
    box.show();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    auto* label = box.findChild<TURLLabel*>(link);
    if (key != 0) {
        label->setFocus();
        QTest::keyClick(label, static_cast<Qt::Key>(key));
        QCOMPARE(opened.urls.size(), 1);
    } else {
        QAccessible::queryAccessibleInterface(label)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
        QVERIFY(opened.urls.isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return opened.urls.size() == 1; }));
    }
    QCOMPARE(opened.urls.first(), QUrl(label->URL()));
    QVERIFY(label->Visited());
    QVERIFY(box.isVisible()); // Return opened the link, not the default button
    for (const char* scheme : {"https", "http", "mailto"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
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

// Two windows from one seed in one state: the accessibility action on a menu item leaves the one
// as the menu command leaves the other. The action returns before any window of its own opens.
void TestAccessible::actionsAreMenuCommands() {
    QFETCH(QString, state);
    QFETCH(QString, item);
    QFETCH(bool, aboutOpen);
    WindowFixture byAction;
    WindowFixture byMenu;
    enter(byAction, state);
    enter(byMenu, state);
    const auto act = [&] {
        TFormAbout* const box = FormAbout;
        bool ran = false;
        closeNextModal(ran);
        press(menuItem(byAction.form(), item));
        QVERIFY2(!ran, "the action waited for a window to close");
        QCoreApplication::sendPostedEvents(&byAction.form(), QEvent::MetaCall);
        QCOMPARE(FormAbout, box); // one box at a time
        if (aboutOpen && item == "N7") // Exit ends the program, the box with it
            QVERIFY(!box->isVisible());
        QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
    };
    const auto command = [&] {
        bool ran = false;
        closeNextModal(ran);
        byMenu.trigger(qPrintable(item));
        QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
    };
    if (aboutOpen) {
        whileModal([&](QWidget&) { act(); });
        byAction.trigger("N9");
        whileModal([&](QWidget&) { command(); });
        byMenu.trigger("N9");
    } else {
        act();
        command();
    }
    QVERIFY(FormAbout == nullptr);
    QVERIFY(seen(byAction.form()) == seen(byMenu.form()));
}

// The message that a link cannot be opened has Qt's button, in Chinese like the rest.
void TestAccessible::qtTextsAreChinese() {
    WindowFixture w;
    QString button;
    whileModal([&](QWidget& box) {
        whileModal([&](QWidget& shown) {
            if (auto* note = qobject_cast<QMessageBox*>(&shown))
                button = note->buttons().value(0) ? note->buttons().value(0)->text() : QString();
        });
        QTest::mouseClick(box.findChild<TURLLabel*>("RzURLLabel4"), Qt::LeftButton);
    });
    w.trigger("N9");
    QCOMPARE(button, QStringLiteral("确定"));
}

QTEST_MAIN(TestAccessible)
#include "test_accessible.moc"
