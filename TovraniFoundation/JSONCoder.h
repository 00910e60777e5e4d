#pragma once

// JSON coders for codable records (see Codable.h), with the four settings of the platform's coders.
// Defaults: dates as seconds since 2001-01-01 UTC, byte strings as Base64 text, non-finite numbers an
// error, member names unchanged. Output is compact UTF-8; member order follows the record's writer.

#include "TovraniFoundation/Codable.h"

#include <QByteArray>

namespace tovrani {

class JSONEncoder {
public:
    DateEncodingStrategy dateEncodingStrategy() const { return m_options.dates; }
    void setDateEncodingStrategy(DateEncodingStrategy strategy) { m_options.dates = strategy; }
    DataEncodingStrategy dataEncodingStrategy() const { return m_options.data; }
    void setDataEncodingStrategy(DataEncodingStrategy strategy) { m_options.data = strategy; }
    const NonConformingFloatEncodingStrategy& nonConformingFloatEncodingStrategy() const { return m_options.nonConformingFloats; }
    void setNonConformingFloatEncodingStrategy(NonConformingFloatEncodingStrategy strategy) { m_options.nonConformingFloats = std::move(strategy); }
    KeyEncodingStrategy keyEncodingStrategy() const { return m_keys; }
    void setKeyEncodingStrategy(KeyEncodingStrategy strategy) { m_keys = strategy; }

    // The JSON text of `value`. Throws EncodingError.
    template <typename T>
    QByteArray encode(const T& value) const
    {
        return write(encodeToJSON(value));
    }

    // The JSON tree of `value` with the settings applied (what encode() writes).
    template <typename T>
    JSON encodeToJSON(const T& value) const
    {
        JSON tree;
        {
            ScopedCodingOptions scope(m_options);
            try {
                tree = encodeValue(value);
            } catch (const nlohmann::json::exception& error) {
                throw EncodingError({}, QString::fromUtf8(error.what()));
            }
        }
        return finish(std::move(tree));
    }

private:
    JSON finish(JSON tree) const;
    static QByteArray write(const JSON& tree);

    CodingOptions m_options;
    KeyEncodingStrategy m_keys = KeyEncodingStrategy::useDefaultKeys;
};

class JSONDecoder {
public:
    DateDecodingStrategy dateDecodingStrategy() const { return m_options.dates; }
    void setDateDecodingStrategy(DateDecodingStrategy strategy) { m_options.dates = strategy; }
    DataDecodingStrategy dataDecodingStrategy() const { return m_options.data; }
    void setDataDecodingStrategy(DataDecodingStrategy strategy) { m_options.data = strategy; }
    const NonConformingFloatDecodingStrategy& nonConformingFloatDecodingStrategy() const { return m_options.nonConformingFloats; }
    void setNonConformingFloatDecodingStrategy(NonConformingFloatDecodingStrategy strategy) { m_options.nonConformingFloats = std::move(strategy); }
    KeyDecodingStrategy keyDecodingStrategy() const { return m_keys; }
    void setKeyDecodingStrategy(KeyDecodingStrategy strategy) { m_keys = strategy; }

    // Decodes a `T` from JSON text. Throws DecodingError (dataCorrupted when the text is not JSON).
    template <typename T>
    T decode(const QByteArray& data) const
    {
        return decodeFromJSON<T>(parse(data));
    }

    template <typename T>
    T decodeFromJSON(const JSON& tree) const
    {
        const JSON prepared = prepare(tree);
        ScopedCodingOptions scope(m_options);
        return decodeValue<T>(prepared);
    }

    // Reads JSON text (any top-level value). Throws DecodingError dataCorrupted.
    static JSON parse(const QByteArray& data);

private:
    JSON prepare(const JSON& tree) const;

    CodingOptions m_options;
    KeyDecodingStrategy m_keys = KeyDecodingStrategy::useDefaultKeys;
};

// Checks that `tree` holds only values JSON text can carry (no byte strings, finite numbers) and writes
// it compactly. Throws EncodingError naming the path of the first offending value.
QByteArray writeJSON(const JSON& tree);

} // namespace tovrani
