/*
 * Converts colours between QColor, hue/saturation/brightness components and Display P3, and
 * derives variants from them. adjust goes from sRGB to P3, splits the result into components,
 * shifts these, recombines them and converts back; generateAdjacentColors calls it once per
 * colour. The functions that limit saturation and brightness work on the sRGB components directly,
 * without the P3 detour.
 */
#include "TovraniCore/Color/ColorHelpers.h"

#include <QColorSpace>
#include <QColorTransform>

#include <algorithm>
#include <cmath>

namespace tovrani {

namespace {

const QColorTransform& toP3()
{
    static const QColorTransform transform = QColorSpace(QColorSpace::SRgb).transformationToColorSpace(QColorSpace(QColorSpace::DisplayP3));
    return transform;
}

const QColorTransform& fromP3()
{
    static const QColorTransform transform = QColorSpace(QColorSpace::DisplayP3).transformationToColorSpace(QColorSpace(QColorSpace::SRgb));
    return transform;
}

// QColor's HSV readers clamp to 8/16-bit steps for some specs; compute from the float components.
HSBA hsbaOf(double r, double g, double b, double a)
{
    const double maxValue = std::max({r, g, b});
    const double minValue = std::min({r, g, b});
    const double delta = maxValue - minValue;
    HSBA result;
    result.brightness = float(maxValue);
    result.saturation = maxValue > 0 ? float(delta / maxValue) : 0.0f;
    result.alpha = float(a);
    if (delta <= 0)
        return result;
    double hue = 0;
    if (maxValue == r)
        hue = std::fmod((g - b) / delta, 6.0);
    else if (maxValue == g)
        hue = (b - r) / delta + 2.0;
    else
        hue = (r - g) / delta + 4.0;
    // Red 1, green 0, blue 0.5 gives −0.5, then −0.083, which the correction below moves to 0.917.
    hue /= 6.0;
    if (hue < 0)
        hue += 1.0;
    result.hue = float(hue);
    return result;
}

// The colour of hue, saturation and brightness; like the platform's constructor it bounds saturation
// and brightness to 0…1, so a brightness pushed past 1 gives the brightest colour of that hue.
QColor fromHSB(double h, double s, double v, double a)
{
    s = std::clamp(s, 0.0, 1.0);
    v = std::clamp(v, 0.0, 1.0);
    // Hue 0.4 at full saturation and brightness gives hue6 2.4, sector 2 and f 0.4, hence p 0, t
    // 0.4 and the colour (0, 1, 0.4).
    const double hue6 = (h >= 1.0 ? 0.0 : h) * 6.0;
    const int sector = int(std::floor(hue6)) % 6;
    const double f = hue6 - std::floor(hue6);
    const double p = v * (1 - s);
    const double q = v * (1 - s * f);
    const double t = v * (1 - s * (1 - f));
    double r = v;
    double g = t;
    double b = p;
    switch (sector) {
    case 0:
        r = v;
        g = t;
        b = p;
        break;
    case 1:
        r = q;
        g = v;
        b = p;
        break;
    case 2:
        r = p;
        g = v;
        b = t;
        break;
    case 3:
        r = p;
        g = q;
        b = v;
        break;
    case 4:
        r = t;
        g = p;
        b = v;
        break;
    default:
        r = v;
        g = p;
        b = q;
        break;
    }
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

} // namespace

HSBA hsba(const QColor& color)
{
    if (!color.isValid())
        return {};
    const QColor rgb = color.toRgb();
    return hsbaOf(rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF());
}

std::optional<QColor> displayP3(const QColor& color)
{
    if (!color.isValid())
        return std::nullopt;
    return toP3().map(color.toRgb().toExtendedRgb());
}

QColor fromDisplayP3(const QColor& p3)
{
    // P3 reaches beyond sRGB: its pure green maps to a red and blue below 0 and a green just above
    // 1. Extended RGB carries such values as far as the clamp, which makes it (0, 1, 0).
    const QColor srgb = fromP3().map(p3.toExtendedRgb());
    const auto clamp = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return QColor::fromRgbF(clamp(srgb.redF()), clamp(srgb.greenF()), clamp(srgb.blueF()), clamp(srgb.alphaF()));
}

double wrappedHue(double hue)
{
    if (hue > 1.0)
        return 1.0 - (hue - std::floor(hue));
    if (hue < 0.0)
        return (hue - std::trunc(hue)) + 1.0;
    return hue;
}

QColor adjust(const QColor& color, double hueBy, double saturationBy, double brightnessBy)
{
    const auto p3 = displayP3(color);
    if (!p3)
        return QColor(Qt::black);
    const HSBA components = hsbaOf(p3->redF(), p3->greenF(), p3->blueF(), p3->alphaF());
    const double hue = wrappedHue(components.hue + hueBy);
    // The sums may leave 0…1 here: brightness 0.4 raised by 1 is cut to 1 in fromHSB. Alpha passes
    // through unshifted.
    return fromDisplayP3(fromHSB(hue, components.saturation + saturationBy, components.brightness + brightnessBy, components.alpha));
}

QList<QColor> generateAdjacentColors(const QColor& color, int amount)
{
    QList<QColor> colors;
    if (amount <= 0)
        return colors;
    // adjust would answer black for an invalid colour; the list repeats the given colour instead.
    if (!displayP3(color)) {
        colors.fill(color, amount);
        return colors;
    }
    // Rounding down puts the extra step of an even amount on the negative side: 4 colours take i
    // from −2 to 1, 5 take −2 to 2. The 1.0 added to brightness brings them all to full
    // brightness, the one with i 0 included.
    const int half = int(std::floor(float(amount) / 2.0f));
    for (int i = -half; i < amount - half; ++i)
        colors.append(adjust(color, 0.15 * i, 0.0, 1.0));
    return colors;
}

QColor rgbGray(double gray, double alpha)
{
    const auto clamp = [](double v) { return float(std::clamp(v, 0.0, 1.0)); };
    return QColor::fromRgbF(clamp(gray), clamp(gray), clamp(gray), clamp(alpha));
}

QColor darkerDesaturated(const QColor& color, double saturationLimit, double brightnessLimit)
{
    const HSBA c = hsba(color);
    // Both limits are ceilings: with 0.5, a brightness of 0.9 drops to 0.5 and 0.3 stays. The
    // result is opaque whatever the input's alpha.
    return fromHSB(c.hue, std::min<double>(saturationLimit, c.saturation), std::min<double>(brightnessLimit, c.brightness), 1.0);
}

QColor brighterDesaturated(const QColor& color, double saturationLimit, double brightnessLimit)
{
    const HSBA c = hsba(color);
    // Here the brightness limit is a floor: with 0.5, 0.3 rises to 0.5 and 0.9 stays.
    return fromHSB(c.hue, std::min<double>(saturationLimit, c.saturation), std::max<double>(brightnessLimit, c.brightness), 1.0);
}

std::optional<QColor> blended(const QColor& color, double fraction, const QColor& other)
{
    if (!color.isValid() || !other.isValid())
        return std::nullopt;
    const QColor a = color.toRgb();
    const QColor b = other.toRgb();
    // Fractions outside 0…1 give one of the two colours unmixed; 0.25 takes a channel from 0.2 to
    // 0.3 when the other's is 0.6.
    const double f = std::clamp(fraction, 0.0, 1.0);
    const auto mix = [f](float x, float y) { return float(x + (y - x) * f); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()), mix(a.alphaF(), b.alphaF()));
}

} // namespace tovrani
