/*
 * Cuts a short window out of a source video and re-encodes it into a small preview clip.
 * exportThumbnailPreview runs the whole job: it picks the window, builds a composition with its
 * frame rate, stores both parts in members, and exportPreview then reads them back from there.
 * Loading and encoding run off the main thread, while progress comes back to the main thread
 * before it touches a member. Because the object may be destroyed while a task is suspended, the
 * code tests a weak copy of m_alive before it uses members again.
 */
#include "LumaveilEditor/Thumbnails/ThumbnailPreviewEncoder.h"

#include "LumaveilEditor/Encoding/CodecFacts.h"
#include "LumaveilEditor/Encoding/MediaJobs.h"
#include "TovraniFoundation/Concurrency/OffMain.h"

#include "Platform/Media/EncoderSession.h"
#include "Platform/Media/FrameReader.h"
#include "Platform/Media/MovieWriter.h"

#include "TovraniFoundation/Concurrency/MainThread.h"

#include <QFile>
#include <QScopeGuard>

#include <algorithm>

namespace lumaveil {

namespace {
// Each failure raised here carries the same domain and code -1, so only the message tells them
// apart.
DomainError previewError(const QString& message)
{
    return DomainError(QStringLiteral("ThumbnailPreviewEncoder"), -1, message);
}
} // namespace

ThumbnailPreviewEncoder::ThumbnailPreviewEncoder() = default;

// Running tasks hold weak copies of m_alive and test expired(), so what stops them is the release
// of the shared pointer along with the members. Another lasting shared_ptr copy would let those
// tests pass after destruction.
ThumbnailPreviewEncoder::~ThumbnailPreviewEncoder()
{
    *m_alive = false;
}

platform::MediaTimeRange ThumbnailPreviewEncoder::previewWindow(double total, double t, double d)
{
    // A window that would run past the end is moved back rather than shortened: total 6, t 3, d 5
    // gives start 1 and length 5. Only a source shorter than d yields a shorter clip: total 3, d 5
    // gives start 0 and length 3. A window ending exactly at the end stays where it is.
    double start = t;
    if (total < t + d)
        start = std::max(0.0, total - d);
    const double length = total - start < d ? total - start : d;
    // Millisecond precision, as the times are kept.
    return {std::round(start * 1000) / 1000, std::round(length * 1000) / 1000};
}

long long ThumbnailPreviewEncoder::previewBitRate(double sourceRate, bool isLargePreview)
{
    // A source rate of 8,000,000 gives 3,200,000, which a large preview keeps and a small one cuts
    // to 400,000. An unknown rate of 0 stays 0 here; exportPreview raises it to 1.
    const long long rate = (long long)(sourceRate * 40.0 / 100.0);
    return std::min(rate, isLargePreview ? 3'840'000LL : 400'000LL);
}

tovrani::Task<platform::MediaTimeRange> ThumbnailPreviewEncoder::previewTimeRange(
    platform::MediaAssetRef source, double thumbnailTime, bool isLargePreview)
{
    auto awaited1 = tovrani::offMain([source] { return source->loadDuration(); });
    // Members are read before the co_await; after it only locals and a static function are used,
    // so this step does not need the object to be still alive.
    const double length = isLargePreview ? largePreviewDuration : smallPreviewDuration;
    const double total = co_await std::move(awaited1);
    co_return previewWindow(total, thumbnailTime, length);
}

tovrani::Task<std::pair<platform::MediaAssetRef, ThumbnailPreviewEncoder::VideoComposition>> ThumbnailPreviewEncoder::createPreviewComposition(
    platform::MediaAssetRef source, platform::MediaTimeRange range, bool isLargePreview)
{
    auto awaited2 = tovrani::offMain([source] { return source->loadVideoTrack(); });
    auto track = co_await std::move(awaited2);
    // Frame rate and render size both come from the track, so a source without one ends the job
    // here, before any output file is touched.
    if (!track)
        throw previewError(QStringLiteral("No video track found"));
    VideoComposition video;
    video.frameRate = CodecFacts::previewFrameRate(track->nominalFrameRate, isLargePreview);
    video.renderWidth = track->displayWidth();
    video.renderHeight = track->displayHeight();
    co_return std::pair{source->composition(range), video};
}

tovrani::Task<> ThumbnailPreviewEncoder::exportPreview(QSize size, bool isLargePreview, EventHandler onEvent)
{
    // These are set by exportThumbnailPreview, so calling this directly requires filling all three
    // first. The check comes before the old output is removed.
    if (!composition || !videoComposition || !outputURL)
        throw previewError(QStringLiteral("Missing required components"));
    // An earlier clip at this path is deleted before encoding begins, so a later failure does not
    // bring it back.
    QFile::remove(*outputURL);
    // The job below works on these copies and reads no members, since they belong to the main
    // thread and may vanish while it runs.
    const auto clip = composition;
    const QString path = *outputURL;
    const VideoComposition video = *videoComposition;
    const QString preset = m_preset;
    std::weak_ptr<bool> alive = m_alive;
    // Called on the encoding thread, where `this` is only passed along. It is used inside the
    // main-thread call, after the expired() test, which holds as long as the encoder is destroyed
    // on the main thread.
    auto report = [this, alive, onEvent](double fraction) {
        tovrani::runOnMain([this, alive, onEvent, fraction] {
            if (alive.expired())
                return;
            progress = fraction;
            if (onEvent)
                onEvent(EncodingEvent::progress(fraction));
        });
    };
    auto awaited3 = tovrani::offMain([clip, path, video, size, isLargePreview, preset, report] {
        // Last, after the reader, the encoder and the writer are gone, also when the clip fails.
        const auto release = qScopeGuard([] { releaseFreedMemory(); });
        auto track = clip->loadVideoTrack();
        if (!track)
            throw previewError(QStringLiteral("No video track in composition"));
        // Clearing the lowest bit rounds odd sides down to even ones: 641 becomes 640.
        const int width = size.width() & ~1;
        const int height = size.height() & ~1;
        const long long bitRate = std::max(1LL, previewBitRate(track->estimatedDataRate, isLargePreview));
        platform::FrameReader::Options options;
        options.width = width;
        options.height = height;
        options.frameRate = video.frameRate > 0 ? video.frameRate : 30;
        platform::FrameReader reader(*clip, options);
        const double total = reader.duration();

        platform::EncoderSettings settings;
        settings.width = width;
        settings.height = height;
        settings.frameRate = options.frameRate;
        settings.averageBitRate = bitRate;
        // Peak rate: twice the average over one second.
        settings.maxBitRate = 2 * bitRate;
        settings.maxRateWindowSeconds = 1;
        settings.maxKeyFrameInterval = 30;
        settings.preset = preset;
        platform::MovieWriter writer(path);
        // The packet callback needs the stream index, but the stream can only be added once the
        // session exists to describe its codec. The callback therefore captures this variable by
        // reference, and it must be set before the first encode call.
        int stream = -1;
        platform::EncoderSession session(settings, [&](AVPacket* packet) {
            if (!writer.push(stream, packet))
                throw previewError(QStringLiteral("Export failed"));
        });
        AVCodecParameters* parameters = avcodec_parameters_alloc();
        avcodec_parameters_from_context(parameters, session.context());
        stream = writer.addStream(parameters, platform::EncoderSession::timeBase);
        avcodec_parameters_free(&parameters);
        // The writer starts after its stream is added and before any frame is encoded, because the
        // callback pushes packets straight into it.
        try {
            writer.start();
        } catch (const std::exception& error) {
            throw previewError(QStringLiteral("Failed to start writing"));
        }
        platform::FrameReader::Picture picture;
        long long frames = 0;
        while (reader.next(picture)) {
            session.encode(picture.frame.get(), picture.time, picture.duration, false);
            ++frames;
            // A picture at 2.5 s of 5 s reports 0.5. The cap covers times beyond the reader's
            // duration, and a duration of 0 reports 1 instead of dividing by it.
            report(total > 0 ? std::min(1.0, picture.time / total) : 1.0);
        }
        // Flushing sends packets the encoder still holds through the callback, so it has to come
        // before the stream and the file are finished.
        session.flush();
        writer.finishStream(stream);
        // A window that yields no picture counts as a failure: the writer is cancelled instead of
        // finished.
        if (frames == 0) {
            writer.cancel();
            throw previewError(QStringLiteral("Export failed"));
        }
        writer.finish();
    });
    co_await std::move(awaited3);
}

tovrani::Task<> ThumbnailPreviewEncoder::exportThumbnailPreview(
    platform::MediaAssetRef source, double thumbnailTime, QString outputPath, QSize size, bool isLargePreview, EventHandler onEvent)
{
    // Lives in the coroutine's own frame, so it can still be tested after the encoder is gone.
    std::weak_ptr<bool> alive = m_alive;
    asset = source;
    outputURL = outputPath;
    isEncoding = true;
    progress = 0;
    error = nullptr;
    try {
        auto awaited4 = previewTimeRange(source, thumbnailTime, isLargePreview);
        const auto window = co_await std::move(awaited4);
        auto awaited5 = createPreviewComposition(source, window, isLargePreview);
        auto [clip, video] = co_await std::move(awaited5);
        // If the encoder was destroyed during the awaits, the job ends silently, with neither a
        // completed nor a failed event.
        if (alive.expired())
            co_return;
        composition = clip;
        videoComposition = video;
        auto awaited6 = exportPreview(size, isLargePreview, onEvent);
        co_await std::move(awaited6);
    } catch (...) {
        auto failure = errorFrom(std::current_exception());
        // Only the member writes depend on the encoder being alive; the event and the rethrow
        // reach the caller either way.
        if (!alive.expired()) {
            error = failure;
            isEncoding = false;
        }
        if (onEvent)
            onEvent(EncodingEvent::failed(failure));
        throw;
    }
    if (alive.expired())
        co_return;
    isEncoding = false;
    if (onEvent)
        onEvent(EncodingEvent::completed());
}

} // namespace lumaveil
