#include "Platform/Media/MpvPlayerBackend.h"

#include "Platform/Media/MediaFormat.h"
#include "Platform/Media/NativeOutputProbe.h"
#include "Platform/Media/VideoRenderItem.h"
#include "Platform/Media/VideoSizeLimit.h"
#include "Platform/MediaLoader/MediaLibraries.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/OffMain.h"

#include <mpv/client.h>

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace platform {

namespace {

// The shown size of a video from mpv's video-out-params: its size at its aspect ratio, turned.
QSize displaySize(const QVariantMap& params)
{
    QSize size(params.value(QStringLiteral("dw")).toInt(), params.value(QStringLiteral("dh")).toInt());
    const int rotation = params.value(QStringLiteral("rotate")).toInt();
    if (rotation == 90 || rotation == 270)
        size.transpose();
    return size.isValid() ? size : QSize();
}

// Whether the video is cropped to fill its output (panscan 1, the last setting given winning) or fits inside it.
bool fillsOutput(const MpvController::Options& extraOptions)
{
    bool fills = true;
    for (const auto& [name, value] : extraOptions)
        if (name == "panscan")
            fills = value.toDouble() >= 1.0;
    return fills;
}

} // namespace

MpvController::Options MpvPlayerBackend::optionsFor(const Configuration& configuration, NativeOutputProbe::Turn outputTurn)
{
    MpvController::Options options{
        {"terminal", "no"},
        {"config", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"osc", "no"},
        {"osd-level", "0"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"input-cursor", "no"},
        {"cursor-autohide", "no"},
        {"idle", "yes"},
        {"pause", "yes"},
        {"loop-file", "inf"},
        {"keep-open", "no"},
        // Wallpapers and previews never keep the display awake.
        {"stop-screensaver", "no"},
        {"aid", "no"},
        {"sid", "no"},
        {"sub-auto", "no"},
        {"audio-file-auto", "no"},
        {"audio-display", "no"},
        {"hr-seek", "yes"},
        // Fill the output and crop, keeping the aspect ratio.
        {"keepaspect", "yes"},
        {"panscan", "1.0"},
        {"background", "#000000"},
        {"vd-lavc-threads", QByteArray::number(decoderThreadCount(QSize(), QThread::idealThreadCount()))},
    };
    switch (configuration.host) {
    case Host::NativeWindow:
        options.append(std::pair<QByteArray, QByteArray>{"vo", NativeOutputProbe::shared().outputsFor(configuration.nativeVideoOutput)});
        options.append(std::pair<QByteArray, QByteArray>{"wid", QByteArray::number(qulonglong(configuration.windowId))});
        options.append(std::pair<QByteArray, QByteArray>{"hwdec", configuration.hardwareDecoding});
        // A host that waits for another one's output probe creates its output only when it loads.
        options.append(std::pair<QByteArray, QByteArray>{"force-window", outputTurn == NativeOutputProbe::Turn::Wait ? "no" : "yes"});
        break;
    case Host::RenderItem:
        options.append(std::pair<QByteArray, QByteArray>{"vo", "libmpv"});
        options.append(std::pair<QByteArray, QByteArray>{"hwdec", "no"});
        break;
    case Host::Headless:
        options.append(std::pair<QByteArray, QByteArray>{"vo", "null"});
        options.append(std::pair<QByteArray, QByteArray>{"hwdec", "no"});
        break;
    }
    if (configuration.isSilent)
        options.append(std::pair<QByteArray, QByteArray>{"volume", "0"});
    options.append(configuration.extraOptions);
    return options;
}

int MpvPlayerBackend::decoderThreadCount(QSize videoSize, int processorCount)
{
    const qint64 pixels = videoSize.isEmpty() ? qint64(1920) * 1080 : qint64(videoSize.width()) * videoSize.height();
    int wanted = 8;
    if (pixels <= qint64(1280) * 720)
        wanted = 2;
    else if (pixels <= qint64(1920) * 1080)
        wanted = 3;
    else if (pixels <= qint64(2560) * 1440)
        wanted = 4;
    else if (pixels <= qint64(3840) * 2160)
        wanted = 6;
    return std::clamp(wanted, 1, std::max(1, processorCount));
}

QSize MpvPlayerBackend::probeVideoSize(const QString& path)
{
    return VideoSizeLimit::probeVideoSize(path);
}

MpvPlayerBackend::MpvPlayerBackend(Configuration configuration, QObject* parent)
    : PlayerBackend(parent)
    , m_configuration(std::move(configuration))
    , m_outputTurn(m_configuration.host == Host::NativeWindow ? NativeOutputProbe::shared().join(this, m_configuration.nativeVideoOutput)
                                                              : NativeOutputProbe::Turn::Start)
{
    connect(&m_controller, &MpvController::fileLoaded, this, [this](qint64 entryId) {
        if (m_configuration.host == Host::NativeWindow)
            reportNativeOutput(m_controller.property("current-vo").toByteArray(), true);
        // A file replaced while it opened may still report itself loaded after the next loadfile.
        if (m_loading && entryId == m_loadingEntry)
            std::exchange(m_loading, std::nullopt)->finish(QString());
    });
    connect(&m_controller, &MpvController::fileEnded, this, &MpvPlayerBackend::onFileEnded);
    connect(&m_controller, &MpvController::seekStarted, this, &MpvPlayerBackend::onSeekStarted);
    connect(&m_controller, &MpvController::playbackRestarted, this, &MpvPlayerBackend::onPlaybackRestarted);
    connect(&m_controller, &MpvController::propertyChanged, this, [this](const QString& name, const QVariant& value) {
        if (name == QLatin1String("current-vo"))
            reportNativeOutput(value.toByteArray(), false);
        else if (name == QLatin1String("eof-reached") && value.toBool())
            Q_EMIT playbackEnded();
        else if (name == QLatin1String("video-out-params") && m_renderItem)
            m_renderItem->setSource(displaySize(value.toMap()), m_fillsItem);
    });
    const bool probesOutput = m_outputTurn == NativeOutputProbe::Turn::Probe;
    whenStarted([this, probesOutput] {
        // With looping off and keep-open set, the player rests on the last frame and says so here.
        m_controller.observeProperty("eof-reached");
        if (probesOutput)
            m_controller.observeProperty("current-vo");
        if (m_renderItem)
            m_controller.observeProperty("video-out-params");
    });
    // The item gets its core when the core is made.
    if (m_configuration.host == Host::RenderItem)
        m_renderItem = new VideoRenderItem(MpvHandle());
    m_fillsItem = fillsOutput(m_configuration.extraOptions);
    // Making the core opens libmpv with its hundred-odd dependencies when nothing has yet, which would hold up
    // this thread; it waits for the warm-up instead.
    whenMediaLibrariesReady(this, [this] { startCore(); });
}

void MpvPlayerBackend::startCore()
{
    if (m_controller.isTerminated() || m_controller.isStarted())
        return;
    try {
        m_controller.start(optionsFor(m_configuration, m_outputTurn));
    } catch (const MpvError& error) {
        m_startError = error.localizedDescription();
        tovrani::logError(m_startError, QStringLiteral("Media"));
    }
    if (m_controller.isStarted()) {
        if (m_renderItem)
            m_renderItem->setEngine(m_controller.handle());
        for (const auto& step : std::exchange(m_pendingSteps, {}))
            step();
    } else {
        m_pendingSteps.clear();
    }
    for (const auto& waiter : std::exchange(m_startWaiters, {}))
        waiter.finish(true);
}

void MpvPlayerBackend::whenStarted(std::function<void()> step)
{
    if (m_controller.isStarted())
        step();
    else if (!m_controller.isTerminated() && m_startError.isEmpty())
        m_pendingSteps.push_back(std::move(step));
}

void MpvPlayerBackend::reportNativeOutput(const QByteArray& currentOutput, bool isFinal)
{
    NativeOutputProbe& probe = NativeOutputProbe::shared();
    probe.report(this, m_configuration.nativeVideoOutput, currentOutput);
    // A probe that loaded (or failed) without any output has no answer: the next host tries.
    if (isFinal && currentOutput.isEmpty())
        probe.leave(this);
}

tovrani::Task<> MpvPlayerBackend::startNativeOutput()
{
    QPointer<MpvPlayerBackend> self(this);
    NativeOutputProbe& probe = NativeOutputProbe::shared();
    for (;;) {
        m_outputTurn = probe.join(this, m_configuration.nativeVideoOutput);
        if (m_outputTurn != NativeOutputProbe::Turn::Wait)
            break;
        const PlayerBackendCompletion<bool> answer = probe.wait(this);
        co_await answer.wait();
        if (!self)
            throw tovrani::CancellationError();
        if (m_controller.isTerminated())
            throw MpvError(QStringLiteral("The video player was shut down."));
    }
    m_controller.setProperty("vo", QString::fromLatin1(probe.outputsFor(m_configuration.nativeVideoOutput)));
    if (m_outputTurn == NativeOutputProbe::Turn::Probe)
        m_controller.observeProperty("current-vo");
    m_controller.setProperty("force-window", true);
}

MpvPlayerBackend::~MpvPlayerBackend()
{
    shutdown();
    delete m_renderItem.data();
}

QQuickItem* MpvPlayerBackend::videoItem() const
{
    return m_renderItem.data();
}

tovrani::Task<MediaTrackInfo> MpvPlayerBackend::load(QString path)
{
    QPointer<MpvPlayerBackend> self(this);
    if (!m_controller.isStarted() && !m_controller.isTerminated() && m_startError.isEmpty()) {
        PlayerBackendCompletion<bool> started;
        m_startWaiters.push_back(started);
        const bool isStarted = co_await started.wait();
        if (!self || !isStarted)
            throw tovrani::CancellationError();
    }
    if (!m_startError.isEmpty())
        throw MpvError(m_startError);
    if (m_renderItem && !m_renderItem->isRenderContextReady()) {
        PlayerBackendCompletion<bool> ready;
        connect(m_renderItem, &VideoRenderItem::renderContextReady, this, [ready] { ready.finish(true); });
        m_contextWaiters.push_back(ready);
        const bool isReady = co_await ready.wait();
        if (!self || !isReady)
            throw tovrani::CancellationError();
    }
    if (m_controller.isTerminated())
        throw MpvError(QStringLiteral("The video player was shut down."));
    if (m_outputTurn == NativeOutputProbe::Turn::Wait) {
        tovrani::Task<> started = startNativeOutput();
        co_await std::move(started);
        if (!self)
            throw tovrani::CancellationError();
    }
    // Read before the decoder starts, off the main thread (a file on a slow disk or share can take long).
    const quint64 generation = ++m_loadGeneration;
    auto probe = [path] { return probeVideoSize(path); };
    const QSize videoSize = co_await tovrani::offMain(std::move(probe));
    if (!self || generation != m_loadGeneration)
        throw tovrani::CancellationError();
    if (m_configuration.limitsVideoSize && !VideoSizeLimit::allows(videoSize)) {
        const QString reason =
            QStringLiteral("The file “%1” is not played: %2.").arg(QFileInfo(path).fileName(), VideoSizeLimit::refusalText(videoSize));
        tovrani::logWarn(reason);
        throw MpvError(reason);
    }
    m_controller.setProperty("vd-lavc-threads", decoderThreadCount(videoSize, QThread::idealThreadCount()));
    m_path = path;
    m_hasVideo = false;
    m_loadError.clear();
    // The replaced load wakes up, sees the newer generation and ends cancelled.
    if (m_loading)
        std::exchange(m_loading, std::nullopt)->finish(QString());
    QVariant reply;
    const int error = m_controller.command({QStringLiteral("loadfile"), path, QStringLiteral("replace")}, &reply);
    if (error < 0) {
        m_loadError = MpvController::errorText(error);
    } else {
        m_loadingEntry = reply.toMap().value(QStringLiteral("playlist_entry_id")).toLongLong();
        // Replacing leaves the new file as the playlist's only entry.
        if (m_loadingEntry <= 0)
            m_loadingEntry = m_controller.property("playlist/0/id").toLongLong();
        PlayerBackendCompletion<QString> loading;
        m_loading = loading;
        const QString failure = co_await loading.wait();
        // Once a newer load has begun, the player's state (tracks, errors) is no longer this file's.
        if (!self || generation != m_loadGeneration)
            throw tovrani::CancellationError();
        m_loadError = failure;
    }
    if (!m_loadError.isEmpty()) {
        m_loadError = QStringLiteral("The file “%1” couldn’t be opened (%2).").arg(QFileInfo(path).fileName(), m_loadError);
        throw MpvError(m_loadError);
    }

    MediaTrackInfo info;
    info.durationSeconds = m_controller.property("duration").toDouble();
    for (const QVariant& entry : m_controller.property("track-list").toList()) {
        const QVariantMap track = entry.toMap();
        const QString type = track.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("audio")) {
            info.hasAudio = true;
        } else if (type == QLatin1String("video") && !track.value(QStringLiteral("albumart")).toBool()) {
            if (info.videoTrackCount++ == 0) {
                m_videoTrackId = track.value(QStringLiteral("id")).toLongLong();
                info.nominalFrameRate = track.value(QStringLiteral("demux-fps")).toFloat();
                info.videoSize = QSize(track.value(QStringLiteral("demux-w")).toInt(), track.value(QStringLiteral("demux-h")).toInt());
            }
        }
    }
    m_hasVideo = info.videoTrackCount > 0;
    co_return info;
}

