#pragma once

// Records to string-keyed dictionaries and back, through JSON text. A dictionary is a JSON object whose
// values are text, finite numbers, booleans, null, arrays and dictionaries.

#include "TovraniFoundation/JSONCoder.h"

namespace tovrani {

class DictionaryEncoder {
public:
    // The settings are those of the owned JSON encoder; they keep no value of their own.
    DateEncodingStrategy dateEncodingStrategy() const { return m_encoder.dateEncodingStrategy(); }
    void setDateEncodingStrategy(DateEncodingStrategy strategy) { m_encoder.setDateEncodingStrategy(strategy); }
    DataEncodingStrategy dataEncodingStrategy() const { return m_encoder.dataEncodingStrategy(); }
    void setDataEncodingStrategy(DataEncodingStrategy strategy) { m_encoder.setDataEncodingStrategy(strategy); }
    NonConformingFloatEncodingStrategy nonConformingFloatEncodingStrategy() const { return m_encoder.nonConformingFloatEncodingStrategy(); }
    void setNonConformingFloatEncodingStrategy(NonConformingFloatEncodingStrategy strategy)
    {
        m_encoder.setNonConformingFloatEncodingStrategy(std::move(strategy));
    }
    KeyEncodingStrategy keyEncodingStrategy() const { return m_encoder.keyEncodingStrategy(); }
    void setKeyEncodingStrategy(KeyEncodingStrategy strategy) { m_encoder.setKeyEncodingStrategy(strategy); }

    JSONEncoder& encoder() { return m_encoder; }

    // Throws the encoder's EncodingError, the reader's DecodingError, and EncodingError when the value
    // does not encode as a JSON object.
    template <typename T>
    JSON encode(const T& value) const
    {
        return readDictionary(m_encoder.encode(value));
    }

private:
    static JSON readDictionary(const QByteArray& data);

    JSONEncoder m_encoder;
};

class DictionaryDecoder {
public:
    DateDecodingStrategy dateDecodingStrategy() const { return m_decoder.dateDecodingStrategy(); }
    void setDateDecodingStrategy(DateDecodingStrategy strategy) { m_decoder.setDateDecodingStrategy(strategy); }
    DataDecodingStrategy dataDecodingStrategy() const { return m_decoder.dataDecodingStrategy(); }
    void setDataDecodingStrategy(DataDecodingStrategy strategy) { m_decoder.setDataDecodingStrategy(strategy); }
    NonConformingFloatDecodingStrategy nonConformingFloatDecodingStrategy() const { return m_decoder.nonConformingFloatDecodingStrategy(); }
    void setNonConformingFloatDecodingStrategy(NonConformingFloatDecodingStrategy strategy)
    {
        m_decoder.setNonConformingFloatDecodingStrategy(std::move(strategy));
    }
    KeyDecodingStrategy keyDecodingStrategy() const { return m_decoder.keyDecodingStrategy(); }
    void setKeyDecodingStrategy(KeyDecodingStrategy strategy) { m_decoder.setKeyDecodingStrategy(strategy); }

    JSONDecoder& decoder() { return m_decoder; }

    // Throws EncodingError when the dictionary cannot be written as JSON (a byte string, a non-finite
    // number, not a dictionary) and the decoder's DecodingError.
    template <typename T>
    T decode(const JSON& dictionary) const
    {
        return m_decoder.decode<T>(writeDictionary(dictionary));
    }

private:
    static QByteArray writeDictionary(const JSON& dictionary);

    JSONDecoder m_decoder;
};

} // namespace tovrani
