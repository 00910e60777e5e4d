#pragma once

// Small RAII helpers over FFmpeg's C structures, shared by the media readers and writers.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/frame.h>
}

#include "Platform/Media/MediaError.h"

#include <QString>

#include <memory>

namespace platform::ffmpeg {

struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecContextFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

using Input = std::unique_ptr<AVFormatContext, InputCloser>;
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;

inline Frame makeFrame()
{
    return Frame(av_frame_alloc());
}
inline Packet makePacket()
{
    return Packet(av_packet_alloc());
}

// Opens `path` and reads its stream information; throws MediaError.
Input openInput(const QString& path);
// A decoder opened for `stream`, with frame threads when the codec has them; throws MediaError.
CodecContext openDecoder(const AVStream* stream);
// Clockwise turn (0, 90, 180 or 270) from the stream's display matrix.
int streamRotation(const AVStream* stream);
// Throws MediaError with `step` and FFmpeg's text when `code` is negative.
inline void check(int code, const char* step)
{
    if (code < 0)
        throw MediaError(QString::fromUtf8(step) + QStringLiteral(": ") + ffmpegErrorText(code));
}

} // namespace platform::ffmpeg