tovrani::Task<> MpvPlayerBackend::prepareFrameRateCap()
{
    if (!m_loadError.isEmpty())
        throw MpvError(m_loadError);
    if (m_path.isEmpty() || m_controller.isTerminated())
        throw MpvError(QStringLiteral("No file is loaded."));
    if (!m_hasVideo)
        throw MpvError(QStringLiteral("The file has no video to limit."));
    co_return;
}

void MpvPlayerBackend::setVideoOnly(bool videoOnly)
{
    whenStarted([this, videoOnly] {
        m_controller.setProperty("vid", m_videoTrackId > 0 ? QVariant(m_videoTrackId) : QVariant(QStringLiteral("auto")));
        const bool playsAudio = !videoOnly && !m_configuration.isSilent;
        m_controller.setProperty("aid", playsAudio ? QStringLiteral("auto") : QStringLiteral("no"));
    });
}

void MpvPlayerBackend::setFrameDuration(std::optional<std::int64_t> frameDurationValue)
{
    // The fps filter keeps one frame per value/60000 s of media time; the caller picks the value from
    // the speed so that the display shows at most its limit of frames per second.
    const QString filter = frameDurationValue ? QStringLiteral("lavfi=[fps=fps=60000/%1]").arg(*frameDurationValue) : QString();
    whenStarted([this, filter] {
        if (filter == m_videoFilter)
            return;
        const int error = m_controller.setProperty("vf", filter);
        if (error < 0)
            tovrani::logWarn(QStringLiteral("Video filter %1 refused: %2").arg(filter, MpvController::errorText(error)));
        else
            m_videoFilter = filter;
    });
}

