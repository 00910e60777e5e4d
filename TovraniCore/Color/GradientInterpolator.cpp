/*
 * Mixes two colours channel by channel in sRGB and samples that mix at even steps to build
 * gradients. The stop builder passes the same fraction to the location and to the interpolator,
 * which alone applies the curve, so easing bends the colours and leaves the spacing even. The fade
 * is separate: it varies one colour's alpha on its own curve.
 */
#include "TovraniCore/Color/GradientInterpolator.h"

namespace tovrani {

namespace {

struct Components {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;
};

Components srgbComponents(const QColor& color)
{
    if (!color.isValid())
        return {};
    const QColor rgb = color.toRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

} // namespace

QColor GradientInterpolator::color(double progress) const
{
    const Components start = srgbComponents(color1);
    const Components end = srgbComponents(color2);
    // Calling an empty std::function throws, so a missing curve means a linear mix.
    const double eased = curve ? curve(progress) : progress;
    const auto mix = [eased](double a, double b) { return float(a + eased * (b - a)); };
    return QColor::fromRgbF(mix(start.red, end.red), mix(start.green, end.green), mix(start.blue, end.blue), mix(start.alpha, end.alpha));
}

double stopFraction(int index, int stopCount)
{
    // One stop would divide 0 by 0: it takes the start.
    if (stopCount <= 1)
        return 0.0;
    return double(index) / double(stopCount - 1);
}

QGradientStops interpolated(const QColor& from, const QColor& to, const Curve& curve, int stopCount, double fromLocation, double toLocation)
{
    QGradientStops stops;
    if (stopCount < 1)
        return stops;
    const GradientInterpolator interpolator{curve, from, to};
    stops.reserve(stopCount);
    for (int i = 0; i < stopCount; ++i) {
        const double fraction = stopFraction(i, stopCount);
        // With 5 stops from 0.2 to 0.6, stop 1 has fraction 0.25 and sits at 0.3.
        stops.append({fromLocation + (toLocation - fromLocation) * fraction, interpolator.color(fraction)});
    }
    return stops;
}

QGradientStops easedFade(const QColor& from, const QColor& to)
{
    static const CubicBezierCurve curve(QPointF(0.25, 0.1), QPointF(0.75, 0.9));
    QGradientStops stops;
    for (int i = 0; i < 32; ++i) {
        // Dividing by 31 makes the last of the 32 steps reach t = 1, at location 0.85 with the
        // colour clear.
        const double t = i / 31.0;
        QColor colour = from;
        // The fade replaces any alpha `from` already had.
        colour.setAlphaF(float(1.0 - curve.value(t)));
        stops.append({0.85 * t, colour});
    }
    // A second stop at 0.85 makes the gradient switch to `to` at once instead of blending into it.
    stops.append({0.85, to});
    return stops;
}

} // namespace tovrani
