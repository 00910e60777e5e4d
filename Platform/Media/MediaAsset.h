#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace platform {

// A span of a media timeline, in seconds.
struct MediaTimeRange {
    double start = 0;
    double duration = 0;

    double end() const { return start + duration; }
    bool operator==(const MediaTimeRange&) const = default;
};

// The first video track of an asset.
struct VideoTrackInfo {
    int streamIndex = -1;
    int naturalWidth = 0;
    int naturalHeight = 0;
    // Clockwise turn, a multiple of 90 degrees, that shows the stored picture upright.
    int rotation = 0;
    float nominalFrameRate = 0;
    // Four-character code of the sample entry ("avc1", "hvc1", "hev1"), empty when the file has none.
    QString codecTag;
    // The decoder configuration record as stored (for HEVC in QuickTime/MP4: the hvcC box payload).
    QByteArray codecConfiguration;
    // Bits per second; 0 when unknown.
    float estimatedDataRate = 0;
    // The track's codec is one a decoder here reads.
    bool isDecodable = true;

    // Width and height after the turn.
    int displayWidth() const { return rotation % 180 == 0 ? naturalWidth : naturalHeight; }
    int displayHeight() const { return rotation % 180 == 0 ? naturalHeight : naturalWidth; }
};

// The first audio track of an asset.
struct AudioTrackInfo {
    int streamIndex = -1;
    // From a QuickTime or MP4 track header (its enabled flag and its volume); other containers have none.
    bool isEnabled = true;
    float preferredVolume = 1;
    // Bits per second (QuickTime and MP4 always give it, from the sample sizes); 0 when the container does
    // not say.
    float estimatedDataRate = 0;
    int sampleRate = 0;
    int channels = 0;
};

// A movie file, or a time range of one (a composition), as the editor handles it. Assets are immutable
// and shared; two handles name the same asset when they are the same object.
class MediaAsset : public std::enable_shared_from_this<MediaAsset> {
public:
    // Opens nothing yet: the file is read by the load functions, which throw MediaError.
    static std::shared_ptr<const MediaAsset> fromFile(QString path);

    // A composition of `range` of this asset's own timeline (so a trim of a trim composes). Keeps the
    // source's orientation unless `rotation` is given.
    std::shared_ptr<const MediaAsset> composition(MediaTimeRange range, std::optional<int> rotation = {}) const;

    const QString& path() const { return m_path; }
    // The range of the file this asset plays; absent for a whole file.
    const std::optional<MediaTimeRange>& sourceRange() const { return m_range; }
    bool isComposition() const { return m_range.has_value(); }
    std::optional<int> rotationOverride() const { return m_rotation; }

    // Seconds. A composition lasts its range (clipped to the file).
    double loadDuration() const;
    std::optional<VideoTrackInfo> loadVideoTrack() const;
    std::optional<AudioTrackInfo> loadAudioTrack() const;
    // The file's size in bytes, 0 when it cannot be read.
    qint64 fileSize() const;

private:
    MediaAsset(QString path, std::optional<MediaTimeRange> range, std::optional<int> rotation);

    QString m_path;
    std::optional<MediaTimeRange> m_range;
    std::optional<int> m_rotation;
};

using MediaAssetRef = std::shared_ptr<const MediaAsset>;

} // namespace platform
