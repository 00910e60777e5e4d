/*
 * Decodes a video track into upright pictures of a chosen size and pixel format. The constructor
 * seeks to a key frame at or before the wanted start; decodeOne then discards frames up to that
 * start, and convert crops, scales and turns each one that is kept. On top of this, next either
 * passes source frames through or repeats and drops them to meet a fixed rate. Reading is forward
 * only, and once the decoder is marked as drained no more frames are decoded. grabFrame uses
 * short-lived readers to fetch a single still image.
 */
#include "Platform/Media/FrameReader.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

namespace platform {

namespace {

struct SwsFreer {
    // Unlike swr_free, this takes the pointer itself, not its address.
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

// Turns every plane of `source` clockwise by `degrees` into `target` (already allocated, turned size).
void turnPlanes(const AVFrame* source, AVFrame* target, int degrees)
{
    // The descriptor tells how far apart neighbouring pixels lie in each plane. The largest step
    // among the plane's components moves a whole pixel at once: 1 byte for planar 8-bit, 2 for
    // interleaved 8-bit chroma or planar 10-bit.
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(source->format));
    for (int plane = 0; plane < 4 && source->data[plane]; ++plane) {
        int step = 0;
        for (int c = 0; c < desc->nb_components; ++c)
            if (desc->comp[c].plane == plane)
                step = std::max(step, desc->comp[c].step);
        const bool isChroma = plane == 1 || plane == 2;
        // Chroma sizes round up, so an odd luma width of 5 has 3 chroma columns at half
        // resolution.
        const int sw = isChroma ? AV_CEIL_RSHIFT(source->width, desc->log2_chroma_w) : source->width;
        const int sh = isChroma ? AV_CEIL_RSHIFT(source->height, desc->log2_chroma_h) : source->height;
        const int tw = degrees == 180 ? sw : sh;
        const int th = degrees == 180 ? sh : sw;
        for (int y = 0; y < th; ++y) {
            uint8_t* out = target->data[plane] + ptrdiff_t(y) * target->linesize[plane];
            for (int x = 0; x < tw; ++x) {
                int sx = 0;
                int sy = 0;
                // Walks the target and looks up the source pixel for each place. For 90 degrees
                // and a source 4 wide and 2 high, target (0,0) reads source (0,1), so the bottom
                // left corner moves to the top left. Angles other than 90 and 270 are handled as
                // 180.
                if (degrees == 90) {
                    sx = y;
                    sy = sh - 1 - x;
                } else if (degrees == 270) {
                    sx = sw - 1 - y;
                    sy = x;
                } else {
                    sx = sw - 1 - x;
                    sy = sh - 1 - y;
                }
                std::memcpy(
                    out + ptrdiff_t(x) * step, source->data[plane] + ptrdiff_t(sy) * source->linesize[plane] + ptrdiff_t(sx) * step, size_t(step));
            }
        }
    }
}

} // namespace

// Everything that must last between calls to next: the open input, the cached scaler and the
// progress through the range.
struct FrameReader::State {
    ffmpeg::Input input;
    ffmpeg::CodecContext decoder;
    AVStream* stream = nullptr;
    Options options;
    double rangeStart = 0;
    double rangeEnd = 0;
    int rotation = 0;
    int outWidth = 0;
    int outHeight = 0;
    std::unique_ptr<SwsContext, SwsFreer> scaler;
    // What the cached scaler was built for; convert rebuilds it when the format or the crop size
    // differs.
    int scalerSourceFormat = -1;
    int scalerSourceWidth = 0;
    int scalerSourceHeight = 0;
    ffmpeg::Packet packet = ffmpeg::makePacket();
    ffmpeg::Frame decoded = ffmpeg::makeFrame();
    bool inputEnded = false;
    // Set at the end of the stream and also when a frame reaches the range end, so next stops
    // without decoding further.
    bool decoderDrained = false;
    double frameDuration = 1.0 / 30;
    // Frame-rate conversion: the last converted picture and the next output slot.
    long long nextSlot = 0;
    // Slots already filled from one source frame but not yet handed out. Used only for a fixed
    // output rate.
    std::deque<Picture> ready;

