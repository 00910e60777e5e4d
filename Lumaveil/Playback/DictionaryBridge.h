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

// `written` with the entries of `previous` that `understood` (previous as read and written again) lacks,
// in every dictionary the three share: what another version stored and this one does not read. A key the
// reader took in another letter case (a UUID) counts as read. The elements of lists are paired by their
// `lumaveilId` or `id` (the n-th of an id with the n-th); in lists of one length, elements without
// either by place.
QVariant keepingUnread(const QVariant& written, const QVariant& previous, const QVariant& understood);
// Whether `previous` has an entry `written` lacks, in any dictionary the two share (list elements paired
// as above).
bool hasEntriesBeyond(const QVariant& previous, const QVariant& written);

} // namespace SuiteValues

// Stores a record in the suite as the dictionary of its JSON encoding. Failures are silent: the value is
// not stored, or reads as absent. Written over a stored value, the entries the record does not read (a
// newer version's) are kept.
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
    // The stored form of `value` in place of `previous`.
    static std::optional<QVariant> serialize(const T& value, const QVariant& previous)
    {
        std::optional<QVariant> written = serialize(value);
        // Reading the previous value again costs as much as writing: only when it may hold unread entries.
        if (!written || !SuiteValues::hasEntriesBeyond(previous, *written))
            return written;
        const std::optional<T> read = deserialize(previous);
        const std::optional<QVariant> understood = read ? serialize(*read) : std::nullopt;
        if (!understood)
            return written; // nothing of it was read: it is replaced as a whole
        return SuiteValues::keepingUnread(*written, previous, *understood);
    }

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
