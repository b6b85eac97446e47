// The baseline for the whole-program figures: a bare Qt main window with a menu bar and a status
// bar, laid out like the game's window (same font, same menus, same client size) but with no
// game behind it. "开始" fills the client area with one colour, as a stand-in for the board, and
// sets a block falling every 500 ms that Left and Right move and Return pauses, as a stand-in
// for the piece.
// Usage: bare_window <width> <height> <RRGGBB>   (outer window size and Start colour)
#include "Udiamonds.h"

#include <QAction>
#include <QKeyEvent>
#include <QPainter>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <cstdio>
#include <algorithm>
#include <cstdlib>

namespace {

constexpr int windowFontPixels = 12;
constexpr int statusBarHeight = 19;
constexpr int boardWidth = standardBoard.imagewidth(standardTileSize);
constexpr int boardHeight = standardBoard.imageheight(standardTileSize);

// What the bare window does in the game's stead: Start fills the client with one colour and sets
// a block falling a tile every 500 ms; Left and Right move it, Return pauses and resumes it.
// Every change draws the picture anew and hands it to the label, as the game redraws its image.
class StandIn : public QObject {
public:
    StandIn(QLabel& client, QColor colour) : client_(client), colour_(std::move(colour)) {
        fall_.setTimerType(Qt::PreciseTimer);
        fall_.setInterval(static_cast<int>(TDispGroup::startInterval));
        connect(&fall_, &QTimer::timeout, this, [this] {
            row_ = (row_ + 1) % (boardHeight / standardTileSize);
            draw();
        });
    }

    void start() {
        started_ = true;
        draw();
        fall_.start();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !started_)
            return QObject::eventFilter(watched, event);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return) {
            fall_.isActive() ? fall_.stop() : fall_.start();
            return true;
        }
        if (key != Qt::Key_Left && key != Qt::Key_Right)
            return false;
        column_ = std::clamp(column_ + (key == Qt::Key_Left ? -1 : 1), 0, boardWidth / standardTileSize - 1);
        draw();
        return true;
    }

private:
    void draw() {
        QPixmap board(boardWidth, boardHeight);
        board.fill(colour_);
        QPainter(&board).fillRect(column_ * standardTileSize, row_ * standardTileSize, standardTileSize,
                                  standardTileSize, Qt::black);
        client_.setPixmap(board);
    }

    QLabel& client_;
    QColor colour_;
    QTimer fall_;
    bool started_ = false;
    int column_ = boardWidth / standardTileSize / 2;
    int row_ = 0;
};

void addMenus(QMainWindow& window, StandIn& standIn) {
    QMenu* game = window.menuBar()->addMenu(QStringLiteral("游戏"));
    QAction* start = game->addAction(QStringLiteral("开始"));
    game->addSeparator();
    game->addAction(QStringLiteral("重新开始"));
    game->addAction(QStringLiteral("暂停/继续"));
    QMenu* settings = window.menuBar()->addMenu(QStringLiteral("设置"));
    settings->addAction(QStringLiteral("速度减慢100ms"));
    settings->addAction(QStringLiteral("速度加快100ms"));
    settings->addAction(QStringLiteral("正常速度(500ms)"));
    settings->addSeparator();
    settings->addAction(QStringLiteral("网格(显示/关闭)"));
    window.menuBar()->addAction(QStringLiteral("关于"));
    QAction* exit = window.menuBar()->addAction(QStringLiteral("退出"));
    QObject::connect(start, &QAction::triggered, &standIn, &StandIn::start);
    QObject::connect(exit, &QAction::triggered, &window, &QWidget::close);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bare_window <window width> <window height> <RRGGBB>\n");
        return 2;
    }
    QApplication app(argc, argv);
    QMainWindow window;
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(windowFontPixels);
    window.setFont(arial);
    auto* client = new QLabel(&window);
    client->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    window.setCentralWidget(client);
    window.statusBar()->setFixedHeight(statusBarHeight);
    window.statusBar()->setSizeGripEnabled(false);
    StandIn standIn(*client, QColor(QStringLiteral("#") + QString::fromLatin1(argv[3])));
    addMenus(window, standIn);
    app.installEventFilter(&standIn);
    window.setWindowTitle(QStringLiteral("bare"));
    // The client area takes what the menu bar and status bar leave of the asked window size.
    client->setFixedSize(boardWidth, boardHeight);
    window.adjustSize();
    const QSize chrome = window.size() - client->size();
    client->setFixedSize(QSize(std::atoi(argv[1]), std::atoi(argv[2])) - chrome);
    window.adjustSize();
    if (const QScreen* display = window.screen())
        window.move(display->availableGeometry().center() - window.rect().center());
    window.show();
    return QApplication::exec();
}
