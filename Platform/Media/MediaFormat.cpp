#include "Platform/Media/MediaFormat.h"

#include <QThread>

#include <cmath>

namespace platform {

QString ffmpegErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

namespace ffmpeg {

Input openInput(const QString& path)
{
    AVFormatContext* raw = nullptr;
    const QByteArray encoded = path.toUtf8();
    check(avformat_open_input(&raw, encoded.constData(), nullptr, nullptr), "Unable to open the movie");
    Input input(raw);
    check(avformat_find_stream_info(input.get(), nullptr), "Unable to read the movie's streams");
    return input;
}

CodecContext openDecoder(const AVStream* stream)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        throw MediaError(QStringLiteral("No decoder for ") + QString::fromUtf8(avcodec_get_name(stream->codecpar->codec_id)));
    CodecContext context(avcodec_alloc_context3(codec));
    check(avcodec_parameters_to_context(context.get(), stream->codecpar), "Unable to configure the decoder");
    context->pkt_timebase = stream->time_base;
    if (codec->type == AVMEDIA_TYPE_VIDEO) {
        context->thread_count = std::min(16, std::max(1, QThread::idealThreadCount()));
        context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    }
    check(avcodec_open2(context.get(), codec, nullptr), "Unable to open the decoder");
    return context;
}

int streamRotation(const AVStream* stream)
{
    size_t size = 0;
    const auto* matrix = reinterpret_cast<const int32_t*>(av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size));
    if (!matrix || size < 9 * sizeof(int32_t))
        return 0;
    const double angle = av_display_rotation_get(matrix);
    if (std::isnan(angle))
        return 0;
    // The matrix gives a counter-clockwise angle; showing the picture upright turns it back.
    int turn = int(std::lround(-angle / 90.0)) * 90;
    turn %= 360;
    if (turn < 0)
        turn += 360;
    return turn;
}

} // namespace ffmpeg
} // namespace platform
