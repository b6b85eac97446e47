/*
 * Runs a private headless sway as an unprivileged user in a temporary folder and controls it
 * through command-line tools. start() prepares the account, the folders, a vpointer that user may
 * execute, sway itself and two lasting input devices, each step relying on the ones before; a
 * failure on the way is undone by stop(). Short tool calls go through run(), which shares asUser()
 * and baseEnvironment() with sway, and the runtime folder in that environment is also the mark by
 * which processes() finds leftovers. Failed operations leave their reason in lastError_. Positions
 * are logical pixels, screenshots device pixels.
 */
#include "WaylandSession.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int readyTimeoutMs = 20000; // sway on a busy two-core machine takes up to a second or two
constexpr int politeStopMs = 5000;
// Used after SIGKILL, when all that remains is to wait for the process to disappear.
constexpr int killWaitMs = 3000;
constexpr int pollMs = 50;
// The seat's capabilities once a pointer (1) and a keyboard (2) are there.
constexpr int pointerAndKeyboard = 3;

struct Tool {
    const char* name;
    const char* source; // where it comes from, for the message when it is missing
};
// missingTools() and start() both walk this table, so an entry added here becomes a requirement in
// both; start() must also store its path if the session is to call it.
constexpr Tool tools[] = {
    {"sway", "Debian package sway"},
    {"swaymsg", "Debian package sway"},
    {"grim", "Debian package grim"},
    {"wtype", "Debian package wtype"},
    {"vpointer", "built from tests/support/wayland when wayland-scanner, libwayland-dev and "
                 "wayland-protocols are installed"},
};

// A null pointer counts as not alive. state() alone would still say Running after an exit until
// QProcess handles the event; waitForFinished(0) makes it look now.
bool alive(QProcess* process) {
    return process && process->state() != QProcess::NotRunning && !process->waitForFinished(0);
}

// Ends a process of ours: SIGTERM, then SIGKILL to its whole process group (each process
// started here leads a group of its own; while it is not reaped its id cannot be reused).
// Returns false when it had to be killed.
bool terminate(QProcess& process) {
    // This also protects the kill() below: a process that is not running has id 0, and a SIGKILL
    // to group 0 would hit this program's own group.
    if (process.state() == QProcess::NotRunning)
        return true;
    // SIGTERM goes to the process alone, not to its children; only the SIGKILL below reaches the
    // whole group.
    process.terminate();
    if (process.waitForFinished(politeStopMs))
        return true;
    ::kill(-static_cast<pid_t>(process.processId()), SIGKILL);
    // Reaps the killed child, so that the QProcess is not destroyed while it still counts as
    // running.
    process.waitForFinished(killWaitMs);
    return false;
}

// Tools end their output with a newline; trimming it allows exact comparisons such as the layout
// check in waitUntilReady().
QString textOf(const QByteArray& bytes) {
    return QString::fromLocal8Bit(bytes).trimmed();
}

} // namespace

WaylandSession::WaylandSession() = default;

// What stop() reports is lost here; call it beforehand to see the problems.
WaylandSession::~WaylandSession() {
    stop();
}

bool WaylandSession::isRunning() const {
    // Asks about sway alone: a pointer or keyboard holder that has ended does not show here.
    return alive(compositor_.get());
}

QString WaylandSession::runtimeDirectory() const {
    // Empty before start() and after stop(), which processes() takes as "no session, nothing to
    // find".
    return folder_ ? folder_->filePath(QStringLiteral("runtime")) : QString();
}

QStringList WaylandSession::defaultToolDirectories() {
    QStringList directories = qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts);
#ifdef KELVANE_VPOINTER
    // Searched last, so a vpointer found in PATH wins over the built one.
    directories << QFileInfo(QStringLiteral(KELVANE_VPOINTER)).absolutePath();
#endif
    return directories;
}

QString WaylandSession::findTool(const QString& name) const {
    // Directories that were set replace the default list; they are not added to it.
    return QStandardPaths::findExecutable(name, toolDirectories_.isEmpty() ? defaultToolDirectories()
                                                                           : toolDirectories_);
}

QStringList WaylandSession::missingTools() const {
    QStringList missing;
    for (const Tool& tool : tools)
        if (findTool(QString::fromLatin1(tool.name)).isEmpty())
            missing << QStringLiteral("%1 (%2)").arg(QString::fromLatin1(tool.name),
                                                     QString::fromLatin1(tool.source));
    return missing;
}

