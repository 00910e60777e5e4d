/*
 * Builds playlists and converts them and player states to and from JSON. Each decoder fills a
 * local result and assigns it last, so a throw midway leaves the caller's object as it was. The
 * item list is read by the same bounded decoder that queues use.
 */
#include "Lumaveil/Playback/Playlist.h"

#include "Lumaveil/Playback/JSONNumber.h"
#include "Lumaveil/Playback/PlayerQueue.h"

namespace lumaveil {

// In the initializers a repeated name means the parameter, so the moves take from the by-value
// arguments.
Playlist::Playlist(QUuid id, QString name, std::vector<PlaylistItem> items, QDateTime createdAt, bool isFavorite, std::optional<QUrl> artworkURL)
    : id(id)
    , name(std::move(name))
    , items(std::move(items))
    , createdAt(std::move(createdAt))
    , isFavorite(isFavorite)
    , artworkURL(std::move(artworkURL))
{
}

Playlist Playlist::make(QString name, std::vector<PlaylistItem> items)
{
    return Playlist(QUuid::createUuid(), std::move(name), std::move(items), QDateTime::currentDateTimeUtc());
}

void to_json(tovrani::JSON& json, const Playlist& playlist)
{
    tovrani::KeyedEncodingContainer c(json);
    c.encode("id", playlist.id);
    c.encode("name", playlist.name);
    c.encode("items", playlist.items);
    c.encode("createdAt", jsonDate(playlist.createdAt));
    c.encode("isFavorite", playlist.isFavorite);
    c.encodeIfPresent("artworkURL", playlist.artworkURL);
}

void from_json(const tovrani::JSON& json, Playlist& playlist)
{
    tovrani::KeyedDecodingContainer c(json);
    Playlist result;
    result.id = c.decode<QUuid>("id");
    result.name = c.decode<QString>("name");
    // Needs the name decoded first, since the log line about dropped items quotes it. A list that
    // is too long is shortened here rather than refused.
    result.items = decodeBoundedItems(c, QStringLiteral("playlist \u201C%1\u201D").arg(result.name));
    result.createdAt = c.decode<QDateTime>("createdAt");
    // A missing flag reads as false, but one of the wrong type throws, unlike the lenient flags of
    // a queue.
    result.isFavorite = c.decodeIfPresent<bool>("isFavorite").value_or(false);
    result.artworkURL = c.decodeIfPresent<QUrl>("artworkURL");
    playlist = std::move(result);
}

void to_json(tovrani::JSON& json, const PlayerState& state)
{
    tovrani::KeyedEncodingContainer c(json);
    c.encode("playbackState", state.playbackState);
    c.encodeIfPresent("currentItem", state.currentItem);
}

void from_json(const tovrani::JSON& json, PlayerState& state)
{
    tovrani::KeyedDecodingContainer c(json);
    PlayerState result;
    result.playbackState = c.decode<PlaybackState>("playbackState");
    // May be absent, but an item that is present and unreadable fails the whole state.
    result.currentItem = c.decodeIfPresent<PlaylistItem>("currentItem");
    state = std::move(result);
}

} // namespace lumaveil
