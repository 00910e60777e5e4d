#include "Lumaveil/Playback/PlaylistsStore.h"

namespace lumaveil {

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
    PlaylistsStore result;
    for (const tovrani::JSON& entry : list) {
        try {
            result.playlists.push_back(tovrani::decodeValue<Playlist>(entry));
        } catch (const tovrani::DecodingError&) {
            result.undecodable.push_back(entry);
        }
    }
    store = std::move(result);
}

} // namespace lumaveil