void MpvPlayerBackend::setSpeed(double speed)
{
    whenStarted([this, speed] { m_controller.setProperty("speed", speed); });
}

void MpvPlayerBackend::play()
{
    m_isPlaying = true;
    whenStarted([this] { m_controller.setProperty("pause", false); });
}

void MpvPlayerBackend::pause()
{
    m_isPlaying = false;
    whenStarted([this] { m_controller.setProperty("pause", true); });
}

void MpvPlayerBackend::seekToStart()
{
    whenStarted([this] {
        if (m_controller.command({QStringLiteral("seek"), 0, QStringLiteral("absolute+exact")}) >= 0)
            ++m_pendingSeeks;
    });
}

void MpvPlayerBackend::setLooping(bool looping)
{
    whenStarted([this, looping] { m_controller.setProperty("loop-file", looping ? QStringLiteral("inf") : QStringLiteral("no")); });
}

void MpvPlayerBackend::setPlayRange(std::optional<std::pair<double, double>> range)
{
    m_playRange = range;
    // mpv's start and end apply to the next file loaded; a loop goes back to the start.
    whenStarted([this, range] {
        m_controller.setProperty("start", range ? QString::number(range->first, 'f', 6) : QStringLiteral("none"));
        m_controller.setProperty("end", range ? QString::number(range->second, 'f', 6) : QStringLiteral("none"));
    });
}

