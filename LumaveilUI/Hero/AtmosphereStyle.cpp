/*
 * Hands the C++ atmosphere calculations to QML, so that both sides draw from the same numbers. It
 * stores no values: each call computes its result afresh, and vignette and darkening repack theirs
 * into types QML can read.
 */
#include "LumaveilUI/Hero/AtmosphereStyle.h"

#include "LumaveilUI/Aurora/AuroraGlow.h"
#include "LumaveilUI/Hero/AtmosphericHeroLayers.h"
#include "TovraniCore/Theme/Theme.h"

namespace lumaveil {

AtmosphereStyle::AtmosphereStyle(QObject* parent) : QObject(parent)
{
    // baseColor reads the theme on each call, so bindings refresh only because this signal is
    // passed on.
    connect(tovrani::Theme::shared(), &tovrani::Theme::themeChanged, this, &AtmosphereStyle::baseColorChanged);
}

QColor AtmosphereStyle::baseColor() const
{
    return atmosphere::auroraBaseColor(tovrani::Theme::shared()->isDark());
}

QVariantMap AtmosphereStyle::vignette(double width, double leadingInset) const
{
    const atmosphere::Vignette v = atmosphere::vignette(width, leadingInset);
    // QML looks these keys up by name, and a renamed one would read as undefined there.
    return {
        {"width", v.width}, {"shift", v.shift}, {"leadingBand", v.leadingBand}, {"leadingSolid", v.leadingSolid}, {"trailingBand", v.trailingBand}};
}

QList<double> AtmosphereStyle::darkening(double darkeningOpacity) const
{
    const auto d = artworkDarkening(darkeningOpacity);
    return {d[0], d[1], d[2]};
}

QColor AtmosphereStyle::auroraColor(const QColor& accent) const
{
    return saturatedColor(accent, 5.0);
}

} // namespace lumaveil
