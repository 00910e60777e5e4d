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

// Whether the packet that a read at `seconds` of the asset starts with is not a key frame. False when the
// asset has no video or no packet there.
bool startsWithNonKeyFrame(const MediaAsset& asset, double seconds);

} // namespace platform