void MpvPlayerBackend::seek(double seconds, bool exact)
{
    const double offset = m_playRange ? m_playRange->first : 0.0;
    double target = std::max(0.0, seconds) + offset;
    if (m_playRange)
        target = std::min(target, m_playRange->second);
    whenStarted([this, target, exact] {
        if (m_controller.command({QStringLiteral("seek"), target, exact ? QStringLiteral("absolute+exact") : QStringLiteral("absolute+keyframes")})
            >= 0)
            ++m_pendingSeeks;
    });
}

double MpvPlayerBackend::position() const
{
    if (!m_controller.isStarted())
        return 0;
    bool ok = false;
    const double time = m_controller.property("time-pos").toDouble(&ok);
    if (!ok)
        return 0;
    return std::max(0.0, time - (m_playRange ? m_playRange->first : 0.0));
}

void MpvPlayerBackend::setMuted(bool muted)
{
    whenStarted([this, muted] { m_controller.setProperty("mute", muted); });
}

void MpvPlayerBackend::onSeekStarted()
{
    // mpv loops a file by seeking back to its start; seeks we asked for are not loops.
    if (m_pendingSeeks > 0)
        --m_pendingSeeks;
    else
        m_isLoopSeek = true;
}

void MpvPlayerBackend::onPlaybackRestarted()
{
    if (!m_isLoopSeek)
        return;
    m_isLoopSeek = false;
    Q_EMIT loopCompleted();
}

