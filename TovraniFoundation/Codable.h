#pragma once

// How records code themselves. A record type `R` is codable when its namespace declares
//     void to_json(tovrani::JSON& json, const R& value);    // writes through KeyedEncodingContainer
//     void from_json(const tovrani::JSON& json, R& value);  // reads through KeyedDecodingContainer
// Writers emit keys in declaration order (ordered_json keeps it); readers accept any order. Strict reads
// throw DecodingError with its kind and the coding path below the value being decoded; each container
// level prefixes its key, so a failure deep inside a record names the whole path ("items[2].url").
// The Qt value types below code as the stored forms expect: QString as text, QUuid as upper-case
// canonical text (read in either case), QUrl as its absolute text, QDateTime and QByteArray by the
// active coder's date and data strategies (by default seconds since 2001-01-01 UTC, and Base64 text).

#include "TovraniFoundation/Error.h"
#include "TovraniFoundation/Publisher.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tovrani {

using JSON = nlohmann::ordered_json;

// One step of a coding path: a member name, or a position in an array.
struct CodingKey {
    std::string stringValue;
    std::optional<std::size_t> intValue;

    static CodingKey member(std::string_view name) { return {std::string(name), std::nullopt}; }
    static CodingKey index(std::size_t position) { return {"Index " + std::to_string(position), position}; }
    bool operator==(const CodingKey&) const = default;
};
using CodingPath = std::vector<CodingKey>;

// Standard Base64 (RFC 4648 alphabet, "=" padding) with no character skipped; none when it does not decode.
std::optional<QByteArray> decodeStrictBase64(const QByteArray& text);

// "items[2].title"; the empty path is the top-level value.
QString codingPathText(const CodingPath& path);

class DecodingError : public Error {
public:
    enum class Kind {
        typeMismatch,  // the value has another JSON type than the one expected
        valueNotFound, // null where a value is required
        keyNotFound,   // a required key is absent; the path ends with that key
        dataCorrupted, // the value has the right type but cannot be read (a bad UUID, a number out of range)
    };

    DecodingError(Kind kind, CodingPath codingPath, QString debugDescription);

    Kind kind() const { return m_kind; }
    const CodingPath& codingPath() const { return m_codingPath; }
    const QString& debugDescription() const { return m_debugDescription; }
    QString typeName() const override { return QStringLiteral("DecodingError"); }

    // The same error, seen from one level up.
    DecodingError prefixed(const CodingKey& key) const;

private:
    Kind m_kind;
    CodingPath m_codingPath;
    QString m_debugDescription;
};

class EncodingError : public Error {
public:
    // The only kind: a value that the JSON form cannot hold (a non-finite number, an invalid date).
    EncodingError(CodingPath codingPath, QString debugDescription);

    const CodingPath& codingPath() const { return m_codingPath; }
    const QString& debugDescription() const { return m_debugDescription; }
    QString typeName() const override { return QStringLiteral("EncodingError"); }
    EncodingError prefixed(const CodingKey& key) const;

private:
    CodingPath m_codingPath;
    QString m_debugDescription;
};

// The settings of the JSON coders (JSONCoder.h) that individual values consult while they code.
enum class DateCodingStrategy {
    deferredToDate,        // a number of seconds since 2001-01-01 00:00:00 UTC
    secondsSince1970,      // a number of seconds since 1970-01-01 00:00:00 UTC
    millisecondsSince1970, // a number of milliseconds since 1970-01-01 00:00:00 UTC
    iso8601,               // text such as "2026-01-01T12:00:00Z"
};
using DateEncodingStrategy = DateCodingStrategy;
using DateDecodingStrategy = DateCodingStrategy;

enum class DataCodingStrategy {
    base64,         // one text in standard Base64
    deferredToData, // an array of byte values
};
using DataEncodingStrategy = DataCodingStrategy;
using DataDecodingStrategy = DataCodingStrategy;

// Non-finite floating-point values: an error, or the three given texts.
struct NonConformingFloatStrategy {
    enum class Kind { throwError, convertToString };
    Kind kind = Kind::throwError;
    std::string positiveInfinity;
    std::string negativeInfinity;
    std::string nan;

    static NonConformingFloatStrategy throwError() { return {}; }
    static NonConformingFloatStrategy convertToString(std::string positiveInfinity, std::string negativeInfinity, std::string nan)
    {
        return {Kind::convertToString, std::move(positiveInfinity), std::move(negativeInfinity), std::move(nan)};
    }
    bool operator==(const NonConformingFloatStrategy&) const = default;
};
using NonConformingFloatEncodingStrategy = NonConformingFloatStrategy;
using NonConformingFloatDecodingStrategy = NonConformingFloatStrategy;

