#pragma once
// What a screen reader sees and does: a private D-Bus session bus with its accessibility bus, the
// accessible tree of a program on it and the actions it offers, through AT-SPI (the tools in
// tests/desktop/, python3-pyatspi). Programs join only with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
// and the bus's address in DBUS_SESSION_BUS_ADDRESS (DisplayServer::setSessionBus()).

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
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

// Starts the desktop tool `script` (in tests/desktop/) with `args` on the bus; it dies with the
// test process.
void startDesktopTool(QProcess& tool, const SessionBus& bus, const QString& script, const QStringList& args);

// An object of the tree as a screen reader reads it: `actions` are the names of its actions,
// `labelledBy` the names of the objects that label it.
struct AccessibleNode {
    int depth = 0;
    QString role, name, description, text;
    bool showing = false, focused = false, focusable = false, modal = false;
    QStringList actions, labelledBy;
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
// The first object of `tree` with that name and role; null when there is none.
[[nodiscard]] const AccessibleNode* findNode(const QList<AccessibleNode>& tree, const QString& name,
                                             const QString& role);
// The children of `parent`, an object of `tree`, in order, each as its role and name ("label 主页:").
[[nodiscard]] QStringList childrenOf(const QList<AccessibleNode>& tree, const AccessibleNode* parent);
// The tree, one object a line, indented by depth, for failure messages.
[[nodiscard]] QString describe(const QList<AccessibleNode>& tree);

// An accessibility action, as a screen reader asks for it: `action` of the first object named
// `name` with role `role`, in tree order (tests/desktop/accessible_action.py).
struct AccessibleAction {
    QString name, role, action;
    [[nodiscard]] QString step() const { return name + QLatin1Char('|') + role + QLatin1Char('|') + action; }
};

// How one action went: how long the call took, its error if the program refused or did not
// answer, and the description of the object asked for, read right after the call.
struct ActionOutcome {
    QString step;
    double seconds = 0;
    QString error;
    QString description;
};

// Performs `actions` on program `pid` one after the other, reading the description of the
// object named `describedName` after each. Returns the outcomes of those performed; `failure`
// says why the run stopped early, and is empty otherwise.
[[nodiscard]] QList<ActionOutcome> performActions(const SessionBus& bus, qint64 pid,
                                                  const QList<AccessibleAction>& actions,
                                                  const QString& describedName, QString* failure);
