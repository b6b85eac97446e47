#pragma once
// A screen reader's hold on one program, for tests: the accessibility bus the program joins, its
// tree, the events it sends and the actions performed on it, with the checks tests make on
// them. Every wait is bounded; every check returns an empty string when it holds and otherwise
// what was seen instead.

#include "Accessibility.h"
#include "AccessibleEvents.h"
#include "RunningGame.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

class ScreenReader {
public:
    // Starts the bus, then the game on it as RunningGame::start() does, then listens to it.
    // Empty once the listener is registered, otherwise the step that failed.
    [[nodiscard]] QString start(RunningGame& game, const QString& executable, const QString& captionStart);
    void stop();

    [[nodiscard]] AccessibleEvents& events() { return events_; }
    // The tree once `condition` holds; treeFailure() says what was missing.
    QList<AccessibleNode> tree(const TreeCondition& condition = {});
    [[nodiscard]] QString treeFailure() const { return treeFailure_; }

    // Each action must return within `bound` seconds, without error, with the program still
    // running, and leave the object named
    // `describedName` described as `descriptions` says: one description for all, one each, or none to leave
    // it unchecked.
    [[nodiscard]] QString act(const QList<AccessibleAction>& actions, const QString& describedName = {},
                              const QStringList& descriptions = {});
    // `text` was announced after event `from`: the description of `owner` changed to it, and
    // a notification of that name was hidden and then shown, as a screen reader speaks it.
    [[nodiscard]] QString announced(qsizetype from, const QString& owner, const QString& text);
    // The focus went to `name` after event `from` and stayed there: the last focus event a
    // screen reader received names it, and so does the tree.
    [[nodiscard]] QString focusWentTo(qsizetype from, const QString& name);
    // After event `from` the focus came to `owner` with `owner` described as `text`, which a
    // screen reader then says, and no notification said `text`, before the focus or after it,
    // until the program had answered for all it did: it is said once.
    [[nodiscard]] QString toldByFocus(qsizetype from, const QString& owner, const QString& text);
    // The notifications shown after event `from` are `texts`, in order, and no more came until
    // the program had answered for all it did.
    [[nodiscard]] QString notified(qsizetype from, const QStringList& texts);
    // `name` is the one focused object of the tree (besides the panels that hold it); `read`,
    // when given, gets the tree.
    [[nodiscard]] QString focusedInTree(const QString& name, QList<AccessibleNode>* read = nullptr);

    // Seconds: an action returns at once. One the program keeps waiting is cut off at the call
    // limit of 5 s, so a bound this wide, for a loaded machine, still tells the two apart.
    static constexpr double bound = 3.0;
    static constexpr auto eventTimeout = std::chrono::seconds(5);
    // How long events the program sent before answering a read of its tree may take to reach the
    // listener, which prints them as a separate client of the bus.
    static constexpr auto settleTime = std::chrono::milliseconds(500);

private:
    // The first event from `from` on that `match` accepts, once the program has answered a read
    // of its tree (so that it has sent what it was sending) and the listener has had settleTime
    // to hear it; nullopt when none came.
    [[nodiscard]] std::optional<qsizetype> cameAfterAll(qsizetype from, const AccessibleEvents::Match& match);

    SessionBus bus_;
    AccessibleEvents events_{bus_};
    qint64 pid_ = 0;
    QString treeFailure_;
};
