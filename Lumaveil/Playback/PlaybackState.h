#pragma once

#include "TovraniFoundation/Codable.h"

#include <QString>
#include <QUuid>

#include <map>
#include <optional>

namespace lumaveil {

// Whether wallpapers play. Stored as its raw text.
enum class PlaybackState { playing, stopped };

QString rawValue(PlaybackState state);
// The case whose raw text matches exactly (case-sensitive).
std::optional<PlaybackState> playbackStateFromRawValue(const QString& text);

void to_json(tovrani::JSON& json, const PlaybackState& state);
// A text that names no case is a dataCorrupted error.
void from_json(const tovrani::JSON& json, PlaybackState& state);

// Orders UUIDs by their canonical text, so maps keyed by display iterate (and encode) deterministically.
struct UuidLess {
    bool operator()(const QUuid& a, const QUuid& b) const;
};

// Playback states per display and of the mirrored player.
struct PlaybackStates {
    std::map<QUuid, PlaybackState, UuidLess> displays;
    PlaybackState mirrored = PlaybackState::playing;

    static const PlaybackStates& empty();
    bool operator==(const PlaybackStates&) const = default;
};

void to_json(tovrani::JSON& json, const PlaybackStates& states);
void from_json(const tovrani::JSON& json, PlaybackStates& states);

} // namespace lumaveil
