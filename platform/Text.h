#pragma once
// Text helpers. Strings are Unicode throughout: std::string holds UTF-8.

#include <QString>
#include <string>
#include <string_view>

// `format` with its first "%d" replaced by `value` in decimal.
[[nodiscard]] std::string Format(std::string_view format, int value);
// Every occurrence of `from` replaced by `to`, matched without regard to letter case.
[[nodiscard]] QString StringReplace(const QString& text, const QString& from, const QString& to);
