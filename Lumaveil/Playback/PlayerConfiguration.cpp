/*
 * Writes the player configuration as JSON, reads it back with as little loss as possible, and
 * finds the playlist being played. The per-display queues are handled by hand in both directions,
 * because their keys are UUID texts rather than fixed names. Encoding passes on a failure with the
 * path to its display, whereas decoding falls back to the defaults of the struct.
 */
#include "Lumaveil/Playback/PlayerConfiguration.h"

namespace lumaveil {

std::optional<QUuid> PlayerConfiguration::activePlaylistId() const
{
    // Without a source this is empty; the individual queues are not consulted in mirrored mode.
    if (mode == DisplayMode::mirrored)
        return mirrored.sourcePlaylistId;
    for (const auto& [display, queue] : individual)
        if (queue.sourcePlaylistId)
            return queue.sourcePlaylistId;
    return std::nullopt;
}

void to_json(tovrani::JSON& json, const PlayerConfiguration& configuration)
{
    // The queues are encoded before the container touches `json`, so a queue that fails leaves
    // `json` unwritten by this function.
    tovrani::JSON individual = tovrani::JSON::object();
    for (const auto& [display, queue] : configuration.individual) {
        const std::string key = display.toString(QUuid::WithoutBraces).toUpper().toStdString();
        try {
            individual[key] = tovrani::encodeValue(queue);
        } catch (const tovrani::EncodingError& error) {
            throw error.prefixed(tovrani::CodingKey::member(key)).prefixed(tovrani::CodingKey::member("individual"));
        }
    }
    tovrani::KeyedEncodingContainer c(json);
    c.encode("version", configuration.version);
    c.encode("playbackState", configuration.playbackState);
    c.encode("mode", configuration.mode);
    c.encode("scalingMode", configuration.scalingMode);
    c.encode("isLooping", configuration.isLooping);
    c.encodeIfPresent("playbackRequestID", configuration.playbackRequestID);
    c.encode("mirrored", configuration.mirrored);
    c.encode("individual", individual);
}

void from_json(const tovrani::JSON& json, PlayerConfiguration& configuration)
{
    tovrani::KeyedDecodingContainer c(json);
    // A fresh object supplies the defaults: a missing "version", for instance, becomes 8. The
    // caller's configuration is replaced only at the end.
    PlayerConfiguration result;
    result.version = c.decodeLenient<std::int64_t>("version").value_or(result.version);
    result.playbackState = c.decodeLenient<PlaybackState>("playbackState").value_or(result.playbackState);
    result.mode = c.decodeLenient<DisplayMode>("mode").value_or(result.mode);
    result.scalingMode = c.decodeLenient<ScalingMode>("scalingMode").value_or(result.scalingMode);
    result.isLooping = c.decodeLenient<bool>("isLooping").value_or(result.isLooping);
    result.playbackRequestID = c.decodeLenient<QUuid>("playbackRequestID");
    result.mirrored = c.decodeLenient<PlayerQueue>("mirrored").value_or(PlayerQueue());
    const auto it = json.find("individual");
    if (it != json.end() && it->is_object()) {
        for (const auto& [key, value] : it->items()) {
            const QString text = QString::fromStdString(key);
            const QUuid display = QUuid::fromString(text);
            // fromString() also accepts the 38-character form in braces; the length check admits
            // only the 36-character form that to_json() writes.
            if (text.size() != 36 || display.isNull())
                continue;
            try {
                // The queue is decoded before the insertion takes place, so a failure leaves no
                // empty entry behind.
                result.individual.insert_or_assign(display, tovrani::decodeValue<PlayerQueue>(value));
            } catch (const tovrani::DecodingError&) {
                // Only this display loses its queue.
            }
        }
    }
    configuration = std::move(result);
}

} // namespace lumaveil
