/*
 * Sets up a private D-Bus session with its accessibility bus and runs Python tools on it that read
 * a program's accessible tree or perform actions in it. SessionBus::start() has to succeed first,
 * because the tools get the bus address through environment(). accessibleTree() and
 * performActions() build the arguments, runDesktopTool() waits for the tool, and its JSON output
 * becomes nodes or outcomes. Failures travel as text, an empty string meaning success. The
 * remaining functions search or print a tree already read.
 */
#include "Accessibility.h"

#include "DisplayServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace std::chrono_literals;

namespace {

constexpr auto busStartTimeout = 10s;
constexpr auto toolMargin = 10s; // for a tool's own start on top of its wait
// A run of actions: each call is cut off after 5 s (accessible_action.py).
constexpr auto actionsTimeout = 60s;

} // namespace

SessionBus::~SessionBus() {
    stop();
}

QProcessEnvironment SessionBus::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An inherited value would lead the tool to the accessibility bus of the surrounding session
    // instead of this one.
    env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    // address_ is filled in by start(), so before that the tool would get an empty address.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir_.path());
    return env;
}

QString SessionBus::start() {
    // The folder holds the sockets, so nothing can start without it.
    if (!runtimeDir_.isValid()) {
        return QStringLiteral("dbus-daemon start: cannot create a runtime folder");
    }
    daemon_ = std::make_unique<QProcess>();
    // The processes the bus activates get the bus's environment: XDG_RUNTIME_DIR decides where
    // the accessibility bus puts its socket.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir_.path());
    daemon_->setProcessEnvironment(env);
    daemon_->setReadChannel(QProcess::StandardOutput);
    // --nofork keeps the daemon as the process started here, so that stop() finds it and its
    // descendants. --print-address=1 writes the address to standard output, where waitForLine()
    // reads it; the daemon picks the socket's name in the folder itself.
    startDyingWithParent(*daemon_, QStringLiteral("dbus-daemon"),
                         {"--session", "--nofork", "--nopidfile", "--print-address=1",
                          QStringLiteral("--address=unix:dir=") + runtimeDir_.path()});
    QString failure;
    const std::optional<QByteArray> address = waitForLine(*daemon_, busStartTimeout, &failure);
    if (!address) {
        stop();
        return QStringLiteral("dbus-daemon start, waiting for its address: ") + failure;
    }
    // Must be set before environment() is called for dbus-send below.
    address_ = QString::fromUtf8(*address);

    // org.a11y.Bus is activated on demand: the first GetAddress starts at-spi-bus-launcher and
    // answers once the accessibility bus is up. Nothing else is started by hand, or it races
    // with the activation.
    QProcess ask;
    ask.setProcessEnvironment(environment());
    startDyingWithParent(ask, QStringLiteral("dbus-send"),
                         {"--session", "--print-reply=literal", "--reply-timeout=10000",
                          "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"});
    // 10 * 1000 + 2000 = 12000 ms, longer than the 10000 ms dbus-send itself waits for a reply, so
    // its own error message normally arrives before this wait gives up.
    const bool answered = ask.waitForFinished(static_cast<int>(busStartTimeout.count() * 1000 + 2000));
    if (!answered || ask.exitStatus() != QProcess::NormalExit || ask.exitCode() != 0) {
        // A tool that could not start also makes waitForFinished() return false, so that case is
        // asked first; otherwise it would be reported as "no answer". The reason is collected
        // before the kill, so it describes the call and not its ending.
        const QString why = ask.error() == QProcess::FailedToStart ? ask.errorString()
                            : !answered                            ? QStringLiteral("no answer")
                                        : QString::fromLocal8Bit(ask.readAllStandardError()).trimmed();
        killProcessTree(ask);
        stop();
        // Both texts go into one arg() call, so a percent sign with a digit inside the address is
        // not taken for a place marker.
        return QStringLiteral("accessibility bus: dbus-send org.a11y.Bus.GetAddress on %1: %2")
            .arg(address_, why.isEmpty() ? ask.errorString() : why);
    }
    return {};
}

