#pragma once

#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/MediaFormat.h"

#include <atomic>
#include <functional>
#include <optional>

namespace platform {

// Decodes the first audio track of a file into signed 16-bit little-endian interleaved PCM. Throws
// MediaError.
class AudioPcmReader {
public:
    // Packets of PCM, time base 1/sampleRate, starting at zero at the start of `range`.
    using PacketHandler = std::function<bool(const AVPacket*)>;

    // `sampleRate` and `channels` of 0 keep the track's own.
    AudioPcmReader(const QString& path, std::optional<MediaTimeRange> range, int sampleRate = 0, int channels = 0);
    ~AudioPcmReader();
    AudioPcmReader(const AudioPcmReader&) = delete;
    AudioPcmReader& operator=(const AudioPcmReader&) = delete;

    int sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }

    // Hands every packet to `onPacket` until the range ends, the handler answers false or `stop` is set.
    // Returns the number of packets handed over.
    qint64 run(const PacketHandler& onPacket, const std::atomic<bool>* stop = nullptr);

    // Largest |sample| / 32767 in the first `seconds` of the file's first audio track.
    static float peakLevel(const QString& path, double seconds, std::optional<MediaTimeRange> range = std::nullopt);

private:
    struct State;
    std::unique_ptr<State> m_state;
    int m_sampleRate = 0;
    int m_channels = 0;
};

} // namespace platform
