/*
 * Turns the play length of a queue item, either a loop count or a number of seconds, into usable
 * numbers, display texts, icon names, a hash and JSON. The stored number is kept as it came, and
 * the effective getters replace an unusable one only at the moment of reading. Labels and symbols
 * first test a few fixed values and then compute or pick a general form. Equality, hash and JSON
 * look only at the field that belongs to the kind.
 */
#include "Lumaveil/Playback/PlaybackMode.h"

#include "Lumaveil/Playback/JSONNumber.h"

#include <QHashFunctions>

#include <cmath>

namespace lumaveil {

namespace {
const QChar times(0x00D7);

// Whole minutes (or seconds) of a duration, truncated toward zero; saturates outside the 64-bit range.
std::int64_t truncated(double value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is the first double above INT64_MAX, which has no exact double of its own. Casting a
    // value outside the 64-bit range is undefined, so both ends are caught before the cast.
    if (value >= 0x1p63)
        return INT64_MAX;
    // Strictly less, because -2^63 is exactly INT64_MIN and converts without loss.
    if (value < -0x1p63)
        return INT64_MIN;
    return static_cast<std::int64_t>(std::trunc(value));
}
} // namespace

std::int64_t PlaybackMode::effectiveLoopCount() const
{
    return m_count < minimumLoopCount ? minimumLoopCount : m_count;
}

double PlaybackMode::effectiveDurationSeconds() const
{
    // NaN compares false with everything, so `<= 0` alone would let it through. Positive values
    // pass unchanged, even those below 30 and infinity.
    return std::isnan(m_seconds) || m_seconds <= 0 ? minimumDurationSeconds : m_seconds;
}

QString PlaybackMode::label() const
{
    if (isDuration()) {
        // The fixed durations are whole numbers that a double holds exactly, so == is reliable
        // here.
        if (m_seconds == 30)
            return QStringLiteral("30 seconds");
        if (m_seconds == 60)
            return QStringLiteral("1 minute");
        if (m_seconds == 300)
            return QStringLiteral("5 minutes");
        if (m_seconds == 900)
            return QStringLiteral("15 minutes");
        if (m_seconds == 1800)
            return QStringLiteral("30 minutes");
        if (m_seconds == 3600)
            return QStringLiteral("1 hour");
        // 150 seconds give 2.5, truncated to "2 minutes".
        return QString::number(truncated(m_seconds / 60)) + QStringLiteral(" minutes");
    }
    if (m_count == 1)
        return QStringLiteral("Once");
    if (m_count == 2)
        return QStringLiteral("Twice");
    // The count is shown as stored, so 3 gives "3×"; effectiveLoopCount() plays no part.
    return QString::number(m_count) + times;
}

std::optional<QString> PlaybackMode::shortLabel() const
{
    if (isDuration()) {
        if (m_seconds == 30)
            return QStringLiteral("30s");
        if (m_seconds == 60)
            return QStringLiteral("1m");
        if (m_seconds == 300)
            return QStringLiteral("5m");
        if (m_seconds == 900)
            return QStringLiteral("15m");
        if (m_seconds == 1800)
            return QStringLiteral("30m");
        if (m_seconds == 3600)
            return QStringLiteral("1h");
        // 150 seconds give "2m". Under one minute the seconds are shown instead, so 45 gives "45s"
        // rather than "0m".
        const std::int64_t minutes = truncated(m_seconds / 60);
        if (minutes < 1)
            return QString::number(truncated(m_seconds)) + QLatin1Char('s');
        return QString::number(minutes) + QLatin1Char('m');
    }
    if (m_count == 1)
        return std::nullopt;
    return QString::number(m_count) + times;
}

QString PlaybackMode::symbol() const
{
    if (isDuration()) {
        if (m_seconds == 30)
            return QStringLiteral("30.arrow.trianglehead.clockwise");
        if (m_seconds == 60)
            return QStringLiteral("60.arrow.trianglehead.clockwise");
        return QStringLiteral("timer");
    }
    if (m_count == 1)
        return QStringLiteral("arrow.trianglehead.clockwise");
    if (m_count == 2)
        return QStringLiteral("repeat.1.circle");
    return QStringLiteral("repeat");
}

bool PlaybackMode::operator==(const PlaybackMode& other) const
{
    if (m_kind != other.m_kind)
        return false;
    // A NaN duration equals itself, so a stored one does not read as a change every time.
    return isLoops() ? m_count == other.m_count : m_seconds == other.m_seconds || (std::isnan(m_seconds) && std::isnan(other.m_seconds));
}

size_t qHash(const PlaybackMode& mode, size_t seed) noexcept
{
    // The kind is mixed in first, so loops(30) and duration(30), which are unequal, do not collide
    // merely because their numbers match.
    seed = qHashMulti(seed, mode.isLoops() ? 0 : 1);
    return mode.isLoops() ? ::qHash(qint64(mode.loopCount()), seed) : ::qHash(mode.seconds(), seed);
}

void to_json(tovrani::JSON& json, const PlaybackMode& mode)
{
    json = tovrani::JSON::object();
    json["type"] = mode.isLoops() ? "loops" : "duration";
    json["value"] = mode.isLoops() ? tovrani::JSON(mode.loopCount()) : jsonNumber(mode.seconds());
}

void from_json(const tovrani::JSON& json, PlaybackMode& mode)
{
    // `mode` is assigned only after its value was decoded, so an exception leaves the caller's
    // object untouched.
    tovrani::KeyedDecodingContainer c(json);
    const auto type = c.decode<QString>("type");
    if (type == QLatin1String("loops"))
        mode = PlaybackMode::loops(c.decode<std::int64_t>("value"));
    else if (type == QLatin1String("duration"))
        // Any number, a NaN or an infinity from a property list too: such a duration never advances, and
        // it is written back as it was read.
        mode = PlaybackMode::duration(c.decode<double>("value"));
    else
        mode = PlaybackMode::loops(1);
}

} // namespace lumaveil
