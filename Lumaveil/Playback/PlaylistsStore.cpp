/*
 * Converts the playlists store to and from its JSON form without letting one bad entry spoil the
 * rest. Decoding tries the entries one at a time and sorts them into two lists, the readable
 * playlists and the raw JSON of the others. Encoding joins the two lists again, so a stored [A,
 * damaged, B] is written back as [A, B, damaged].
 */
#include "Lumaveil/Playback/PlaylistsStore.h"

#include <cmath>

namespace lumaveil {

namespace {

bool isNonFinite(const tovrani::JSON& value)
{
    return value.is_number_float() && !std::isfinite(value.get<double>());
}

// A kept entry without its non-finite numbers: a property list can hold them, JSON and therefore the
// entry's stored form cannot, so they read as unreadable (as in every decoded record) and are left out.
tovrani::JSON withoutNonFiniteNumbers(const tovrani::JSON& json)
{
    // Callers test a value before passing it in, so a bare number reaching the last return is
    // finite. {"a": NaN, "b": [1, infinity]} becomes {"b": [1]}: the member goes with its key, and
    // later array elements move up.
    if (json.is_object()) {
        tovrani::JSON result = tovrani::JSON::object();
        for (const auto& [key, member] : json.items()) {
            if (!isNonFinite(member))
                result.emplace(key, withoutNonFiniteNumbers(member));
        }
        return result;
    }
    if (json.is_array()) {
        tovrani::JSON result = tovrani::JSON::array();
        for (const tovrani::JSON& element : json) {
            if (!isNonFinite(element))
                result.push_back(withoutNonFiniteNumbers(element));
        }
        return result;
    }
    return json;
}

} // namespace

void to_json(tovrani::JSON& json, const PlaylistsStore& store)
{
    tovrani::JSON list = tovrani::encodeValue(store.playlists);
    for (const tovrani::JSON& entry : store.undecodable)
        list.push_back(entry);
    tovrani::KeyedEncodingContainer c(json);
    c.encode("playlists", list);
}

void from_json(const tovrani::JSON& json, PlaylistsStore& store)
{
    tovrani::KeyedDecodingContainer c(json);
    const auto list = c.decode<tovrani::JSON>("playlists");
    if (!list.is_array())
        throw tovrani::DecodingError(tovrani::DecodingError::Kind::typeMismatch, {tovrani::CodingKey::member("playlists")},
            QStringLiteral("Expected to decode Array but found another type instead."));
    // Filled apart from `store`, so a throw leaves the caller's store as it was.
    PlaylistsStore result;
    for (const tovrani::JSON& entry : list) {
        try {
            result.playlists.push_back(tovrani::decodeValue<Playlist>(entry));
        } catch (const tovrani::DecodingError&) {
            // An entry that is itself a non-finite number has nothing left to keep and is dropped.
            if (!isNonFinite(entry))
                result.undecodable.push_back(withoutNonFiniteNumbers(entry));
        }
    }
    store = std::move(result);
}

} // namespace lumaveil
