#pragma once

#include "TovraniFoundation/Codable.h"

#include <QDateTime>

#include <cmath>
#include <cstdint>

namespace lumaveil {

// A double as the platform coder writes it: a whole number without a fraction ("300", not "300.0").
// Non-finite values stay floats, which the encoder refuses.
inline tovrani::JSON jsonNumber(double value)
{
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 0x1p53)
        return tovrani::JSON(static_cast<std::int64_t>(value));
    return tovrani::JSON(value);
}

// A number that a JSON document can hold. A stored property list may carry a NaN or an infinity, which
// no JSON text can: such a value is unreadable, like a value of the wrong type, so the reader's leniency
// applies and the record stays encodable (a record that cannot be encoded would be dropped on the next
// write).
inline double decodeFiniteNumber(const tovrani::KeyedDecodingContainer& container, const char* key)
{
    const double value = container.decode<double>(key);
    if (!std::isfinite(value))
        throw tovrani::DecodingError(tovrani::DecodingError::Kind::dataCorrupted, {tovrani::CodingKey::member(key)},
            QStringLiteral("Number %1 is not representable in JSON.").arg(value));
    return value;
}

// A date as seconds since 2001-01-01 00:00:00 UTC.
inline tovrani::JSON jsonDate(const QDateTime& date)
{
    constexpr qint64 referenceDateOffsetMs = 978307200000;
    if (!date.isValid())
        throw tovrani::EncodingError({}, QStringLiteral("An invalid date cannot be encoded."));
    return jsonNumber(double(date.toMSecsSinceEpoch() - referenceDateOffsetMs) / 1000.0);
}

} // namespace lumaveil
