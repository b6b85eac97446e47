/*
 * Checks what a program tells assistive technology by comparing two sources: the log of
 * accessibility events, searched by index, and a fresh read of the object tree. start() has to
 * succeed first, as it brings up the bus, the game and the listener in that order and records the
 * process id that tree() and act() use. The checks that take `from` look only at events at or
 * after that index, so a caller notes its place in the log before triggering anything. A tree read
 * also serves as a barrier, since its answer comes after the events the program was still sending.
 */
#include "ScreenReader.h"

#include <QDeadlineTimer>

using namespace std::chrono_literals;

namespace {

// Limit for one tree read, separate from eventTimeout, so a check that does both can take longer
// than either.
constexpr auto treeTimeout = 10s;

// The names of the objects of `tree` in the focused state, in tree order, but for those that
// only show the state of what they hold: a button box that of its button, a menu bar that of
// its item.
QStringList focusedObjects(const QList<AccessibleNode>& tree) {
    // Tree order matters to focusWentTo(), which takes the last name as the innermost focused
    // object.
    QStringList focused;
    for (const AccessibleNode& node : tree) {
        if (node.focused && node.role != QLatin1String("panel") && node.role != QLatin1String("menu bar")) {
            focused << node.name;
        }
    }
    return focused;
}

// A notification shown with `text` (any when empty), which a screen reader speaks.
bool isNotification(const AccessibleEvent& e, const QString& text) {
    // The last argument is the new state: 1 for shown, where announced() uses 0 to find the same
    // object being hidden.
    return isEvent(e, atspi::showingChanged, text, 1) && e.role == QLatin1String("notification");
}

} // namespace

