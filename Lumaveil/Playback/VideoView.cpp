/*
 * Prepares one video file in the background and then drives a player backend under a frame-rate
 * limit. The constructor calls prepare(), which spawns runPreparation(); that coroutine loads the
 * file, decides whether a frame-rate cap is needed and ends in installPlayer() or in a reported
 * error. Speed, mute, looping and play requests made before installation are kept in members, and
 * installPlayer() passes them on to the backend. A later speed change recomputes the frame
 * duration first and then applies it. dispose() ends everything for good, and most commands check
 * m_isDisposed or m_isPlayerInstalled before they touch the backend.
 */
#include "Lumaveil/Playback/VideoView.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Error.h"
#include "TovraniFoundation/SimpleError.h"

#include <QQuickItem>

#include <cmath>

namespace lumaveil {

namespace {

QString describe(const std::exception& error)
{
    if (const auto* known = dynamic_cast<const tovrani::Error*>(&error))
        return known->localizedDescription();
    return QString::fromUtf8(error.what());
}

} // namespace

VideoView::VideoView(const QUrl& url, double playbackSpeed, std::unique_ptr<platform::PlayerBackend> backend, QObject* parent)
    : VideoView(url, playbackSpeed, std::move(backend), Options{}, parent)
{
}

VideoView::VideoView(const QUrl& url, double playbackSpeed, std::unique_ptr<platform::PlayerBackend> backend, Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_playbackSpeed(heldSpeed(playbackSpeed))
    , m_backend(std::move(backend))
{
    if (m_backend)
        connect(m_backend.get(), &platform::PlayerBackend::playbackEnded, this, [this] {
            if (!m_isDisposed && !m_isLooping)
                Q_EMIT playbackEnded();
        });
    prepare(url);
}

VideoView::~VideoView()
{
    if (m_prepareTask)
        m_prepareTask->cancel();
    if (m_backend)
        m_backend->shutdown();
}

double VideoView::heldSpeed(double speed)
{
    // Out-of-range values are replaced, not clamped: 1.5 stays 1.5, but 1.6 becomes 1.0.
    return std::isfinite(speed) && speed >= minimumSpeed && speed <= maximumSpeed ? speed : 1.0;
}

std::optional<float> VideoView::effectiveFrameRate(float nominalFrameRate, double minFrameDurationSeconds)
{
    // A nominal rate of 24 with a shortest frame of 1/60 s gives 60, so the fastest stretch of a
    // file with uneven frame times decides about the cap.
    std::optional<float> best;
    auto consider = [&best](float candidate) {
        if (std::isfinite(candidate) && (!best || candidate > *best))
            best = candidate;
    };
    if (nominalFrameRate > 0 && std::isfinite(nominalFrameRate))
        consider(nominalFrameRate);
    if (std::isfinite(minFrameDurationSeconds) && minFrameDurationSeconds > 0)
        consider(float(1.0 / minFrameDurationSeconds));
    return best;
}

std::int64_t VideoView::cappedFrameDurationValue(double speed)
{
    // The duration counts media time, so it grows with speed: 1.0 gives 2000 units, and 1.5 gives
    // 3000, which is 1/20 s of media and lasts 1/30 s on screen. Rounding up keeps the rate from
    // passing the limit; 1.3333 gives 2666.6 and becomes 2667.
    return std::int64_t(std::ceil(speed / frameRateLimit * double(frameDurationTimescale)));
}

QQuickItem* VideoView::videoItem() const
{
    return m_backend ? m_backend->videoItem() : nullptr;
}

void VideoView::prepare(const QUrl& url)
{
    if (m_isDisposed)
        return;
    m_asset = url;
    // An earlier preparation that is still suspended sees its token cancelled when it resumes and
    // leaves without installing its file.
    if (m_prepareTask)
        m_prepareTask->cancel();
    tovrani::CancellationToken token;
    m_prepareTask = token;
    tovrani::spawn(runPreparation(QPointer<VideoView>(this), token, url), QStringLiteral("VideoView.prepare"));
}

// Static and given its arguments by value, because the view may be destroyed while the coroutine
// is suspended. After each co_await the pointers and the token must be checked again before the
// view is used.
tovrani::Task<> VideoView::runPreparation(QPointer<VideoView> view, tovrani::CancellationToken token, QUrl url)
{
    if (!view || token.isCancelled())
        co_return;
    QPointer<platform::PlayerBackend> backend(view->m_backend.get());
    if (view->m_options.playRange)
        backend->setPlayRange(view->m_options.playRange);

    // Composition stage: the first video track alone, or the file as it is when that fails.
    std::optional<float> rate;
    bool videoOnly = false;
    try {
        const QString path = url.toLocalFile();
        const platform::MediaTrackInfo info = co_await backend->load(path);
        // This throw lands in the catch below, so a file without a video track takes the same
        // fallback as a failed load: rate stays empty and videoOnly stays false.
        if (info.videoTrackCount == 0)
            throw tovrani::SimpleError::error(QStringLiteral("No video track found"));
        rate = effectiveFrameRate(info.nominalFrameRate, info.minFrameDurationSeconds);
        videoOnly = true;
    } catch (const std::exception& error) {
        if (!view || token.isCancelled())
            co_return;
        tovrani::logWarn(
            QStringLiteral("[VideoView] prepare: composition failed (") + describe(error) + QStringLiteral("), falling back to source asset"));
    }
    if (!view || !backend || token.isCancelled())
        co_return;

    if (!view->m_options.capsFrameRate) {
        view->installPlayer(rate, false, videoOnly && !view->m_options.playsAudio);
        co_return;
    }
    // 1.5 is the highest speed a view accepts. A 20 fps file reaches 30 at most and needs no cap,
    // while a 24 fps file could reach 36 and goes on to prepare one.
    if (rate && *rate * 1.5f <= 30.0f) {
        view->installPlayer(rate, false, videoOnly);
        co_return;
    }

    QString capFailure;
    bool hasCap = false;
    try {
        co_await backend->prepareFrameRateCap();
        hasCap = true;
    } catch (const std::exception& error) {
        capFailure = describe(error);
    }
    if (!view || !backend || token.isCancelled())
        co_return;
    if (hasCap) {
        view->installPlayer(rate, true, videoOnly);
    } else if (!rate || view->m_playbackSpeed * double(*rate) > uncappedRateBound) {
        // Without a cap, a 60 fps file at speed 1.0 or a file of unknown rate ends here: no player
        // is installed and playerInstalled() is not emitted. A 24 fps file at 1.0 still plays, but
        // faster speeds that need the cap will be refused.
        view->reportPlaybackError(QStringLiteral("Unable to prepare playback within the frame-rate limit: ") + capFailure);
    } else {
        tovrani::logWarn(QStringLiteral("[VideoView] prepare: higher playback speeds unavailable (") + capFailure + QStringLiteral(")"));
        view->installPlayer(rate, false, videoOnly);
    }
}

void VideoView::installPlayer(std::optional<float> rate, bool hasTemplate, bool videoOnly)
{
    m_sourceFrameRate = rate;
    m_hasCompositionTemplate = hasTemplate;
    m_playsVideoOnly = videoOnly;
    updatePlaybackComposition();
    // Forces the next apply to send the frame duration even when it equals the one sent for the
    // previous file.
    m_hasAppliedComposition = false;
    m_backend->setVideoOnly(videoOnly);
    m_backend->setLooping(m_isLooping);
    if (m_muted)
        m_backend->setMuted(*m_muted);
    m_backend->setSpeed(m_playbackSpeed);
    // Has to be set before the two calls below, since both do nothing while no player is
    // installed.
    m_isPlayerInstalled = true;
    applyPlaybackComposition();
    updateLoopCountObservation();
    if (m_pendingPlay) {
        m_pendingPlay = false;
        m_backend->play();
    }
    Q_EMIT playerInstalled();
}

void VideoView::updatePlaybackComposition()
{
    // A 60 fps file at 0.5 shows 30 frames per second and stays uncapped; at 1.0 it gets 2000
    // units. An unknown rate is capped whenever a template exists.
    if (m_sourceFrameRate && m_playbackSpeed * double(*m_sourceFrameRate) <= uncappedRateBound)
        m_playbackComposition.reset();
    else if (m_hasCompositionTemplate)
        m_playbackComposition = cappedFrameDurationValue(m_playbackSpeed);
    else
        m_playbackComposition.reset();
}

void VideoView::applyPlaybackComposition()
{
    // An empty duration is a real setting (uncapped), so m_hasAppliedComposition has to tell
    // "uncapped was sent" from "nothing sent yet".
    if (m_isDisposed || !m_isPlayerInstalled)
        return;
    // One player serves every loop, so the cap applies to all of them at once.
    if (m_hasAppliedComposition && m_appliedComposition == m_playbackComposition)
        return;
    m_backend->setFrameDuration(m_playbackComposition);
    m_appliedComposition = m_playbackComposition;
    m_hasAppliedComposition = true;
}

bool VideoView::setPlaybackSpeed(double speed)
{
    if (m_isDisposed)
        return false;
    const double held = heldSpeed(speed);
    if (held == m_playbackSpeed)
        return true;
    const bool needsCap = !m_sourceFrameRate || held * double(*m_sourceFrameRate) > uncappedRateBound;
    // Refused before any member changes, so the old speed stays in force. Before installation the
    // speed is accepted, and runPreparation() judges it later.
    if (m_isPlayerInstalled && needsCap && !m_hasCompositionTemplate) {
        reportPlaybackError(QStringLiteral("This playback speed is unavailable because its frame-rate limit could not be prepared."));
        return false;
    }
    m_playbackSpeed = held;
    updatePlaybackComposition();
    applyPlaybackComposition();
    // mpv has one speed for paused and playing alike; playing on at the new speed needs nothing more.
    if (m_isPlayerInstalled)
        m_backend->setSpeed(m_playbackSpeed);
    return true;
}

void VideoView::reportPlaybackError(const QString& message)
{
    tovrani::logWarn(QStringLiteral("[VideoView] ") + message);
    if (onPlaybackError)
        onPlaybackError(message);
}

void VideoView::play()
{
    if (m_isDisposed)
        return;
    m_wantsPlayback = true;
    if (m_isPlayerInstalled)
        m_backend->play();
    else
        m_pendingPlay = true;
}

void VideoView::pause()
{
    // Dropping the pending play keeps a pause during preparation from being undone by
    // installPlayer().
    m_wantsPlayback = false;
    m_pendingPlay = false;
    if (m_isPlayerInstalled)
        m_backend->pause();
}

void VideoView::stop()
{
    m_wantsPlayback = false;
    m_pendingPlay = false;
    if (m_isPlayerInstalled) {
        m_backend->pause();
        m_backend->seekToStart();
    }
}

void VideoView::seek(double seconds, bool exact)
{
    if (!m_isDisposed && m_isPlayerInstalled)
        m_backend->seek(seconds, exact);
}

double VideoView::position() const
{
    return !m_isDisposed && m_isPlayerInstalled ? m_backend->position() : 0.0;
}

void VideoView::setMuted(bool muted)
{
    m_muted = muted;
    if (!m_isDisposed && m_isPlayerInstalled)
        m_backend->setMuted(muted);
}

void VideoView::setLooping(bool looping)
{
    m_isLooping = looping;
    if (!m_isDisposed && m_isPlayerInstalled)
        m_backend->setLooping(looping);
}

void VideoView::updateLoopCountObservation()
{
    // Disconnecting first leaves one connection at most, however often this runs. Call it after
    // changing isPrimaryPlayer, which sends no notice of its own.
    disconnect(m_loopCountObserver);
    m_loopCountObserver = {};
    if (!m_isDisposed && isPrimaryPlayer && m_isPlayerInstalled)
        m_loopCountObserver = connect(m_backend.get(), &platform::PlayerBackend::loopCompleted, this, &VideoView::loopCountDidChange);
}

void VideoView::loopCountDidChange()
{
    if (isPrimaryPlayer && onLoopCompleted)
        onLoopCompleted();
}

void VideoView::dispose()
{
    if (m_isDisposed)
        return;
    m_isDisposed = true;
    if (m_prepareTask)
        m_prepareTask->cancel();
    m_prepareTask.reset();
    m_pendingPlay = false;
    m_wantsPlayback = false;
    disconnect(m_loopCountObserver);
    m_loopCountObserver = {};
    onLoopCompleted = nullptr;
    onPlaybackError = nullptr;
    // The item is hidden before the engine behind it shuts down. The backend object itself lives
    // on until the destructor, which calls shutdown() again, so a backend must accept that call
    // twice.
    if (QQuickItem* item = videoItem())
        item->setVisible(false);
    m_backend->shutdown();
    m_isPlayerInstalled = false;
    m_asset = QUrl();
    m_hasCompositionTemplate = false;
    m_playbackComposition.reset();
}

tovrani::Task<QImage> VideoView::getSnapshot()
{
    // This asks for a file, not for an installed player, so a call during preparation goes on to
    // the backend.
    if (m_asset.isEmpty() || m_isDisposed)
        throw tovrani::SimpleError::error(QStringLiteral("getSnapshot: No asset loaded"));
    QPointer<platform::PlayerBackend> backend(m_backend.get());
    QImage image = co_await backend->snapshot();
    co_return image;
}

} // namespace lumaveil
