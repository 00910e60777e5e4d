#pragma once

// Numeric helpers: conversions with defined results, clamping to ranges, range mapping and a quadratic
// Bézier.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace tovrani {

template <typename T>
struct ClosedRange { // lower...upper
    T lower;
    T upper;
};
template <typename T>
struct HalfOpenRange { // lower..<upper
    T lower;
    T upper;
};
template <typename T>
struct PartialRangeFrom { // lower...
    T lower;
};
template <typename T>
struct PartialRangeThrough { // ...upper
    T upper;
};
template <typename T>
struct PartialRangeUpTo { // ..<upper
    T upper;
};

template <std::integral T>
double doubleValue(T value)
{
    return double(value);
}
// The nearest 64-bit floating-point value, as doubleValue.
template <std::integral T>
double floatValue(T value)
{
    return double(value);
}

// Toward zero; NaN gives 0 and values beyond the 64-bit range clamp to its ends.
template <std::floating_point T>
std::int64_t intValue(T value)
{
    if (std::isnan(value))
        return 0;
    if (value >= T(0x1p63))
        return std::numeric_limits<std::int64_t>::max();
    if (value < T(-0x1p63))
        return std::numeric_limits<std::int64_t>::min();
    return std::int64_t(value);
}

// NaN clamps to the lower bound (or to the upper bound of an upper-only range).
template <typename T>
T clamped(T value, ClosedRange<T> range)
{
    return std::min(range.upper, std::max(range.lower, value));
}
template <typename T>
T clamped(T value, PartialRangeFrom<T> range)
{
    return std::max(range.lower, value);
}
template <typename T>
T clamped(T value, PartialRangeThrough<T> range)
{
    return std::min(range.upper, value);
}
// The largest value below `upper` bounds a half-open range; an empty integer range gives its lower bound.
template <typename T>
T clamped(T value, HalfOpenRange<T> range)
{
    if constexpr (std::is_floating_point_v<T>) {
        return std::min(std::nextafter(range.upper, -std::numeric_limits<T>::infinity()), std::max(range.lower, value));
    } else {
        const T upper = range.upper > range.lower ? T(range.upper - 1) : range.upper;
        return std::min(upper, std::max(range.lower, value));
    }
}
// An integer bound at the type's minimum has no value below it: the result is that minimum.
template <typename T>
T clamped(T value, PartialRangeUpTo<T> range)
{
    if constexpr (std::is_floating_point_v<T>) {
        return std::min(std::nextafter(range.upper, -std::numeric_limits<T>::infinity()), value);
    } else {
        const T upper = range.upper == std::numeric_limits<T>::min() ? range.upper : T(range.upper - 1);
        return std::min(upper, value);
    }
}

// Linear mapping from one range onto another, without clamping.
template <std::floating_point T>
T mapped(T value, ClosedRange<T> from, ClosedRange<T> to)
{
    return to.lower + (value - from.lower) / (from.upper - from.lower) * (to.upper - to.lower);
}

template <std::floating_point T>
T quadBezier(T t, T start, T c1, T end)
{
    return start * ((1 - t) * (1 - t)) + ((2 * c1) * (1 - t)) * t + end * (t * t);
}

} // namespace tovrani