QString ScreenReader::start(RunningGame& game, const QString& executable, const QString& captionStart) {
    if (QString failure = bus_.start(); !failure.isEmpty()) {
        return failure;
    }
    // The bus address and the variable are set before game.start(), because a process receives its
    // environment when it is launched.
    game.display().setSessionBus(bus_.address());
    // Qt joins the accessibility bus only when asked to; no screen reader runs to ask it.
    game.display().setClientVariable(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    if (QString failure = game.start(executable, captionStart); !failure.isEmpty()) {
        return failure;
    }
    // Valid only now that the program runs; tree(), act() and the listener all pick out the
    // program by this id.
    pid_ = game.process().processId();
    return events_.start(pid_);
}

void ScreenReader::stop() {
    // The listener is a client of the bus, so it ends first. The game is left running for its
    // owner to stop.
    events_.stop();
    bus_.stop();
}

QList<AccessibleNode> ScreenReader::tree(const TreeCondition& condition) {
    return accessibleTree(bus_, pid_, condition, treeTimeout, &treeFailure_);
}

QString ScreenReader::act(const QList<AccessibleAction>& actions, const QString& describedName,
                          const QStringList& descriptions) {
    QString failure;
    const QList<ActionOutcome> outcomes = performActions(bus_, pid_, actions, describedName, &failure);
    for (qsizetype i = 0; i < outcomes.size(); ++i) {
        const ActionOutcome& outcome = outcomes[i];
        // A single description applies to every action, otherwise the one at the same index does.
        // value() gives an empty string past the end, so with three actions and two descriptions
        // the third goes unchecked.
        const QString wanted =
            descriptions.isEmpty() ? QString() : descriptions.value(descriptions.size() == 1 ? 0 : i);
        if (!outcome.error.isEmpty() || outcome.seconds >= bound) {
            return QStringLiteral("%1 took %2 s%3")
                .arg(outcome.step)
                .arg(outcome.seconds)
                .arg(outcome.error.isEmpty() ? QString() : QStringLiteral(" and failed: ") + outcome.error);
        }
        if (!wanted.isEmpty() && outcome.description != wanted) {
            return QStringLiteral("after %1 %2 is described \"%3\", not \"%4\"")
                .arg(outcome.step, describedName, outcome.description, wanted);
        }
    }
    // Comes after the loop so that a step that failed or was slow is reported by name; this
    // catches a run that broke off, such as 2 outcomes for 3 actions.
    if (!failure.isEmpty() || outcomes.size() != actions.size()) {
        return QStringLiteral("%1 of %2 actions performed: %3")
            .arg(outcomes.size())
            .arg(actions.size())
            .arg(failure);
    }
    return {};
}

QString ScreenReader::announced(qsizetype from, const QString& owner, const QString& text) {
    // The description change and the rename are both searched from `from`, so either may come
    // first.
    const auto describedAs = events_.waitFor(
        from,
        [&](const AccessibleEvent& e) {
            return isEvent(e, atspi::descriptionChanged, owner) && e.description == text;
        },
        eventTimeout);
    const auto named = events_.waitFor(
        from,
        [&](const AccessibleEvent& e) {
            return isEvent(e, atspi::nameChanged, text) && e.role == "notification";
        },
        eventTimeout);
    // Each search starts just past the previous hit, which enforces the order: a rename at 12
    // needs a hide at 13 or later and a show after that. A missing step skips the rest, and the
    // four waits together last at most 20 s.
    const auto hidden =
        named ? events_.waitFor(
                    *named + 1,
                    [&](const AccessibleEvent& e) { return isEvent(e, atspi::showingChanged, text, 0); },
                    eventTimeout)
              : std::nullopt;
    const auto shown =
        hidden ? events_.waitFor(
                     *hidden + 1,
                     [&](const AccessibleEvent& e) { return isEvent(e, atspi::showingChanged, text, 1); },
                     eventTimeout)
               : std::nullopt;
    if (describedAs && shown) {
        return {};
    }
    return QStringLiteral("\"%1\" was not announced: %2; the events:\n%3")
        .arg(text,
             describedAs ? QStringLiteral("no notification of that name renamed, hidden, then shown")
                         : QStringLiteral("%1's description did not change to it").arg(owner),
             events_.describe(from));
}

// After the focus event, the tree is read: the program answers once it has done what it was doing,
// so a focus that moved on by then shows in the tree, and its event has been sent before the answer.
QString ScreenReader::focusWentTo(qsizetype from, const QString& name) {
    const auto focus = events_.waitFor(
        from, [&](const AccessibleEvent& e) { return isEvent(e, atspi::focus, name); }, eventTimeout);
    QString inTree;
    if (focus) {
        // In an open menu its item has the focus, and the item of the bar that opened it too.
        const QStringList focused = focusedObjects(tree());
        if (!treeFailure_.isEmpty() || focused.isEmpty() || focused.last() != name) {
            inTree = QStringLiteral("(focused in the tree: \"%1\" %2)")
                         .arg(focused.join(QStringLiteral("\", \"")), treeFailure_);
        }
    }
    // Scanned after the tree read, so later focus moves count: with `name` focused at 7 and
    // another object at 9, the wait above succeeds but `last` holds the other name and the check
    // fails.
    QString last;
    const QList<AccessibleEvent>& all = events_.events();
    for (qsizetype i = from; i < all.size(); ++i) {
        if (isEvent(all[i], atspi::focus)) {
            last = all[i].name;
        }
    }
    if (focus && last == name && inTree.isEmpty()) {
        return {};
    }
    return QStringLiteral("the focus did not go to \"%1\" (last focus event: %2) %3; the events:\n%4")
        .arg(name, focus ? QStringLiteral("\"%1\"").arg(last) : QStringLiteral("none of it"), inTree,
             events_.describe(from));
}

QString ScreenReader::toldByFocus(qsizetype from, const QString& owner, const QString& text) {
    const auto focus = events_.waitFor(
        from, [&](const AccessibleEvent& e) { return isEvent(e, atspi::focus, owner) && e.description == text; },
        eventTimeout);
    // Searched from `from` rather than from the focus event, so a notification that came earlier
    // is found too; comparing the two indexes then tells which it was. Success means nothing
    // turned up, so a passing check waits out settleTime.
    const auto notified =
        focus ? cameAfterAll(from, [&](const AccessibleEvent& e) { return isNotification(e, text); }) : std::nullopt;
    if (focus && !notified) {
        return {};
    }
    return QStringLiteral("\"%1\" was not told once by the focus coming to %2: %3; the events:\n%4")
        .arg(text, owner,
             !focus ? QStringLiteral("no such focus event")
             : *notified < *focus ? QStringLiteral("a notification said it before")
                                  : QStringLiteral("a notification said it again after"),
             events_.describe(from));
}

QString ScreenReader::notified(qsizetype from, const QStringList& texts) {
    QStringList shown;
    // One deadline covers all the expected notifications together; each wait gets only the time
    // that is left.
    QDeadlineTimer deadline(eventTimeout);
    for (qsizetype next = from; shown.size() < texts.size();) {
        const auto at = events_.waitFor(
            next, [](const AccessibleEvent& e) { return isNotification(e, {}); },
            std::chrono::milliseconds(deadline.remainingTime()));
        if (!at) {
            break;
        }
        shown << events_.events()[*at].name;
        next = *at + 1;
        // With the expected number reached, one extra notification is enough to fail: it makes
        // `shown` longer than `texts`, which ends the loop and shows up in the message.
        if (shown.size() == texts.size()) {
            if (const auto more = cameAfterAll(next, [](const AccessibleEvent& e) { return isNotification(e, {}); })) {
                shown << events_.events()[*more].name;
            }
        }
    }
    if (shown == texts) {
        return {};
    }
    return QStringLiteral("notified \"%1\", not \"%2\"; the events:\n%3")
        .arg(shown.join(QStringLiteral("\", \"")), texts.join(QStringLiteral("\", \"")), events_.describe(from));
}

std::optional<qsizetype> ScreenReader::cameAfterAll(qsizetype from, const AccessibleEvents::Match& match) {
    (void)tree();
    // Starts at `from`, so events that arrived before the tree read are matched as well as those
    // still on their way.
    return events_.waitFor(from, match, std::chrono::duration_cast<std::chrono::milliseconds>(settleTime));
}

QString ScreenReader::focusedInTree(const QString& name, QList<AccessibleNode>* read) {
    const QList<AccessibleNode> nodes = tree();
    // Filled before the check, so the caller has the tree even when the focus is wrong.
    if (read) {
        *read = nodes;
    }
    const QStringList focused = focusedObjects(nodes);
    // Stricter than focusWentTo(): the list must hold this one name, so an open menu whose bar
    // item is focused as well does not pass.
    if (treeFailure_.isEmpty() && focused == QStringList{name}) {
        return {};
    }
    return QStringLiteral("focused in the tree: \"%1\", not only \"%2\" %3\n%4")
        .arg(focused.join(QStringLiteral("\", \"")), name, treeFailure_, describe(nodes));
}