// Returns false in every case, for use as "ok || fail(message)". When sway has ended, its end is
// appended, since that is the likelier cause than the tool that failed.
bool WaylandSession::fail(const QString& message) {
    lastError_ = message;
    if (compositor_ && !alive(compositor_.get()))
        lastError_ += QStringLiteral(" (%1)").arg(describeEnd(QStringLiteral("sway"), *compositor_));
    return false;
}

// Meant for a process that has ended. After a crash the exit code means nothing, so it is left
// out.
QString WaylandSession::describeEnd(const QString& name, QProcess& process) const {
    if (process.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("%1 was killed or crashed").arg(name);
    return QStringLiteral("%1 ended with exit code %2").arg(name).arg(process.exitCode());
}

QString WaylandSession::swayLogTail() const {
    if (!folder_)
        return {};
    QFile log(folder_->filePath(QStringLiteral("sway.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromLocal8Bit(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Keeps the last 15 lines that are not empty: of 40 lines it starts at index 25, of 6 at index
    // 0 thanks to qMax.
    return QStringLiteral("\n--- end of sway's log:\n") + lines.mid(qMax(0, lines.size() - 15)).join(u'\n');
}

// ---- the user and the folders ----

QString WaylandSession::prepareAccount() {
    // The name is checked here and the ids further down, because an account of another name can
    // have id 0 too.
    if (userName_.isEmpty() || userName_ == QStringLiteral("root"))
        return QStringLiteral("refusing to run sway as root: choose an unprivileged user");
    const QByteArray name = userName_.toLocal8Bit();
    if (!::getpwnam(name.constData())) {
        const QString useradd =
            QStandardPaths::findExecutable(QStringLiteral("useradd"), {"/usr/sbin", "/sbin", "/usr/bin"});
        if (useradd.isEmpty())
            return QStringLiteral("useradd: not installed (Debian package passwd)");
        QProcess add;
        // The account gets no home and no login shell; HOME points into the session's folder
        // instead, see baseEnvironment().
        add.start(useradd, {"--system", "--no-create-home", "--home-dir", "/nonexistent", "--shell",
                            "/usr/sbin/nologin", userName_});
        add.waitForFinished(30000);
        // Another run may have created it meanwhile: only the account itself counts.
        if (!::getpwnam(name.constData()))
            return QStringLiteral("useradd could not create the user %1: %2")
                .arg(userName_, textOf(add.readAllStandardError()));
    }
    // Looked up again because the account may have been created just now.
    const passwd* entry = ::getpwnam(name.constData());
    if (!entry)
        return QStringLiteral("user %1 vanished").arg(userName_);
    // Group 0 is refused as well: the child takes on the primary group along with the user id.
    if (entry->pw_uid == 0 || entry->pw_gid == 0)
        return QStringLiteral("refusing to run sway as root: user %1 has user or group id 0").arg(userName_);
    // The ids are copied because getpwnam() returns a record in static storage that a later call
    // may overwrite.
    account_ = {entry->pw_uid, entry->pw_gid};
    return {};
}

QString WaylandSession::prepareFolders() {
    // Needs account_ from prepareAccount(), since two of the folders are handed over to that user.
    // The QTemporaryDir deletes everything below it when folder_ is reset.
    folder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kelvane-wayland-XXXXXX"));
    if (!folder_->isValid())
        return QStringLiteral("cannot create a temporary folder: %1").arg(folder_->errorString());
    // The session's folder: root's, readable by the user (configuration, copied programs);
    // the runtime folder and the home folder: the user's alone.
    QFile::setPermissions(folder_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                               QFile::ExeOther);
    // mkdir obeys the umask, so the mode is set explicitly. A runtime directory has to belong to
    // its user and be closed to others.
    for (const char* name : {"runtime", "home"}) {
        const QByteArray path = folder_->filePath(QString::fromLatin1(name)).toLocal8Bit();
        if (!QDir().mkdir(QString::fromLocal8Bit(path)) ||
            ::chown(path.constData(), account_.uid, account_.gid) != 0 ||
            ::chmod(path.constData(), 0700) != 0)
            return QStringLiteral("cannot prepare %1 for user %2")
                .arg(QString::fromLocal8Bit(path), userName_);
    }
    // The output's mode is in device pixels: at scale 2 it is 2048x1536, which sway then lays out
    // as 1024x768 logical pixels.
    const QSize mode = logicalSize * scale_;
    // The text is flushed when this object leaves the scope, which is before start() launches sway
    // with the file.
    QFile config(folder_->filePath(QStringLiteral("sway.conf")));
    if (!config.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write sway's configuration: %1").arg(config.errorString());
    // No bar (sway starts one only for a bar block), no background program, no X server;
    // clients float, undecorated; focus moves only on clicks.
    config.write(QStringLiteral("xwayland disable\n"
                                "swaybg_command -\n"
                                "output HEADLESS-1 resolution %1x%2 position 0 0 scale %3\n"
                                "default_border none\n"
                                "default_floating_border none\n"
                                "for_window [app_id=\".*\"] floating enable\n"
                                "focus_follows_mouse no\n")
                     .arg(mode.width())
                     .arg(mode.height())
                     .arg(scale_)
                     .toUtf8());
    return {};
}

// ---- processes ----

QProcessEnvironment WaylandSession::baseEnvironment() const {
    // Starts empty, so variables of the calling process do not leak into the children. folder_
    // must exist.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    env.insert(QStringLiteral("HOME"), folder_->filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDirectory());
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // Both names are unknown until waitUntilReady() has read them, so sway itself starts without
    // either.
    if (!waylandDisplay_.isEmpty())
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandDisplay_);
    if (!swaySocket_.isEmpty())
        env.insert(QStringLiteral("SWAYSOCK"), swaySocket_);
    return env;
}

std::unique_ptr<QProcess> WaylandSession::asUser(const QProcessEnvironment& env) const {
    // The process is returned unstarted; the change of user happens when the caller starts it.
    // Until then channels and working directory can still be changed.
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(folder_->filePath(QStringLiteral("home")));
    // In the child, before exec: a process group of its own, the user's ids with no supplementary
    // groups, then the parent-death signal (a change of ids clears it, so it comes last).
    // Raw system calls: the C library's wrappers would try to change the ids of threads that
    // exist only in the parent.
    const uid_t uid = account_.uid;
    const gid_t gid = account_.gid;
    // Taken before the fork, so that the child can tell whether its parent is still the same.
    const pid_t parent = ::getpid();
    // Between fork and exec only simple system calls are allowed, so the ids are captured by value
    // and nothing here allocates or uses Qt.
    process->setChildProcessModifier([uid, gid, parent] {
        ::setsid();
        // The order matters: groups and group id can only be changed while the child is still
        // root. Setting real, effective and saved ids together leaves no way back to root.
        if (::syscall(SYS_setgroups, 0, nullptr) != 0 || ::syscall(SYS_setresgid, gid, gid, gid) != 0 ||
            ::syscall(SYS_setresuid, uid, uid, uid) != 0)
            ::_exit(126);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The signal covers only a parent that dies after prctl(). If it died before, the child
        // has a new parent by now and ends itself.
        if (::getppid() != parent)
            ::_exit(126);
    });
    return process;
}

WaylandSession::Result WaylandSession::run(const QString& tool, const QStringList& args,
                                           int timeoutMs) const {
    // The timeout applies to starting and to finishing separately, so a call can take about twice
    // as long, plus the time terminate() needs.
    const QString name = QFileInfo(tool).fileName();
    Result result;
    auto process = asUser(baseEnvironment());
    process->start(tool, args);
    if (!process->waitForStarted(timeoutMs)) {
        result.error = QStringLiteral("%1 could not be started: %2").arg(name, process->errorString());
        return result;
    }
    // While waiting, QProcess also empties the pipes, so a large output such as a screenshot does
    // not block the tool.
    if (!process->waitForFinished(timeoutMs)) {
        terminate(*process);
        result.error = QStringLiteral("%1 did not finish within %2 ms").arg(name).arg(timeoutMs);
        return result;
    }
    // Read before the exit status is checked, so a failed tool's output is still in the result.
    result.out = process->readAllStandardOutput();
    if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) {
        result.error = QStringLiteral("%1 failed (%2): %3")
                           .arg(name, describeEnd(name, *process), textOf(process->readAllStandardError()));
        return result;
    }
    result.ok = true;
    return result;
}

QList<WaylandSession::Process> WaylandSession::processes() const {
    QList<Process> found;
    const QString runtime = runtimeDirectory();
    if (runtime.isEmpty())
        return found;
    // The whole entry is compared, not a part of it, so a longer path that merely begins the same
    // does not match.
    const QByteArray marker = "XDG_RUNTIME_DIR=" + runtime.toLocal8Bit();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        // Entries that are not numbers are no processes. The owner check narrows the search to the
        // account, but other sessions may share that account, so the variable decides.
        if (!number || QFileInfo(QStringLiteral("/proc/") + entry).ownerId() != account_.uid)
            continue;
        QFile variables(QStringLiteral("/proc/%1/environ").arg(pid));
        // A process can end between the listing and this open; it is then simply skipped.
        if (!variables.open(QIODevice::ReadOnly) || !variables.readAll().split('\0').contains(marker))
            continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        // If this fails, the process is still listed, with an empty name, because its id is what
        // stop() needs.
        comm.open(QIODevice::ReadOnly);
        found.append({pid, textOf(comm.readAll())});
    }
    return found;
}

// ---- start and stop ----

QString WaylandSession::start() {
    lastError_.clear();
    // Going on would replace compositor_ and folder_ under a running sway.
    if (isRunning())
        return lastError_ = QStringLiteral("the session is already running");
    if (scale_ != 1 && scale_ != 2)
        return lastError_ = QStringLiteral("scale %1: only 1 and 2 are supported").arg(scale_);
    // Collects every missing tool before returning, so that one message names them all.
    QStringList missing;
    for (const Tool& tool : tools)
        if (findTool(QString::fromLatin1(tool.name)).isEmpty())
            missing << QStringLiteral("%1: not installed (%2)")
                           .arg(QString::fromLatin1(tool.name), QString::fromLatin1(tool.source));
    if (!missing.isEmpty())
        return lastError_ = missing.join(QStringLiteral("; "));
    // Looked up once, in the caller's tool directories; the calls below use these full paths,
    // whatever PATH the children get.
    sway_ = findTool(QStringLiteral("sway"));
    swaymsg_ = findTool(QStringLiteral("swaymsg"));
    grim_ = findTool(QStringLiteral("grim"));
    wtype_ = findTool(QStringLiteral("wtype"));
    vpointer_ = findTool(QStringLiteral("vpointer"));
    // The last check before anything is created. Up to here a plain return is enough; from here on
    // a failure has to pass through stop() below.
    if (::geteuid() != 0)
        return lastError_ = QStringLiteral("must run as root, to create the user for sway and switch to it");

    // Empty means no problem so far: each of the following steps runs only while it stays empty.
    QString problem = prepareAccount();
    if (problem.isEmpty())
        problem = prepareFolders();
    if (problem.isEmpty()) {
        // Comes after the account and the folders, because it tests as the user whether vpointer
        // can be run and may put a copy into the session's folder.
        vpointer_ = runnableCopy(vpointer_);
        if (vpointer_.isEmpty())
            problem = lastError_;
    }
    if (problem.isEmpty()) {
        QProcessEnvironment env = baseEnvironment();
        env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
        env.insert(QStringLiteral("WLR_RENDERER"),
                   QStringLiteral("pixman")); // the same pixels with a GPU or without
        // There are no real input devices to open; pointer and keyboard come from startHolders(),
        // and wlroots must not fail for want of others.
        env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
        compositor_ = asUser(env);
        compositor_->setProcessChannelMode(QProcess::MergedChannels);
        // A file instead of a pipe: nobody reads sway's output while it runs, and swayLogTail()
        // needs it after a failure.
        compositor_->setStandardOutputFile(folder_->filePath(QStringLiteral("sway.log")));
        compositor_->start(sway_, {"-c", folder_->filePath(QStringLiteral("sway.conf"))});
        problem = waitUntilReady();
    }
    if (problem.isEmpty())
        problem = startHolders();
    if (!problem.isEmpty()) {
        // The log lies in the session's folder, so it has to be read before stop() deletes that.
        problem += swayLogTail();
        stop();
        return lastError_ = problem;
    }
    return {};
}

// Waits in stages: the sockets exist, swaymsg answers, the output is listed with the right mode
// and scale, and vpointer sees the same layout. step names the current stage for the messages.
QString WaylandSession::waitUntilReady() {
    if (!compositor_->waitForStarted(readyTimeoutMs))
        return QStringLiteral("sway could not be started: %1").arg(compositor_->errorString());
    const QDir runtime(runtimeDirectory());
    QString step = QStringLiteral("its sockets");
    // waitForFinished() is the pause between rounds; unlike a sleep it returns at once when sway
    // ends. Every continue below passes through it.
    for (QDeadlineTimer deadline(readyTimeoutMs); !deadline.hasExpired();
         compositor_->waitForFinished(pollMs)) {
        if (compositor_->state() == QProcess::NotRunning)
            return QStringLiteral("sway died while waiting for %1: %2")
                .arg(step, describeEnd(QStringLiteral("sway"), *compositor_));
        // The display's name is not always wayland-0: read it, do not guess it.
        const QStringList displays = runtime.entryList({"wayland-*"}, QDir::System)
                                         .filter(QRegularExpression(QStringLiteral("^wayland-\\d+$")));
        // QDir shows sockets only with QDir::System. The name has a variable middle part, hence
        // the pattern.
        const QStringList sockets = runtime.entryList({"sway-ipc.*.sock"}, QDir::System);
        if (displays.isEmpty() || sockets.isEmpty())
            continue;
        // Stored before the first run(), whose environment passes both names on to swaymsg and
        // vpointer.
        waylandDisplay_ = displays.first();
        swaySocket_ = runtime.filePath(sockets.first());
        step = QStringLiteral("swaymsg to answer");
        const Result outputs = run(swaymsg_, {"-t", "get_outputs", "-r"});
        // The socket file can exist before sway answers on it, so a failure here means another
        // round, not an error.
        if (!outputs.ok)
            continue;
        const QSize mode = logicalSize * scale_;
        for (const QJsonValue& value : QJsonDocument::fromJson(outputs.out).array()) {
            const QJsonObject output = value.toObject();
            const QJsonObject current = output[QStringLiteral("current_mode")].toObject();
            if (output[QStringLiteral("name")].toString() != QStringLiteral("HEADLESS-1"))
                continue;
            // A wrong mode or scale ends the wait at once: it would put screenshots and positions
            // out of step. The scale is 1 or 2, so comparing it with a double is exact.
            if (current[QStringLiteral("width")].toInt() != mode.width() ||
                current[QStringLiteral("height")].toInt() != mode.height() ||
                output[QStringLiteral("scale")].toDouble() != scale_)
                return QStringLiteral("sway: output HEADLESS-1 is %1x%2 at scale %3, not %4x%5 at scale %6")
                    .arg(current[QStringLiteral("width")].toInt())
                    .arg(current[QStringLiteral("height")].toInt())
                    .arg(output[QStringLiteral("scale")].toDouble())
                    .arg(mode.width())
                    .arg(mode.height())
                    .arg(scale_);
            // Pointer positions are given to vpointer in logical pixels, so its layout must be the
            // logical size: "0 0 1024 768" at scale 2 as well as at 1.
            const Result layout = run(vpointer_, {"layout"});
            const QString expected =
                QStringLiteral("0 0 %1 %2").arg(logicalSize.width()).arg(logicalSize.height());
            if (!layout.ok)
                return QStringLiteral("vpointer could not read the output layout: ") + layout.error;
            if (textOf(layout.out) != expected)
                return QStringLiteral("vpointer: the layout is \"%1\", not \"%2\"")
                    .arg(textOf(layout.out), expected);
            return {};
        }
        // sway answered but did not list the output yet.
        step = QStringLiteral("its output HEADLESS-1");
    }
    return QStringLiteral("sway: timed out after %1 ms waiting for %2").arg(readyTimeoutMs).arg(step);
}

// A virtual device disappears with the program that made it. Without these two lasting ones the
// seat would lose pointer and keyboard between the short vpointer and wtype calls.
QString WaylandSession::startHolders() {
    // vpointer hold ends at the end of its input, which stop() closes.
    pointerHolder_ = asUser(baseEnvironment());
    pointerHolder_->start(vpointer_, {"hold"});
    // wtype's keyboard lives while it sleeps (about three weeks).
    keyboardHolder_ = asUser(baseEnvironment());
    keyboardHolder_->start(wtype_, {"-s", "2000000000"});
    for (QDeadlineTimer deadline(readyTimeoutMs); !deadline.hasExpired(); QThread::msleep(pollMs)) {
        // A holder that has ended will not come back, so its own error is reported now instead of
        // a timeout later.
        for (auto* holder : {pointerHolder_.get(), keyboardHolder_.get()})
            if (!alive(holder))
                return QStringLiteral("%1 (the lasting %2) ended: %3")
                    .arg(describeEnd(QFileInfo(holder->program()).fileName(), *holder),
                         holder == pointerHolder_.get() ? QStringLiteral("pointer")
                                                        : QStringLiteral("keyboard"),
                         textOf(holder->readAllStandardError()));
        const Result seats = run(swaymsg_, {"-t", "get_seats", "-r"});
        if (!seats.ok)
            return QStringLiteral("swaymsg could not list the seats: ") + seats.error;
        const QJsonArray list = QJsonDocument::fromJson(seats.out).array();
        // The capabilities are bits, 1 + 2 = 3. The comparison is exact, so a seat with a further
        // capability would not pass.
        if (!list.isEmpty() &&
            list[0].toObject()[QStringLiteral("capabilities")].toInt() == pointerAndKeyboard)
            return {};
    }
    return QStringLiteral("sway: the seat did not offer pointer and keyboard within %1 ms")
        .arg(readyTimeoutMs);
}

// Works after a partial start and when called twice, as each part is checked first. Returns an
// empty string when everything ended without being killed.
QString WaylandSession::stop() {
    QStringList problems;
    // Holds the programs from startClient() only. Those from launchClient() belong to their
    // callers; any still running are caught by the search for leftovers below.
    for (auto& client : clients_)
        if (!terminate(*client))
            problems << QStringLiteral("%1 ignored SIGTERM and was killed").arg(client->program());
    clients_.clear();
    if (pointerHolder_) {
        // The end of its input tells the holder to leave. SIGTERM follows only if it stays, and a
        // problem is noted only if that fails too.
        pointerHolder_->closeWriteChannel();
        if (!pointerHolder_->waitForFinished(politeStopMs) && !terminate(*pointerHolder_))
            problems << QStringLiteral("vpointer hold did not end and was killed");
        pointerHolder_.reset();
    }
    if (keyboardHolder_ && !terminate(*keyboardHolder_))
        problems << QStringLiteral("wtype ignored SIGTERM and was killed");
    keyboardHolder_.reset();
    if (compositor_) {
        if (alive(compositor_.get())) {
            // sway often leaves before it answers, so swaymsg's own status tells nothing.
            const Result exit = run(swaymsg_, {"exit"});
            // Waits first and sends SIGTERM only after that, so an orderly exit is not cut short.
            if (!compositor_->waitForFinished(politeStopMs) && !terminate(*compositor_))
                problems << QStringLiteral("sway did not exit after swaymsg exit (%1) and was killed")
                                .arg(exit.ok ? QStringLiteral("answered") : exit.error);
        }
        compositor_.reset();
    }
    // Whatever still runs as the user with this session's runtime folder was started by one
    // of ours: end it too, and say so.
    QList<Process> left = processes();
    for (const Process& process : left) {
        problems << QStringLiteral("left behind: %1 (%2), killed").arg(process.pid).arg(process.command);
        ::kill(static_cast<pid_t>(process.pid), SIGKILL);
    }
    // Looks again until they are really gone, for up to killWaitMs: a process still writing could
    // keep the folder from being removed.
    for (QDeadlineTimer deadline(killWaitMs); !left.isEmpty() && !deadline.hasExpired();
         QThread::msleep(pollMs))
        left = processes();
    // Comes last: swaymsg above still needed the runtime and home folders.
    folder_.reset();
    // Cleared so that the next start() does not hand the old names to a new sway.
    waylandDisplay_.clear();
    swaySocket_.clear();
    return problems.join(QStringLiteral("; "));
}

// ---- clients ----

QString WaylandSession::runnableCopy(const QString& program) {
    // Paths are made absolute because the child works in the session's home folder, where a
    // relative one would point elsewhere.
    const QString path = program.contains(u'/') ? QFileInfo(program).absoluteFilePath()
                                                : QStandardPaths::findExecutable(program);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        fail(QStringLiteral("%1: no such program").arg(program));
        return {};
    }
    // Asks as the user, so the permissions of every folder on the way count, not just those of the
    // file. As root the answer would say nothing.
    if (run(QStringLiteral("/usr/bin/test"), {"-x", path}).ok)
        return path;
    // Private to root here (a build folder under /root, say): run a copy, under its own name,
    // from a folder of its own in the session's folder.
    constexpr auto readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                              QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    const QDir copies(folder_->filePath(QStringLiteral("bin")));
    // The number of existing folders names the next one: the first copy goes to bin/0, the second
    // to bin/1. Two programs of the same name thus do not collide.
    const QString folder =
        copies.filePath(QString::number(copies.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()));
    const QString target = QDir(folder).filePath(QFileInfo(path).fileName());
    // Permissions are set explicitly because the umask may have taken some away. Only the file
    // itself is copied, so a program that needs files next to it will not find them.
    if (!QDir().mkpath(folder) || !QFile::setPermissions(copies.path(), readable) ||
        !QFile::setPermissions(folder, readable) || !QFile::copy(path, target) ||
        !QFile::setPermissions(target, readable)) {
        fail(QStringLiteral("%1: user %2 may not run it, and it cannot be copied to %3")
                 .arg(path, userName_, folder));
        return {};
    }
    return target;
}

QProcessEnvironment WaylandSession::clientEnvironment() const {
    QProcessEnvironment env = baseEnvironment();
    // Clients have no need of sway's control socket; run() takes its environment from
    // baseEnvironment(), which keeps it.
    env.remove(QStringLiteral("SWAYSOCK"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    // No session bus: nothing may start a bus daemon that would outlive the client.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    // Inserted last, so the variables set for clients override everything above.
    env.insert(clientVariables_);
    return env;
}

qint64 WaylandSession::compositorPid() const {
    // 0 stands for "not running", also when sway has ended by itself.
    return isRunning() ? compositor_->processId() : 0;
}

std::unique_ptr<QProcess> WaylandSession::launchClient(const QString& program, const QStringList& args,
                                                       const QProcessEnvironment& environment,
                                                       const QString& workingDirectory) {
    if (!isRunning()) {
        fail(QStringLiteral("start %1: the session is not running").arg(program));
        return nullptr;
    }
    const QString runnable = runnableCopy(program);
    // runnableCopy() has already stored the reason.
    if (runnable.isEmpty())
        return nullptr;
    QProcessEnvironment env = environment;
    // Overrides whatever the caller passed: the display leads to this sway, HOME is writable for
    // the user, and the runtime folder is also how stop() recognises the process.
    for (const char* name : {"WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "HOME"})
        env.insert(QString::fromLatin1(name), baseEnvironment().value(QString::fromLatin1(name)));
    auto process = asUser(env);
    // Without one the client stays in the session's home folder, as set by asUser().
    if (!workingDirectory.isEmpty())
        process->setWorkingDirectory(workingDirectory);
    // The client's output goes straight to this program's own, so no pipe can fill up and block
    // it.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(runnable, args);
    if (!process->waitForStarted(readyTimeoutMs)) {
        fail(QStringLiteral("start %1: %2").arg(runnable, process->errorString()));
        return nullptr;
    }
    return process;
}

QProcess* WaylandSession::startClient(const QString& program, const QStringList& args) {
    std::unique_ptr<QProcess> process = launchClient(program, args, clientEnvironment());
    if (!process)
        return nullptr;
    // The session keeps the process; the returned pointer is valid until stop(). The list holds
    // pointers, so adding further clients does not move the QProcess.
    clients_.push_back(std::move(process));
    return clients_.back().get();
}

// ---- input, screen and windows ----

bool WaylandSession::moveTo(QPoint at) {
    const Result moved = run(vpointer_, {"move", QString::number(at.x()), QString::number(at.y())});
    return moved.ok ||
           fail(QStringLiteral("move the pointer to %1,%2: %3").arg(at.x()).arg(at.y()).arg(moved.error));
}

bool WaylandSession::click(QPoint at) {
    // One call both moves and clicks, so no moveTo() is needed before it.
    const Result clicked = run(vpointer_, {"click", QString::number(at.x()), QString::number(at.y())});
    return clicked.ok ||
           fail(QStringLiteral("click at %1,%2: %3").arg(at.x()).arg(at.y()).arg(clicked.error));
}

bool WaylandSession::keys(const QStringList& keyNames) {
    if (keyNames.isEmpty())
        return fail(QStringLiteral("keys: no key given"));
    QStringList args;
    // Each -k presses and releases one key, in the given order: Tab and Return become "-k Tab -k
    // Return".
    for (const QString& key : keyNames)
        args << QStringLiteral("-k") << key;
    const Result typed = run(wtype_, args);
    return typed.ok || fail(QStringLiteral("keys %1: %2").arg(keyNames.join(u' '), typed.error));
}

QImage WaylandSession::grabScreen() {
    // Parks the pointer at 1023,767, so that it does not leave a widget highlighted in the
    // picture. It stays there afterwards.
    if (!moveTo(QPoint(logicalSize.width() - 1, logicalSize.height() - 1)))
        return {};
    // PNG at the lowest compression: the picture travels through a pipe, size does not matter.
    const Result shot = run(grim_, {"-t", "png", "-l", "0", "-"});
    if (!shot.ok) {
        fail(QStringLiteral("screenshot: ") + shot.error);
        return {};
    }
    // Unreadable data gives a null image, which stays null through the conversion and is caught
    // below as 0x0 pixels.
    const QImage image = QImage::fromData(shot.out, "PNG").convertToFormat(QImage::Format_RGB32);
    if (image.size() != logicalSize * scale_) {
        fail(QStringLiteral("screenshot: grim gave %1x%2 pixels, not %3x%4")
                 .arg(image.width())
                 .arg(image.height())
                 .arg(logicalSize.width() * scale_)
                 .arg(logicalSize.height() * scale_));
        return {};
    }
    return image;
}

// Empty both when there is no window and when the call failed; the list alone does not tell them
// apart.
QList<WaylandSession::Window> WaylandSession::windows() {
    QList<Window> found;
    const Result tree = run(swaymsg_, {"-t", "get_tree", "-r"});
    if (!tree.ok) {
        fail(QStringLiteral("list the windows: ") + tree.error);
        return found;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(tree.out, &error);
    if (!document.isObject()) {
        fail(QStringLiteral("list the windows: swaymsg gave no tree: ") + error.errorString());
        return found;
    }
    // Views are the containers with a client's pid, among the tiled and the floating nodes.
    const auto walk = [&found](const QJsonObject& node, const auto& self) -> void {
        // Outputs, workspaces and plain containers have no pid, which reads as 0, so they are
        // passed over but still searched for children.
        const qint64 pid = node[QStringLiteral("pid")].toInteger();
        if (pid > 0) {
            const QJsonObject rect = node[QStringLiteral("rect")].toObject();
            const QJsonObject content = node[QStringLiteral("window_rect")].toObject();
            // window_rect is relative to rect: a container at 100,50 with its content at 2,20
            // gives a window at 102,70. The size is that of the content.
            found.append(
                {node[QStringLiteral("id")].toInteger(), pid, node[QStringLiteral("name")].toString(),
                 node[QStringLiteral("app_id")].toString(),
                 QRect(rect[QStringLiteral("x")].toInt() + content[QStringLiteral("x")].toInt(),
                       rect[QStringLiteral("y")].toInt() + content[QStringLiteral("y")].toInt(),
                       content[QStringLiteral("width")].toInt(), content[QStringLiteral("height")].toInt()),
                 node[QStringLiteral("focused")].toBool()});
        }
        // Both lists are needed: the configuration makes clients float, and sway keeps floating
        // containers apart from the tiled ones.
        for (const char* children : {"nodes", "floating_nodes"})
            for (const QJsonValue& child : node[QString::fromLatin1(children)].toArray())
                self(child.toObject(), self);
    };
    // The lambda is handed to itself because it cannot refer to itself by name.
    walk(document.object(), walk);
    return found;
}

bool WaylandSession::placeWindow(const Window& window, QPoint topLeft) {
    // Moves the container, while windows() reports the content's corner; the two agree because the
    // configuration turns borders off. The position is in logical pixels, and an id that no longer
    // exists makes the call fail.
    const Result moved = run(swaymsg_, {QStringLiteral("[con_id=%1] move absolute position %2 %3")
                                            .arg(window.id)
                                            .arg(topLeft.x())
                                            .arg(topLeft.y())});
    return moved.ok || fail(QStringLiteral("place window \"%1\" at %2,%3: %4")
                                .arg(window.title)
                                .arg(topLeft.x())
                                .arg(topLeft.y())
                                .arg(moved.error));
}
