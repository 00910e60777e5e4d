/*
 * Describes a movie file, or a span of one, and reads its duration and track properties on demand.
 * An asset holds just a path, an optional range in file time and an optional rotation, so creating
 * or trimming one never touches the file. Each load function opens the file afresh and keeps
 * nothing, so repeated calls repeat the work. FFmpeg supplies most values; for audio in QuickTime
 * and MP4 files, the enabled flag and volume come from walking the file's boxes directly.
 */
#include "Platform/Media/MediaAsset.h"

#include "Platform/Media/MediaFormat.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace platform {

MediaAsset::MediaAsset(QString path, std::optional<MediaTimeRange> range, std::optional<int> rotation)
    : m_path(std::move(path))
    , m_range(range)
    , m_rotation(rotation)
{
}

std::shared_ptr<const MediaAsset> MediaAsset::fromFile(QString path)
{
    // The constructor is private, which rules out make_shared, so the object is created with new
    // here and in composition.
    return std::shared_ptr<const MediaAsset>(new MediaAsset(std::move(path), std::nullopt, std::nullopt));
}

std::shared_ptr<const MediaAsset> MediaAsset::composition(MediaTimeRange range, std::optional<int> rotation) const
{
    // `range` counts from this asset's own start, while the stored range counts from the start of
    // the file. For an asset covering 10 to 30 s, a range starting at 15 s and lasting 10 s starts
    // at 25 s in the file and is cut at 30 s, leaving 5 s.
    MediaTimeRange inFile = range;
    if (m_range)
        inFile.start += m_range->start;
    // Must follow the shift of the start, because end() is computed from it. A range that begins
    // past the parent's end gets length 0 instead of a negative one. With a whole file as parent
    // nothing is clipped here; loadDuration does that.
    if (m_range)
        inFile.duration = std::max(0.0, std::min(inFile.end(), m_range->end()) - inFile.start);
    return std::shared_ptr<const MediaAsset>(new MediaAsset(m_path, inFile, rotation ? rotation : m_rotation));
}

namespace {

struct TrackHeader {
    bool isEnabled = true;
    float volume = 1;
};

// Boxes of `data` from `at` to `end`, as (type, payload start, payload end); false when one overruns.
template <typename Visit>
bool forEachBox(const QByteArray& data, qsizetype at, qsizetype end, Visit visit)
{
    // Reads a big-endian 32-bit number. The casts to quint8 stop bytes above 127 from being
    // sign-extended into the higher bits.
    const auto u32 = [&](qsizetype i) {
        return (quint32(quint8(data[i])) << 24) | (quint32(quint8(data[i + 1])) << 16) | (quint32(quint8(data[i + 2])) << 8) | quint8(data[i + 3]);
    };
    while (at + 8 <= end) {
        quint64 size = u32(at);
        qsizetype header = 8;
        // A size of 1 means the real size follows the type as 64 bits, making the header 16 bytes
        // long. A size of 0 means the box runs to the end of its parent.
        if (size == 1) {
            if (at + 16 > end)
                return false;
            size = (quint64(u32(at + 8)) << 32) | u32(at + 12);
            header = 16;
        } else if (size == 0) {
            size = quint64(end - at);
        }
        // Rejecting sizes below the header also guarantees progress: each round moves at least 8
        // bytes on, so the loop ends.
        if (size < quint64(header) || size > quint64(end - at))
            return false;
        // The visitor returns false to stop early, which still counts as a successful walk.
        if (!visit(data.mid(at + 4, 4), at + header, at + qsizetype(size)))
            return true;
        at += qsizetype(size);
    }
    return true;
}

// The header of the track with `trackID` in a QuickTime or MP4 file; nothing when it cannot be read.
std::optional<TrackHeader> readTrackHeader(const QString& path, int trackID)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The movie box is found among the top-level boxes without reading the media between them.
    QByteArray movie;
    qint64 at = 0;
    // Only box headers are read while seeking from one to the next, so large media data costs
    // nothing. The loop ends once the movie box has been loaded.
    while (movie.isEmpty() && at + 8 <= file.size()) {
        file.seek(at);
        const QByteArray head = file.read(16);
        if (head.size() < 8)
            return std::nullopt;
        const auto u32 = [&](int i) {
            return (quint64(quint8(head[i])) << 24) | (quint64(quint8(head[i + 1])) << 16) | (quint64(quint8(head[i + 2])) << 8)
                   | quint8(head[i + 3]);
        };
        quint64 size = u32(0);
        qint64 header = 8;
        if (size == 1 && head.size() == 16) {
            size = (u32(8) << 32) | u32(12);
            header = 16;
        } else if (size == 0) {
            size = quint64(file.size() - at);
        }
        if (size < quint64(header) || qint64(size) > file.size() - at)
            return std::nullopt;
        if (head.mid(4, 4) == "moov") {
            // The movie box is held in memory whole, so one above 64 MiB (67,108,864 bytes) is not
            // read and the caller keeps its defaults.
            constexpr qint64 largestMovieBox = 64 << 20;
            if (qint64(size) - header > largestMovieBox)
                return std::nullopt;
            file.seek(at + header);
            movie = file.read(qint64(size) - header);
            if (movie.size() != qint64(size) - header)
                return std::nullopt;
        }
        at += qint64(size);
    }
    std::optional<TrackHeader> found;
    // Two nested walks: the outer one finds each track, the inner one its header. Without a movie
    // box the array is empty, nothing is visited and the result stays empty.
    forEachBox(movie, 0, movie.size(), [&](const QByteArray& type, qsizetype begin, qsizetype end) {
        if (type != "trak")
            return true;
        forEachBox(movie, begin, end, [&](const QByteArray& inner, qsizetype body, qsizetype bodyEnd) {
            if (inner != "tkhd")
                return true;
            // Version 1 has 64-bit times and duration; then reserved (8), layer (2), alternate group (2),
            // volume (8.8 fixed point).
            const bool isVersion1 = body < bodyEnd && movie[body] == 1;
            // Version 0 has 4 bytes of version and flags and two 4-byte times before the ID, hence
            // 12. Version 1 has 8-byte times, hence 20. The longer duration adds 4 more bytes
            // before the volume, which moves it from 36 to 48.
            const qsizetype idAt = body + (isVersion1 ? 20 : 12);
            const qsizetype volumeAt = body + (isVersion1 ? 48 : 36);
            // The volume is the last field read, so this one check also covers the ID and flags
            // before it.
            if (volumeAt + 2 > bodyEnd)
                return false;
            const int id = int((quint32(quint8(movie[idAt])) << 24) | (quint32(quint8(movie[idAt + 1])) << 16)
                               | (quint32(quint8(movie[idAt + 2])) << 8) | quint8(movie[idAt + 3]));
            // The lowest flag bit marks an enabled track. The volume has 8 fractional bits: 0x0100
            // is 256 / 256 = 1.0 and 0x0080 is 0.5.
            if (id == trackID)
                found = TrackHeader{(quint8(movie[body + 3]) & 1) != 0,
                    float(qint16((quint16(quint8(movie[volumeAt])) << 8) | quint8(movie[volumeAt + 1]))) / 256.0f};
            return false;
        });
        // Goes on to the next track until one matches.
        return !found;
    });
    return found;
}

} // namespace

