/*
 * Moves a queue's position through its items, swaps the items under it and converts the queue to
 * and from JSON. The index may hold any integer, so both ways of reading the current item go
 * through one bounds check. Replacing the items uses the same check, then finds the old item again
 * by id.
 */
#include "Lumaveil/Playback/PlayerQueue.h"

#include "TovraniFoundation/AppLogger.h"

namespace lumaveil {

// The pointer refers into items, so it holds only until items is changed or the queue goes away.
const PlaylistItem* PlayerQueue::currentItemPointer() const
{
    if (index < 0 || index >= std::int64_t(items.size()))
        return nullptr;
    return &items[size_t(index)];
}

std::optional<PlaylistItem> PlayerQueue::currentItem() const
{
    const PlaylistItem* item = currentItemPointer();
    return item ? std::optional<PlaylistItem>(*item) : std::nullopt;
}

void PlayerQueue::advance(bool looping)
{
    const auto count = std::int64_t(items.size());
    if (count == 0)
        return;
    if (index < count - 1)
        ++index;
    else if (looping)
        index = 0;
}

void PlayerQueue::previous(bool looping)
{
    const auto count = std::int64_t(items.size());
    // Without this return, looping would set the index of an empty queue to -1.
    if (count == 0)
        return;
    if (index > 0)
        --index;
    else if (looping)
        index = count - 1;
}

void PlayerQueue::replaceItemsKeepingCurrent(std::vector<PlaylistItem> newItems)
{
    const PlaylistItem* current = currentItemPointer();
    if (!current) {
        items = std::move(newItems);
        return;
    }
    // Copied, because the move into items below destroys the item that current points to.
    const QString id = current->lumaveilId;
    const auto place = size_t(index);
    // Counts the equal ids before the current one: with ids A, B, A and index 2, occurrence is 1.
    // If the new ids are A, A, C, place 2 holds C, so the search goes on to the second A and index
    // becomes 1.
    size_t occurrence = 0;
    for (size_t i = 0; i < place; ++i) {
        if (items[i].lumaveilId == id)
            ++occurrence;
    }
    items = std::move(newItems);
    if (place < items.size() && items[place].lumaveilId == id)
        return;
    std::optional<size_t> first;
    size_t seen = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].lumaveilId != id)
            continue;
        if (!first)
            first = i;
        if (seen++ == occurrence) {
            index = std::int64_t(i);
            return;
        }
    }
    if (first)
        index = std::int64_t(*first);
}

void to_json(tovrani::JSON& json, const PlayerQueue& queue)
{
    tovrani::KeyedEncodingContainer c(json);
    c.encode("items", queue.items);
    c.encode("index", queue.index);
    c.encodeIfPresent("sourcePlaylistId", queue.sourcePlaylistId);
    c.encode("playbackMode", queue.playbackMode);
    c.encode("isDisabled", queue.isDisabled);
    c.encode("isShuffled", queue.isShuffled);
}

std::vector<PlaylistItem> decodeBoundedItems(const tovrani::KeyedDecodingContainer& container, const QString& owner)
{
    const auto items = container.json().find("items");
    if (items == container.json().end() || !items->is_array() || items->size() <= PlayerQueue::maxItems)
        return container.decode<std::vector<PlaylistItem>>("items");
    // Only the first 10,000 entries are copied and decoded, so an unreadable entry after them does
    // not fail the list.
    const auto kept = std::ptrdiff_t(PlayerQueue::maxItems);
    tovrani::JSON first = tovrani::JSON::object();
    first["items"] = tovrani::JSON(items->begin(), items->begin() + kept);
    tovrani::logWarn(QStringLiteral("[Playback] A stored %1 holds %2 items; keeping the first %3").arg(owner).arg(items->size()).arg(kept));
    return tovrani::KeyedDecodingContainer(first).decode<std::vector<PlaylistItem>>("items");
}

void from_json(const tovrani::JSON& json, PlayerQueue& queue)
{
    tovrani::KeyedDecodingContainer c(json);
    PlayerQueue result;
    result.items = decodeBoundedItems(c, QStringLiteral("queue"));
    // Not fitted to the items: a stored 10,500 stays 10,500 after trimming, and the queue then has
    // no current item.
    result.index = c.decodeLenient<std::int64_t>("index").value_or(0);
    result.sourcePlaylistId = c.decodeLenient<QUuid>("sourcePlaylistId");
    result.playbackMode = c.decodeLenient<PlaybackMode>("playbackMode").value_or(PlaybackMode());
    result.isDisabled = c.decodeLenient<bool>("isDisabled").value_or(false);
    result.isShuffled = c.decodeLenient<bool>("isShuffled").value_or(false);
    queue = std::move(result);
}

} // namespace lumaveil
