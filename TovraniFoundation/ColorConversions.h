#pragma once

// Conversions of colours (QColor, read as sRGB) into the linear sRGB space and into hex text.

#include <QColor>
#include <QColorSpace>
#include <QString>

#include <array>
#include <optional>

namespace tovrani {

// The standard linear sRGB space (sRGB primaries and white point, linear transfer), made once.
const QColorSpace& linearSRGBColorSpace();

// The colour matched into linear sRGB (components may leave 0…1 for colours outside the gamut); none
// for an invalid colour.
std::optional<QColor> linearSRGB(const QColor& color);

// The linear sRGB components red, green, blue, alpha in single precision; none for an invalid colour.
std::optional<std::array<float, 4>> rgba(const QColor& color);

// Six upper-case hex digits of the colour's red, green and blue (alpha ignored); none for an invalid
// colour. Colours given in another model (HSV, CMYK, …) are read through their RGB form.
std::optional<QString> hexString(const QColor& color);

} // namespace tovrani
