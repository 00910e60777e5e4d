#pragma once

// Easing curves: a progress in 0…1 to an eased progress.

#include <QPointF>

#include <functional>

namespace tovrani {

// Any easing curve.
using Curve = std::function<double(double)>;

// A cubic Bezier easing curve from (0, 0) to (1, 1), solved for x by eight Newton steps.
class CubicBezierCurve {
public:
    CubicBezierCurve(QPointF p1, QPointF p2);

    static const CubicBezierCurve& easeIn();
    static const CubicBezierCurve& easeOut();
    static const CubicBezierCurve& easeInOut();

    double value(double progress) const;
    double operator()(double progress) const { return value(progress); }

    QPointF p1() const { return m_p1; }
    QPointF p2() const { return m_p2; }
    QPointF a() const { return m_a; }
    QPointF b() const { return m_b; }
    QPointF c() const { return m_c; }

private:
    QPointF m_p1;
    QPointF m_p2;
    QPointF m_a;
    QPointF m_b;
    QPointF m_c;
};

// The platform's unit curves.
namespace UnitCurve {
double linear(double progress);
double easeIn(double progress);
double easeOut(double progress);
double easeInOut(double progress);
} // namespace UnitCurve

} // namespace tovrani
