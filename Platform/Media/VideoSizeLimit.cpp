/*
 * Reads a video's pixel size from its container and words the reasons for refusing a size, as too
 * large to play or too small to encode. encoderTakes() and encoderRefusalText() work from the same
 * limits, so the second explains a refusal by the first and has no answer for a size that was
 * accepted.
 */
#include "Platform/Media/VideoSizeLimit.h"

#include "Platform/Media/MediaFormat.h"

#include <QFile>

#include <algorithm>

namespace platform::VideoSizeLimit {

QSize probeVideoSize(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    AVFormatContext* raw = nullptr;
    // On failure avformat_open_input leaves the pointer null, so there is nothing to close here.
    if (avformat_open_input(&raw, name.constData(), nullptr, nullptr) < 0)
        return {};
    const ffmpeg::Input input(raw);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters* parameters = input->streams[i]->codecpar;
        // Cover art is a video stream too: without the disposition check a song with a cover would
        // report the cover's size.
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && !(input->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC) && parameters->width > 0
            && parameters->height > 0)
            return QSize(parameters->width, parameters->height);
    }
    return {};
}

QString refusalText(QSize size)
{
    return QStringLiteral("%1 × %2 pixels is larger than the largest supported video (%3 megapixels, at most %4 pixels a side)")
        .arg(size.width())
        .arg(size.height())
        .arg(double(maxPixelCount) / 1e6, 0, 'f', 1)
        .arg(maxSide);
}

namespace {

int shortestSideFor(QSize size)
{
    // 4208 is 263 blocks of 16, and the next even side, 4210, pads to 4224, past 4222. Comparing
    // the unpadded side with 4208 therefore gives the padded rule.
    const bool isLong = size.width() > longestSideOfShortBlocks || size.height() > longestSideOfShortBlocks;
    return isLong ? minEncodedSideOfLongPictures : minEncodedSide;
}

} // namespace

bool encoderTakes(QSize size)
{
    return std::min(size.width(), size.height()) >= shortestSideFor(size);
}

QString encoderRefusalText(QSize size)
{
    // 16000 × 16 passes this check, as 16 is not below 16, and gets the second text.
    if (std::min(size.width(), size.height()) < minEncodedSide)
        return QStringLiteral("%1 × %2 pixels is smaller than the smallest supported video (%3 pixels a side)")
            .arg(size.width())
            .arg(size.height())
            .arg(minEncodedSide);
    return QStringLiteral("%1 × %2 pixels is too narrow for its length (at least %3 pixels a side when a side is longer than %4 pixels)")
        .arg(size.width())
        .arg(size.height())
        .arg(minEncodedSideOfLongPictures)
        .arg(longestSideOfShortBlocks);
}

} // namespace platform::VideoSizeLimit
