#pragma once

#include "Lumaveil/Playback/PlaybackMode.h"
#include "Lumaveil/Playback/PlaylistItem.h"

#include <QUuid>

#include <cstdint>
#include <optional>
#include <vector>

namespace lumaveil {

// An ordered list of items with a current position and the rules for moving on. `index` is not kept in
// range by the record: any integer is stored and read back.
struct PlayerQueue {
    // The most items a queue or a playlist holds: adding past it is refused, and a stored list longer
    // than this reads as its first maxItems items.
    static constexpr std::size_t maxItems = 10'000;

    std::vector<PlaylistItem> items;
    std::int64_t index = 0;
    std::optional<QUuid> sourcePlaylistId;
    PlaybackMode playbackMode;
    bool isDisabled = false;
    bool isShuffled = false;

    // The item at `index` when 0 <= index < items.size().
    std::optional<PlaylistItem> currentItem() const;
    const PlaylistItem* currentItemPointer() const;
    // One step forward; past the last item wraps to the first when `looping`, else stays.
    void advance(bool looping);
    // One step back; before the first item wraps to the last when `looping`, else stays.
    void previous(bool looping);
    // Replaces the items (a queue that its playlist outgrew takes the playlist's items) and keeps the
    // current item where it plays: the index stays when the new items hold the same item there, else it
    // moves to the same occurrence of the item's id (the second of two equal ids stays the second), else
    // to its first occurrence; an id that is gone, or no current item, leaves the index as it is.
    void replaceItemsKeepingCurrent(std::vector<PlaylistItem> newItems);

    bool operator==(const PlayerQueue&) const = default;
};

void to_json(tovrani::JSON& json, const PlayerQueue& queue);
// Fails only when the value is not an object or "items" is missing or unreadable; every other field
// falls back to its default. Items past maxItems are dropped (and logged).
void from_json(const tovrani::JSON& json, PlayerQueue& queue);

// The "items" of a stored queue or playlist, `owner` naming it in the log line when items past
// PlayerQueue::maxItems are dropped; throws as decoding the whole list would.
std::vector<PlaylistItem> decodeBoundedItems(const tovrani::KeyedDecodingContainer& container, const QString& owner);

} // namespace lumaveil
