#pragma once

#include "Lumaveil/Playback/Playlist.h"

#include <vector>

namespace lumaveil {

// The user's playlists as stored under "playlists": {"playlists": [...]}.
//
// Each stored playlist decodes on its own: one that cannot be read is kept, unchanged, in
// `undecodable` and written back after the readable ones, so a damaged entry neither hides the others
// nor is lost when the store is next written. Its non-finite numbers, which no JSON form can hold, are
// left out of what is kept.
struct PlaylistsStore {
    std::vector<Playlist> playlists;
    std::vector<tovrani::JSON> undecodable;

    PlaylistsStore() = default;
    explicit PlaylistsStore(std::vector<Playlist> playlists) : playlists(std::move(playlists)) {}

    bool operator==(const PlaylistsStore&) const = default;
};

void to_json(tovrani::JSON& json, const PlaylistsStore& store);
// Fails when the value is not an object or "playlists" is missing or not an array.
void from_json(const tovrani::JSON& json, PlaylistsStore& store);

} // namespace lumaveil
