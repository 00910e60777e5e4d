#pragma once

// A free-form dictionary as one field of a coded record. It codes as one byte string holding the JSON
// text of the dictionary, in which every byte string is written as {"type": "data", "base64": "…"}.
// Decoding turns every such object back into bytes; the tag is not escaped, so a dictionary that looks
// like a tag comes back as bytes.

#include "TovraniFoundation/Codable.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace tovrani {

struct CodableDictionary {
    // A JSON object; byte strings are JSON binary values (JSON::binary(...)) at any depth.
    JSON dict = JSON::object();

    CodableDictionary() = default;
    explicit CodableDictionary(JSON dictionary);
    // Keys must be distinct: a repeated key is a programming error and stops the program.
    CodableDictionary(std::initializer_list<std::pair<std::string, JSON>> pairs);

    bool operator==(const CodableDictionary&) const = default;

    // The bytes of the coded form: the tagged dictionary's compact JSON text. Throws EncodingError for a
    // value that JSON cannot hold (a non-finite number) or when `dict` is not a dictionary.
    QByteArray codedBytes() const;
    // Reads the coded form. Throws DecodingError (dataCorrupted "Expected top-level JSON object" when the
    // JSON is not an object, or when the bytes are not JSON).
    static CodableDictionary fromCodedBytes(const QByteArray& bytes);
};

JSON tagDataValues(const JSON& value);
JSON untagDataValues(const JSON& value);

// The single value of the coded form is a byte string, which the active data strategy writes
// (Base64 text by default).
void to_json(JSON& json, const CodableDictionary& value);
void from_json(const JSON& json, CodableDictionary& value);

} // namespace tovrani
