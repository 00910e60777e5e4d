/*
 * Packs a free-form JSON dictionary into one byte string and unpacks it again. Encoding walks the
 * tree, swaps binary values for tagged objects and writes the result as JSON text; decoding parses
 * the text, requires an object at the top and runs the reverse walk. The record hooks at the end
 * pass that byte string through the ordinary QByteArray coding, so the active data strategy
 * decides its outer form.
 */
#include "TovraniFoundation/CodableDictionary.h"

#include "TovraniFoundation/JSONCoder.h"

#include <QtGlobal>

namespace tovrani {

CodableDictionary::CodableDictionary(JSON dictionary) : dict(std::move(dictionary)) {}

CodableDictionary::CodableDictionary(std::initializer_list<std::pair<std::string, JSON>> pairs)
{
    for (const auto& [key, value] : pairs) {
        // Without this test the assignment below would silently keep the last of two equal keys.
        if (dict.contains(key))
            qFatal("CodableDictionary: the key \"%s\" occurs twice in a literal", key.c_str());
        dict[key] = value;
    }
}

// Rebuilds the tree recursively and leaves the input untouched. The bytes 01 02 03 become {"type":
// "data", "base64": "AQID"}; a binary subtype is not carried over.
JSON tagDataValues(const JSON& value)
{
    if (value.is_binary()) {
        const auto& bytes = value.get_binary();
        const QByteArray data(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        JSON tagged = JSON::object();
        tagged["type"] = "data";
        tagged["base64"] = data.toBase64().toStdString();
        return tagged;
    }
    if (value.is_object()) {
        JSON result = JSON::object();
        for (const auto& [key, member] : value.items())
            result[key] = tagDataValues(member);
        return result;
    }
    if (value.is_array()) {
        JSON result = JSON::array();
        for (const auto& element : value)
            result.push_back(tagDataValues(element));
        return result;
    }
    return value;
}

JSON untagDataValues(const JSON& value)
{
    if (value.is_object()) {
        const auto type = value.find("type");
        const auto base64 = value.find("base64");
        // The is_string tests must come before get_ref, which throws on another type. Further
        // members of a matching object are dropped.
        if (type != value.end() && type->is_string() && type->get_ref<const std::string&>() == "data" && base64 != value.end()
            && base64->is_string()) {
            if (auto bytes = decodeStrictBase64(QByteArray::fromStdString(base64->get_ref<const std::string&>())))
                return JSON::binary(JSON::binary_t::container_type(bytes->begin(), bytes->end()));
            // Text that fails strict Base64 keeps the whole object as it stands, without
            // descending into its members.
            return value;
        }
        JSON result = JSON::object();
        for (const auto& [key, member] : value.items())
            result[key] = untagDataValues(member);
        return result;
    }
    if (value.is_array()) {
        JSON result = JSON::array();
        for (const auto& element : value)
            result.push_back(untagDataValues(element));
        return result;
    }
    return value;
}

QByteArray CodableDictionary::codedBytes() const
{
    // `dict` is public and the JSON constructor accepts any value, so the type is checked here.
    if (!dict.is_object())
        throw EncodingError({}, QStringLiteral("A codable dictionary must hold a dictionary."));
    return writeJSON(tagDataValues(dict));
}

CodableDictionary CodableDictionary::fromCodedBytes(const QByteArray& bytes)
{
    JSON tree = JSONDecoder::parse(bytes);
    if (!tree.is_object())
        throw DecodingError(DecodingError::Kind::dataCorrupted, {}, QStringLiteral("Expected top-level JSON object"));
    return CodableDictionary(untagDataValues(tree));
}

void to_json(JSON& json, const CodableDictionary& value)
{
    json = value.codedBytes();
}

void from_json(const JSON& json, CodableDictionary& value)
{
    // Assigned only after both decoding steps succeed, so a failure leaves `value` unchanged.
    value = CodableDictionary::fromCodedBytes(decodeValue<QByteArray>(json));
}

} // namespace tovrani