void SessionBus::stop() {
    // daemon_ is null before start() and after an earlier stop(), and then there is nothing to do.
    // The destructor can therefore follow a failed start(), which has already stopped the bus.
    if (daemon_) {
        // The launcher and the accessibility bus are the daemon's descendants.
        killProcessTree(*daemon_);
        daemon_.reset();
    }
}

void startDesktopTool(QProcess& tool, const SessionBus& bus, const QString& script, const QStringList& args) {
    // Set before the start, because a process receives its environment when it is started.
    tool.setProcessEnvironment(bus.environment());
    // -B: the tools' shared module is imported from the source tree, which stays as it is.
    startDyingWithParent(tool, QStringLiteral("/usr/bin/python3"),
                         QStringList{"-B", QStringLiteral(KELVANE_DESKTOP_TOOLS "/") + script} + args);
}

namespace {

// What a desktop tool wrote on its standard output; `failure` says how it failed when it did
// not end with exit code 0 within `timeout`, with what it wrote on its standard error.
struct ToolOutput {
    QByteArray out;
    QString failure;
};

ToolOutput runDesktopTool(const SessionBus& bus, const QString& script, const QStringList& args,
                          std::chrono::milliseconds timeout) {
    QProcess tool;
    startDesktopTool(tool, bus, script, args);
    // Names the failing step by the script and its first two arguments, which both callers make
    // the process id: "accessible_tree.py --pid 4242".
    const QString step = script + QLatin1Char(' ') + args.mid(0, 2).join(QLatin1Char(' '));
    // The tool gets the plain timeout and the process 10 s more, so a tool that gives up in time
    // can still say why. A timeout of 5 s waits 15000 ms here.
    if (!tool.waitForFinished(static_cast<int>((timeout + toolMargin).count()))) {
        killProcessTree(tool);
        return {{},
                step + (tool.error() == QProcess::FailedToStart
                            ? QStringLiteral(": cannot start /usr/bin/python3: ") + tool.errorString()
                            : QStringLiteral(": no answer"))};
    }
    // The output is kept even when the exit code below reports a failure, so callers can return
    // what was read before it. Only a tool that did not finish yields no output.
    ToolOutput output{tool.readAllStandardOutput(), {}};
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        // arg() applies to the literal alone, before the tool's error text is appended, so percent
        // signs in that text stay as they are.
        output.failure = step + QStringLiteral(": exit code %1: ").arg(tool.exitCode()) +
                         QString::fromLocal8Bit(tool.readAllStandardError()).trimmed();
    }
    return output;
}

// A missing value or one that is not an array gives an empty list.
QStringList strings(const QJsonValue& list) {
    QStringList result;
    for (const QJsonValue& value : list.toArray()) {
        result << value.toString();
    }
    return result;
}

} // namespace

QList<AccessibleNode> accessibleTree(const SessionBus& bus, qint64 pid, const TreeCondition& condition,
                                     std::chrono::milliseconds timeout, QString* failure) {
    // The tool takes seconds: 2500 ms becomes 2.5. The cast to double keeps the fraction that
    // integer division would drop.
    QStringList args{"--pid", QString::number(pid), "--timeout",
                     QString::number(static_cast<double>(timeout.count()) / 1000.0)};
    // An empty name means no such condition, so the option is left out. Both conditions may be
    // passed together.
    if (!condition.showingName.isEmpty()) {
        args << "--wait-name" << condition.showingName;
    }
    if (!condition.describedName.isEmpty()) {
        args << "--wait-description" << condition.describedName + QLatin1Char('=') + condition.description;
    }
    const ToolOutput output = runDesktopTool(bus, QStringLiteral("accessible_tree.py"), args, timeout);
    QList<AccessibleNode> tree;
    // Output that is not a JSON array parses to an empty one, so the tree stays empty and is
    // reported as a failure below.
    for (const QJsonValue& value : QJsonDocument::fromJson(output.out).array()) {
        const QJsonObject o = value.toObject();
        // The values follow the order of the fields in AccessibleNode. The four flags in a row
        // have the same type, so swapping two would still compile. A missing key gives 0, false or
        // an empty text.
        tree.append({o.value("depth").toInt(), o.value("role").toString(), o.value("name").toString(),
                     o.value("description").toString(), o.value("text").toString(),
                     o.value("showing").toBool(), o.value("focused").toBool(), o.value("focusable").toBool(),
                     o.value("modal").toBool(), strings(o.value("actions")),
                     strings(o.value("labelled_by"))});
    }
    *failure = output.failure.isEmpty() && tree.isEmpty()
                   ? QStringLiteral("accessible_tree.py: no tree in its output")
                   : output.failure;
    // `failure` is written on success too, so it must not be null. A tree can come back together
    // with a failure.
    return tree;
}

