#include "UFormMain.h"

#include "Accessibility.h"
#include "Bitmap.h"
#include "ImageControl.h"
#include "KelvaneAddresses.h"
#include "KeyCodes.h"
#include "MenuBarKeyboard.h"
#include "UPub_Version.h"
#include "Udiamonds.h"
#include "UnitFormAbout.h"
#include "WindowPlacement.h"
#include "WindowShowing.h"
#include "ui_UFormMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

namespace {

constexpr int windowFontPixels = 12;

// What a screen reader says of the board: the score and whether the game runs.
const QString notStartedText = QStringLiteral("未开始");
const QString describedText = QStringLiteral("得分:%1，%2");
const QString runningText = QStringLiteral("进行中");
const QString pausedText = QStringLiteral("已暂停");
const QString overText = QStringLiteral("游戏结束");
// What a screen reader says when the speed or the grid changes.
const QString speedText = QStringLiteral("速度:%1ms");
const QString gridOnText = QStringLiteral("网格:显示");
const QString gridOffText = QStringLiteral("网格:关闭");

// Shift, Control, Alt and the like mean nothing to the game; they are left to the window,
// so that Alt still opens the menu bar.
[[nodiscard]] bool isModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_AltGr ||
           key == Qt::Key_Meta;
}

} // namespace

TFormMain::TFormMain(QWidget* parent)
    : QMainWindow(parent), sheetResource(tileSheetResource), ui(std::make_unique<Ui::TFormMain>()) {
    ui->setupUi(this);
    applyLook();
    nameSeparators();
    connectMenu();
    connectBoard();
    // The window always takes exactly the size its contents ask for, so the image keeps the
    // size it is given whatever the frame, menu and status bar measure on this system.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    CentreOnScreen(*this);
    qApp->installEventFilter(this);
    // The board has the keyboard focus from the start, so that a screen reader follows it.
    ui->Image1->setFocus();
}

TFormMain::~TFormMain() {
    qApp->removeEventFilter(this);
    board.reset();
}

TImage& TFormMain::Image1() const {
    return *ui->Image1;
}

void TFormMain::applyLook() {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    QPalette look = palette();
    look.setColor(QPalette::Window, look.color(QPalette::Button));
    setPalette(look);
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(windowFontPixels);
    setFont(arial);
    ui->StatusBar1->setSizeGripEnabled(false);
}

void TFormMain::nameSeparators() {
    // Designer leaves separators unnamed; give them their menu item names.
    const auto nameFirstSeparator = [](QMenu* menu, const QString& name) {
        for (QAction* action : menu->actions())
            if (action->isSeparator()) {
                action->setObjectName(name);
                return;
            }
    };
    nameFirstSeparator(ui->N1, QStringLiteral("N3"));
    nameFirstSeparator(ui->N5, QStringLiteral("N6"));
}

void TFormMain::connectMenu() {
    const auto bind = [this](QAction* action, void (TFormMain::*handler)()) {
        connect(action, &QAction::triggered, this, handler);
        // Pausing and the speed commands draw nothing, so the description follows them here.
        connect(action, &QAction::triggered, this, &TFormMain::describeBoard);
    };
    bind(ui->N2, &TFormMain::N2Click);
    bind(ui->N13, &TFormMain::N13Click);
    bind(ui->N21, &TFormMain::N21Click);
    bind(ui->N10, &TFormMain::N10Click);
    bind(ui->N11, &TFormMain::N11Click);
    bind(ui->N12, &TFormMain::N12Click);
    bind(ui->N14, &TFormMain::N14Click);
    // The About box runs a loop of its own until it closes. It opens once the command has
    // returned, so that whoever gave the command, a screen reader's action among them, is not
    // kept waiting for the box to close.
    connect(ui->N9, &QAction::triggered, this, &TFormMain::N9Click, Qt::QueuedConnection);
    bind(ui->N7, &TFormMain::N7Click);
}

void TFormMain::connectBoard() {
    // Every change of score or state is drawn, so the description follows the board's frames.
    connect(ui->Image1, &TImage::painted, this, &TFormMain::describeBoard);
    // Once the first frame is on screen, never before it, the start of a game is played once off
    // screen: the window shows as soon as a bare one would, and Start then finds the tile sheet
    // decoded, the drawing code loaded and the image's memory ready.
    connect(
        ui->Image1, &TImage::painted, this, [this] { QTimer::singleShot(0, this, &TFormMain::rehearseStart); },
        Qt::SingleShotConnection);
    describeBoard();
}

void TFormMain::rehearseStart() {
    if (started)
        return; // the player was quicker; nothing is left to make ready
    TBitmap sheet;
    if (!sheet.LoadFromResourceID(sheetResource))
        return; // Start reports it
    TDispGroup scratch(sheet, standardBoard, 0);
    ui->Image1->Reserve(QSize(scratch.imagewidth(), scratch.imageheight()));
    QImage surface(scratch.imagewidth(), scratch.imageheight(), QImage::Format_RGB32);
    TCanvas canvas(surface);
    scratch.canvas = &canvas;
    startgame(scratch);
}

