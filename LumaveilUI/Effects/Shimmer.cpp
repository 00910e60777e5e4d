/*
 * Computes the two end points of the gradient for a given band width, direction and phase. The
 * static functions hold the geometry and no state; the startPoint and endPoint getters call
 * pointsAt on each read, so a setter only stores its value and emits the shared signal.
 */
#include "LumaveilUI/Effects/Shimmer.h"

namespace lumaveil {

const QGradientStops& ShimmerState::defaultGradient()
{
    static const QGradientStops stops = [] {
        QColor faint(0, 0, 0);
        faint.setAlphaF(0.3f);
        return QGradientStops{{0.0, faint}, {0.5, QColor(0, 0, 0)}, {1.0, faint}};
    }();
    return stops;
}

ShimmerPoints ShimmerState::points(double bandWidth, bool rightToLeft, bool initial)
{
    const double lo = 0 - bandWidth, hi = 1 + bandWidth;
    if (!rightToLeft)
        return initial ? ShimmerPoints{{lo, lo}, {0, 0}} : ShimmerPoints{{1, 1}, {hi, hi}};
    return initial ? ShimmerPoints{{hi, lo}, {1, 0}} : ShimmerPoints{{0, 1}, {lo, hi}};
}

ShimmerPoints ShimmerState::pointsAt(double bandWidth, bool rightToLeft, double phase)
{
    const ShimmerPoints a = points(bandWidth, rightToLeft, true), b = points(bandWidth, rightToLeft, false);
    // Phase is not clamped, so a value outside 0 to 1 extrapolates. Left to right with width 0.3,
    // phase 0.5 gives start (0.35, 0.35) and end (0.65, 0.65).
    const auto mix = [phase](QPointF p, QPointF q) { return p + (q - p) * phase; };
    return {mix(a.start, b.start), mix(a.end, b.end)};
}

void ShimmerState::setBandWidth(double width)
{
    if (width == m_bandWidth)
        return;
    m_bandWidth = width;
    Q_EMIT geometryChanged();
}

void ShimmerState::setRightToLeft(bool rtl)
{
    if (rtl == m_rightToLeft)
        return;
    m_rightToLeft = rtl;
    Q_EMIT geometryChanged();
}

void ShimmerState::setPhase(double phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    Q_EMIT geometryChanged();
}

} // namespace lumaveil