void MpvPlayerBackend::onFileEnded(int reason, const QString& errorText, qint64 entryId)
{
    if (reason == MPV_END_FILE_REASON_ERROR && m_configuration.host == Host::NativeWindow)
        reportNativeOutput(m_controller.property("current-vo").toByteArray(), true);
    if (!m_loading || entryId != m_loadingEntry || reason != MPV_END_FILE_REASON_ERROR)
        return;
    std::exchange(m_loading, std::nullopt)->finish(errorText.isEmpty() ? QStringLiteral("unknown error") : errorText);
}

void MpvPlayerBackend::shutdown()
{
    if (m_configuration.host == Host::NativeWindow)
        NativeOutputProbe::shared().leave(this);
    if (m_controller.isTerminated())
        return;
    m_isPlaying = false;
    m_pendingSteps.clear();
    if (m_controller.isStarted())
        m_controller.command({QStringLiteral("stop")});
    m_controller.terminate();
    if (m_renderItem)
        m_renderItem->releaseEngine();
    if (m_loading)
        std::exchange(m_loading, std::nullopt)->finish(QStringLiteral("shut down"));
    for (const auto& waiter : std::exchange(m_contextWaiters, {}))
        waiter.finish(false);
    for (const auto& waiter : std::exchange(m_startWaiters, {}))
        waiter.finish(false);
    for (const auto& snapshot : std::exchange(m_snapshots, {}))
        snapshot.finish({QImage(), QStringLiteral("shut down")});
}

tovrani::Task<QImage> MpvPlayerBackend::snapshot()
{
    if (m_controller.isTerminated() || m_path.isEmpty() || !m_loadError.isEmpty())
        throw MpvError(QStringLiteral("No video is loaded."));
    PlayerBackendCompletion<Frame> pending;
    m_snapshots.push_back(pending);
    m_controller.commandAsync({QStringLiteral("screenshot-raw"), QStringLiteral("video")}, [pending](int error, const QVariant& result) {
        if (error < 0) {
            pending.finish({QImage(), MpvController::errorText(error)});
            return;
        }
        const QVariantMap map = result.toMap();
        const int width = map.value(QStringLiteral("w")).toInt();
        const int height = map.value(QStringLiteral("h")).toInt();
        const qsizetype stride = map.value(QStringLiteral("stride")).toLongLong();
        const QByteArray data = map.value(QStringLiteral("data")).toByteArray();
        if (width <= 0 || height <= 0 || stride < qsizetype(width) * 4 || data.size() < stride * height
            || map.value(QStringLiteral("format")).toString() != QLatin1String("bgr0")) {
            pending.finish({QImage(), QStringLiteral("unexpected frame format")});
            return;
        }
        const QImage image(reinterpret_cast<const uchar*>(data.constData()), width, height, stride, QImage::Format_RGB32);
        pending.finish({image.copy(), QString()});
    });
    const Frame frame = co_await pending.wait();
    std::erase_if(m_snapshots, [](const auto& snapshot) { return snapshot.isFinished(); });
    if (!frame.errorText.isEmpty())
        throw MpvError(QStringLiteral("Could not capture the video frame (%1).").arg(frame.errorText));
    co_return frame.image;
}

} // namespace platform
