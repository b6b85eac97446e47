/*
 * Follows the accessibility events of one running program through a helper script, run as a child
 * process, that prints a line "ready" and then one JSON object a line. Output gathers in a byte
 * buffer, and each read moves its complete lines into a list of events. start() has to succeed
 * before new events can arrive. The list only grows here, even across stop(), so an index into it
 * keeps its meaning between waits.
 */
#include "AccessibleEvents.h"

#include "DisplayServer.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>

using namespace std::chrono_literals;

namespace {

constexpr auto registerTimeout = 15s; // python and pyatspi starting on a busy machine
constexpr int pollMs = 20;

} // namespace

// An empty `name` or an unset `detail1` matches anything, but an event whose object is gone never
// matches.
bool isEvent(const AccessibleEvent& event, const QString& type, const QString& name,
             std::optional<int> detail1) {
    return !event.gone && event.type == type && (name.isEmpty() || event.name == name) &&
           (!detail1 || event.detail1 == *detail1);
}

QString describe(const AccessibleEvent& event) {
    if (event.gone) {
        return QStringLiteral("%1 (%2) from an object that is gone").arg(event.type).arg(event.detail1);
    }
    // The four strings go in through one arg() call, so a "%5" inside a name is not taken for a
    // placeholder.
    return QStringLiteral("%1 (%2) %3 \"%4\" [%5]%6")
        .arg(event.type)
        .arg(event.detail1)
        .arg(event.role, event.name, event.description,
             event.focused ? QStringLiteral(" focused") : QString());
}

AccessibleEvents::~AccessibleEvents() {
    stop();
}

QString AccessibleEvents::start(qint64 pid) {
    listener_ = std::make_unique<QProcess>();
    listener_->setReadChannel(QProcess::StandardOutput);
    startDesktopTool(*listener_, bus_, QStringLiteral("accessible_events.py"),
                     {"--pid", QString::number(pid)});
    // Its first line; the events after it are kept.
    QDeadlineTimer deadline(registerTimeout);
    while (!pending_.contains('\n') && !deadline.hasExpired() && listener_->state() != QProcess::NotRunning) {
        listener_->waitForReadyRead(pollMs);
        pending_ += listener_->readAllStandardOutput();
    }
    // Without a newline indexOf() gives -1 and left() an empty array, so an unfinished line counts
    // as failure.
    if (pending_.left(pending_.indexOf('\n')).trimmed() != "ready") {
        // Read before stop(), which destroys the process object and its output.
        const QString why = QString::fromLocal8Bit(listener_->readAllStandardError()).trimmed();
        stop();
        return QStringLiteral("accessible_events.py --pid %1 did not register within %2 s: %3")
            .arg(pid)
            .arg(registerTimeout.count())
            .arg(why.isEmpty() ? QStringLiteral("no word from it") : why);
    }
    pending_.remove(0, pending_.indexOf('\n') + 1);
    return {};
}

void AccessibleEvents::stop() {
    if (listener_) {
        killProcessTree(*listener_);
        listener_.reset();
    }
}

void AccessibleEvents::read() {
    if (!listener_) {
        return;
    }
    // A zero timeout takes in what has already arrived without blocking or needing an event loop.
    listener_->waitForReadyRead(0);
    pending_ += listener_->readAllStandardOutput();
    // A line still without its newline stays in the buffer until a later read completes it.
    for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(pending_.left(end)).object();
        pending_.remove(0, end + 1);
        // A line that is not a JSON object parses to an empty one and is skipped.
        if (!o.isEmpty()) {
            events_.append({o.value("type").toString(), o.value("detail1").toInt(),
                            o.value("role").toString(), o.value("name").toString(),
                            o.value("description").toString(), o.value("focused").toBool(),
                            o.value("gone").toBool()});
        }
    }
}

const QList<AccessibleEvent>& AccessibleEvents::events() {
    read();
    return events_;
}

std::optional<qsizetype> AccessibleEvents::waitFor(qsizetype from, const Match& match,
                                                   std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    for (;;) {
        read();
        for (qsizetype i = from; i < events_.size(); ++i) {
            if (match(events_[i])) {
                return i;
            }
        }
        // Tested after the scan, so events already received are found even with a zero timeout or
        // a stopped listener.
        if (deadline.hasExpired() || !listener_ || listener_->state() != QProcess::Running) {
            return std::nullopt;
        }
        listener_->waitForReadyRead(pollMs);
    }
}

QString AccessibleEvents::describe(qsizetype from) {
    QStringList lines;
    const QList<AccessibleEvent>& all = events();
    for (qsizetype i = from; i < all.size(); ++i) {
        // The number is the index that waitFor() takes and returns; the `::` reaches the free
        // function, which the member hides.
        lines << QStringLiteral("%1: ").arg(i) + ::describe(all[i]);
    }
    return lines.isEmpty() ? QStringLiteral("(no events)") : lines.join(QLatin1Char('\n'));
}
