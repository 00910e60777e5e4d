/*
 * Converts between records and JSON objects by way of JSON text; both directions refuse a
 * top-level value that is not an object, such as an array.
 */
#include "TovraniFoundation/DictionaryCoding.h"

namespace tovrani {

JSON DictionaryEncoder::readDictionary(const QByteArray& data)
{
    JSON tree = JSONDecoder::parse(data);
    if (!tree.is_object())
        throw EncodingError({}, QStringLiteral("Top-level value did not encode as a JSON object."));
    return tree;
}

QByteArray DictionaryDecoder::writeDictionary(const JSON& dictionary)
{
    if (!dictionary.is_object())
        throw EncodingError({}, QStringLiteral("Only a dictionary can be decoded into a record."));
    return writeJSON(dictionary);
}

} // namespace tovrani
