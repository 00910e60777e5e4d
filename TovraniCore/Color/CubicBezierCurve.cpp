/*
 * Turns a unit Bezier into polynomial coefficients once, in the constructor, so that evaluating it
 * means solving the x polynomial for its parameter t and putting that t into the y polynomial. The
 * three preset curves are function statics built on first use, and the UnitCurve functions wrap
 * them as plain functions that fit a Curve.
 */
#include "TovraniCore/Color/CubicBezierCurve.h"

namespace tovrani {

CubicBezierCurve::CubicBezierCurve(QPointF p1, QPointF p2) : m_p1(p1), m_p2(p2)
{
    // Each axis is ((a·t + b)·t + c)·t, with a chosen so that a + b + c = 1 and the curve ends at
    // (1, 1). For ease-in, x gets c = 1.26, b = 0.48, a = −0.74.
    m_c = QPointF(3.0 * p1.x(), 3.0 * p1.y());
    m_b = QPointF(3.0 * (p2.x() - p1.x()) - m_c.x(), 3.0 * (p2.y() - p1.y()) - m_c.y());
    m_a = QPointF(1.0 - m_c.x() - m_b.x(), 1.0 - m_c.y() - m_b.y());
}

const CubicBezierCurve& CubicBezierCurve::easeIn()
{
    static const CubicBezierCurve curve({0.42, 0.0}, {1.0, 1.0});
    return curve;
}

const CubicBezierCurve& CubicBezierCurve::easeOut()
{
    static const CubicBezierCurve curve({0.0, 0.0}, {0.58, 1.0});
    return curve;
}

const CubicBezierCurve& CubicBezierCurve::easeInOut()
{
    static const CubicBezierCurve curve({0.42, 0.0}, {0.58, 1.0});
    return curve;
}

double CubicBezierCurve::value(double x) const
{
    // Exact comparison on purpose: equal control points make the identity curve.
    if (m_p1.x() == m_p2.x() && m_p1.y() == m_p2.y())
        return x;
    double t = x;
    for (int i = 0; i < 8; ++i) {
        const double slope = m_c.x() + t * (3.0 * m_a.x() * t + 2.0 * m_b.x());
        // A flat x curve would divide by zero, so the t reached so far stands: ease-out at x = 0
        // stops here with t = 0.
        if (slope == 0.0)
            break;
        t -= (t * (m_c.x() + t * (m_a.x() * t + m_b.x())) - x) / slope;
    }
    return t * (m_c.y() + t * (m_a.y() * t + m_b.y()));
}

namespace UnitCurve {

double linear(double progress)
{
    return progress;
}
double easeIn(double progress)
{
    return CubicBezierCurve::easeIn().value(progress);
}
double easeOut(double progress)
{
    return CubicBezierCurve::easeOut().value(progress);
}
double easeInOut(double progress)
{
    return CubicBezierCurve::easeInOut().value(progress);
}

} // namespace UnitCurve

} // namespace tovrani
