#pragma once
// The main window's menu as it shows on screen, found from its ink: the four captions of the
// menu bar and the lines of the open "游戏" menu. The distances used here are logical pixels
// times the game's scale.

#include "RunningGame.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <chrono>

namespace menu {

enum Caption { gameMenu, settingsMenu, aboutItem, exitItem, captionCount };

// Waits for the captions at the top of the main window: "游戏", "设置", "关于", "退出", left to
// right. Returns what the last screenshot showed, so fewer or more than four when they did not
// show in time.
[[nodiscard]] QList<QRect> waitForCaptions(RunningGame& game);

// An open menu: where it is on the screen and what it showed there.
struct OpenMenu {
    QRect rect;
    QImage picture;
};

// Clicks "游戏" and waits for the lines of its open menu ("开始", "重新开始", "暂停/继续").
// Returns them top to bottom; on failure `failure` says why and the list may be short. `open`
// gets the menu itself. The menu is a window of its own where the server lists popups;
// elsewhere it is what the click changed on the screen below the menu bar.
[[nodiscard]] QList<QRect> openGameMenu(RunningGame& game, const QList<QRect>& captions, QString* failure,
                                        OpenMenu* open = nullptr);

// Waits at most `timeout` for the menu to close: its window to go where the server lists
// popups, otherwise its picture to leave the screen.
[[nodiscard]] bool waitUntilClosed(RunningGame& game, const OpenMenu& open, std::chrono::milliseconds timeout);

} // namespace menu
