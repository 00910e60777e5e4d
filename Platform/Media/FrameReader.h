#pragma once

#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/MediaFormat.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <QImage>

#include <memory>

namespace platform {

// Decodes the video of an asset frame by frame into upright pictures of one size and pixel format.
// Frames come in presentation order with times measured from the asset's start (a composition starts at
// zero). Throws MediaError.
class FrameReader {
public:
    struct Options {
        // Upright output size; 0 keeps the upright source size.
        int width = 0;
        int height = 0;
        // The picture fills the output, scaled by the larger ratio and centre-cropped.
        AVPixelFormat pixelFormat = AV_PIX_FMT_YUV420P10LE;
        // Above 0: one frame per 1/rate seconds (repeating or dropping source frames); else every frame.
        double frameRate = 0;
        // Start decoding here (seconds in the asset), for frame grabs.
        double startTime = 0;
    };

    struct Picture {
        ffmpeg::Frame frame;
        double time = 0;
        double duration = 0;
    };

    FrameReader(const MediaAsset& asset, Options options);
    ~FrameReader();
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    const VideoTrackInfo& track() const { return m_track; }
    int outputWidth() const;
    int outputHeight() const;
    // Length of the asset in seconds.
    double duration() const;

    // The next picture, or false at the end.
    bool next(Picture& picture);

private:
    struct State;
    std::unique_ptr<State> m_state;
    VideoTrackInfo m_track;
};

// The frame at `seconds` of `asset`, upright, as an RGB image; `maxSize` above 0 fits it inside that box.
// Throws MediaError when the time holds no frame.
QImage grabFrame(const MediaAsset& asset, double seconds, int maxWidth = 0, int maxHeight = 0);

} // namespace platform
