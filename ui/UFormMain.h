#pragma once
// The main window: its menu and keys, and the one board it starts, sizes, drives and ends.

#include <QMainWindow>
#include <cstdint>
#include <memory>
#include <optional>

class QAction;
class TDispGroup;
class TImage;

namespace Ui {
class TFormMain;
}

class TFormMain : public QMainWindow {
    Q_OBJECT

public:
    explicit TFormMain(QWidget* parent = nullptr);
    ~TFormMain() override;

    // Menu commands. All but Start (N2), About (N9) and Exit (N7) do nothing until a game
    // has been started, and nothing once the board is gone.
    void N2Click();
    void N13Click();
    void N21Click();
    void N10Click();
    void N11Click();
    void N12Click();
    void N14Click();
    void N9Click();
    void N7Click();
    // A key pressed in the window (a Qt::Key): Return and Enter pause or continue, every
    // other key goes to the board.
    void FormKeyDown(int key);

    // Replaces the board by a new game. When the tile sheet cannot be loaded, says so and
    // starts nothing.
    void gamestart();
    // Fits the window to the board, clears the image and sets the new game going.
    void init();
    // Releases the board and closes the window, which ends the program.
    void progexit();

    [[nodiscard]] TImage& Image1() const;

    // True from the first start on; never cleared.
    bool started = false;
    std::unique_ptr<TDispGroup> board;
    // Where gamestart takes the tile sheet from: the program's tile sheet unless changed.
    int sheetResource;
    // The seed of every board gamestart builds; the clock's when unset.
    std::optional<std::uint32_t> pieceSeed;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void applyLook();
    void nameSeparators();
    void connectMenu();
    void connectBoard();
    void fitToImage(QSize imageSize);
    // Keeps the board's accessible description in step with the score and the game's state.
    void describeBoard();
    // Sets the drop interval and says the new speed.
    void setSpeed(std::uint32_t interval);
    // Plays the start of a game once on a scratch surface, as Start will play it on the window.
    void rehearseStart();
    [[nodiscard]] bool playing() const { return started && board; }
    [[nodiscard]] bool routesKeysOf(QObject* watched) const;

    std::unique_ptr<Ui::TFormMain> ui;
};
