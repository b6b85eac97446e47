// The About box: its version text, its look, and how it sits modally over a running game.

#include "ImageControl.h"
#include "LinkInks.h"
#include "UPub_Version.h"
#include "URLLabel.h"
#include "Udiamonds.h"
#include "UnitFormAbout.h"
#include "WindowFixture.h"

#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

namespace {

// Polls from inside the modal loop until `done` holds or `limitMs` has passed, then closes
// the box. Only the box's own loop runs meanwhile.
void pollInsideBox(QWidget& box, std::function<bool()> done, bool& succeeded) {
    // The function returns at once and the timer does the work later, so whatever `succeeded` and
    // `done` refer to must live until the box has closed.
    constexpr int pollMs = 10;
    constexpr qint64 limitMs = 5000;
    // As a child of the box, the timer is deleted with it and cannot fire on a destroyed box.
    auto* poll = new QTimer(&box);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(poll, &QTimer::timeout, &box, [&box, poll, clock, done = std::move(done), &succeeded] {
        // The condition is tested before the time limit, so a last tick after 5000 ms can still
        // succeed; otherwise `succeeded` is left false and the box closes anyway.
        succeeded = done();
        if (succeeded || clock.elapsed() > limitMs) {
            poll->stop();
            box.close();
        }
    });
    poll->start(pollMs);
}

// The desktop's palette with `face` as its window, button and base colour, and text that reads
// on it.
QPalette desktopLook(QPalette look, const QColor& face) {
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base})
        look.setColor(role, face);
    look.setColor(QPalette::WindowText, face.lightness() < 128 ? Qt::white : Qt::black);
    return look;
}

// The colour of `link`'s underline as the open box shows it, checked to run on `face`.
QColor underlineInk(QWidget& box, const TURLLabel& link, const QColor& face) {
    const QImage shown = box.grab().toImage();
    const QPoint underline = link.geometry().topLeft() + QPoint(1, link.CaptionSize().height() - 1);
    if (shown.pixelColor(underline + QPoint(0, 1)) != face)
        return {}; // not on the face: no ink to speak of
    return shown.pixelColor(underline);
}

} // namespace

class TestAboutBox : public QObject {
    Q_OBJECT

private slots:
    void replaceVersion_data();
    void replaceVersion();
    void showsTheVersionEveryTime();
    void childBounds_data();
    void childBounds();
    void look();
    void gameKeepsFallingBehindTheBox();
    void keysGoToTheBox();
    void manyOpenings();
    void linkWithoutAProgramSaysSo();
    void linksReadOnEveryDesktop_data();
    void linksReadOnEveryDesktop();
    void linksFollowAPaletteSwitch_data();
    void linksFollowAPaletteSwitch();
    void focusedLinkShowsItsFrame();
};

// The rows require that the token is replaced in either letter case and at each occurrence, and
// that a token lacking one of its dollar signs stays as it is.
void TestAboutBox::replaceVersion_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("caption") << "(Ver $V$)"
                             << "(Ver 2.9)";
    QTest::newRow("no token") << "Kelvane(简洁版)"
                              << "Kelvane(简洁版)";
    QTest::newRow("both cases") << "$V$ and $v$"
                                << "2.9 and 2.9";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("broken token") << "$V and V$"
                                  << "$V and V$";
}

void TestAboutBox::replaceVersion() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(ReplaceVersion(text, QStringLiteral("2.9")), expected);
}

void TestAboutBox::showsTheVersionEveryTime() {
    WindowFixture w;
    // The second round shows that a new box replaces the token again after FormAbout went back to
    // null.
    for (int opening = 0; opening < 2; ++opening) {
        QString version;
        QString title;
        // A failing QCOMPARE in this lambda only leaves the lambda: version and title stay empty,
        // whileModal still rejects the box, and the test goes on to the checks after the trigger.
        whileModal([&](QWidget& modal) {
            QCOMPARE(&modal, static_cast<QWidget*>(FormAbout));
            QCOMPARE(modal.parentWidget(), &w.form());
            version = FormAbout->Label2().text();
            title = FormAbout->windowTitle();
            modal.findChild<QPushButton*>("Button1")->click();
        });
        w.trigger("N9");
        // This literal is the version the program itself reports, and manyOpenings compares with
        // it too, so both change along with the version.
        QCOMPARE(version, QStringLiteral("(Ver 2.9)"));
        QCOMPARE(title, QStringLiteral("关于"));
        QVERIFY(FormAbout == nullptr);
        QVERIFY(w->findChildren<TFormAbout*>().isEmpty());
    }
}

