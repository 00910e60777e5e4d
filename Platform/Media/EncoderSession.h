#pragma once

#include "Platform/Media/MediaFormat.h"

#include <QString>

#include <functional>

namespace platform {

// Settings of an HEVC Main10 compression session. libx265 runs in software: there is no hardware
// encoder to ask for, and real-time pacing does not apply.
struct EncoderSettings {
    int width = 0;
    int height = 0;
    double frameRate = 30;
    // Average bit rate in bits per second.
    long long averageBitRate = 0;
    // Peak rate over one window, in bits per second, and the window's length in seconds (the VBV).
    long long maxBitRate = 0;
    double maxRateWindowSeconds = 1;
    // Longest distance between key frames, in frames.
    int maxKeyFrameInterval = 60;
    // Every other frame a non-reference frame in temporal sub-layer 1, so a player can drop it and still
    // decode the base layer at half the rate.
    bool temporalLayers = false;
    QString preset = QStringLiteral("fast");
    // Colour tags by name: "bt709", "bt2020", "p3" (primaries), "hlg", "pq" (transfer).
    QString colorPrimaries = QStringLiteral("bt709");
    QString transferFunction = QStringLiteral("bt709");
    QString colorMatrix = QStringLiteral("bt709");
};

// One libx265 encoder from libavcodec. Frames go in with their presentation time in seconds; packets
// come out through the handler in decode order, time base 1/90000. Throws MediaError.
class EncoderSession {
public:
    using PacketHandler = std::function<void(AVPacket*)>;

    EncoderSession(const EncoderSettings& settings, PacketHandler onPacket);
    ~EncoderSession();
    EncoderSession(const EncoderSession&) = delete;
    EncoderSession& operator=(const EncoderSession&) = delete;

    static constexpr AVRational timeBase{1, 90000};

    // `frame` must be yuv420p10le of the session's size.
    void encode(AVFrame* frame, double seconds, double durationSeconds, bool forceKeyFrame);
    // Emits every pending packet; the session takes no frames afterwards.
    void flush();
    // Stream parameters for a muxer (codec, size, and the parameter sets as extradata).
    const AVCodecContext* context() const { return m_context.get(); }

private:
    void drain();

    ffmpeg::CodecContext m_context;
    PacketHandler m_onPacket;
    ffmpeg::Packet m_packet = ffmpeg::makePacket();
    bool m_flushed = false;
};

} // namespace platform
