#pragma once

// Arithmetic and formatting on points, sizes and rectangles.

#include <QHashFunctions>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cmath>
#include <span>
#include <vector>

namespace tovrani {

// x and y from the first two numbers; std::invalid_argument for fewer.
QPointF pointFromArray(const std::vector<double>& values);

double distance(QPointF from, QPointF to);
double length(QPointF point);
QPointF midpoint(QPointF a, QPointF b);
// "(1.50, 2.00)"
QString friendlyString(QPointF point);
// Per component: (1 − t)²·start + 2(1 − t)t·c1 + t²·end (t not clamped).
double quadBezier(double t, double start, double c1, double end);
QPointF quadBezier(double t, QPointF start, QPointF c1, QPointF end);

enum class RoundingRule { toNearestOrAwayFromZero, toNearestOrEven, up, down, towardZero, awayFromZero };
QPointF rounded(QPointF point, RoundingRule rule = RoundingRule::toNearestOrAwayFromZero);

// The component-wise minimum.
QSizeF constrained(QSizeF size, QSizeF limit);
QSizeF divided(QSizeF size, QSizeF by);
bool isNonZero(QSizeF size);

// From the smallest origin to the largest far corner over all rectangles; the zero rectangle for none.
QRectF boundingBox(std::span<const QRectF> rectangles);

} // namespace tovrani

// Sizes hash by width then height, −0.0 like 0.0 (QSizeF has no qHash of its own).
inline size_t qHash(const QSizeF& size, size_t seed = 0) noexcept
{
    const auto normalized = [](double value) { return value == 0.0 ? 0.0 : value; };
    return qHashMulti(seed, normalized(size.width()), normalized(size.height()));
}
