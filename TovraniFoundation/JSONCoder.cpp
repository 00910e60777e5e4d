/*
 * Does the tree work behind the JSON coders. When encoding, the record's tree goes through
 * finish(), which applies the float, byte string and key settings, and then through writeJSON(),
 * which checks it and turns it into text. When decoding, parse() builds the tree and prepare()
 * converts its member names if asked, before the record is read. The walks recurse once per
 * nesting level, and the encoding walks keep a CodingPath in step so that an error can name the
 * place.
 */
#include "TovraniFoundation/JSONCoder.h"

#include <cmath>

namespace tovrani {

namespace {

// Applies the float, data and key settings to an encoded tree.
JSON finishValue(JSON& value, const CodingOptions& options, KeyEncodingStrategy keys, CodingPath& path)
{
    // Builds a new tree from the bottom up and may move scalars out of `value`, so the tree passed
    // in is used up.
    switch (value.type()) {
    case JSON::value_t::object: {
        JSON result = JSON::object();
        for (auto& [key, member] : value.items()) {
            path.push_back(CodingKey::member(key));
            // The path holds the member's own name, so errors do not show the converted one. If
            // two names convert to the same text, the later member replaces the earlier.
            const std::string name = keys == KeyEncodingStrategy::convertToSnakeCase ? convertToSnakeCase(key) : key;
            result[name] = finishValue(member, options, keys, path);
            path.pop_back();
        }
        return result;
    }
    case JSON::value_t::array: {
        JSON result = JSON::array();
        for (std::size_t i = 0; i < value.size(); ++i) {
            path.push_back(CodingKey::index(i));
            result.push_back(finishValue(value[i], options, keys, path));
            path.pop_back();
        }
        return result;
    }
    case JSON::value_t::number_float: {
        const double number = value.get<double>();
        if (std::isfinite(number))
            return value;
        const auto& floats = options.nonConformingFloats;
        if (floats.kind == NonConformingFloatStrategy::Kind::throwError)
            throw EncodingError(path, QStringLiteral("Unable to encode %1 directly in JSON.")
                                          .arg(std::isnan(number) ? QStringLiteral("Double.nan") : QStringLiteral("Double.infinity")));
        return std::isnan(number) ? floats.nan : number > 0 ? floats.positiveInfinity : floats.negativeInfinity;
    }
    case JSON::value_t::binary: {
        const auto& bytes = value.get_binary();
        JSON result;
        // encodeToJSON() has closed its own scope by the time finish() runs, so the options are
        // put in force again for the QByteArray serializer.
        ScopedCodingOptions scope(options);
        nlohmann::adl_serializer<QByteArray>::to_json(result, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
        return result;
    }
    default: return std::move(value);
    }
}

// Needed before dump(), which would write NaN and infinity as null and would not refuse byte
// strings. The path is popped only after a member passes, so at a throw it still ends at the
// offending value.
void checkWritable(const JSON& value, CodingPath& path)
{
    switch (value.type()) {
    case JSON::value_t::object:
        for (const auto& [key, member] : value.items()) {
            path.push_back(CodingKey::member(key));
            checkWritable(member, path);
            path.pop_back();
        }
        return;
    case JSON::value_t::array:
        for (std::size_t i = 0; i < value.size(); ++i) {
            path.push_back(CodingKey::index(i));
            checkWritable(value[i], path);
            path.pop_back();
        }
        return;
    case JSON::value_t::number_float:
        if (!std::isfinite(value.get<double>()))
            throw EncodingError(path, QStringLiteral("Invalid number value in JSON write."));
        return;
    case JSON::value_t::binary: throw EncodingError(path, QStringLiteral("Byte strings cannot be written as JSON."));
    case JSON::value_t::discarded: throw EncodingError(path, QStringLiteral("Invalid value in JSON write."));
    default: return;
    }
}

// Rebuilds the tree with converted member names at every depth; values that are neither objects
// nor arrays are copied as they are. Names that become equal end up as one member, holding the
// last value.
JSON withDecodedKeys(const JSON& value)
{
    if (value.is_object()) {
        JSON result = JSON::object();
        for (const auto& [key, member] : value.items())
            result[convertFromSnakeCase(key)] = withDecodedKeys(member);
        return result;
    }
    if (value.is_array()) {
        JSON result = JSON::array();
        for (const auto& element : value)
            result.push_back(withDecodedKeys(element));
        return result;
    }
    return value;
}

} // namespace

QByteArray writeJSON(const JSON& tree)
{
    CodingPath path;
    checkWritable(tree, path);
    try {
        return QByteArray::fromStdString(tree.dump());
    } catch (const nlohmann::json::exception& error) {
        // Text that is not valid UTF-8.
        throw EncodingError({}, QString::fromUtf8(error.what()));
    }
}

JSON JSONEncoder::finish(JSON tree) const
{
    CodingPath path;
    return finishValue(tree, m_options, m_keys, path);
}

QByteArray JSONEncoder::write(const JSON& tree)
{
    return writeJSON(tree);
}

JSON JSONDecoder::parse(const QByteArray& data)
{
    try {
        return JSON::parse(data.begin(), data.end());
    } catch (const nlohmann::json::exception& error) {
        // The path is empty because there is no tree yet to point into.
        throw DecodingError(
            DecodingError::Kind::dataCorrupted, {}, QStringLiteral("The given data was not valid JSON. %1").arg(QString::fromUtf8(error.what())));
    }
}

JSON JSONDecoder::prepare(const JSON& tree) const
{
    return m_keys == KeyDecodingStrategy::convertFromSnakeCase ? withDecodedKeys(tree) : tree;
}

} // namespace tovrani