enum class KeyEncodingStrategy { useDefaultKeys, convertToSnakeCase };
enum class KeyDecodingStrategy { useDefaultKeys, convertFromSnakeCase };

// "myURLKey" → "my_url_key"; "_my_key_" → "_myKey_".
std::string convertToSnakeCase(std::string_view key);
std::string convertFromSnakeCase(std::string_view key);

struct CodingOptions {
    DateCodingStrategy dates = DateCodingStrategy::deferredToDate;
    DataCodingStrategy data = DataCodingStrategy::base64;
    NonConformingFloatStrategy nonConformingFloats;

    // The options of the coder running on this thread; the defaults outside any coder.
    static const CodingOptions& current();
};

// Makes `options` current on this thread for its lifetime.
class ScopedCodingOptions {
public:
    explicit ScopedCodingOptions(const CodingOptions& options);
    ~ScopedCodingOptions();
    ScopedCodingOptions(const ScopedCodingOptions&) = delete;
    ScopedCodingOptions& operator=(const ScopedCodingOptions&) = delete;

private:
    const CodingOptions* m_previous;
};

// A record field that takes no part in coding: the keyed containers neither write nor read its key, and
// it always decodes empty.
template <typename T>
struct CodableIgnored {
    std::optional<T> wrappedValue;
    bool operator==(const CodableIgnored&) const = default;
};

template <typename T>
void to_json(JSON&, const CodableIgnored<T>&)
{
}
template <typename T>
void from_json(const JSON&, CodableIgnored<T>& value)
{
    value.wrappedValue.reset();
}

namespace detail {

template <typename T>
struct IsOptional : std::false_type {
};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {
};
template <typename T>
struct IsVector : std::false_type {
};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {
};
template <typename T>
struct IsCodableIgnored : std::false_type {
};
template <typename T>
struct IsCodableIgnored<CodableIgnored<T>> : std::true_type {
};

const char* jsonTypeName(const JSON& json);
[[noreturn]] void throwTypeMismatch(const char* expected, const JSON& found);
[[noreturn]] void throwNumberDoesNotFit(const JSON& found, const char* type);
double decodeDouble(const JSON& json);

template <typename T>
T decodeInteger(const JSON& json, const char* typeName)
{
    if (json.is_number_integer() && !json.is_number_unsigned()) {
        const auto v = json.get<std::int64_t>();
        if (std::in_range<T>(v))
            return static_cast<T>(v);
    } else if (json.is_number_unsigned()) {
        const auto v = json.get<std::uint64_t>();
        if (std::in_range<T>(v))
            return static_cast<T>(v);
    } else if (json.is_number_float()) {
        // An integral floating-point number in range reads as that integer; anything else does not fit.
        const double v = json.get<double>();
        if (std::isfinite(v) && std::trunc(v) == v && v >= -0x1p63 && v < 0x1p63) {
            const auto i = static_cast<std::int64_t>(v);
            if (std::in_range<T>(i))
                return static_cast<T>(i);
        }
    } else {
        throwTypeMismatch(typeName, json);
    }
    throwNumberDoesNotFit(json, typeName);
}

} // namespace detail

// Strict decoding of one value; errors carry the path below `json`.
template <typename T>
T decodeValue(const JSON& json)
{
    if constexpr (detail::IsCodableIgnored<T>::value) {
        return T{};
    } else if constexpr (detail::IsOptional<T>::value) {
        if (json.is_null())
            return std::nullopt;
        return decodeValue<typename T::value_type>(json);
    } else {
        if (json.is_null())
            throw DecodingError(DecodingError::Kind::valueNotFound, {}, QStringLiteral("Expected a value but found null instead."));
        if constexpr (std::is_same_v<T, bool>) {
            if (!json.is_boolean())
                detail::throwTypeMismatch("Bool", json);
            return json.get<bool>();
        } else if constexpr (std::is_integral_v<T>) {
            return detail::decodeInteger<T>(json, std::is_signed_v<T> ? "Int" : "UInt");
        } else if constexpr (std::is_floating_point_v<T>) {
            return static_cast<T>(detail::decodeDouble(json));
        } else if constexpr (std::is_same_v<T, JSON>) {
            return json;
        } else if constexpr (detail::IsVector<T>::value) {
            if (!json.is_array())
                detail::throwTypeMismatch("Array", json);
            T result;
            result.reserve(json.size());
            for (std::size_t i = 0; i < json.size(); ++i) {
                try {
                    result.push_back(decodeValue<typename T::value_type>(json[i]));
                } catch (const DecodingError& error) {
                    throw error.prefixed(CodingKey::index(i));
                }
            }
            return result;
        } else {
            T value{};
            try {
                json.get_to(value);
            } catch (const nlohmann::json::exception& error) {
                throw DecodingError(DecodingError::Kind::dataCorrupted, {}, QString::fromUtf8(error.what()));
            }
            return value;
        }
    }
}

