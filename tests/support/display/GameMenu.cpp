#include "GameMenu.h"

#include "FormLayout.h"
#include "ScreenScan.h"

#include <algorithm>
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

// The bounding box of the pixels in `area` that differ between `before` and `after`.
QRect changedArea(const QImage& before, const QImage& after, const QRect& area) {
    const QRect inside = area & before.rect() & after.rect();
    int left = inside.right() + 1, right = inside.left() - 1, top = inside.bottom() + 1, bottom = inside.top() - 1;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (a[x] != b[x]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right < left ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Waits for a window of the program besides the main one: the open menu.
std::optional<QRect> listedPopup(RunningGame& game) {
    quint64 popup = 0;
    const bool opened = game.waitForWindows(
        [&](const QList<quint64>& windows) {
            for (quint64 window : windows) {
                popup = window != game.mainWindow() ? window : popup;
            }
            return popup != 0;
        },
        screenTimeout);
    return opened ? game.x().windowGeometry(popup) : std::nullopt;
}

// Waits for the screen under the menu bar to change from `before`: the open menu, which lies
// right under its caption (the menu bar's lower edge, as the form lays it out).
std::optional<QRect> drawnPopup(RunningGame& game, const QImage& before) {
    const QRect window = game.mainRect();
    const int barBottom = window.top() + mainLayout().menuBarBottom * game.scale();
    const QRect below(QPoint(0, barBottom), QPoint(before.width() - 1, before.height() - 1));
    QRect changed;
    game.waitForScreen(
        [&](const QImage& screen) {
            changed = changedArea(before, screen, below);
            return !changed.isEmpty();
        },
        screenTimeout);
    return changed.isEmpty() ? std::nullopt : std::optional<QRect>(changed);
}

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

QList<QRect> openGameMenu(RunningGame& game, const QList<QRect>& captions, QString* failure, OpenMenu* open) {
    const int scale = game.scale();
    const QImage before = game.x().listsPopups() ? QImage() : game.grab();
    if (captions.size() != captionCount || (!game.x().listsPopups() && before.isNull()) ||
        !game.x().click(captions[gameMenu].center())) {
        *failure = QStringLiteral("cannot click the game menu: ") + game.x().lastFailure();
        return {};
    }
    const std::optional<QRect> popupRect = game.x().listsPopups() ? listedPopup(game) : drawnPopup(game, before);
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
    if (open) {
        *open = {*popupRect, game.lastScreen().copy(*popupRect)};
    }
    return items;
}

bool waitUntilClosed(RunningGame& game, const OpenMenu& open, std::chrono::milliseconds timeout) {
    if (game.x().listsPopups()) {
        return game.waitForWindows(
            [&game](const QList<quint64>& windows) { return windows == QList<quint64>{game.mainWindow()}; },
            timeout);
    }
    return game.waitForScreen([&open](const QImage& screen) { return screen.copy(open.rect) != open.picture; },
                              timeout);
}

} // namespace menu