    ffmpeg::Frame convert(const AVFrame* frame);
    bool decodeOne(double& time, ffmpeg::Frame& converted);
};

FrameReader::FrameReader(const MediaAsset& asset, Options options) : m_state(std::make_unique<State>())
{
    auto track = asset.loadVideoTrack();
    if (!track)
        throw MediaError(QStringLiteral("No video track found"));
    m_track = *track;
    State& s = *m_state;
    s.options = options;
    s.input = ffmpeg::openInput(asset.path());
    s.stream = s.input->streams[m_track.streamIndex];
    for (unsigned i = 0; i < s.input->nb_streams; ++i)
        if (int(i) != m_track.streamIndex)
            s.input->streams[i]->discard = AVDISCARD_ALL;
    s.decoder = ffmpeg::openDecoder(s.stream);
    s.rotation = m_track.rotation;
    // The container duration is in microseconds; if it is not known, the stream's own duration in
    // its time base is used.
    const double whole = s.input->duration > 0 ? double(s.input->duration) / AV_TIME_BASE : s.stream->duration * av_q2d(s.stream->time_base);
    s.rangeStart = asset.sourceRange() ? asset.sourceRange()->start : 0;
    // A range reaching past the end of the movie is cut to its real length, which duration() then
    // reports.
    s.rangeEnd = asset.sourceRange() ? std::min(asset.sourceRange()->end(), whole) : whole;
    if (m_track.nominalFrameRate > 0)
        s.frameDuration = 1.0 / m_track.nominalFrameRate;
    s.outWidth = options.width > 0 ? options.width : m_track.displayWidth();
    s.outHeight = options.height > 0 ? options.height : m_track.displayHeight();
    // startTime counts from the range start, so a range from 10 s with a startTime of 2 seeks to
    // 12 s.
    const double seekTo = s.rangeStart + std::max(0.0, options.startTime);
    if (seekTo > 0) {
        // Stream timestamps need not begin at zero, so the stream's start is added. An unset start
        // is multiplied by 0 and drops out.
        const int64_t timestamp = int64_t(seekTo / av_q2d(s.stream->time_base)) + s.stream->start_time * (s.stream->start_time != AV_NOPTS_VALUE);
        av_seek_frame(s.input.get(), m_track.streamIndex, timestamp, AVSEEK_FLAG_BACKWARD);
    }
}

FrameReader::~FrameReader() = default;

int FrameReader::outputWidth() const
{
    return m_state->outWidth;
}
int FrameReader::outputHeight() const
{
    return m_state->outHeight;
}
double FrameReader::duration() const
{
    // Length of the range, not reduced by startTime, and 0 if the range begins after the movie
    // ends.
    return std::max(0.0, m_state->rangeEnd - m_state->rangeStart);
}

// Crops, scales and turns one decoded frame into a new frame that the caller owns. Scaling comes
// before the turn, so for a quarter turn the scaler's target has width and height swapped: an
// output of 1080x1920 is scaled as 1920x1080 first.
ffmpeg::Frame FrameReader::State::convert(const AVFrame* frame)
{
    const bool turned = rotation == 90 || rotation == 270;
    // Size of the picture before the turn.
    const int preWidth = turned ? outHeight : outWidth;
    const int preHeight = turned ? outWidth : outHeight;
    // Aspect fill: the centred part of the source that the output shows.
    const double scale = std::max(double(preWidth) / frame->width, double(preHeight) / frame->height);
    int cropWidth = std::min(frame->width, int(std::lround(preWidth / scale)));
    int cropHeight = std::min(frame->height, int(std::lround(preHeight / scale)));
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    int cropX = (frame->width - cropWidth) / 2;
    int cropY = (frame->height - cropHeight) / 2;
    // Rounds the corner down to a whole chroma sample, so luma and chroma start at the same spot.
    // With half-width chroma, 421 becomes 420 and the chroma offset is 210.
    cropX &= ~((1 << desc->log2_chroma_w) - 1);
    cropY &= ~((1 << desc->log2_chroma_h) - 1);

    // Building a scaler is costly, so it is kept while format and crop size stay the same. The
    // output size and format are set once in the constructor and need no check.
    if (!scaler || scalerSourceFormat != frame->format || scalerSourceWidth != cropWidth || scalerSourceHeight != cropHeight) {
        scaler.reset(sws_getContext(
            cropWidth, cropHeight, AVPixelFormat(frame->format), preWidth, preHeight, options.pixelFormat, SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!scaler)
            throw MediaError(QStringLiteral("Unable to convert the video frames"));
        scalerSourceFormat = frame->format;
        scalerSourceWidth = cropWidth;
        scalerSourceHeight = cropHeight;
    }
    // Cropping copies nothing: each plane pointer is moved to the crop's corner, and the original
    // line sizes still lead from row to row.
    const uint8_t* planes[4] = {};
    for (int plane = 0; plane < 4 && frame->data[plane]; ++plane) {
        int step = 0;
        for (int c = 0; c < desc->nb_components; ++c)
            if (desc->comp[c].plane == plane)
                step = std::max(step, desc->comp[c].step);
        const bool isChroma = plane == 1 || plane == 2;
        const int x = isChroma ? cropX >> desc->log2_chroma_w : cropX;
        const int y = isChroma ? cropY >> desc->log2_chroma_h : cropY;
        planes[plane] = frame->data[plane] + ptrdiff_t(y) * frame->linesize[plane] + ptrdiff_t(x) * step;
    }

    auto scaled = ffmpeg::makeFrame();
    scaled->format = options.pixelFormat;
    scaled->width = preWidth;
    scaled->height = preHeight;
    ffmpeg::check(av_frame_get_buffer(scaled.get(), 0), "Unable to allocate a frame");
    sws_scale(scaler.get(), planes, frame->linesize, 0, cropHeight, scaled->data, scaled->linesize);
    if (rotation == 0)
        return scaled;
    // Turning cannot be done in place, so it needs a second frame with the final dimensions.
    auto upright = ffmpeg::makeFrame();
    upright->format = options.pixelFormat;
    upright->width = outWidth;
    upright->height = outHeight;
    ffmpeg::check(av_frame_get_buffer(upright.get(), 0), "Unable to allocate a frame");
    turnPlanes(scaled.get(), upright.get(), rotation);
    return upright;
}

// Decodes the next frame inside the range; false at the end.
bool FrameReader::State::decodeOne(double& time, ffmpeg::Frame& converted)
{
    const double startTime = stream->start_time != AV_NOPTS_VALUE ? stream->start_time * av_q2d(stream->time_base) : 0;
    // Half a frame of slack lets a frame that starts just before the wanted time count as the one
    // there. At 30 fps this is about 16.7 ms: for a range start of 2 s, a frame at 1.990 is kept
    // with time 0, while one at 1.967 is dropped.
    const double tolerance = frameDuration / 2;
    for (;;) {
        const int received = avcodec_receive_frame(decoder.get(), decoded.get());
        if (received == 0) {
            const int64_t pts = decoded->best_effort_timestamp;
            const double seconds = pts == AV_NOPTS_VALUE ? 0 : pts * av_q2d(stream->time_base) - startTime;
            const double relative = seconds - rangeStart;
            // After a seek to an earlier key frame, the frames up to the target must still be
            // decoded, as later ones depend on them, but they are not converted.
            if (seconds < rangeStart - tolerance || relative < options.startTime - tolerance) {
                av_frame_unref(decoded.get());
                continue;
            }
            // Frames come out in presentation order, so the first one at the end closes the range.
            // The margin of a quarter frame keeps out a frame that would start only a sliver
            // before the end.
            if (seconds >= rangeEnd - tolerance / 2) {
                av_frame_unref(decoded.get());
                decoderDrained = true;
                return false;
            }
            time = std::max(0.0, relative);
            converted = convert(decoded.get());
            av_frame_unref(decoded.get());
            return true;
        }
        if (received == AVERROR_EOF) {
            decoderDrained = true;
            return false;
        }
        if (received != AVERROR(EAGAIN))
            ffmpeg::check(received, "Unable to decode the video");
        if (inputEnded) {
            decoderDrained = true;
            return false;
        }
        const int read = av_read_frame(input.get(), packet.get());
        if (read == AVERROR_EOF) {
            inputEnded = true;
            // A null packet makes the decoder release the frames it still holds for reordering;
            // the loop goes on receiving until EOF.
            avcodec_send_packet(decoder.get(), nullptr);
            continue;
        }
        ffmpeg::check(read, "Unable to read the movie");
        if (packet->stream_index == stream->index) {
            const int sent = avcodec_send_packet(decoder.get(), packet.get());
            // A damaged packet is passed over and decoding goes on with the next one; other
            // failures are reported.
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA)
                ffmpeg::check(sent, "Unable to decode the video");
        }
        av_packet_unref(packet.get());
    }
}

bool FrameReader::next(Picture& picture)
{
    State& s = *m_state;
    // Without a fixed rate, every decoded frame is passed on at its own time, with the nominal
    // frame duration.
    if (s.options.frameRate <= 0) {
        if (s.decoderDrained)
            return false;
        double time = 0;
        ffmpeg::Frame converted;
        if (!s.decodeOne(time, converted))
            return false;
        picture.frame = std::move(converted);
        picture.time = time;
        picture.duration = s.frameDuration;
        return true;
    }
    // Fixed rate: each source frame fills the output slots that fall before the end of its display time.
    const double slotLength = 1.0 / s.options.frameRate;
    const double length = duration();
    for (;;) {
        // Queued slots come first, because nextSlot may already have reached the end of the range
        // while pictures are still waiting.
        if (!s.ready.empty()) {
            picture = std::move(s.ready.front());
            s.ready.pop_front();
            return true;
        }
        // The small margin here and below absorbs rounding, so a slot that falls exactly on a
        // boundary is not counted twice or added at the end.
        if (s.decoderDrained || double(s.nextSlot) * slotLength >= length - 1e-9)
            return false;
        double time = 0;
        ffmpeg::Frame converted;
        if (!s.decodeOne(time, converted))
            return false;
        const double frameEnd = time + s.frameDuration;
        // From 24 to 30 fps, the first frame ends at 0.0417 s and fills the slots at 0 and 0.0333;
        // the second fills only the one at 0.0667. From 60 to 30 fps, every second frame fills no
        // slot and is dropped.
        while (double(s.nextSlot) * slotLength < frameEnd - 1e-9 && double(s.nextSlot) * slotLength < length - 1e-9) {
            Picture slot;
            slot.frame = ffmpeg::makeFrame();
            // Slots made from one source frame share its pixel buffer by reference, so a change
            // made in place would show in the others.
            av_frame_ref(slot.frame.get(), converted.get());
            slot.time = double(s.nextSlot) * slotLength;
            slot.duration = slotLength;
            s.ready.push_back(std::move(slot));
            ++s.nextSlot;
        }
    }
}

QImage grabFrame(const MediaAsset& asset, double seconds, int maxWidth, int maxHeight)
{
    auto track = asset.loadVideoTrack();
    if (!track)
        throw MediaError(QStringLiteral("No video track found"));
    int width = track->displayWidth();
    int height = track->displayHeight();
    // Only shrinks, and only when both limits are given. The smaller ratio fits both: 3840x2160
    // within 640x640 becomes 640x360.
    if (maxWidth > 0 && maxHeight > 0 && (width > maxWidth || height > maxHeight)) {
        const double scale = std::min(double(maxWidth) / width, double(maxHeight) / height);
        width = std::max(1, int(std::lround(width * scale)));
        height = std::max(1, int(std::lround(height * scale)));
    }
    FrameReader::Options options;
    options.width = width;
    options.height = height;
    // Three bytes per pixel in red, green, blue order, which matches the QImage format below.
    options.pixelFormat = AV_PIX_FMT_RGB24;
    options.startTime = std::max(0.0, seconds);
    FrameReader reader(asset, options);
    FrameReader::Picture picture;
    if (!reader.next(picture)) {
        // Past the last frame: the last frame of the asset is the one shown there.
        FrameReader::Options fromEnd = options;
        // The position of the last frame is not known in advance, so the final second is decoded
        // and each frame replaces the one before. For a 10 s asset this starts at 9 s.
        fromEnd.startTime = std::max(0.0, reader.duration() - 1.0);
        FrameReader tail(asset, fromEnd);
        FrameReader::Picture candidate;
        bool found = false;
        while (tail.next(candidate)) {
            picture = std::move(candidate);
            found = true;
        }
        if (!found)
            throw MediaError(QStringLiteral("No frame at ") + QString::number(seconds) + QStringLiteral(" s"));
    }
    const AVFrame* frame = picture.frame.get();
    QImage image(frame->width, frame->height, QImage::Format_RGB888);
    // Copied row by row because the two line sizes can differ: QImage aligns rows to 4 bytes, so 5
    // pixels take 16 bytes there, of which 15 are filled.
    for (int y = 0; y < frame->height; ++y)
        std::memcpy(image.scanLine(y), frame->data[0] + ptrdiff_t(y) * frame->linesize[0], size_t(frame->width) * 3);
    return image;
}

} // namespace platform
