/*
 * Substitutes into a copy, so the caller's text stays unchanged.
 */
#include "Text.h"

std::string Format(std::string_view format, int value) {
    std::string result(format);
    if (const auto at = result.find("%d"); at != std::string::npos)
        result.replace(at, 2, std::to_string(value));
    return result;
}

QString StringReplace(const QString& text, const QString& from, const QString& to) {
    // Given an empty pattern, Qt's replace would insert `to` around each character.
    if (from.isEmpty())
        return text;
    return QString(text).replace(from, to, Qt::CaseInsensitive);
}
