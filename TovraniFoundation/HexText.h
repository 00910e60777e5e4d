#pragma once

// Hexadecimal colour text: "#FF8000"-style text to a colour, and colour components to six hex digits.

#include <QColor>
#include <QString>

#include <optional>
#include <span>

namespace tovrani {

// Reads hex digits from `text`, ignoring every other character and letter case: six digits are
// RRGGBB (opaque), eight are RRGGBBAA; fewer than six repeat the digits until there are six ("abc" is
// ABCABC, "F" is FFFFFF); any other count keeps the first six (opaque). None when no digit is left.
std::optional<QColor> colorFromHexValue(const QString& text);

// Six upper-case hex digits (no "#") for the first three components (red, green, blue, 0…1), each scaled
// by 255 and rounded half away from zero; further components are ignored. A component outside 0…1 (or
// NaN) is clamped into range. None for fewer than three components.
std::optional<QString> hexString(std::span<const float> components);

} // namespace tovrani
