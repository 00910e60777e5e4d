/*
 * Reads colours as sRGB and turns them into linear components or hex text. The component array is
 * built from the linear match, while the hex text skips that step and uses the RGB components
 * unconverted. An invalid colour gives an empty result on each path.
 */
#include "TovraniFoundation/ColorConversions.h"

#include "TovraniFoundation/HexText.h"

#include <QColorTransform>

namespace tovrani {

const QColorSpace& linearSRGBColorSpace()
{
    static const QColorSpace space(QColorSpace::SRgbLinear);
    return space;
}

std::optional<QColor> linearSRGB(const QColor& color)
{
    if (!color.isValid())
        return std::nullopt;
    const QColorTransform transform = QColorSpace(QColorSpace::SRgb).transformationToColorSpace(linearSRGBColorSpace());
    const QColor matched = transform.map(color.toRgb());
    if (!matched.isValid())
        return std::nullopt;
    return matched;
}

std::optional<std::array<float, 4>> rgba(const QColor& color)
{
    const auto matched = linearSRGB(color);
    if (!matched)
        return std::nullopt;
    return std::array<float, 4>{matched->redF(), matched->greenF(), matched->blueF(), matched->alphaF()};
}

std::optional<QString> hexString(const QColor& color)
{
    if (!color.isValid())
        return std::nullopt;
    // Extended RGB is read directly, because the plain form stores 16-bit integer components and
    // cannot hold values outside 0…1.
    const QColor rgb = color.spec() == QColor::ExtendedRgb ? color : color.toRgb();
    const std::array<float, 4> components{rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
    return hexString(std::span<const float>(components));
}

} // namespace tovrani
