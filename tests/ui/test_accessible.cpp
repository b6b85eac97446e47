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
#include <QPlainTextEdit>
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

// Chooses the menu item of that designer name as a keyboard user does: F10 to the menu bar,
// Right to the item's menu, Down into it and on to the item, Return. Returns once the menu has
// closed and what follows its closing has run.
void chooseFromTheMenu(TFormMain& form, const QString& name) {
    QMenuBar* bar = form.menuBar();
    const auto* item = form.findChild<QAction*>(name);
    QTest::keyClick(&form, Qt::Key_F10);
    for (int move = 0; move < 4 && bar->activeAction() && !bar->activeAction()->menu()->actions().contains(item);
         ++move)
        QTest::keyClick(bar, Qt::Key_Right);
    QTest::keyClick(bar, Qt::Key_Down);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY2(menu && menu->actions().contains(item), qPrintable(name + " is in no menu F10 reaches"));
    for (int move = 0; move < 8 && menu->activeAction() != item; ++move)
        QTest::keyClick(menu, Qt::Key_Down);
    QCOMPARE(menu->activeAction(), item);
    QTest::keyClick(menu, Qt::Key_Return);
    QVERIFY(QApplication::activePopupWidget() == nullptr);
    QCoreApplication::sendPostedEvents();
}

// Brings a started game (when `state` asks for one) into `state`: a game with a score, sped up to
// 300 ms and with the grid on, so that what a command keeps or resets shows.
void enter(WindowFixture& w, const QString& state) {
    if (state == "before Start")
        return;
    w.start();
    w.board().setinterval(300);
    w.board().setgrid(true);
    w.board().score = 45;
    if (state == "paused" || state == "over")
        w.enterState(state);
}

// The cells of a new or restarted board, from the rules: walls in columns 0 and 15 and rows 1 and
// 20, between them empty, and row 0 above the top wall empty.
std::vector<std::vector<std::int32_t>> freshCells() {
    std::vector<std::vector<std::int32_t>> cells(21, std::vector<std::int32_t>(16, 0));
    for (int row = 1; row <= 20; ++row)
        for (int col = 0; col <= 15; ++col)
            cells[row][col] = row == 1 || row == 20 || col == 0 || col == 15 ? 1 : 0;
    return cells;
}

// What the menu item's command leaves of `before`, as the menu table states it. A new piece
// (after Start and Restart) is at its spawn place, column 7 of row 2, falling; its shape and
// tile are the seed's, taken from `after` once they are in range.
Seen expectedAfter(const QString& item, const Seen& before, const Seen& after) {
    Seen e = before;
    const auto newPiece = [&] {
        e.cells = freshCells();
        const bool inRange = after.piece[0] >= 1 && after.piece[0] <= 7 && after.piece[3] >= 4 && after.piece[3] <= 14;
        e.piece = {inRange ? after.piece[0] : 0, 7, 2, inRange ? after.piece[3] : 0, 1};
        e.shape = after.shape;
        e.running = true;
    };
    if (item == "N2") { // Start: a new game at the start speed, without the grid, at score 0
        e.started = e.board = true;
        newPiece();
        e.score = 0;
        e.interval = 500;
        e.gridon = false;
    } else if (item == "N7") { // Exit: the board released and the window closed
        e = Seen{};
        e.started = before.started;
    } else if (!before.started || item == "N9") {
        // nothing before a game; About only shows its box
    } else if (item == "N13") {
        newPiece(); // score, speed and grid kept
    } else if (item == "N21") {
        e.running = !before.running;
    } else if (item == "N10") {
        e.interval = before.interval + 100;
    } else if (item == "N11") {
        e.interval = before.interval > 101 ? before.interval - 100 : 1;
    } else if (item == "N12") {
        e.interval = 500;
    } else if (item == "N14") {
        e.gridon = !before.gridon;
    }
    return e;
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
    void aboutBoxSaysWhatItIs();
    void helpReadsLineByLine();
    void linksAreTabStopsOnly();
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
        QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // Labelled by "主页:" or "邮箱:", and named with that label, as screen readers read a
        // link by its name alone.
        const auto labels = iface->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        const QString label = labels.first().first->text(QAccessible::Name);
        QVERIFY(label.endsWith(':'));
        QCOMPARE(iface->text(QAccessible::Name), label + ' ' + link->text());
    }
}

// Opened by its command, the box describes itself with the game's name and version, which a
// screen reader says with the dialog's name as it opens.
void TestAccessible::aboutBoxSaysWhatItIs() {
    WindowFixture w;
    QString description;
    whileModal([&](QWidget& box) {
        description = QAccessible::queryAccessibleInterface(&box)->text(QAccessible::Description);
    });
    w.trigger("N9");
    QCOMPARE(description, QStringLiteral("Kelvane(简洁版) (Ver 2.9)"));
}

// The keyboard help takes the caret: Down moves it a line at a time, and a screen reader reads
// the line it comes to.
void TestAccessible::helpReadsLineByLine() {
    TFormAbout box;
    box.show();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    auto* help = box.findChild<QPlainTextEdit*>("Memo1");
    help->setFocus(Qt::TabFocusReason);
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(help)->textInterface();
    QVERIFY(text != nullptr);
    const QStringList lines = help->toPlainText().split('\n');
    QCOMPARE(lines.size(), 4);
    for (qsizetype line = 0; line < lines.size(); ++line) {
        int start = -1;
        int end = -1;
        QCOMPARE(text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end).trimmed(),
                 lines[line].trimmed());
        QTest::keyClick(help, Qt::Key_Down);
    }
    QVERIFY(help->isReadOnly());
}

// A click opens a link and leaves the focus where it was, so that Return still closes the box
// with its default button; a held Return on a focused link opens it once and leaves the box open.
void TestAccessible::linksAreTabStopsOnly() {
    Opened opened;
    for (const char* scheme : {"https", "http", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &opened, "open");
    TFormAbout box;
    box.show();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    auto* link = box.findChild<TURLLabel*>("RzURLLabel4");
    auto* close = box.findChild<QPushButton*>("Button1");
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(opened.urls.size(), 1);
    QCOMPARE(QApplication::focusWidget(), close);
    link->setFocus(Qt::TabFocusReason);
    QTest::keyPress(link, Qt::Key_Return);
    for (int repeat = 0; repeat < 3; ++repeat) {
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(link, &held);
    }
    QTest::keyRelease(link, Qt::Key_Return);
    QCOMPARE(opened.urls.size(), 2);
    QVERIFY(box.isVisible());
    close->setFocus(Qt::TabFocusReason);
    QTest::keyClick(close, Qt::Key_Return);
    QVERIFY(!box.isVisible());
    for (const char* scheme : {"https", "http", "mailto"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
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