const AccessibleNode* findNode(const QList<AccessibleNode>& tree, const QString& name, const QString& role) {
    const auto found = std::find_if(tree.cbegin(), tree.cend(), [&](const AccessibleNode& node) {
        return node.name == name && node.role == role;
    });
    // The pointer leads into `tree`, so the caller must keep that list alive and unchanged while
    // using it.
    return found == tree.cend() ? nullptr : &*found;
}

QStringList childrenOf(const QList<AccessibleNode>& tree, const AccessibleNode* parent) {
    QStringList children;
    // The list is in tree order, each object followed by its descendants. The subtraction turns
    // `parent` into its index, so it must point into this very list, not to a copy or null. The
    // walk ends at the first object no deeper than the parent.
    for (auto node = tree.cbegin() + (parent - tree.constData()) + 1;
         node != tree.cend() && node->depth > parent->depth; ++node) {
        // Deeper descendants are passed over: after a parent at depth 1, depths 2, 3, 2, 1 give
        // the two objects at depth 2.
        if (node->depth == parent->depth + 1) {
            children << node->role + QLatin1Char(' ') + node->name;
        }
    }
    return children;
}

QString describe(const QList<AccessibleNode>& tree) {
    QStringList lines;
    for (const AccessibleNode& node : tree) {
        QStringList states;
        const std::pair<bool, const char*> flags[]{{node.showing, "showing"},
                                                   {node.focused, "focused"},
                                                   {node.focusable, "focusable"},
                                                   {node.modal, "modal"}};
        for (const auto& [set, state] : flags) {
            if (set) {
                states << QString::fromLatin1(state);
            }
        }
        // Two spaces per level, so depth 2 is indented by four. One arg() call fills all seven
        // markers, which leaves percent signs in names alone.
        lines << QStringLiteral("%1%2 \"%3\" [%4] {%5}%6%7")
                     .arg(QString(node.depth * 2, QLatin1Char(' ')), node.role, node.name, node.description,
                          states.join(QLatin1Char(' ')),
                          node.actions.isEmpty() ? QString()
                                                 : QLatin1Char(' ') + node.actions.join(QLatin1Char(',')),
                          node.labelledBy.isEmpty()
                              ? QString()
                              : QStringLiteral(" labelled by ") + node.labelledBy.join(QLatin1Char(',')));
    }
    return lines.join(QLatin1Char('\n'));
}

QList<ActionOutcome> performActions(const SessionBus& bus, qint64 pid, const QList<AccessibleAction>& actions,
                                    const QString& describedName, QString* failure) {
    QStringList args{"--pid", QString::number(pid)};
    if (!describedName.isEmpty()) {
        args << "--describe" << describedName;
    }
    // Each step is a single argument, name|role|action, and the order of the list is the order of
    // the run.
    for (const AccessibleAction& action : actions) {
        args << action.step();
    }
    const ToolOutput output =
        runDesktopTool(bus, QStringLiteral("accessible_action.py"), args, actionsTimeout);
    QList<ActionOutcome> outcomes;
    // The tool writes one JSON object a line, so each line is parsed by itself and the outcomes
    // before a failure are kept. The empty piece after the last line break, or a line that is no
    // JSON object, gives an empty object and is skipped.
    for (const QByteArray& line : output.out.split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (!o.isEmpty()) {
            outcomes.append({o.value("step").toString(), o.value("seconds").toDouble(),
                             o.value("error").toString(), o.value("description").toString()});
        }
    }
    *failure = output.failure;
    // After an early stop there are fewer outcomes than actions, so check `failure` before pairing
    // them by index.
    return outcomes;
}
