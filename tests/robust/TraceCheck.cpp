/*
 * Judges strace lines one at a time by pattern: offences passes each line of a trace to offence,
 * which splits it into call name and arguments and tries the rules in turn. A line yields at most
 * one offence, looked for in the order program start, file write, network. Paths are made absolute
 * and cleaned before they are compared, so the rules need absolute folders without a trailing
 * slash. Nothing is remembered between lines, so a descriptor is known only by the path strace
 * prints beside it.
 */
#include "TraceCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {

// Calls that change the file system at every path they name.
const QSet<QString> pathWriters{"creat",     "mkdir",     "mkdirat",     "rmdir",       "unlink", "unlinkat",
                                "rename",    "renameat",  "renameat2",   "link",        "linkat", "symlink",
                                "symlinkat", "truncate",  "chmod",       "fchmodat",    "chown",  "lchown",
                                "fchownat",  "utime",     "utimes",      "utimensat",   "mknod",  "mknodat",
                                "setxattr",  "lsetxattr", "removexattr", "lremovexattr"};
const QSet<QString> opens{"open", "openat", "openat2"};
const QSet<QString> serverCalls{"bind", "listen", "accept", "accept4"};

// The top-level arguments of a call, split at commas outside quotes, braces and brackets.
QStringList splitArgs(const QString& args) {
    QStringList out;
    QString current;
    int depth = 0;
    bool quoted = false;
    for (int k = 0; k < args.size(); ++k) {
        const QChar ch = args[k];
        // An escaped character is copied whole, so the \" inside "a\"b, c" does not end the string
        // and its comma does not split.
        if (quoted && ch == '\\' && k + 1 < args.size()) {
            current += ch;
            current += args[++k];
            continue;
        }
        if (ch == '"')
            quoted = !quoted;
        else if (!quoted && (ch == '{' || ch == '[' || ch == '('))
            ++depth;
        else if (!quoted && (ch == '}' || ch == ']' || ch == ')'))
            --depth;
        // In connect(3, {sa_family=AF_UNIX, sun_path="/x"}, 110) depth is 1 at the inner comma, so
        // the whole address stays one argument, as networkOffence needs.
        if (!quoted && depth == 0 && ch == ',') {
            out << current.trimmed();
            current.clear();
        } else {
            current += ch;
        }
    }
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

// The folder a *at call's directory argument stands for ("AT_FDCWD" or "3</some/dir>").
QString dirOf(const QString& arg, const TraceRules& rules) {
    static const QRegularExpression fdPath(R"(^\d+<(.*)>$)");
    if (const auto m = fdPath.match(arg); m.hasMatch())
        return m.captured(1);
    return rules.workingDir;
}

// Every quoted path of the call, made absolute against the directory argument before it.
QStringList pathsOf(const QStringList& args, const TraceRules& rules) {
    QStringList paths;
    // The directory carries forward to the paths after it: renameat(3</a>, "x", 4</b>, "y") gives
    // /a/x and /b/y.
    QString dir = rules.workingDir;
    for (const QString& arg : args) {
        if (arg == "AT_FDCWD" || arg.contains(QRegularExpression(R"(^\d+<.*>$)"))) {
            dir = dirOf(arg, rules);
        } else if (arg.startsWith('"')) {
            const QString path = arg.mid(1, arg.lastIndexOf('"') - 1);
            paths << QDir::cleanPath(QDir::isAbsolutePath(path) ? path : dir + "/" + path);
        }
    }
    return paths;
}

bool writable(const QString& path, const TraceRules& rules) {
    // The added slash keeps /tmp/ab from passing as a path below /tmp/a.
    for (const QString& dir : rules.writableDirs)
        if (path == dir || path.startsWith(dir + "/"))
            return true;
    return false;
}

QString fileOffence(const QString& call, const QStringList& args, const TraceRules& rules) {
    // O_CREAT or O_TRUNC makes an open a write even beside O_RDONLY.
    static const QRegularExpression writeFlags(R"(\bO_(WRONLY|RDWR|CREAT|TRUNC|APPEND)\b)");
    const bool writes =
        pathWriters.contains(call) || (opens.contains(call) && args.join(',').contains(writeFlags));
    if (!writes)
        return {};
    for (const QString& path : pathsOf(args, rules))
        if (!writable(path, rules))
            return QString("%1 writes %2").arg(call, path);
    return {};
}

QString networkOffence(const QString& call, const QStringList& args, const TraceRules& rules) {
    if (call == "socket" && !args.value(0).startsWith("AF_UNIX"))
        return "socket " + args.value(0);
    if (serverCalls.contains(call))
        return call + " " + args.join(", ");
    if (call == "connect") {
        // mid(1) drops the colon, so ":9" looks for a socket path ending in X9; the closing quote
        // in the pattern keeps X99 from matching.
        const QString display = QRegularExpression::escape(rules.display.mid(1));
        const QRegularExpression x11(R"(sa_family=AF_UNIX, sun_path=@?"/tmp/\.X11-unix/X)" + display +
                                     R"(")");
        if (!args.value(1).contains(x11))
            return "connect " + args.value(1);
    }
    return {};
}

} // namespace

QString offence(const QString& line, const TraceRules& rules) {
    // The process id is optional, and the arguments end at the first ") = " or at the unfinished
    // mark. Exit, signal and resumed lines do not match, so an interrupted call is judged once, on
    // its unfinished half.
    static const QRegularExpression callLine(
        R"(^(?:\d+\s+)?(\w+)\((.*?)(?:\)\s+=\s.*| <unfinished \.\.\.>)$)");
    const auto m = callLine.match(line.trimmed());
    if (!m.hasMatch())
        return {};
    const QString call = m.captured(1);
    const QStringList args = splitArgs(m.captured(2));
    if (call == "execve" && pathsOf(args, rules).value(0) != rules.program)
        return "execve " + args.value(0);
    if (QString f = fileOffence(call, args, rules); !f.isEmpty())
        return f;
    return networkOffence(call, args, rules);
}

QStringList offences(const QStringList& traceFiles, const TraceRules& rules) {
    QStringList found;
    for (const QString& name : traceFiles) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly)) {
            // An unreadable trace counts as an offence, so it cannot pass for a run that had none.
            found << "cannot read " + name;
            continue;
        }
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine());
            if (const QString o = offence(line, rules); !o.isEmpty())
                found << QFileInfo(name).fileName() + ": " + o + "\n    " + line.trimmed();
        }
    }
    return found;
}