// Length in seconds. The container's own value comes first, in microseconds: 12,500,000 gives
// 12.5. FFmpeg marks an unknown duration with a negative value, so then the longest stream counts,
// each converted by its own time base. The result is 0 when no stream has a duration either.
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
    // Clips the range to the real file: one starting at 50 s and lasting 20 s in a 60 s file gives
    // 10 s. A range wholly past the end gives 0.
    return std::max(0.0, std::min(m_range->end(), whole) - std::max(0.0, m_range->start));
}

std::optional<VideoTrackInfo> MediaAsset::loadVideoTrack() const
{
    auto input = ffmpeg::openInput(m_path);
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return std::nullopt;
    const AVStream* stream = input->streams[index];
    // Cover art appears as a video stream with this flag; a song with a cover has no video track
    // in this sense.
    if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC)
        return std::nullopt;
    const AVCodecParameters* parameters = stream->codecpar;
    VideoTrackInfo info;
    info.streamIndex = index;
    info.naturalWidth = parameters->width;
    info.naturalHeight = parameters->height;
    // A rotation set on the asset replaces the one stored in the file; the two are not added.
    info.rotation = m_rotation.value_or(ffmpeg::streamRotation(stream));
    // The average rate is 0 when FFmpeg does not know it, and its base rate is used instead. The
    // denominator check avoids a division by zero; 30000/1001 gives about 29.97.
    AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    info.nominalFrameRate = rate.den > 0 ? float(av_q2d(rate)) : 0.0f;
    const uint32_t tag = parameters->codec_tag;
    if (tag != 0) {
        // The tag keeps its first character in the lowest byte: 0x31637661 reads as "avc1".
        const char chars[4] = {char(tag & 0xff), char((tag >> 8) & 0xff), char((tag >> 16) & 0xff), char((tag >> 24) & 0xff)};
        info.codecTag = QString::fromLatin1(chars, 4);
    }
    // Copied, because the stored bytes belong to `input`, which is closed on return.
    if (parameters->extradata && parameters->extradata_size > 0)
        info.codecConfiguration = QByteArray(reinterpret_cast<const char*>(parameters->extradata), parameters->extradata_size);
    info.isDecodable = parameters->codec_id != AV_CODEC_ID_NONE && avcodec_find_decoder(parameters->codec_id);
    info.estimatedDataRate = float(parameters->bit_rate);
    // The fallback is the rate of the whole container, so it includes audio and other streams. It
    // is used only when the file has a known length; otherwise the rate stays 0.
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
    info.estimatedDataRate = float(stream->codecpar->bit_rate);
    // FFmpeg uses one demuxer for this file family, with "mov" in its list of names, and gives the
    // track ID as the stream's id. That ID finds the matching header. If the header cannot be
    // read, the track counts as enabled at volume 1.
    if (QByteArray(input->iformat->name).contains("mov")) {
        if (auto header = readTrackHeader(m_path, stream->id)) {
            info.isEnabled = header->isEnabled;
            info.preferredVolume = header->volume;
        }
    }
    info.sampleRate = stream->codecpar->sample_rate;
    info.channels = stream->codecpar->ch_layout.nb_channels;
    return info;
}

qint64 MediaAsset::fileSize() const
{
    return QFileInfo(m_path).size();
}

} // namespace platform
