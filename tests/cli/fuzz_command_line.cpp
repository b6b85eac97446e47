// Fuzzes the command line: the bytes, split at each zero byte, are the arguments after the
// program's path. Whatever they are, the answer is one of four: run, the help, the version,
// or a usage error that names an argument that was given. A broken answer aborts with its
// description.
#include "CommandLine.h"

#include <QByteArrayList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const QString version = QStringLiteral("2.9");
const QString tryHelp = QStringLiteral("\nTry 'kelvane --help' for more information.\n");
constexpr qsizetype shownLength = 60;

// The part of an argument a message repeats: its first 60 characters, control characters as '?'.
QString echoed(const QString& argument) {
    QString text = argument.left(shownLength);
    for (QChar& c : text)
        if (!c.isPrint())
            c = QLatin1Char('?');
    return text;
}

// True when `fault` is one of the arguments, or an option's part of one up to its '='.
bool given(const QString& fault, const QStringList& arguments) {
    for (const QString& argument : arguments)
        if (argument == fault || argument.section(QLatin1Char('='), 0, 0) == fault)
            return true;
    return false;
}

std::string brokenAnswer(const CommandLineOutcome& o, const QStringList& arguments) {
    if (o.run)
        return o.status == 0 && o.out.isEmpty() && o.err.isEmpty() ? std::string() : "a run with an answer";
    if (o.status == 0) {
        const bool help = o.out.startsWith(QLatin1String("Usage: kelvane [options]\n"));
        const bool shownVersion = o.out == QStringLiteral("Kelvane 2.9\n");
        return (help || shownVersion) && o.err.isEmpty() ? std::string() : "status 0 without help or version";
    }
    if (o.status != usageErrorStatus)
        return "status " + std::to_string(o.status);
    if (!o.out.isEmpty() || !o.err.startsWith(QLatin1String("kelvane: ")) || !o.err.endsWith(tryHelp))
        return "a usage error not written as one: " + o.err.toStdString();
    if (!given(o.fault, arguments))
        return "a usage error naming no argument given: '" + o.fault.toStdString() + "'";
    if (!o.err.contains(QLatin1Char('\'') + echoed(o.fault)))
        return "a usage error that does not show its argument: " + o.err.toStdString();
    return {};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArrayList arguments{"kelvane"};
    if (size > 0)
        arguments += QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split('\0');
    const CommandLineOutcome outcome = readCommandLine(arguments, version);
    QStringList words;
    for (const QByteArray& argument : arguments.mid(1))
        words << QString::fromLocal8Bit(argument);
    if (const std::string fault = brokenAnswer(outcome, words); !fault.empty()) {
        std::fprintf(stderr, "command line answered wrongly: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
