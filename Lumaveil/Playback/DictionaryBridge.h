#pragma once

#include "TovraniFoundation/Codable.h"

#include <QVariant>

#include <optional>

namespace lumaveil {

// Stored forms of the settings suite as JSON trees. Dictionaries, arrays, text, numbers and booleans
// map one to one; data and dates (which a property list may hold, JSON may not) travel as tagged JSON
// byte strings, so a record reader sees a value of the wrong type and a kept entry is written back
// exactly as it was.
namespace SuiteValues {

// Throws tovrani::EncodingError for a value without a stored form.
tovrani::JSON toJSON(const QVariant& value);
// Throws tovrani::EncodingError for null, which a property list cannot hold.
QVariant fromJSON(const tovrani::JSON& json);

} // namespace SuiteValues

// Stores a record in the suite as the dictionary of its JSON encoding. Failures are silent: the value is
// not stored, or reads as absent.
template <typename T>
struct DictionaryBridge {
    static std::optional<QVariant> serialize(const T& value)
    {
        try {
            const tovrani::JSON json = tovrani::encodeValue(value);
            if (!json.is_object())
                return std::nullopt;
            return SuiteValues::fromJSON(json);
        } catch (const tovrani::EncodingError&) {
            return std::nullopt;
        } catch (const nlohmann::json::exception&) {
            return std::nullopt;
        }
    }
    static std::optional<QVariant> serialize(const std::optional<T>& value) { return value ? serialize(*value) : std::nullopt; }

    static std::optional<T> deserialize(const QVariant& stored)
    {
        if (stored.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        try {
            return tovrani::decodeValue<T>(SuiteValues::toJSON(stored));
        } catch (const tovrani::Error&) {
            return std::nullopt;
        } catch (const nlohmann::json::exception&) {
            return std::nullopt;
        }
    }
};

} // namespace lumaveil
