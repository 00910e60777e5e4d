#pragma once

#include "Lumaveil/Playback/PlaybackState.h"
#include "Lumaveil/Playback/PlaylistItem.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <vector>

namespace lumaveil {

// A named list of items that the user keeps.
struct Playlist {
    QUuid id;
    QString name;
    std::vector<PlaylistItem> items;
    QDateTime createdAt;
    bool isFavorite = false;
    std::optional<QUrl> artworkURL;

    Playlist() = default;
    Playlist(QUuid id, QString name, std::vector<PlaylistItem> items, QDateTime createdAt, bool isFavorite = false,
        std::optional<QUrl> artworkURL = std::nullopt);
    // A new playlist: a random id, created now, not a favourite, no artwork.
    static Playlist make(QString name, std::vector<PlaylistItem> items);

    bool operator==(const Playlist&) const = default;
};

void to_json(tovrani::JSON& json, const Playlist& playlist);
// Strict: a playlist is never partly repaired.
void from_json(const tovrani::JSON& json, Playlist& playlist);

// A playback state with the item being shown. Not stored by either program.
struct PlayerState {
    PlaybackState playbackState = PlaybackState::stopped;
    std::optional<PlaylistItem> currentItem;

    bool operator==(const PlayerState&) const = default;
};

void to_json(tovrani::JSON& json, const PlayerState& state);
void from_json(const tovrani::JSON& json, PlayerState& state);

} // namespace lumaveil
