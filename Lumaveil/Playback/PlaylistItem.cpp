/*
 * Converts playlist items and their type to and from JSON. The type travels as text, and the two
 * LumaveilTypes functions hold the mapping for both directions. Encoding and decoding both keep a
 * non-finite duration out, and optional fields without a value are left out of the output.
 */
#include "Lumaveil/Playback/PlaylistItem.h"

#include "Lumaveil/Playback/JSONNumber.h"

#include <cmath>

namespace lumaveil {

namespace LumaveilTypes {
// The argument is ignored because the enum has one value; a second one needs its own text here and
// in fromRawValue.
QString rawValue(LumaveilType)
{
    return QStringLiteral("video");
}
std::optional<LumaveilType> fromRawValue(const QString& text)
{
    // The match is exact and case-sensitive: "Video" gives no value, and from_json then throws.
    if (text == QLatin1String("video"))
        return LumaveilType::video;
    return std::nullopt;
}
} // namespace LumaveilTypes

void to_json(tovrani::JSON& json, const LumaveilType& type)
{
    json = LumaveilTypes::rawValue(type).toStdString();
}

void from_json(const tovrani::JSON& json, LumaveilType& type)
{
    const auto text = tovrani::decodeValue<QString>(json);
    const auto value = LumaveilTypes::fromRawValue(text);
    if (!value)
        throw tovrani::DecodingError(
            tovrani::DecodingError::Kind::dataCorrupted, {}, QStringLiteral("Cannot initialize LumaveilType from invalid String value %1").arg(text));
    type = *value;
}

void to_json(tovrani::JSON& json, const PlaylistItem& item)
{
    tovrani::KeyedEncodingContainer c(json);
    c.encode("lumaveilId", item.lumaveilId);
    c.encode("title", item.title);
    c.encode("url", item.url);
    c.encode("thumbnailUrl", item.thumbnailUrl);
    c.encode("type", item.type);
    c.encode("appVersion", item.appVersion);
    c.encodeIfPresent("checksum", item.checksum);
    // Tests whether a duration is set, not its value, so a length of 0 is still written.
    if (item.duration) {
        // The suite could hold a non-finite length, but no reader takes one: refused here, as JSON would.
        if (!std::isfinite(*item.duration))
            throw tovrani::EncodingError(
                {tovrani::CodingKey::member("duration")}, QStringLiteral("Unable to encode %1 directly in JSON.").arg(*item.duration));
        c.encode("duration", jsonNumber(*item.duration));
    }
}

void from_json(const tovrani::JSON& json, PlaylistItem& item)
{
    tovrani::KeyedDecodingContainer c(json);
    PlaylistItem result;
    result.lumaveilId = c.decode<QString>("lumaveilId");
    result.title = c.decode<QString>("title");
    result.url = c.decode<QUrl>("url");
    result.thumbnailUrl = c.decode<QUrl>("thumbnailUrl");
    result.type = c.decode<LumaveilType>("type");
    result.appVersion = c.decode<QString>("appVersion");
    result.checksum = c.decodeIfPresent<QString>("checksum");
    // The first read only finds out whether a value is there, throwing if it is not a number; the
    // second supplies the value that is kept. A stored 0 counts as present, and an absent key
    // leaves duration empty.
    if (c.decodeIfPresent<double>("duration"))
        result.duration = decodeFiniteNumber(c, "duration");
    item = std::move(result);
}

} // namespace lumaveil
