#pragma once

#include "Platform/Media/MediaFormat.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace platform {

// Muxes a QuickTime movie on its own thread. Producers push packets into one bounded queue per stream
// (a full queue blocks the producer); the writer interleaves them by time. The movie is written to a
// temporary file beside the target and renamed over it only when finished, so a failed job leaves no
// half-written file. Throws MediaError.
class MovieWriter {
public:
    explicit MovieWriter(QString path, int queueCapacity = 64, std::chrono::milliseconds idleTimeout = std::chrono::seconds(30));
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // Streams are added before start(). `timeBase` is the time base of the packets pushed for it.
    // HEVC streams are tagged "hvc1"; a display matrix, when given, goes into the track header.
    int addStream(const AVCodecParameters* parameters, AVRational timeBase, std::optional<QByteArray> displayMatrix = std::nullopt);
    // 16-bit little-endian interleaved PCM.
    int addPcmAudioStream(int sampleRate, int channels);

    void start();
    // Copies the packet in. False once the writer has failed or been cancelled.
    bool push(int stream, const AVPacket* packet);
    // No more packets for the stream.
    void finishStream(int stream);
    // Waits for the queues to drain and completes the movie. Whenever a stream holds the writer back for
    // the idle time-out (no packet and no end), the movie fails with "<Video|Audio> output timed out".
    void finish();
    // Stops writing and removes the temporary file.
    void cancel();

    bool isWriting() const;
    // Why the writer stopped on its own (a stream timed out, a write failed), if it did.
    std::optional<QString> failure() const;
    qint64 packetsWritten(int stream) const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace platform
