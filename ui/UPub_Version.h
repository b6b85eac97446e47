#pragma once
// Writes the version number into a caption template.

#include <QString>

// `text` with every "$V$" (any letter case) replaced by `version`. Never fails: on any
// error the text comes back unchanged.
[[nodiscard]] QString ReplaceVersion(const QString& text, const QString& version) noexcept;
