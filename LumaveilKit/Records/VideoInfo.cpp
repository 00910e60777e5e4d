/*
 * Writes and reads VideoInfo as a JSON object, with one encode and one decode template serving
 * both the ordered and the plain nlohmann document type.
 */
#include "LumaveilKit/Records/VideoInfo.h"

#include "LumaveilKit/Records/JsonMembers.h"

namespace lumaveil {

namespace {

using detail::integerMember;

template <typename Json>
void encode(Json& json, const VideoInfo& info)
{
    // Replaces whatever the document held, so no earlier member survives.
    json = Json::object();
    json["width"] = info.width;
    json["height"] = info.height;
    json["duration"] = info.duration;
    json["fileSize"] = info.fileSize;
    json["bitrate"] = info.bitrate;
}

template <typename Json>
void decode(const Json& json, VideoInfo& info)
{
    if (!json.is_object())
        throw Json::type_error::create(302, "VideoInfo is not an object", &json);
    // Filled first and assigned last, so a missing or wrongly typed member throws and leaves info
    // as it was.
    VideoInfo decoded;
    decoded.width = integerMember(json, "width");
    decoded.height = integerMember(json, "height");
    // at throws when the member is missing. An integer such as 12 passes the number test and is
    // read as 12.0.
    const auto& duration = json.at("duration");
    if (!duration.is_number())
        throw Json::type_error::create(302, "member \"duration\" is not a number", &duration);
    decoded.duration = duration.template get<double>();
    decoded.fileSize = integerMember(json, "fileSize");
    decoded.bitrate = integerMember(json, "bitrate");
    info = decoded;
}

} // namespace

void to_json(nlohmann::ordered_json& json, const VideoInfo& info)
{
    encode(json, info);
}
void from_json(const nlohmann::ordered_json& json, VideoInfo& info)
{
    decode(json, info);
}
void to_json(nlohmann::json& json, const VideoInfo& info)
{
    encode(json, info);
}
void from_json(const nlohmann::json& json, VideoInfo& info)
{
    decode(json, info);
}

} // namespace lumaveil
