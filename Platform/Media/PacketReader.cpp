#include "Platform/Media/PacketReader.h"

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

bool startsWithNonKeyFrame(const MediaAsset& asset, double seconds)
{
    if (!asset.loadVideoTrack())
        return false;
    PacketReader reader(asset, seconds);
    auto packet = ffmpeg::makePacket();
    if (!reader.next(packet.get()))
        return false;
    return !(packet->flags & AV_PKT_FLAG_KEY);
}

} // namespace platform
