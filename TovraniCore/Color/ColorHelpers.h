#pragma once

// Colour arithmetic of the kit: components in a given space, hue/saturation/brightness shifts,
// neighbouring palettes, blends and saturation/brightness caps.

#include <QColor>
#include <QList>

#include <array>
#include <optional>

namespace tovrani {

struct HSBA {
    float hue = 0;
    float saturation = 0;
    float brightness = 0;
    float alpha = 1;
};

// Hue, saturation, brightness and alpha of the colour's own RGB components, without conversion; an
// achromatic colour has hue 0.
HSBA hsba(const QColor& color);

// The colour's components in Display P3 (numbers may leave 0…1 outside that gamut); none for an invalid
// colour.
std::optional<QColor> displayP3(const QColor& color);
// A colour given by Display P3 components, back in sRGB for drawing.
QColor fromDisplayP3(const QColor& p3);

// The hue moved by an offset the kit's way: above 1 it becomes 1 minus its fraction (1.2 → 0.8), below 0
// its fraction plus 1 (−0.2 → 0.8).
double wrappedHue(double hue);

// The colour in Display P3 with hue, saturation and brightness moved by the offsets (saturation and
// brightness not clamped, alpha kept), returned in sRGB; black for an invalid colour.
QColor adjust(const QColor& color, double hueBy, double saturationBy, double brightnessBy);

// `amount` colours around this one: hue offsets 0.15·i for i from −⌊amount/2⌋, brightness +1. Copies of
// the colour itself when it cannot be converted; none for a negative amount.
QList<QColor> generateAdjacentColors(const QColor& color, int amount);

// An sRGB grey.
QColor rgbGray(double gray, double alpha = 1.0);

// This colour's hue with saturation and brightness capped (alpha 1).
QColor darkerDesaturated(const QColor& color, double saturationLimit, double brightnessLimit);
// This colour's hue with saturation capped and brightness raised to at least the limit (alpha 1).
QColor brighterDesaturated(const QColor& color, double saturationLimit, double brightnessLimit);

// The colour `fraction` of the way toward `other`, straight in sRGB components (alpha included); none
// when either colour is invalid.
std::optional<QColor> blended(const QColor& color, double fraction, const QColor& other);

} // namespace tovrani
