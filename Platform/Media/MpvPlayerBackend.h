#pragma once

#include "Platform/Media/MpvController.h"
#include "Platform/Media/NativeOutputProbe.h"
#include "Platform/Media/PlayerBackend.h"
#include "Platform/Media/PlayerBackendCompletion.h"

#include <QPointer>
#include <QSize>

#include <functional>
#include <vector>

namespace platform {

class VideoRenderItem;

// The looping player over libmpv. Hosts: a native window that mpv draws into itself (hardware decoding
// where the machine has it), a Qt Quick item over mpv's OpenGL render API, or no output at all.
// The mpv core is made once the media libraries are open (at once when they already are): commands given
// before that are kept and sent in order, and load() waits for it.
class MpvPlayerBackend : public PlayerBackend {
    Q_OBJECT

public:
    enum class Host { NativeWindow, RenderItem, Headless };

    struct Configuration {
        Host host = Host::RenderItem;
        // The native window mpv draws into (Host::NativeWindow).
        quintptr windowId = 0;
        // mpv's video outputs for the native window, first working one wins.
        QByteArray nativeVideoOutput = "gpu,x11";
        QByteArray hardwareDecoding = "auto-safe";
        // Never plays audio, even when the file is played as it is.
        bool isSilent = false;
        // Refuses files whose video is larger than VideoSizeLimit allows (read from the header before
        // loading): previews and quick looks.
        bool limitsVideoSize = false;
        // Further mpv options, set last.
        MpvController::Options extraOptions;
    };

    explicit MpvPlayerBackend(Configuration configuration, QObject* parent = nullptr);
    ~MpvPlayerBackend() override;

    tovrani::Task<MediaTrackInfo> load(QString path) override;
    tovrani::Task<> prepareFrameRateCap() override;
    void setVideoOnly(bool videoOnly) override;
    void setFrameDuration(std::optional<std::int64_t> frameDurationValue) override;
    void setSpeed(double speed) override;
    void play() override;
    void pause() override;
    bool isPlaying() const override { return m_isPlaying; }
    void seekToStart() override;
    void setLooping(bool looping) override;
    void shutdown() override;
    bool isShutDown() const override { return m_controller.isTerminated(); }
    tovrani::Task<QImage> snapshot() override;
    QQuickItem* videoItem() const override;
    void setPlayRange(std::optional<std::pair<double, double>> range) override;
    void seek(double seconds, bool exact) override;
    double position() const override;
    void setMuted(bool muted) override;

    // Decoder threads for a video of `videoSize` on a machine with `processorCount` processors: a few up
    // to 1080p, more for larger frames, never more than the machine has. An unknown size counts as 1080p.
    // (Left alone, each decoder starts processors + 1 threads, each with its frame buffers.)
    static int decoderThreadCount(QSize videoSize, int processorCount);
    // The coded size of the first video stream from the container header; empty when unknown.
    static QSize probeVideoSize(const QString& path);

    MpvController& controller() { return m_controller; }
    // Whether the mpv core exists (it is made once the media libraries are open).
    bool isStarted() const { return m_controller.isStarted(); }
    // The video filter chain now in use (empty without a frame-rate cap).
    QString videoFilter() const { return m_videoFilter; }

private:
    static MpvController::Options optionsFor(const Configuration& configuration, NativeOutputProbe::Turn outputTurn);
    // Makes the core and sends what was asked of it meanwhile.
    void startCore();
    // Runs `step` now when the core exists, else once it does; never after shutdown.
    void whenStarted(std::function<void()> step);
    // Native hosts that waited for another host's output probe pick their output before the first load.
    tovrani::Task<> startNativeOutput();
    void reportNativeOutput(const QByteArray& currentOutput, bool isFinal);
    void onSeekStarted();
    void onPlaybackRestarted();
    void onFileEnded(int reason, const QString& errorText, qint64 entryId);

    Configuration m_configuration;
    // A host that waits for another one's output probe (Turn::Wait) picks its output on its first load.
    NativeOutputProbe::Turn m_outputTurn;
    MpvController m_controller;
    QPointer<VideoRenderItem> m_renderItem;
    // The video is cropped to fill the item (else it fits inside it).
    bool m_fillsItem = true;
    // The load waiting for its file: it ends with that file's playlist entry alone.
    std::optional<PlayerBackendCompletion<QString>> m_loading;
    qint64 m_loadingEntry = 0;
    bool m_hasVideo = false;
    QString m_loadError;
    QString m_path;
    quint64 m_loadGeneration = 0;
    qlonglong m_videoTrackId = 0;
    bool m_isPlaying = false;
    int m_pendingSeeks = 0;
    bool m_isLoopSeek = false;
    QString m_videoFilter;
    std::optional<std::pair<double, double>> m_playRange;
    struct Frame {
        QImage image;
        QString errorText;
    };
    std::vector<PlayerBackendCompletion<Frame>> m_snapshots;
    std::vector<PlayerBackendCompletion<bool>> m_contextWaiters;
    std::vector<std::function<void()>> m_pendingSteps;
    std::vector<PlayerBackendCompletion<bool>> m_startWaiters;
    // Why the core could not be made; load() fails with it.
    QString m_startError;
};

} // namespace platform
