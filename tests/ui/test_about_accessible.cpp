// The About box as a screen reader and a keyboard user meet it, with the application set up as
// the program sets it up and no main window made first: its roles, names and description, its
// Tab stops, its help read line by line, its links opened by key, click and action, and Qt's
// own texts in Chinese.

#include "Application.h"
#include "URLLabel.h"
#include "UnitFormAbout.h"
#include "WindowFixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

class TestAboutAccessible : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(*qApp); }
    void aboutBoxForAScreenReader();
    void aboutBoxSaysWhatItIs();
    void helpReadsLineByLine();
    void linksAreTabStopsOnly();
    void tabStopsAreNamed();
    void linksOpenByKeyAndAction_data();
    void linksOpenByKeyAndAction();
    void qtTextsAreChinese();
};

// The dialog is modal and lists what a user can see: the named icon, the links as links with an
// action, and not the English help it never shows.
void TestAboutAccessible::aboutBoxForAScreenReader() {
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
void TestAboutAccessible::aboutBoxSaysWhatItIs() {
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
void TestAboutAccessible::helpReadsLineByLine() {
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
void TestAboutAccessible::linksAreTabStopsOnly() {
    UrlCatcher opened;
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
}

// Tab goes round the close button, the two links and the help, each named for a screen reader.
void TestAboutAccessible::tabStopsAreNamed() {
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

void TestAboutAccessible::linksOpenByKeyAndAction_data() {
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
void TestAboutAccessible::linksOpenByKeyAndAction() {
    QFETCH(QString, link);
    QFETCH(int, key);
    UrlCatcher opened;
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
}

// The message that a link cannot be opened has Qt's button, in Chinese like the rest.
void TestAboutAccessible::qtTextsAreChinese() {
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

QTEST_MAIN(TestAboutAccessible)
#include "test_about_accessible.moc"
