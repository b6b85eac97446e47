#pragma once
// The main window as the program shows it, with a fixed random seed, and helpers that drive
// it by its designer names and read back what the image shows.

#include "Canvas.h"
#include "UFormMain.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QAction;
class TDispGroup;

class WindowFixture {
public:
    explicit WindowFixture(std::uint32_t seed = 1);
    ~WindowFixture();
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

    TFormMain& form() { return *form_; }
    TFormMain* operator->() { return form_.get(); }
    TDispGroup& board() { return *form_->board; }

    // The menu item of that designer name (null when there is none).
    [[nodiscard]] QAction* action(const char* name) const;
    // Triggers the menu item as a click on it would.
    void trigger(const char* name);
    void start() { trigger("N2"); }
    // Fills the top three playfield rows and spawns a piece into them: the game is over.
    void endGame();
    // From a running game to "running", "paused" (the pause command), "over" or "exited" (Exit).
    void enterState(const QString& state);

    // What the image shows: one pixel, and the centre pixel of a cell.
    [[nodiscard]] TColor pixel(int x, int y);
    [[nodiscard]] TColor screenAt(int col, int row) { return pixel(col * 16 + 8, row * 16 + 8); }
    // The centre colour of a tile of the sheet.
    [[nodiscard]] static TColor tileColour(int tile);

private:
    std::unique_ptr<TFormMain> form_;
};

// Triggers the window's menu item of that designer name as a click on it would: a command whose
// window opens once the command has returned (About) opens before this returns, as the event
// loop opens it right after a click.
void triggerMenuItem(TFormMain& window, const char* name);

// Runs `inside` from within the next modal loop. With `closeAfter`, the modal window is then
// rejected unless `inside` closed it; without, closing it is left to `inside`.
void whileModal(std::function<void(QWidget& modal)> inside, bool closeAfter = true);

// While it lives, takes every web and mail address the desktop is asked to open, as a browser or
// a mail program would, so that opening succeeds; `urls` lists them in order.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    UrlCatcher();
    ~UrlCatcher() override;
    UrlCatcher(const UrlCatcher&) = delete;
    UrlCatcher& operator=(const UrlCatcher&) = delete;

    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};
