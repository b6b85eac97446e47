// The baseline for start-up and memory: a bare Qt main window with a menu bar and a status
// bar, laid out like the game's window (same font, same menus, same client size) but with no
// game behind it. "开始" fills the client area with one colour, as a stand-in for the board, and
// Left and Right move a block across it, as a stand-in for the piece.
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
#include <cstdio>
#include <algorithm>
#include <cstdlib>

namespace {

constexpr int windowFontPixels = 12;
constexpr int statusBarHeight = 19;
constexpr int boardWidth = standardBoard.imagewidth(standardTileSize);
constexpr int boardHeight = standardBoard.imageheight(standardTileSize);

void addMenus(QMainWindow& window, QLabel& client, const QColor& colour) {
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
    QObject::connect(start, &QAction::triggered, &client, [&client, colour] {
        QPixmap board(boardWidth, boardHeight);
        board.fill(colour);
        client.setPixmap(board);
    });
    QObject::connect(exit, &QAction::triggered, &window, &QWidget::close);
}

// The baseline's answer to a key: Left and Right move a block on the client by one tile, drawn
// anew into the label's picture, as the game moves its piece.
class KeyMover : public QObject {
public:
    KeyMover(QLabel& client, QColor colour) : client_(client), colour_(std::move(colour)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Left && key != Qt::Key_Right)
            return false;
        column_ = std::clamp(column_ + (key == Qt::Key_Left ? -1 : 1), 0, boardWidth / standardTileSize - 1);
        QPixmap board(boardWidth, boardHeight);
        board.fill(colour_);
        QPainter(&board).fillRect(column_ * standardTileSize, 0, standardTileSize, standardTileSize, Qt::black);
        client_.setPixmap(board);
        return true;
    }

private:
    QLabel& client_;
    QColor colour_;
    int column_ = boardWidth / standardTileSize / 2;
};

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
    const QColor colour(QStringLiteral("#") + QString::fromLatin1(argv[3]));
    addMenus(window, *client, colour);
    KeyMover mover(*client, colour);
    app.installEventFilter(&mover);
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