// The JSON form of one value (optionals as null when empty, vectors as arrays).
template <typename T>
JSON encodeValue(const T& value)
{
    if constexpr (detail::IsOptional<T>::value) {
        return value ? encodeValue(*value) : JSON(nullptr);
    } else if constexpr (detail::IsVector<T>::value && !std::is_same_v<T, std::vector<std::uint8_t>>) {
        JSON array = JSON::array();
        for (std::size_t i = 0; i < value.size(); ++i) {
            try {
                array.push_back(encodeValue(value[i]));
            } catch (const EncodingError& error) {
                throw error.prefixed(CodingKey::index(i));
            }
        }
        return array;
    } else {
        return JSON(value);
    }
}

// Reads the members of one JSON object, which it refers to (keep the object alive while reading).
class KeyedDecodingContainer {
public:
    // Throws typeMismatch (valueNotFound for null) when `json` is not an object.
    explicit KeyedDecodingContainer(const JSON& json);

    bool contains(std::string_view key) const { return m_json.contains(key); }
    const JSON& json() const { return m_json; }

    // A required member: keyNotFound when absent, valueNotFound when null.
    template <typename T>
    T decode(std::string_view key) const
    {
        if constexpr (detail::IsCodableIgnored<T>::value) {
            return T{};
        } else {
            const auto it = m_json.find(key);
            if (it == m_json.end())
                throw DecodingError(DecodingError::Kind::keyNotFound, {CodingKey::member(key)},
                    QStringLiteral("No value associated with key \"%1\".").arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
            return decodeAt<T>(key, *it);
        }
    }

    // An optional member: none when absent or null; any other unreadable value is an error.
    template <typename T>
    std::optional<T> decodeIfPresent(std::string_view key) const
    {
        const auto it = m_json.find(key);
        if (it == m_json.end() || it->is_null())
            return std::nullopt;
        return decodeAt<T>(key, *it);
    }

    // A lenient member: none when absent, null or unreadable.
    template <typename T>
    std::optional<T> decodeLenient(std::string_view key) const
    {
        try {
            return decodeIfPresent<T>(key);
        } catch (const DecodingError&) {
            return std::nullopt;
        }
    }

private:
    template <typename T>
    T decodeAt(std::string_view key, const JSON& value) const
    {
        try {
            return decodeValue<T>(value);
        } catch (const DecodingError& error) {
            throw error.prefixed(CodingKey::member(key));
        }
    }

    const JSON& m_json;
};

// Writes the members of one JSON object, in call order.
class KeyedEncodingContainer {
public:
    // Makes `json` an object when it is not one yet.
    explicit KeyedEncodingContainer(JSON& json);

    template <typename T>
    void encode(std::string_view key, const T& value)
    {
        if constexpr (!detail::IsCodableIgnored<T>::value) {
            try {
                m_json[std::string(key)] = encodeValue(value);
            } catch (const EncodingError& error) {
                throw error.prefixed(CodingKey::member(key));
            }
        }
    }

    // Leaves the key out when the value is absent (an absent optional is never written as null).
    template <typename T>
    void encodeIfPresent(std::string_view key, const std::optional<T>& value)
    {
        if (value)
            encode(key, *value);
    }

private:
    JSON& m_json;
};

// A published value codes exactly as its current value.
template <typename T>
void to_json(JSON& json, const Published<T>& published)
{
    json = encodeValue(published.value());
}
template <typename T>
void from_json(const JSON& json, Published<T>& published)
{
    published.set(decodeValue<T>(json));
}

} // namespace tovrani

namespace nlohmann {

template <>
struct adl_serializer<QString> {
    static void to_json(tovrani::JSON& json, const QString& value) { json = value.toStdString(); }
    static void from_json(const tovrani::JSON& json, QString& value);
};

template <>
struct adl_serializer<QByteArray> {
    static void to_json(tovrani::JSON& json, const QByteArray& value);
    static void from_json(const tovrani::JSON& json, QByteArray& value);
};

template <>
struct adl_serializer<QDateTime> {
    static void to_json(tovrani::JSON& json, const QDateTime& value);
    static void from_json(const tovrani::JSON& json, QDateTime& value);
};

template <>
struct adl_serializer<QUrl> {
    static void to_json(tovrani::JSON& json, const QUrl& value);
    static void from_json(const tovrani::JSON& json, QUrl& value);
};

template <>
struct adl_serializer<QUuid> {
    static void to_json(tovrani::JSON& json, const QUuid& value);
    static void from_json(const tovrani::JSON& json, QUuid& value);
};

} // namespace nlohmann
