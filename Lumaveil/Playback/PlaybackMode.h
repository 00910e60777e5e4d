#pragma once

#include "TovraniFoundation/Codable.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace lumaveil {

// How long each item of a queue plays before the queue moves on: a number of loops or a number of
// seconds. Stored as {"type": "loops"|"duration", "value": n}.
class PlaybackMode {
public:
    enum class Kind { loops, duration };

    // The default everywhere: loops with count 1.
    PlaybackMode() = default;
    static PlaybackMode loops(std::int64_t count) { return PlaybackMode(Kind::loops, count, 0); }
    static PlaybackMode duration(double seconds) { return PlaybackMode(Kind::duration, 0, seconds); }

    Kind kind() const { return m_kind; }
    bool isLoops() const { return m_kind == Kind::loops; }
    bool isDuration() const { return m_kind == Kind::duration; }
    std::int64_t loopCount() const { return m_count; }
    double seconds() const { return m_seconds; }

    // What a player should use, whatever was stored: at least one loop; a duration that is not a
    // positive number becomes the shortest offered duration.
    static constexpr std::int64_t minimumLoopCount = 1;
    static constexpr double minimumDurationSeconds = 30;
    std::int64_t effectiveLoopCount() const;
    double effectiveDurationSeconds() const;

    QString label() const;
    std::optional<QString> shortLabel() const;
    QString symbol() const;

    bool operator==(const PlaybackMode& other) const;

private:
    PlaybackMode(Kind kind, std::int64_t count, double seconds) : m_kind(kind), m_count(count), m_seconds(seconds) {}

    Kind m_kind = Kind::loops;
    std::int64_t m_count = 1;
    double m_seconds = 0;
};

size_t qHash(const PlaybackMode& mode, size_t seed = 0) noexcept;

void to_json(tovrani::JSON& json, const PlaybackMode& mode);
// "type" is required; an unknown type gives loops(1) without reading "value".
void from_json(const tovrani::JSON& json, PlaybackMode& mode);

} // namespace lumaveil
