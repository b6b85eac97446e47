#pragma once
// The board of the running game as a test plays it and a screen reader hears and drives it: its
// image read off the main window, its pieces placed from those images (ScreenPlayer), its state
// and score taken from its accessible description, "得分:N，<state>", in the events a screen
// reader receives, and the menu commands as the actions a screen reader performs.

#include "AccessibleEvents.h"
#include "BoardView.h"
#include "RunningGame.h"
#include "ScreenPlayer.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <chrono>
#include <functional>

// The board's descriptions: before the first game, and with a score in each state.
namespace described {
inline const QString notStarted = QStringLiteral("未开始");
inline const QString runningState = QStringLiteral("进行中");
inline const QString pausedState = QStringLiteral("已暂停");
inline const QString overState = QStringLiteral("游戏结束");
[[nodiscard]] QString as(int score, const QString& state);
[[nodiscard]] inline QString running(int score) {
    return as(score, runningState);
}
[[nodiscard]] inline QString paused(int score) {
    return as(score, pausedState);
}
[[nodiscard]] inline QString over(int score) {
    return as(score, overState);
}
// The score of `description` in `state`; -1 for a description of another state, or none.
[[nodiscard]] int scoreOf(const QString& description, const QString& state);
} // namespace described

// The game's menu commands as a screen reader gives them: the actions of their menu items.
namespace command {
inline const QString boardName = QStringLiteral("游戏区");
[[nodiscard]] inline AccessibleAction menuItem(const QString& caption,
                                               const QString& action = QStringLiteral("Press")) {
    return {caption, QStringLiteral("menu item"), action};
}
inline const AccessibleAction start = menuItem(QStringLiteral("开始"));
inline const AccessibleAction restart = menuItem(QStringLiteral("重新开始"));
inline const AccessibleAction pause = menuItem(QStringLiteral("暂停/继续"));
inline const AccessibleAction faster = menuItem(QStringLiteral("速度加快100ms"));
inline const AccessibleAction grid = menuItem(QStringLiteral("网格(显示/关闭)"));
inline const AccessibleAction about = menuItem(QStringLiteral("关于"));
inline const AccessibleAction exit = menuItem(QStringLiteral("退出"));
// Actions after which a started game's board looks the same: the speed commands, which change
// only the interval; opening and closing both menus; the board taking the focus it has.
inline const QList<AccessibleAction> boardKeeping{
    menuItem(QStringLiteral("速度减慢100ms")),
    faster,
    menuItem(QStringLiteral("正常速度(500ms)")),
    menuItem(QStringLiteral("游戏"), QStringLiteral("ShowMenu")),
    menuItem(QStringLiteral("游戏"), QStringLiteral("ShowMenu")),
    menuItem(QStringLiteral("设置"), QStringLiteral("ShowMenu")),
    menuItem(QStringLiteral("设置"), QStringLiteral("ShowMenu")),
    {boardName, QStringLiteral("canvas"), QStringLiteral("SetFocus")}};
} // namespace command

class PlayedBoard {
public:
    // The board named `name` to a screen reader, shown in `area` of the main window.
    PlayedBoard(RunningGame& game, AccessibleEvents& events, const QString& name, const QRect& area);

    [[nodiscard]] QImage image() const { return game_.grabMain(area_); }
    // Grabs the board until `ready` holds for it, at most `timeout`.
    bool waitFor(const std::function<bool(const BoardView&)>& ready, std::chrono::milliseconds timeout);
    // The score of the first description in `state` after event `from`, waited for at most
    // `timeout`; -1 when none came.
    [[nodiscard]] int describedScore(qsizetype from, const QString& state, std::chrono::milliseconds timeout);
    // The highest score of the descriptions after event `from`; 0 when there are none.
    [[nodiscard]] int highestScore(qsizetype from);
    // With a new piece showing on the running board: pauses, places and lands the piece, and
    // continues. Empty on success, otherwise the step that failed.
    [[nodiscard]] QString placePiece();

private:
    RunningGame& game_;
    AccessibleEvents& events_;
    QString name_;
    QRect area_;
    TileSheet sheet_;
    ScreenPlayer player_;
};
