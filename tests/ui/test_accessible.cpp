// The windows as a screen reader and a keyboard user meet them: where the focus is, what the
// board and the About box tell, what Tab reaches, and that an accessibility action does what the
// same menu command does and never makes its caller wait for a window to close.

#include "ImageControl.h"
#include "QtTranslations.h"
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
#include <QtTest>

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
    void aboutBoxForAScreenReader();
    void tabStopsAreNamed();
    void linksOpenByKeyAndAction_data();
    void linksOpenByKeyAndAction();
    void actionsAreMenuCommands_data();
    void actionsAreMenuCommands();
    void qtTextsAreChinese();
};

void TestAccessible::initTestCase() {
    QVERIFY2(installQtTranslations(*qApp), "Qt's Chinese translations are not installed");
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
