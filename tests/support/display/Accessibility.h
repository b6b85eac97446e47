#pragma once
// What a screen reader sees: a private D-Bus session bus with its accessibility bus, and the
// accessible tree of a program on it, read through AT-SPI (tests/desktop/accessible_tree.py,
// python3-pyatspi). Programs join only with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 and the bus's
// address in DBUS_SESSION_BUS_ADDRESS (DisplayServer::setSessionBus()).

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <optional>

// A dbus-daemon of the test's own, with a runtime folder of its own, so that the accessibility
// bus it activates (at-spi-bus-launcher) does not meet any other run's. Stopping it kills every
// process the bus activated.
class SessionBus {
public:
    SessionBus() = default;
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Starts the bus, then asks it for the accessibility bus, which starts that; returns once
    // both answer. An empty string on success, otherwise which tool failed at which step.
    [[nodiscard]] QString start();
    void stop();
    [[nodiscard]] QString address() const { return address_; }
    // The environment of a tool on this bus (e.g. the tree reader).
    [[nodiscard]] QProcessEnvironment environment() const;

private:
    QTemporaryDir runtimeDir_;
    std::unique_ptr<QProcess> daemon_;
    QString address_;
};

struct AccessibleNode {
    int depth = 0;
    QString role, name, description, text;
    bool showing = false;
};

// What to wait for before the tree is taken: a showing object of a name, and/or an object of a
// name with a description.
struct TreeCondition {
    QString showingName;
    QString describedName;
    QString description;
};

// The accessible tree of program `pid`, read once `condition` holds, at most `timeout`. On
// failure `failure` says what was missing, and the last tree read is still returned.
[[nodiscard]] QList<AccessibleNode> accessibleTree(const SessionBus& bus, qint64 pid,
                                                   const TreeCondition& condition,
                                                   std::chrono::milliseconds timeout, QString* failure);
