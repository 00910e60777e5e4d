#pragma once
// Texts compared by their characters: canonically equivalent texts are equal ("é" as one code point
// and as "e" with a combining acute accent; Hangul syllables and their jamo), whatever their code units.
#include <QString>

#include <optional>

namespace tovrani {

bool textsEqual(const QString& a, const QString& b);
// Both absent, or both present and equal texts.
bool textsEqual(const std::optional<QString>& a, const std::optional<QString>& b);

} // namespace tovrani
