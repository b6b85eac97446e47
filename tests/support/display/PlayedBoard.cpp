/*
 * Plays pieces on the running game's board and follows its state through two sources: images
 * grabbed from the main window, and description changes received as accessible events.
 * placePiece() joins them: it pauses, has the player choose keys from the paused image, sends them
 * and resumes. An event index taken before an action marks where to search, so that only later
 * events count.
 */
#include "PlayedBoard.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

using namespace std::chrono_literals;

namespace {

constexpr auto stateTimeout = 5s;
constexpr auto landingTimeout = 5s;
// Between the key presses that place a piece: the game takes each at once.
constexpr int keyDelayMs = 10;

} // namespace

QString described::as(int score, const QString& state) {
    return QStringLiteral("得分:%1，%2").arg(score).arg(state);
}

int described::scoreOf(const QString& description, const QString& state) {
    // Anchored at both ends, so another state or extra text does not match. "得分:120，已暂停" gives 120
    // for the paused state and -1 for the running one.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^得分:(\\d+)，") + QRegularExpression::escape(state) +
                           QLatin1Char('$'))
            .match(description);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

PlayedBoard::PlayedBoard(RunningGame& game, AccessibleEvents& events, const QString& name, const QRect& area)
    : game_(game), events_(events), name_(name), area_(area) {}

bool PlayedBoard::waitFor(const std::function<bool(const BoardView&)>& ready,
                          std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    // Grabs at least once, even with a zero timeout. A failed grab is retried and never reaches
    // `ready`.
    do {
        const QImage board = image();
        if (!board.isNull() && ready(BoardView(board, {}, sheet_))) {
            return true;
        }
    } while (!deadline.hasExpired());
    return false;
}

int PlayedBoard::describedScore(qsizetype from, const QString& state, std::chrono::milliseconds timeout) {
    const auto event = events_.waitFor(
        from,
        [&](const AccessibleEvent& e) {
            // Requiring a score in `state` makes the wait pass over description changes to other
            // states.
            return isEvent(e, atspi::descriptionChanged, name_) &&
                   described::scoreOf(e.description, state) >= 0;
        },
        timeout);
    return event ? described::scoreOf(events_.events()[*event].description, state) : -1;
}

int PlayedBoard::highestScore(qsizetype from) {
    // Starting from 0 means the -1 of a description that does not match cannot lower the result.
    int score = 0;
    const QList<AccessibleEvent>& all = events_.events();
    for (qsizetype i = from; i < all.size(); ++i) {
        if (isEvent(all[i], atspi::descriptionChanged, name_)) {
            for (const QString& state :
                 {described::runningState, described::pausedState, described::overState}) {
                score = std::max(score, described::scoreOf(all[i].description, state));
            }
        }
    }
    return score;
}

QString PlayedBoard::placePiece() {
    // Counted before the key press; counted after it, a quick pause event could already lie behind
    // the index and be missed.
    qsizetype from = events_.count();
    if (!game_.x().keys({"Return"}) || describedScore(from, described::pausedState, stateTimeout) < 0) {
        return QStringLiteral("the game did not pause:\n") + events_.describe(from);
    }
    const QImage paused = image();
    QString failure;
    const std::optional<QStringList> keys = player_.keysFor(BoardView(paused, {}, sheet_), &failure);
    if (!keys) {
        return failure;
    }
    // The keys go out while the game is still paused, and the piece counts as landed once the view
    // shows no piece cells.
    const ToolResult sent = game_.x().run(QStringLiteral("xdotool"),
                                          QStringList{"key", "--delay", QString::number(keyDelayMs)} + *keys);
    if (!sent.ok ||
        !waitFor([](const BoardView& view) { return view.pieceCells().isEmpty(); }, landingTimeout)) {
        return QStringLiteral("the piece did not land after %1 %2")
            .arg(keys->join(QLatin1Char(' ')), sent.failure);
    }
    // Counted anew, so that only a running description that follows the landing confirms the
    // resume.
    from = events_.count();
    if (!game_.x().keys({"Return"}) || describedScore(from, described::runningState, stateTimeout) < 0) {
        return QStringLiteral("the game did not continue:\n") + events_.describe(from);
    }
    return {};
}
