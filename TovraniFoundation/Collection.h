#pragma once

// Helpers over sequences and random-access containers (std::vector, QList, std::array, …).

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tovrani {

// The present values, in order.
template <typename Sequence>
auto compact(const Sequence& values)
{
    std::vector<typename Sequence::value_type::value_type> result;
    for (const auto& value : values)
        if (value)
            result.push_back(*value);
    return result;
}

// Consecutive chunks of `size` elements; the last may be shorter. Throws std::invalid_argument for a
// size below 1 (nothing would hold the elements).
template <typename Container>
std::vector<std::vector<typename Container::value_type>> chunked(const Container& values, std::ptrdiff_t size)
{
    if (size < 1)
        throw std::invalid_argument("chunk size must be greater than 0");
    std::vector<std::vector<typename Container::value_type>> chunks;
    const auto count = std::ptrdiff_t(std::size(values));
    auto begin = std::begin(values);
    for (std::ptrdiff_t start = 0; start < count; start += size) {
        const std::ptrdiff_t end = std::min(start + size, count);
        chunks.emplace_back(std::next(begin, start), std::next(begin, end));
    }
    return chunks;
}

// Moves the element at `from` to `to`, counted after its removal. Leaves the container unchanged when
// either position lies outside it.
template <typename Container>
void rearrange(Container& values, std::ptrdiff_t from, std::ptrdiff_t to)
{
    const auto count = std::ptrdiff_t(std::size(values));
    if (from < 0 || from >= count || to < 0 || to >= count)
        return;
    auto element = std::move(values[from]);
    values.erase(std::next(std::begin(values), from));
    values.insert(std::next(std::begin(values), to), std::move(element));
}

// Each element at its first occurrence, in order.
template <typename Container>
Container removingDuplicates(const Container& values)
{
    std::unordered_set<typename Container::value_type> seen;
    Container result;
    for (const auto& value : values)
        if (seen.insert(value).second)
            result.push_back(value);
    return result;
}

template <typename Container>
void removeDuplicates(Container& values)
{
    values = removingDuplicates(values);
}

// The number of elements minus 1 (-1 when empty).
template <typename Container>
std::ptrdiff_t lastIndex(const Container& values)
{
    return std::ptrdiff_t(std::size(values)) - 1;
}

// The element at `offset`, or none when the offset lies outside the container.
template <typename Container>
std::optional<typename Container::value_type> safeAt(const Container& values, std::ptrdiff_t offset)
{
    if (offset < 0 || offset >= std::ptrdiff_t(std::size(values)))
        return std::nullopt;
    return *std::next(std::begin(values), offset);
}

// `name` when no existing name equals it, else the first of "name<separator>1", "name<separator>2", …
// that is free.
QString avoidingCollisionsByAppendingNumber(const QString& name, const QStringList& existingNames, const QString& separator);

// The sum in collection order, in the element type. Integer sums that overflow throw std::overflow_error.
template <typename Container>
auto total(const Container& values)
{
    using T = typename Container::value_type;
    T sum = 0;
    for (const auto& value : values) {
        if constexpr (std::is_integral_v<T>) {
            if (__builtin_add_overflow(sum, value, &sum))
                throw std::overflow_error("total overflows its element type");
        } else {
            sum += value;
        }
    }
    return sum;
}

// The mean: a double for integer elements, the element type for floating-point ones; 0 when empty.
template <typename Container>
auto average(const Container& values)
{
    using T = typename Container::value_type;
    const auto count = std::size(values);
    if constexpr (std::is_integral_v<T>) {
        return count == 0 ? 0.0 : double(total(values)) / double(count);
    } else {
        return count == 0 ? T(0) : total(values) / T(count);
    }
}

// The mean of integers in integer division (truncated toward zero), in the element type; 0 when empty.
template <typename Container>
auto integerAverage(const Container& values)
{
    using T = typename Container::value_type;
    static_assert(std::is_integral_v<T>);
    const auto count = std::size(values);
    if (count == 0)
        return T(0);
    // Divided in 64 bits, so that a count the element type cannot hold still gives the right mean.
    if constexpr (std::is_signed_v<T>)
        return T(std::int64_t(total(values)) / std::int64_t(count));
    else
        return T(std::uint64_t(total(values)) / std::uint64_t(count));
}

} // namespace tovrani
