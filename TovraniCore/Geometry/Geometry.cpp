/*
 * Stateless arithmetic on Qt's floating-point points, sizes and rectangles: each function works on
 * its arguments and returns a new value. Operations on points treat x and y independently, except
 * for the distances, which combine them.
 */
#include "TovraniCore/Geometry/Geometry.h"

#include <algorithm>
#include <stdexcept>

namespace tovrani {

QPointF pointFromArray(const std::vector<double>& values)
{
    if (values.size() < 2)
        throw std::invalid_argument("a point needs two numbers");
    return {values[0], values[1]};
}

double distance(QPointF from, QPointF to)
{
    return std::sqrt(std::pow(to.x() - from.x(), 2) + std::pow(to.y() - from.y(), 2));
}

double length(QPointF point)
{
    return std::sqrt(point.x() * point.x() + point.y() * point.y());
}

QPointF midpoint(QPointF a, QPointF b)
{
    return {(a.x() + b.x()) * 0.5, (a.y() + b.y()) * 0.5};
}

QString friendlyString(QPointF point)
{
    // Without an L in the markers, Qt formats the numbers in the C locale, so the decimal sign is
    // a point whatever the user's language.
    return QStringLiteral("(%1, %2)").arg(point.x(), 0, 'f', 2).arg(point.y(), 0, 'f', 2);
}

double quadBezier(double t, double start, double c1, double end)
{
    return start * (1 - t) * (1 - t) + ((2 * c1) * (1 - t)) * t + end * t * t;
}

QPointF quadBezier(double t, QPointF start, QPointF c1, QPointF end)
{
    // The same t on both axes keeps x and y on one point of the curve. With t = 0.5 the weights
    // are 0.25, 0.5 and 0.25, so 0, 10, 0 gives 5.
    return {quadBezier(t, start.x(), c1.x(), end.x()), quadBezier(t, start.y(), c1.y(), end.y())};
}

QPointF rounded(QPointF point, RoundingRule rule)
{
    const auto round = [rule](double value) {
        switch (rule) {
        case RoundingRule::toNearestOrAwayFromZero: return std::round(value);
        // Follows the current floating-point rounding mode, which by default sends ties to the
        // even neighbour: 2.5 becomes 2, where std::round gives 3.
        case RoundingRule::toNearestOrEven: return std::nearbyint(value);
        case RoundingRule::up: return std::ceil(value);
        case RoundingRule::down: return std::floor(value);
        case RoundingRule::towardZero: return std::trunc(value);
        // The sign picks the direction: −1.2 becomes −2 and 1.2 becomes 2.
        case RoundingRule::awayFromZero: return value < 0 ? std::floor(value) : std::ceil(value);
        }
        return value;
    };
    return {round(point.x()), round(point.y())};
}

QSizeF constrained(QSizeF size, QSizeF limit)
{
    return {std::min(size.width(), limit.width()), std::min(size.height(), limit.height())};
}

QSizeF divided(QSizeF size, QSizeF by)
{
    return {size.width() / by.width(), size.height() / by.height()};
}

bool isNonZero(QSizeF size)
{
    // Both sides must be positive, so a negative or NaN side also gives false.
    return size.width() > 0 && size.height() > 0;
}

QRectF boundingBox(std::span<const QRectF> rectangles)
{
    if (rectangles.empty())
        return {};
    // Starting from the first rectangle rather than from zeros keeps the origin out of the box.
    // For (10, 10, 5, 5) and (20, 0, 5, 5) the result is (10, 0, 15, 15).
    double minX = rectangles.front().x();
    double minY = rectangles.front().y();
    double maxX = rectangles.front().x() + rectangles.front().width();
    double maxY = rectangles.front().y() + rectangles.front().height();
    for (const QRectF& rect : rectangles) {
        minX = std::min(minX, rect.x());
        minY = std::min(minY, rect.y());
        maxX = std::max(maxX, rect.x() + rect.width());
        maxY = std::max(maxY, rect.y() + rect.height());
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

} // namespace tovrani
