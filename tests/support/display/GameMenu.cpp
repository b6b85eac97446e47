#include "GameMenu.h"

#include "ScreenScan.h"

#include <chrono>
#include <optional>

using namespace std::chrono_literals;

namespace menu {
namespace {

constexpr auto screenTimeout = 5s;
constexpr int menuBarDepth = 40;    // the menu captions lie this close under the window's top
constexpr int captionMinHeight = 6; // shorter ink bands are lines, not text
constexpr int captionMaxGap = 5;    // wider blank gaps separate two captions
constexpr int itemLineGap = 3;      // blank rows allowed inside one line of a menu item
constexpr int popupBorder = 2;      // the open menu's frame, left out of the search for text
constexpr int gameMenuItems = 3;

} // namespace

QList<QRect> waitForCaptions(RunningGame& game) {
    const int scale = game.scale();
    const QRect menuBar(game.mainRect().topLeft(), QSize(game.mainRect().width(), menuBarDepth * scale));
    QList<QRect> captions;
    game.waitForScreen(
        [&](const QImage& screen) {
            captions = firstLineOfText(screen, menuBar, captionMinHeight * scale, captionMaxGap * scale);
            return captions.size() == captionCount;
        },
        screenTimeout);
    return captions;
}

QList<QRect> openGameMenu(RunningGame& game, const QList<QRect>& captions, QString* failure) {
    const int scale = game.scale();
    if (captions.size() != captionCount || !game.x().click(captions[gameMenu].center())) {
        *failure = QStringLiteral("cannot click the game menu");
        return {};
    }
    quint64 popup = 0;
    const bool opened = game.waitForWindows(
        [&](const QList<quint64>& windows) {
            for (quint64 window : windows) {
                popup = window != game.mainWindow() ? window : popup;
            }
            return popup != 0;
        },
        screenTimeout);
    const std::optional<QRect> popupRect = opened ? game.x().windowGeometry(popup) : std::nullopt;
    if (!popupRect) {
        *failure = QStringLiteral("the game menu did not open");
        return {};
    }
    // The separator line under "开始" is not text.
    const int border = popupBorder * scale;
    QList<QRect> items;
    game.waitForScreen(
        [&](const QImage& screen) {
            items = textLines(screen, popupRect->adjusted(border, border, -border, -border),
                              captionMinHeight * scale, itemLineGap * scale);
            return items.size() == gameMenuItems;
        },
        screenTimeout);
    if (items.size() != gameMenuItems) {
        *failure = QStringLiteral("%1 items in the game menu").arg(items.size());
    }
    return items;
}

} // namespace menu