void TFormMain::describeBoard() {
    QString description = notStartedText;
    if (board) {
        const QString state = board->isover() ? overText : board->getrunning() ? runningText : pausedText;
        description = describedText.arg(board->score).arg(state);
    }
    ui->Image1->Describe(description);
}

void TFormMain::fitToImage(QSize imageSize) {
    ui->Image1->setFixedSize(imageSize);
    // Settle the layouts from the image outwards now, not at the next turn of the event loop,
    // so that the window has its final size when this returns. The fixed-size constraint makes
    // the window exactly as large as its contents ask.
    ui->Panel1Layout->activate();
    ui->ClientLayout->activate();
    layout()->activate();
}

// ---- Games ----

void TFormMain::gamestart() {
    board.reset();
    TBitmap sheet; // released on every path
    if (!sheet.LoadFromResourceID(sheetResource)) {
        QMessageBox::critical(this, windowTitle(),
                              QStringLiteral("无法载入图块位图(资源 %1)，游戏不能开始。").arg(sheetResource));
        return;
    }
    board = std::make_unique<TDispGroup>(sheet, standardBoard, pieceSeed);
    started = true;
    init();
    // The board is described before it takes the focus, which a screen reader then reads out.
    describeBoard();
    ui->Image1->setFocus();
}

void TFormMain::init() {
    const QSize image(board->imagewidth(), board->imageheight());
    fitToImage(image);
    // Taken once the image has its size, so that its picture is made at that size only once.
    board->canvas = &ui->Image1->Canvas();
    ui->Image1->Picture().Bitmap().SetSize(image.width(), image.height());
    startgame(*board);
}

void TFormMain::progexit() {
    board.reset();
    // Exit ends the program even when it comes with the About box open (from a screen
    // reader's action, as the box keeps mouse and keys for itself).
    if (FormAbout != nullptr)
        FormAbout->reject();
    close();
}

void TFormMain::closeEvent(QCloseEvent* event) {
    // The close box ends the game the same way Exit does.
    board.reset();
    QMainWindow::closeEvent(event);
}

// ---- Menu commands ----

void TFormMain::N2Click() {
    gamestart();
}

void TFormMain::N13Click() {
    if (playing())
        board->restart();
}

void TFormMain::N21Click() {
    if (playing())
        board->setrunning(!board->getrunning());
}

void TFormMain::N10Click() {
    if (playing())
        setSpeed(slowerinterval(board->getinterval()));
}

void TFormMain::N11Click() {
    if (playing())
        setSpeed(fasterinterval(board->getinterval()));
}

void TFormMain::N12Click() {
    if (playing())
        setSpeed(TDispGroup::startInterval);
}

void TFormMain::setSpeed(std::uint32_t interval) {
    board->setinterval(interval);
    ui->Image1->Announce(speedText.arg(board->getinterval()));
}

void TFormMain::N14Click() {
    if (!playing())
        return;
    board->setgrid(!board->gridon);
    ui->Image1->Announce(board->gridon ? gridOnText : gridOffText);
}

void TFormMain::N9Click() {
    if (FormAbout != nullptr) {
        FormAbout->activateWindow(); // one box at a time
        return;
    }
    auto box = std::make_unique<TFormAbout>(this);
    FormAbout = box.get();
    QLabel& version = box->Label2();
    version.setText(ReplaceVersion(version.text(), QString::fromUtf8(kelvaneVersion)));
    // The pointer is cleared before the box is released, on every path.
    RunModalBox(std::move(box), [this] {
        FormAbout = nullptr;
        if (!isVisible())
            return; // Exit came while the box was open
        // Without a window manager the keyboard focus would stay with the closed box's window,
        // and keys would reach nothing until the player clicked the game again. The board takes
        // it back.
        activateWindow();
        ui->Image1->setFocus();
    });
}

void TFormMain::N7Click() {
    progexit();
}

// ---- Keys ----

void TFormMain::FormKeyDown(int key) {
    if (!playing())
        return;
    const int vk = VirtualKeyFromQt(key);
    if (vk == vkReturn)
        board->setrunning(!board->getrunning());
    else
        board->dokey(vk);
    describeBoard();
}

bool TFormMain::routesKeysOf(QObject* watched) const {
    const auto* target = qobject_cast<const QWidget*>(watched);
    if (target == nullptr || (target != this && !isAncestorOf(target)))
        return false;
    // A modal box open over the window takes the keys itself.
    if (const QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != this)
        return false;
    // While the menu bar is being worked with the keyboard, it keeps its keys.
    return !(target == ui->MainMenu1 && ui->MainMenu1->activeAction() != nullptr);
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
    // Every key pressed in the window reaches the game once, whichever child has the focus,
    // and goes no further. Auto-repeated presses count as presses. F10, not a key of the game's,
    // opens the menu bar.
    if (event->type() == QEvent::KeyPress && routesKeysOf(watched)) {
        const auto* press = static_cast<QKeyEvent*>(event);
        const int key = press->key();
        if (key == Qt::Key_F10 && press->modifiers() == Qt::NoModifier) {
            OpenMenuBarFromKeyboard(*ui->MainMenu1);
            return true;
        }
        if (!isModifierKey(key)) {
            FormKeyDown(key);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
