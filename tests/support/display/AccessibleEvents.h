#pragma once
// The accessibility events a screen reader receives from one program, as they arrive: focus,
// focused and showing changes, caret moves, name and description changes (tests/desktop/accessible_events.py,
// listening on a SessionBus). Each event tells its source as read when it arrived.

#include "Accessibility.h"

#include <QList>
#include <QProcess>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The types of the events listened to, as AT-SPI names them.
namespace atspi {
inline const QString focus = QStringLiteral("focus:");
inline const QString focusedChanged = QStringLiteral("object:state-changed:focused");
inline const QString showingChanged = QStringLiteral("object:state-changed:showing");
inline const QString caretMoved = QStringLiteral("object:text-caret-moved"); // detail1: the offset
inline const QString nameChanged = QStringLiteral("object:property-change:accessible-name");
inline const QString descriptionChanged = QStringLiteral("object:property-change:accessible-description");
} // namespace atspi

struct AccessibleEvent {
    QString type; // e.g. "focus:", "object:state-changed:showing"
    int detail1 = 0;
    QString role, name, description;
    bool focused = false;
    bool gone = false; // the source went away before it could be read
};

// True when `event` is of `type`, from a source named `name` (any when empty), with `detail1`
// (any when unset).
[[nodiscard]] bool isEvent(const AccessibleEvent& event, const QString& type, const QString& name = {},
                           std::optional<int> detail1 = std::nullopt);
[[nodiscard]] QString describe(const AccessibleEvent& event);

class AccessibleEvents {
public:
    using Match = std::function<bool(const AccessibleEvent&)>;

    explicit AccessibleEvents(const SessionBus& bus) : bus_(bus) {}
    ~AccessibleEvents();
    AccessibleEvents(const AccessibleEvents&) = delete;
    AccessibleEvents& operator=(const AccessibleEvents&) = delete;

    // Starts listening to program `pid` and returns once the listener is registered. The program
    // hears of it a little later: wait for a first event before counting on the others. Empty on
    // success, otherwise why it failed.
    [[nodiscard]] QString start(qint64 pid);
    void stop();

    // Every event received so far; read anew at each call.
    const QList<AccessibleEvent>& events();
    [[nodiscard]] qsizetype count() { return events().size(); }
    // The index of the first event from index `from` on that `match` accepts, waiting for it at
    // most `timeout`; nullopt when none came.
    [[nodiscard]] std::optional<qsizetype> waitFor(qsizetype from, const Match& match,
                                                   std::chrono::milliseconds timeout);
    // The events from index `from` on, one a line, for failure messages.
    [[nodiscard]] QString describe(qsizetype from = 0);

private:
    void read();

    const SessionBus& bus_;
    std::unique_ptr<QProcess> listener_;
    QByteArray pending_;
    QList<AccessibleEvent> events_;
};
