/*
 * Checks that a video can be decoded and wraps its URL in a shared object that may own a temporary
 * folder. Preparation creates the wrapper, runs the blocking check off the main thread, and hands
 * the wrapper out if neither the check nor a cancellation throws. The check goes through the
 * platform's media layer first and FFmpeg second, and both must accept the file.
 */
#include "Lumaveil/Playback/PreparedWallpaperPreview.h"

#include "LumaveilKit/Catalog/CatalogMediaCache.h"
#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/MediaError.h"
#include "TovraniFoundation/Concurrency/OffMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace lumaveil {

PreparedWallpaperPreview::PreparedWallpaperPreview(QUrl url, std::optional<QUrl> directory) : url(std::move(url)), directory(std::move(directory)) {}

PreparedWallpaperPreview::~PreparedWallpaperPreview()
{
    // The empty-path test matters: QDir takes an empty path as the current directory, which would
    // then be removed with its contents.
    if (directory && directory->isLocalFile() && !directory->toLocalFile().isEmpty())
        QDir(directory->toLocalFile()).removeRecursively();
}

std::shared_ptr<PreparedWallpaperPreview> PreparedWallpaperPreview::make(QUrl url, std::optional<QUrl> directory)
{
    return std::make_shared<PreparedWallpaperPreview>(std::move(url), std::move(directory));
}

bool PreparedWallpaperPreview::isPlayable(const QString& path)
{
    std::optional<platform::VideoTrackInfo> track;
    try {
        track = platform::MediaAsset::fromFile(path)->loadVideoTrack();
    } catch (const platform::MediaError&) {
        // A file that is not there (or cannot be opened) passes its own error on; one that is there
        // but is no movie is a damaged file.
        if (!QFileInfo(path).isFile())
            throw;
        throw MediaFileCorruptError();
    }
    if (!track)
        throw MediaFileCorruptError();
    AVFormatContext* context = nullptr;
    const QByteArray file = QFile::encodeName(path);
    // On failure avformat_open_input frees the context itself, so this throw needs no close.
    if (avformat_open_input(&context, file.constData(), nullptr, nullptr) < 0)
        throw MediaFileCorruptError();
    const AVCodec* decoder = nullptr;
    // Starts as an error code, so a failed stream probe ends in the same throw as a file without a
    // video stream.
    int stream = AVERROR_STREAM_NOT_FOUND;
    if (avformat_find_stream_info(context, nullptr) >= 0)
        stream = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    // Closed before the result is judged, so the throw below cannot leak the context. `decoder`
    // stays valid, as it points to FFmpeg's static codec description.
    avformat_close_input(&context);
    if (stream < 0 || !decoder)
        throw MediaFileCorruptError();
    return true;
}

tovrani::Task<std::shared_ptr<PreparedWallpaperPreview>> PreparedWallpaperPreview::prepare(QUrl url, tovrani::CancellationToken cancellation)
{
    cancellation.throwIfCancelled();
    auto preview = make(url);
    const QString path = url.toLocalFile();
    // A named lambda: GCC 12 destroys a temporary capturing lambda inside co_await twice.
    auto check = [path] { return isPlayable(path); };
    // The returned bool is not needed: isPlayable() returns true or throws, and the exception
    // leaves through this co_await.
    co_await tovrani::offMain(std::move(check));
    cancellation.throwIfCancelled();
    co_return preview;
}

} // namespace lumaveil
