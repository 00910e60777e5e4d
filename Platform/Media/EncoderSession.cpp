/*
 * Wraps a libx265 encoder that takes timed frames and pushes compressed packets to a callback. The
 * constructor fixes size, rate control, colour tags and key frame structure before opening the
 * codec. Each encode call sends one frame and then drains whatever packets are ready, which may be
 * none, since the encoder holds frames back for reordering. A final flush is needed to get the
 * held packets; destruction alone does not deliver them.
 */
#include "Platform/Media/EncoderSession.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <QThread>

#include <cmath>

namespace platform {

// Names are matched without regard to case, and an unknown name falls back to BT.709 instead of
// failing. The transfer and matrix lookups do the same.
static AVColorPrimaries primariesFor(const QString& name)
{
    const QString n = name.toLower();
    if (n == u"bt2020")
        return AVCOL_PRI_BT2020;
    if (n == u"p3")
        return AVCOL_PRI_SMPTE432;
    return AVCOL_PRI_BT709;
}

static AVColorTransferCharacteristic transferFor(const QString& name)
{
    const QString n = name.toLower();
    if (n == u"hlg")
        return AVCOL_TRC_ARIB_STD_B67;
    if (n == u"pq")
        return AVCOL_TRC_SMPTE2084;
    return AVCOL_TRC_BT709;
}

static AVColorSpace matrixFor(const QString& name)
{
    return name.toLower() == u"bt2020" ? AVCOL_SPC_BT2020_NCL : AVCOL_SPC_BT709;
}

EncoderSession::EncoderSession(const EncoderSettings& settings, PacketHandler onPacket) : m_onPacket(std::move(onPacket))
{
    const AVCodec* codec = avcodec_find_encoder_by_name("libx265");
    if (!codec)
        throw MediaError(QStringLiteral("The HEVC encoder (libx265) is not available"));
    // 4:2:0 chroma has half the luma size in both directions, so odd dimensions are refused.
    if (settings.width <= 0 || settings.height <= 0 || settings.width % 2 || settings.height % 2)
        throw MediaError(QStringLiteral("Unsupported output size %1x%2").arg(settings.width).arg(settings.height));
    m_context.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = m_context.get();
    c->width = settings.width;
    c->height = settings.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P10LE;
    c->time_base = timeBase;
    const double rate = settings.frameRate > 0 ? settings.frameRate : 30;
    c->framerate = av_d2q(rate, 100000);
    c->bit_rate = settings.averageBitRate;
    if (settings.maxBitRate > 0) {
        c->rc_max_rate = settings.maxBitRate;
        // The buffer holds one window at peak rate, in bits: 20000000 bit/s over 1.5 s gives
        // 30000000. The field is an int, hence the cap.
        c->rc_buffer_size = int(std::min<double>(INT32_MAX, settings.maxBitRate * settings.maxRateWindowSeconds));
    }
    c->gop_size = std::max(1, settings.maxKeyFrameInterval);
    c->color_primaries = primariesFor(settings.colorPrimaries);
    c->color_trc = transferFor(settings.transferFunction);
    c->colorspace = matrixFor(settings.colorMatrix);
    c->color_range = AVCOL_RANGE_MPEG;
    // Puts the parameter sets into extradata, where a muxer can read them as soon as the codec is
    // open. It goes with repeat-headers=0 below, which keeps them out of the packets.
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    c->thread_count = 0;

    av_opt_set(c->priv_data, "preset", settings.preset.toUtf8().constData(), 0);
    av_opt_set(c->priv_data, "profile", "main10", 0);
    av_opt_set_int(c->priv_data, "forced-idr", 1, 0);
    // Closed GOPs at fixed intervals, so every key frame is a point a copy or a trim can start from.
    QByteArray params = "log-level=error:scenecut=0:open-gop=0:repeat-headers=0";
    // One B-frame between references, with no adaptive placement and no B-frame used as a
    // reference, gives the fixed alternation that the sub-layer needs.
    if (settings.temporalLayers)
        params += ":temporal-layers=1:bframes=1:b-adapt=0:b-pyramid=0";
    av_opt_set(c->priv_data, "x265-params", params.constData(), 0);
    ffmpeg::check(avcodec_open2(c, codec, nullptr), "Unable to create the compression session");
}

EncoderSession::~EncoderSession() = default;

// Overwrites timing, picture type and colour tags on the caller's frame. Times become 1/90000
// ticks, so 0.5 s is 45000. Picture type NONE leaves the choice to the encoder.
void EncoderSession::encode(AVFrame* frame, double seconds, double durationSeconds, bool forceKeyFrame)
{
    frame->pts = llround(seconds * timeBase.den);
    frame->pkt_duration = llround(durationSeconds * timeBase.den);
    frame->pict_type = forceKeyFrame ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    frame->color_primaries = m_context->color_primaries;
    frame->color_trc = m_context->color_trc;
    frame->colorspace = m_context->colorspace;
    ffmpeg::check(avcodec_send_frame(m_context.get(), frame), "Unable to encode a frame");
    drain();
}

void EncoderSession::flush()
{
    if (m_flushed)
        return;
    // Set before sending, so a repeated call does nothing even if this one throws.
    m_flushed = true;
    ffmpeg::check(avcodec_send_frame(m_context.get(), nullptr), "Unable to flush the encoder");
    drain();
}

// Empties the encoder after each send, so the next frame is not refused for lack of output space.
// EAGAIN means that it wants more input, EOF that the flush is complete.
void EncoderSession::drain()
{
    for (;;) {
        const int result = avcodec_receive_packet(m_context.get(), m_packet.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return;
        ffmpeg::check(result, "Unable to receive an encoded frame");
        // Falls back to one frame at the nominal rate: 3000 ticks at 30 fps.
        if (m_packet->duration <= 0)
            m_packet->duration = llround(timeBase.den / av_q2d(m_context->framerate));
        // The packet is reused and unreferenced right after the call, so a handler that keeps the
        // data must take its own reference.
        m_onPacket(m_packet.get());
        av_packet_unref(m_packet.get());
    }
}

} // namespace platform
