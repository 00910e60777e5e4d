#pragma once

#include "Lumaveil/Playback/DisplayMode.h"
#include "Lumaveil/Playback/PlaybackState.h"
#include "Lumaveil/Playback/PlayerQueue.h"
#include "Lumaveil/Playback/ScalingMode.h"

#include <QUuid>

#include <cstdint>
#include <map>
#include <optional>

namespace lumaveil {

using DisplayQueues = std::map<QUuid, PlayerQueue, UuidLess>;

// What plays where: the document both programs store under "playerConfiguration".
struct PlayerConfiguration {
    static constexpr std::int64_t currentVersion = 8;

    std::int64_t version = currentVersion;
    PlaybackState playbackState = PlaybackState::stopped;
    DisplayMode mode = DisplayMode::mirrored;
    ScalingMode scalingMode = ScalingMode::fill;
    DisplayQueues individual;
    PlayerQueue mirrored;
    bool isLooping = true;
    std::optional<QUuid> playbackRequestID;

    // The playlist whose entries are playing: the mirrored queue's source in mirrored mode, else the
    // first per-display queue (in map order) that has one.
    std::optional<QUuid> activePlaylistId() const;

    bool operator==(const PlayerConfiguration&) const = default;
};

void to_json(tovrani::JSON& json, const PlayerConfiguration& configuration);
// Lenient: fails only when the value is not an object. A field that is missing or unreadable gets its
// default; an unreadable per-display queue or a key that is not a UUID drops only that entry.
void from_json(const tovrani::JSON& json, PlayerConfiguration& configuration);

} // namespace lumaveil
