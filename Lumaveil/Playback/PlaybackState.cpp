/*
 * Converts playback states to and from their stored text, and the per-display states together with
 * the mirrored one to and from JSON. Decoding is strict: an unknown text, a display key that is no
 * UUID or a "displays" value that is not an object throws. Errors from inside the map get the path
 * to the failing display added on their way out. The whole set is decoded into a local result, so
 * the caller's value changes only on full success.
 */
#include "Lumaveil/Playback/PlaybackState.h"

#include <cstring>

namespace lumaveil {

QString rawValue(PlaybackState state)
{
    return state == PlaybackState::playing ? QStringLiteral("playing") : QStringLiteral("stopped");
}

std::optional<PlaybackState> playbackStateFromRawValue(const QString& text)
{
    if (text == QLatin1String("playing"))
        return PlaybackState::playing;
    if (text == QLatin1String("stopped"))
        return PlaybackState::stopped;
    return std::nullopt;
}

void to_json(tovrani::JSON& json, const PlaybackState& state)
{
    json = rawValue(state).toStdString();
}

void from_json(const tovrani::JSON& json, PlaybackState& state)
{
    const auto text = tovrani::decodeValue<QString>(json);
    const auto value = playbackStateFromRawValue(text);
    // The path is empty at this level; the decoder of the enclosing object adds its own keys with
    // prefixed().
    if (!value)
        throw tovrani::DecodingError(tovrani::DecodingError::Kind::dataCorrupted, {},
            QStringLiteral("Cannot initialize PlaybackState from invalid String value %1").arg(text));
    state = *value;
}

bool UuidLess::operator()(const QUuid& a, const QUuid& b) const
{
    // The text form writes each field as hex of fixed width, so comparing the numbers gives the
    // same order as comparing the texts: 0000000A comes before 00000010. The last eight bytes
    // appear in the text in memory order, which memcmp follows.
    if (a.data1 != b.data1)
        return a.data1 < b.data1;
    if (a.data2 != b.data2)
        return a.data2 < b.data2;
    if (a.data3 != b.data3)
        return a.data3 < b.data3;
    return std::memcmp(a.data4, b.data4, sizeof(a.data4)) < 0;
}

const PlaybackStates& PlaybackStates::empty()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid between
    // calls.
    static const PlaybackStates value;
    return value;
}

void to_json(tovrani::JSON& json, const PlaybackStates& states)
{
    tovrani::JSON displays = tovrani::JSON::object();
    for (const auto& [id, state] : states.displays)
        displays[id.toString(QUuid::WithoutBraces).toUpper().toStdString()] = tovrani::encodeValue(state);
    tovrani::KeyedEncodingContainer c(json);
    c.encode("displays", displays);
    c.encode("mirrored", states.mirrored);
}

void from_json(const tovrani::JSON& json, PlaybackStates& states)
{
    tovrani::KeyedDecodingContainer c(json);
    const auto displays = c.decode<tovrani::JSON>("displays");
    if (!displays.is_object())
        throw tovrani::DecodingError(tovrani::DecodingError::Kind::typeMismatch, {tovrani::CodingKey::member("displays")},
            QStringLiteral("Expected to decode Dictionary but found another type instead."));
    PlaybackStates result;
    for (const auto& [key, value] : displays.items()) {
        const QUuid id = QUuid::fromString(QString::fromStdString(key));
        if (id.isNull())
            throw tovrani::DecodingError(tovrani::DecodingError::Kind::dataCorrupted,
                {tovrani::CodingKey::member("displays"), tovrani::CodingKey::member(key)}, QStringLiteral("Invalid UUID string."));
        try {
            // UUID text is read without regard to letter case, so two keys that differ only in
            // case share one entry and the later one wins.
            result.displays[id] = tovrani::decodeValue<PlaybackState>(value);
        } catch (const tovrani::DecodingError& error) {
            // The inner key is prefixed first and "displays" second, so the path reads from the
            // outside in.
            throw error.prefixed(tovrani::CodingKey::member(key)).prefixed(tovrani::CodingKey::member("displays"));
        }
    }
    result.mirrored = c.decode<PlaybackState>("mirrored");
    states = std::move(result);
}

} // namespace lumaveil
