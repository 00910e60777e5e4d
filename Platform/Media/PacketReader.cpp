#include "Platform/Media/PacketReader.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace platform {

PacketReader::PacketReader(const MediaAsset& asset, double startSeconds)
{
    auto track = asset.loadVideoTrack();
    if (!track)
        throw MediaError(QStringLiteral("No video track found"));
    m_input = ffmpeg::openInput(asset.path());
    m_stream = m_input->streams[track->streamIndex];
    for (unsigned i = 0; i < m_input->nb_streams; ++i)
        if (int(i) != track->streamIndex)
            m_input->streams[i]->discard = AVDISCARD_ALL;
    const double seconds = startSeconds + (asset.sourceRange() ? asset.sourceRange()->start : 0);
    if (seconds > 0) {
        int64_t ts = int64_t(seconds / av_q2d(m_stream->time_base));
        if (m_stream->start_time != AV_NOPTS_VALUE)
            ts += m_stream->start_time;
        av_seek_frame(m_input.get(), m_stream->index, ts, AVSEEK_FLAG_BACKWARD);
    }
}

QByteArray PacketReader::displayMatrix() const
{
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(m_stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    return data ? QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)) : QByteArray();
}

bool PacketReader::next(AVPacket* packet)
{
    for (;;) {
        const int read = av_read_frame(m_input.get(), packet);
        if (read == AVERROR_EOF)
            return false;
        ffmpeg::check(read, "Unable to read the movie");
        if (packet->stream_index == m_stream->index)
            return true;
        av_packet_unref(packet);
    }
}

namespace {

struct ProbedPacket {
    int64_t pts = AV_NOPTS_VALUE;
    bool isKey = false;
};

// What a scan found: the packet presented last at or before the limit, the one presented first, and the
// decode time of the first packet read.
struct PacketScan {
    std::optional<ProbedPacket> shown;
    std::optional<ProbedPacket> earliest;
    int64_t firstDts = AV_NOPTS_VALUE;
};

// Reads packets from the key frame before `seekTo` (from the start when absent) until their decode times
// pass `limit`.
PacketScan scanPackets(const QString& path, int streamIndex, std::optional<int64_t> seekTo, int64_t limit)
{
    auto input = ffmpeg::openInput(path);
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (int(i) != streamIndex)
            input->streams[i]->discard = AVDISCARD_ALL;
    if (seekTo)
        av_seek_frame(input.get(), streamIndex, *seekTo, AVSEEK_FLAG_BACKWARD);
    PacketScan scan;
    auto packet = ffmpeg::makePacket();
    for (;;) {
        const int read = av_read_frame(input.get(), packet.get());
        if (read == AVERROR_EOF)
            break;
        ffmpeg::check(read, "Unable to read the movie");
        if (packet->stream_index != streamIndex) {
            av_packet_unref(packet.get());
            continue;
        }
        const int64_t dts = packet->dts;
        const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : dts;
        const bool isKey = packet->flags & AV_PKT_FLAG_KEY;
        av_packet_unref(packet.get());
        if (scan.firstDts == AV_NOPTS_VALUE)
            scan.firstDts = dts;
        // Decode times never pass presentation times: nothing later is presented by `limit`.
        if (dts != AV_NOPTS_VALUE && dts > limit)
            break;
        if (pts == AV_NOPTS_VALUE)
            continue;
        if (pts <= limit && (!scan.shown || pts > scan.shown->pts))
            scan.shown = ProbedPacket{pts, isKey};
        if (!scan.earliest || pts < scan.earliest->pts)
            scan.earliest = ProbedPacket{pts, isKey};
    }
    return scan;
}

} // namespace

bool showsNonKeyFrameAt(const MediaAsset& asset, double seconds)
{
    auto track = asset.loadVideoTrack();
    if (!track)
        return false;
    int64_t origin = 0;
    double timeBase = 0;
    {
        auto input = ffmpeg::openInput(asset.path());
        const AVStream* stream = input->streams[track->streamIndex];
        timeBase = av_q2d(stream->time_base);
        if (stream->start_time != AV_NOPTS_VALUE)
            origin = stream->start_time;
    }
    const double fileSeconds = std::max(0.0, seconds) + (asset.sourceRange() ? asset.sourceRange()->start : 0);
    // Within half a frame of a frame's start counts as that frame, as the frame reader starts a range.
    const double halfFrame = 0.5 / (track->nominalFrameRate >= 1 ? track->nominalFrameRate : 30);
    const int64_t limit = origin + std::llround((fileSeconds + halfFrame) / timeBase);
    // The key frame a seek lands on may be presented after the time (its decode time is earlier), so a
    // scan that finds nothing shown by then steps back one key frame, and finally reads from the start.
    std::optional<int64_t> seekTo = limit;
    for (int attempt = 0;; ++attempt) {
        const PacketScan scan = scanPackets(asset.path(), track->streamIndex, seekTo, limit);
        if (scan.shown)
            return !scan.shown->isKey;
        if (!seekTo || scan.firstDts == AV_NOPTS_VALUE || scan.firstDts <= origin) {
            // Before the first frame the first frame is shown; no frame at all needs no key frame.
            return scan.earliest && !scan.earliest->isKey;
        }
        seekTo = attempt == 0 ? std::optional<int64_t>(scan.firstDts - 1) : std::nullopt;
    }
}

} // namespace platform
