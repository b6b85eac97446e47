#pragma once
// The main window's menu as it shows on screen, found from its ink: the four captions of the
// menu bar and the lines of the open "游戏" menu. The distances used here are logical pixels
// times the game's scale.

#include "RunningGame.h"

#include <QList>
#include <QRect>
#include <QString>

namespace menu {

enum Caption { gameMenu, settingsMenu, aboutItem, exitItem, captionCount };

// Waits for the captions at the top of the main window: "游戏", "设置", "关于", "退出", left to
// right. Returns what the last screenshot showed, so fewer or more than four when they did not
// show in time.
[[nodiscard]] QList<QRect> waitForCaptions(RunningGame& game);

// Clicks "游戏" and waits for the lines of its open menu ("开始", "重新开始", "暂停/继续").
// Returns them top to bottom; on failure `failure` says why and the list may be short.
[[nodiscard]] QList<QRect> openGameMenu(RunningGame& game, const QList<QRect>& captions, QString* failure);

} // namespace menu