void TestAboutBox::childBounds_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("bounds");
    QTest::newRow("Image1") << "Image1" << QRect(136, 8, 32, 32);
    QTest::newRow("Label1") << "Label1" << QRect(72, 50, 144, 16);
    QTest::newRow("Label2") << "Label2" << QRect(127, 70, 50, 15);
    QTest::newRow("Label5") << "Label5" << QRect(69, 90, 27, 15);
    QTest::newRow("RzURLLabel4") << "RzURLLabel4" << QRect(101, 89, 147, 13);
    QTest::newRow("Label6") << "Label6" << QRect(8, 114, 88, 13);
    QTest::newRow("RzURLLabel1") << "RzURLLabel1" << QRect(100, 113, 119, 13);
    QTest::newRow("Memo1") << "Memo1" << QRect(51, 136, 246, 72);
    QTest::newRow("Memo2") << "Memo2" << QRect(51, 136, 246, 72);
    QTest::newRow("Button1") << "Button1" << QRect(240, 216, 75, 25);
}

void TestAboutBox::childBounds() {
    QFETCH(QString, name);
    QFETCH(QRect, bounds);
    TFormAbout box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const auto* child = box.findChild<QWidget*>(name);
    QVERIFY(child);
    if (const auto* link = qobject_cast<const TURLLabel*>(child)) {
        // A link keeps its place and grows where its caption needs more room.
        QCOMPARE(child->pos(), bounds.topLeft());
        // expandedTo takes the larger value of each dimension: bounds of 119x13 with a caption of
        // 130x12 require 130x13.
        QCOMPARE(child->size(), bounds.size().expandedTo(link->CaptionSize()));
    } else {
        QCOMPARE(child->geometry(), bounds);
    }
    // Memo1 and Memo2 share the same rectangle, so just one of them may be visible.
    QCOMPARE(child->isVisible(), name != "Memo2");
}

void TestAboutBox::look() {
    TFormAbout box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.size(), QSize(319, 245));
    // Equal minimum and maximum sizes mean that the box cannot be resized.
    QCOMPARE(box.minimumSize(), box.maximumSize());
    const Qt::WindowFlags flags = box.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
    QCOMPARE(box.font().family(), QStringLiteral("Arial"));
    QCOMPARE(box.font().pixelSize(), 12);
    const auto* title = box.findChild<QLabel*>("Label1");
    QCOMPARE(title->font().pixelSize(), 13);
    QVERIFY(title->font().bold());
    // alignment() also carries the vertical flags, so they are masked off before comparing.
    QCOMPARE(box.findChild<QLabel*>("Label5")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(box.findChild<QLabel*>("Label6")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QVERIFY(!box.findChild<QLabel*>("Image1")->pixmap().isNull());
    QCOMPARE(box.findChild<QLabel*>("Image1")->pixmap().size(), QSize(32, 32));
    for (const char* name : {"RzURLLabel4", "RzURLLabel1"}) {
        const auto* link = box.findChild<TURLLabel*>(name);
        QVERIFY(link);
        QCOMPARE(link->font().family(), QStringLiteral("Verdana"));
        QCOMPARE(link->font().pixelSize(), 11);
        QVERIFY(link->font().underline());
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0x3C, 0x3C, 0x78));
        QVERIFY(!link->autoFillBackground());
    }
    const auto* home = box.findChild<TURLLabel*>("RzURLLabel4");
    QVERIFY(home->text().startsWith("http"));
    QCOMPARE(home->URL(), home->text());
    const auto* mail = box.findChild<TURLLabel*>("RzURLLabel1");
    QVERIFY(mail->text().contains('@'));
    QCOMPARE(mail->URL(), "mailto:" + mail->text());
    const auto* close = box.findChild<QPushButton*>("Button1");
    QVERIFY(close->isDefault());
    QCOMPARE(QApplication::focusWidget(), close);
    QVERIFY(box.findChild<QPlainTextEdit*>("Memo1")->isReadOnly());
}

