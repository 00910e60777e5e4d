/*
 * Writes the two counters as a JSON object and reads them back, with one template pair serving
 * both the ordered and the plain JSON type.
 */
#include "LumaveilKit/Records/LumaveilStats.h"

#include "LumaveilKit/Records/JsonMembers.h"

namespace lumaveil {

namespace {

using detail::integerMember;

template <typename Json>
void decode(const Json& json, LumaveilStats& stats)
{
    if (!json.is_object())
        throw Json::type_error::create(302, "LumaveilStats is not an object", &json);
    // Both counters are read before stats is touched, so an error in the second one does not leave
    // a half-updated value.
    LumaveilStats decoded;
    decoded.libraryCount = integerMember(json, "libraryCount");
    decoded.favoritesCount = integerMember(json, "favoritesCount");
    stats = decoded;
}

template <typename Json>
void encode(Json& json, const LumaveilStats& stats)
{
    // Starting from an empty object discards whatever json held before.
    json = Json::object();
    json["libraryCount"] = stats.libraryCount;
    json["favoritesCount"] = stats.favoritesCount;
}

} // namespace

void to_json(nlohmann::ordered_json& json, const LumaveilStats& stats)
{
    encode(json, stats);
}
void from_json(const nlohmann::ordered_json& json, LumaveilStats& stats)
{
    decode(json, stats);
}
void to_json(nlohmann::json& json, const LumaveilStats& stats)
{
    encode(json, stats);
}
void from_json(const nlohmann::json& json, LumaveilStats& stats)
{
    decode(json, stats);
}

} // namespace lumaveil
