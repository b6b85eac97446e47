/*
 * Builds and shows a main window for a test, then drives it through its QAction objects and reads
 * colours back from its canvas. Commands run inside the caller's call, so one that opens a modal
 * window blocks there. Code meant for that window must therefore be queued with whileModal before
 * the command is triggered.
 */
#include "WindowFixture.h"

#include "Bitmap.h"
#include "ImageControl.h"
#include "Udiamonds.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QTimer>
#include <QtTest>

WindowFixture::WindowFixture(std::uint32_t seed) {
    form_ = std::make_unique<TFormMain>();
    form_->pieceSeed = seed;
    form_->show();
    if (!QTest::qWaitForWindowExposed(form_.get()))
        qFatal("the main window never showed");
}

WindowFixture::~WindowFixture() = default;

QAction* WindowFixture::action(const char* name) const {
    return form_->findChild<QAction*>(name);
}

void WindowFixture::trigger(const char* name) {
    triggerMenuItem(*form_, name);
}

void triggerMenuItem(TFormMain& window, const char* name) {
    auto* item = window.findChild<QAction*>(name);
    if (item == nullptr)
        qFatal("no menu item %s", name);
    item->trigger();
    // Runs calls queued to the window itself, leaving its other posted events waiting.
    QCoreApplication::sendPostedEvents(&window, QEvent::MetaCall);
}

void WindowFixture::endGame() {
    TDispGroup& game = board();
    for (int r = game.top; r < game.top + 3; ++r)
        for (int c = game.left; c < game.right; ++c)
            game.cells[r][c] = cellBlock;
    // Must follow the fill, so that the new piece meets occupied cells.
    game.newpiece();
}

// "running", like any unlisted state, changes nothing.
void WindowFixture::enterState(const QString& state) {
    if (state == "paused")
        trigger("N21");
    else if (state == "over")
        endGame();
    else if (state == "exited")
        trigger("N7");
}

TColor WindowFixture::pixel(int x, int y) {
    return form_->Image1().Canvas().Pixels(x, y);
}

TColor WindowFixture::tileColour(int tile) {
    TBitmap sheet;
    if (!sheet.LoadFromResourceID(tileSheetResource))
        qFatal("tile sheet missing");
    const int t = standardTileSize;
    // Tile number sheetColumns starts the second row, so its centre is (t / 2, t + t / 2).
    return sheet.Canvas().Pixels(tile % sheetColumns * t + t / 2, tile / sheetColumns * t + t / 2);
}

void whileModal(std::function<void(QWidget& modal)> inside, bool closeAfter) {
    // The zero timer fires in the next event loop to run, so whatever `inside` captures by
    // reference must live until then.
    QTimer::singleShot(0, [inside = std::move(inside), closeAfter] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            qWarning("no modal window is open");
            return;
        }
        inside(*modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal);
            closeAfter && dialog != nullptr && dialog->isVisible())
            dialog->reject();
    });
}

namespace {

// The schemes a link label hands to the desktop.
constexpr const char* linkSchemes[] = {"https", "http", "mailto"};

} // namespace

UrlCatcher::UrlCatcher() {
    // Handlers are process-wide, one per scheme: a second catcher would replace the first.
    for (const char* scheme : linkSchemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
}

UrlCatcher::~UrlCatcher() {
    for (const char* scheme : linkSchemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}
