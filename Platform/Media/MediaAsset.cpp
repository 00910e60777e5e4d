#include "Platform/Media/MediaAsset.h"

#include "Platform/Media/MediaFormat.h"

#include <QFileInfo>

#include <algorithm>

namespace platform {

MediaAsset::MediaAsset(QString path, std::optional<MediaTimeRange> range, std::optional<int> rotation)
    : m_path(std::move(path))
    , m_range(range)
    , m_rotation(rotation)
{
}

std::shared_ptr<const MediaAsset> MediaAsset::fromFile(QString path)
{
    return std::shared_ptr<const MediaAsset>(new MediaAsset(std::move(path), std::nullopt, std::nullopt));
}

std::shared_ptr<const MediaAsset> MediaAsset::composition(MediaTimeRange range, std::optional<int> rotation) const
{
    MediaTimeRange inFile = range;
    if (m_range)
        inFile.start += m_range->start;
    if (m_range)
        inFile.duration = std::max(0.0, std::min(inFile.end(), m_range->end()) - inFile.start);
    return std::shared_ptr<const MediaAsset>(new MediaAsset(m_path, inFile, rotation ? rotation : m_rotation));
}

static double fileDuration(AVFormatContext* input)
{
    if (input->duration > 0)
        return double(input->duration) / AV_TIME_BASE;
    double longest = 0;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        if (stream->duration > 0)
            longest = std::max(longest, stream->duration * av_q2d(stream->time_base));
    }
    return longest;
}

double MediaAsset::loadDuration() const
{
    auto input = ffmpeg::openInput(m_path);
    const double whole = fileDuration(input.get());
    if (!m_range)
        return whole;
    return std::max(0.0, std::min(m_range->end(), whole) - std::max(0.0, m_range->start));
}

std::optional<VideoTrackInfo> MediaAsset::loadVideoTrack() const
{
    auto input = ffmpeg::openInput(m_path);
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return std::nullopt;
    const AVStream* stream = input->streams[index];
    if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC)
        return std::nullopt;
    const AVCodecParameters* parameters = stream->codecpar;
    VideoTrackInfo info;
    info.streamIndex = index;
    info.naturalWidth = parameters->width;
    info.naturalHeight = parameters->height;
    info.rotation = m_rotation.value_or(ffmpeg::streamRotation(stream));
    AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    info.nominalFrameRate = rate.den > 0 ? float(av_q2d(rate)) : 0.0f;
    const uint32_t tag = parameters->codec_tag;
    if (tag != 0) {
        const char chars[4] = {char(tag & 0xff), char((tag >> 8) & 0xff), char((tag >> 16) & 0xff), char((tag >> 24) & 0xff)};
        info.codecTag = QString::fromLatin1(chars, 4);
    }
    if (parameters->extradata && parameters->extradata_size > 0)
        info.codecConfiguration = QByteArray(reinterpret_cast<const char*>(parameters->extradata), parameters->extradata_size);
    info.estimatedDataRate = float(parameters->bit_rate);
    if (info.estimatedDataRate <= 0) {
        const double seconds = fileDuration(input.get());
        if (seconds > 0 && input->bit_rate > 0)
            info.estimatedDataRate = float(input->bit_rate);
    }
    return info;
}

std::optional<AudioTrackInfo> MediaAsset::loadAudioTrack() const
{
    auto input = ffmpeg::openInput(m_path);
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        return std::nullopt;
    const AVStream* stream = input->streams[index];
    AudioTrackInfo info;
    info.streamIndex = index;
    info.isEnabled = true;
    info.estimatedDataRate = float(stream->codecpar->bit_rate);
    info.sampleRate = stream->codecpar->sample_rate;
    info.channels = stream->codecpar->ch_layout.nb_channels;
    return info;
}

qint64 MediaAsset::fileSize() const
{
    return QFileInfo(m_path).size();
}

} // namespace platform
