#pragma once

#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/MediaFormat.h"

namespace platform {

// Reads the compressed packets of an asset's video track as stored, without decoding. A read from a time
// starts at the key frame at or before it, as a decoder needs. Throws MediaError.
class PacketReader {
public:
    explicit PacketReader(const MediaAsset& asset, double startSeconds = 0);

    const AVStream* stream() const { return m_stream; }
    // The stream's display matrix (nine 32-bit values), empty when it has none.
    QByteArray displayMatrix() const;
    // The next packet of the video track, or false at the end. Timestamps stay in the stream's time base.
    bool next(AVPacket* packet);

private:
    ffmpeg::Input m_input;
    AVStream* m_stream = nullptr;
};

// Whether the frame shown at `seconds` of the asset (the last one presented at or before it; the first
// frame before it, the last frame past the end) is not a key frame. Reads packet times only, from the key
// frame before that time. False when the asset has no video. Throws MediaError.
bool showsNonKeyFrameAt(const MediaAsset& asset, double seconds);

} // namespace platform