void TestAboutBox::gameKeepsFallingBehindTheBox() {
    WindowFixture w;
    w.start();
    // A short interval lets the piece drop well within the time limit of pollInsideBox.
    w.board().setinterval(20);
    int rowBefore = -1;
    bool fell = false;
    whileModal(
        [&](QWidget& modal) {
            // The row is read inside the modal loop, so a drop from before the box opened does not
            // count: starting from row 3, only row 4 or lower sets `fell`.
            rowBefore = w.board().piece->row;
            // The poll closes the box itself, which is why whileModal gets false for closeAfter;
            // rejecting the box right after this call would end it before the first tick.
            pollInsideBox(
                modal, [&] { return w.board().piece->row > rowBefore; }, fell);
        },
        false);
    w.trigger("N9");
    QVERIFY(fell);
    QVERIFY(FormAbout == nullptr);
    QVERIFY(w.board().getrunning());
}

void TestAboutBox::keysGoToTheBox() {
    WindowFixture w;
    w.start();
    w.trigger("N21"); // paused, so that only keys could move the piece
    const int col = w.board().piece->col;
    bool closedByReturn = false;
    whileModal(
        [&](QWidget& modal) {
            // These two keys are aimed at the main window while the box is modal. The column and
            // getrunning checks after the trigger would catch a key that moved the piece or ended
            // the pause.
            QTest::keyClick(&w->Image1(), Qt::Key_Left);
            QTest::keyClick(&w.form(), Qt::Key_Return);
            // Return in the box presses its default button, which closes it.
            QTest::keyClick(&modal, Qt::Key_Return);
            // This is read before whileModal rejects a box that is still open; afterwards it would
            // be hidden in either case.
            closedByReturn = !modal.isVisible();
        },
        true);
    w.trigger("N9");
    QVERIFY(closedByReturn);
    QCOMPARE(w.board().piece->col, col);
    QVERIFY(!w.board().getrunning());
    // With the box gone, keys reach the game again.
    QTest::keyClick(&w->Image1(), Qt::Key_Left);
    // Without this counter-check, the unchanged column above would also pass if Left never moved a
    // paused piece.
    QCOMPARE(w.board().piece->col, col - 1);
}

void TestAboutBox::manyOpenings() {
    WindowFixture w;
    w.start();
    for (int opening = 0; opening < 50; ++opening) {
        // A QPointer turns null when its object is destroyed, so it can be tested after the box is
        // gone, where a plain pointer would dangle.
        QPointer<TFormAbout> seen;
        QString version;
        // The lambda leaves the box open; the default closeAfter closes it.
        whileModal([&](QWidget&) {
            seen = FormAbout;
            version = FormAbout->Label2().text();
        });
        w.trigger("N9");
        // If the lambda never ran, `seen` would be null as well, but the empty version fails here
        // first.
        QCOMPARE(version, QStringLiteral("(Ver 2.9)"));
        QVERIFY(seen.isNull()); // released when it closed
        QVERIFY(FormAbout == nullptr);
    }
    // Each box was released when it closed.
    QVERIFY(w->findChildren<TFormAbout*>().isEmpty());
    // Searching for QDialog also finds dialogs of other types left behind as children of the
    // window.
    QVERIFY(w->findChildren<QDialog*>().isEmpty());
}

// The offscreen platform has no program for any address, as a desktop without a browser or a
// mail program: a click on either link tells the player so in a message over the box.
void TestAboutBox::linkWithoutAProgramSaysSo() {
    WindowFixture w;
    for (const char* name : {"RzURLLabel4", "RzURLLabel1"}) {
        QString message;
        QString address;
        // Starts as true so that the final check fails if the lambda never gets to read the real
        // state.
        bool visited = true;
        whileModal([&](QWidget& box) {
            auto* link = box.findChild<TURLLabel*>(name);
            address = link->Address();
            // The inner whileModal is armed before the click, so its timer fires in the message's
            // own loop, where the message is the active modal window. It stores the text and
            // closes the message, the click returns, and then the outer whileModal closes the box.
            whileModal([&](QWidget& shown) {
                if (auto* note = qobject_cast<QMessageBox*>(&shown))
                    message = note->text();
            });
            QTest::mouseClick(link, Qt::LeftButton);
            visited = link->Visited();
        });
        w.trigger("N9");
        QVERIFY(message.contains(address));
        QVERIFY(message.startsWith(QStringLiteral("无法打开链接")));
        QVERIFY(!visited); // the visited colour only follows a successful open
    }
}

