#include "UPub_Version.h"

#include "Text.h"

QString ReplaceVersion(const QString& text, const QString& version) noexcept {
    try {
        return StringReplace(text, QStringLiteral("$V$"), version);
    } catch (...) {
        // A caption without its version is better than none: keep the template as it is.
        return text;
    }
}
