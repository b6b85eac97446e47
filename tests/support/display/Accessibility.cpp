#include "Accessibility.h"

#include "DisplayServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace std::chrono_literals;

namespace {

constexpr auto busStartTimeout = 10s;
constexpr auto toolMargin = 10s; // for the reader's own start on top of its wait

} // namespace

SessionBus::~SessionBus() {
    stop();
}

QProcessEnvironment SessionBus::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir_.path());
    return env;
}

QString SessionBus::start() {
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
    startDyingWithParent(*daemon_, QStringLiteral("dbus-daemon"),
                         {"--session", "--nofork", "--nopidfile", "--print-address=1",
                          QStringLiteral("--address=unix:dir=") + runtimeDir_.path()});
    QString failure;
    const std::optional<QByteArray> address = waitForLine(*daemon_, busStartTimeout, &failure);
    if (!address) {
        stop();
        return QStringLiteral("dbus-daemon start, waiting for its address: ") + failure;
    }
    address_ = QString::fromUtf8(*address);

    // org.a11y.Bus is activated on demand: the first GetAddress starts at-spi-bus-launcher and
    // answers once the accessibility bus is up. Nothing else is started by hand, or it races
    // with the activation.
    QProcess ask;
    ask.setProcessEnvironment(environment());
    startDyingWithParent(ask, QStringLiteral("dbus-send"),
                         {"--session", "--print-reply=literal", "--reply-timeout=10000",
                          "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"});
    const bool answered = ask.waitForFinished(static_cast<int>(busStartTimeout.count() * 1000 + 2000));
    if (!answered || ask.exitStatus() != QProcess::NormalExit || ask.exitCode() != 0) {
        const QString why = ask.error() == QProcess::FailedToStart ? ask.errorString()
                            : !answered ? QStringLiteral("no answer")
                                        : QString::fromLocal8Bit(ask.readAllStandardError()).trimmed();
        killProcessTree(ask);
        stop();
        return QStringLiteral("accessibility bus: dbus-send org.a11y.Bus.GetAddress on %1: %2")
            .arg(address_, why.isEmpty() ? ask.errorString() : why);
    }
    return {};
}

void SessionBus::stop() {
    if (daemon_) {
        // The launcher and the accessibility bus are the daemon's descendants.
        killProcessTree(*daemon_);
        daemon_.reset();
    }
}

QList<AccessibleNode> accessibleTree(const SessionBus& bus, qint64 pid, const TreeCondition& condition,
                                     std::chrono::milliseconds timeout, QString* failure) {
    QStringList args{QStringLiteral(KELVANE_ACCESSIBLE_TREE), "--pid", QString::number(pid), "--timeout",
                     QString::number(static_cast<double>(timeout.count()) / 1000.0)};
    if (!condition.showingName.isEmpty()) {
        args << "--wait-name" << condition.showingName;
    }
    if (!condition.describedName.isEmpty()) {
        args << "--wait-description" << condition.describedName + QLatin1Char('=') + condition.description;
    }
    QProcess reader;
    reader.setProcessEnvironment(bus.environment());
    startDyingWithParent(reader, QStringLiteral("/usr/bin/python3"), args);
    const QString step = QStringLiteral("accessible_tree.py --pid %1").arg(pid);
    QList<AccessibleNode> tree;
    if (!reader.waitForFinished(static_cast<int>((timeout + toolMargin).count()))) {
        killProcessTree(reader);
        *failure = step + (reader.error() == QProcess::FailedToStart
                               ? QStringLiteral(": cannot start /usr/bin/python3: ") + reader.errorString()
                               : QStringLiteral(": no answer"));
        return tree;
    }
    const QByteArray out = reader.readAllStandardOutput();
    for (const QJsonValue& value : QJsonDocument::fromJson(out).array()) {
        const QJsonObject o = value.toObject();
        tree.append({o.value("depth").toInt(), o.value("role").toString(), o.value("name").toString(),
                     o.value("description").toString(), o.value("text").toString(),
                     o.value("showing").toBool()});
    }
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
        *failure = step + QStringLiteral(": exit code %1: ").arg(reader.exitCode()) +
                   QString::fromLocal8Bit(reader.readAllStandardError()).trimmed();
    } else if (tree.isEmpty()) {
        *failure = step + QStringLiteral(": no tree in its output");
    } else {
        failure->clear();
    }
    return tree;
}