void TestAboutBox::linksReadOnEveryDesktop_data() {
    QTest::addColumn<QColor>("face");  // the desktop's window and button face
    QTest::addColumn<QColor>("ink");   // the unvisited link's colour on it
    QTest::addColumn<QColor>("visited");
    for (const LinkInks& row : linkInks)
        QTest::newRow(row.face) << row.window << row.link << row.visited;
}

// On the light face the links were made for they keep their colours, on a dark one they take a
// colour that reads (at least 4.5 : 1), and either way their underline is drawn in it: read off
// the box as it shows, below each link's caption.
void TestAboutBox::linksReadOnEveryDesktop() {
    QFETCH(QColor, face);
    QFETCH(QColor, ink);
    QFETCH(QColor, visited);
    const QPalette desktop = QApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(desktop); });
    QApplication::setPalette(desktopLook(desktop, face));
    TFormAbout box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    UrlCatcher browser; // opening succeeds, and the link shows its visited colour
    for (const char* name : {"RzURLLabel4", "RzURLLabel1"}) {
        auto* link = box.findChild<TURLLabel*>(name);
        for (const QColor& expected : {ink, visited}) {
            const QColor drawn = underlineInk(box, *link, face);
            QVERIFY2(wcagRatio(drawn, face) >= 4.5, qPrintable(drawn.name()));
            QCOMPARE(drawn, expected);
            QVERIFY(link->Open() || link->Visited());
        }
    }
}

void TestAboutBox::linksFollowAPaletteSwitch_data() {
    QTest::addColumn<bool>("desktopWide"); // the whole desktop's palette switched, or the box's
    QTest::newRow("the box's palette") << false;
    QTest::newRow("the desktop's palette") << true;
}

// Light turned to dark while the box is open, as Windows, GNOME and KDE switch live: the links
// take the inks that read on the new face, the visited one too, and back again.
void TestAboutBox::linksFollowAPaletteSwitch() {
    QFETCH(bool, desktopWide);
    const LinkInks& light = linkInks[0];
    const LinkInks& dark = linkInks[2];
    const QPalette desktop = QApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(desktop); });
    QApplication::setPalette(desktopLook(desktop, light.window));
    TFormAbout box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    auto* home = box.findChild<TURLLabel*>("RzURLLabel4");
    auto* mail = box.findChild<TURLLabel*>("RzURLLabel1");
    UrlCatcher browser;
    QVERIFY(mail->Open());
    const auto switchTo = [&](const LinkInks& row) {
        if (desktopWide) {
            QApplication::setPalette(desktopLook(desktop, row.window));
            QCoreApplication::processEvents(); // the windows hear of it from the event loop
        } else
            box.setPalette(desktopLook(box.palette(), row.window));
    };
    for (const LinkInks* row : {&dark, &light}) {
        switchTo(*row);
        QCOMPARE(underlineInk(box, *home, row->window), row->link);
        QCOMPARE(underlineInk(box, *mail, row->window), row->visited);
    }
}

// Tab brings the focus to the home-page link, which then shows the style's focus frame around
// its caption, so that a keyboard user sees which link Return opens; the frame goes with the
// focus.
void TestAboutBox::focusedLinkShowsItsFrame() {
    TFormAbout box;
    box.show();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    auto* home = box.findChild<TURLLabel*>("RzURLLabel4");
    const QImage unfocused = home->grab().toImage();
    QTest::keyClick(&box, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), home);
    const QImage focused = home->grab().toImage();
    // The frame: pixels changed on each of the label's four edges, and nowhere only inside.
    const QRect r = focused.rect();
    const auto changedOn = [&](QPoint from, QPoint step, int count) {
        for (int i = 0; i < count; ++i)
            if (focused.pixel(from + step * i) != unfocused.pixel(from + step * i))
                return true;
        return false;
    };
    QVERIFY(changedOn(r.topLeft(), {1, 0}, r.width()));
    QVERIFY(changedOn(r.bottomLeft(), {1, 0}, r.width()));
    QVERIFY(changedOn(r.topLeft(), {0, 1}, r.height()));
    QVERIFY(changedOn(r.topRight(), {0, 1}, r.height()));
    QTest::keyClick(&box, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != home);
    QCOMPARE(home->grab().toImage(), unfocused);
}

// The Q_OBJECT class is defined in this source file, so its moc output has to be included here,
// after the class.
QTEST_MAIN(TestAboutBox)
#include "test_aboutbox.moc"
