#pragma once

// Two colours mixed along an easing curve, and gradients of evenly spaced stops made from it.

#include "TovraniCore/Color/CubicBezierCurve.h"

#include <QColor>
#include <QGradientStops>

namespace tovrani {

struct GradientInterpolator {
    Curve curve;
    QColor color1;
    QColor color2;

    // The colour `progress` of the way from color1 to color2 after easing: straight in sRGB components,
    // alpha not premultiplied. An invalid end colour counts as transparent black.
    QColor color(double progress) const;
};

// The fraction of stop `index` among `stopCount` evenly spaced stops: a single stop sits at 0.
double stopFraction(int index, int stopCount);

// `stopCount` stops between (from, fromLocation) and (to, toLocation): locations evenly spaced, colours
// eased by the curve. No stops for a count below 1.
QGradientStops interpolated(
    const QColor& from, const QColor& to, const Curve& curve, int stopCount, double fromLocation = 0.0, double toLocation = 1.0);

// 33 stops: `from` fading from opaque to clear along a gentle S curve over the first 85 %, then `to`.
QGradientStops easedFade(const QColor& from, const QColor& to);

} // namespace tovrani
