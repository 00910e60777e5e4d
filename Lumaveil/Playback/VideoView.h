#pragma once

#include "Platform/Media/PlayerBackend.h"
#include "TovraniFoundation/Concurrency/CancellationToken.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <QImage>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QQuickItem;

namespace lumaveil {

// Plays one local video file in an endless, gapless loop at a speed from 0.5 to 1.5, showing at most
// 30 frames per second. Created, used and disposed on the main thread. The engine behind it is a
// platform::PlayerBackend: mpv in a native window (the agent's desktop windows), mpv inside a Qt Quick
// item (previews in the app), or a fake in tests.
class VideoView : public QObject {
    Q_OBJECT

public:
    static constexpr double minimumSpeed = 0.5;
    static constexpr double maximumSpeed = 1.5;
    static constexpr double frameRateLimit = 30.0;
    static constexpr double uncappedRateBound = 30.001;
    static constexpr std::int64_t frameDurationTimescale = 60000;

    // How a view plays beyond the defaults of a looping wallpaper (the editor's preview).
    struct Options {
        // false shows every frame, whatever the rate.
        bool capsFrameRate = true;
        // true keeps the file's audio (still subject to the engine's silence and setMuted()).
        bool playsAudio = false;
        // Plays only [first, second) seconds of the file.
        std::optional<std::pair<double, double>> playRange;
    };

    // Starts preparing `url` at once; playback waits for play().
    VideoView(const QUrl& url, double playbackSpeed, std::unique_ptr<platform::PlayerBackend> backend, QObject* parent = nullptr);
    VideoView(const QUrl& url, double playbackSpeed, std::unique_ptr<platform::PlayerBackend> backend, Options options, QObject* parent = nullptr);
    ~VideoView() override;

    // A speed within 0.5...1.5 as it is; anything else, not-a-number included, as 1.0.
    static double heldSpeed(double speed);
    // The larger of the nominal rate and the rate implied by the shortest frame; none when neither is known.
    static std::optional<float> effectiveFrameRate(float nominalFrameRate, double minFrameDurationSeconds);
    // The capped frame duration at `speed`, in 1/60000 s of media.
    static std::int64_t cappedFrameDurationValue(double speed);

    // Starts, or restarts, preparing a file; returns at once. Nothing once disposed.
    virtual void prepare(const QUrl& url);
    // false when disposed or when the speed would need a frame-rate cap that could not be prepared.
    virtual bool setPlaybackSpeed(double speed);
    virtual void reportPlaybackError(const QString& message);
    virtual void play();
    virtual void pause();
    virtual void stop();
    // Re-reads isPrimaryPlayer: only a primary view reports completed loops.
    virtual void updateLoopCountObservation();
    virtual void updatePlaybackComposition();
    virtual void applyPlaybackComposition();
    // Tears playback down for good: preparation cancelled, callbacks dropped, decoding stopped.
    virtual void dispose();
    // The frame on screen now, at the video's size. Throws when nothing is loaded.
    virtual tovrani::Task<QImage> getSnapshot();

    // Editing controls, applied once the player is installed (seeks before that are dropped).
    void seek(double seconds, bool exact = true);
    // Seconds into the played range; 0 before the player is installed.
    double position() const;
    void setMuted(bool muted);
    // false lets playback stop at the end (playbackEnded()); true loops again.
    void setLooping(bool looping);
    bool isLooping() const { return m_isLooping; }
    bool isPlaying() const { return m_isPlayerInstalled && m_backend && m_backend->isPlaying(); }
    const Options& options() const { return m_options; }

    double playbackSpeed() const { return m_playbackSpeed; }
    std::optional<float> sourceFrameRate() const { return m_sourceFrameRate; }
    bool hasFrameRateCap() const { return m_hasCompositionTemplate; }
    // The frame duration every loop plays through now (1/60000 s units); none when uncapped.
    std::optional<std::int64_t> playbackFrameDuration() const { return m_playbackComposition; }
    bool wantsPlayback() const { return m_wantsPlayback; }
    bool hasPendingPlay() const { return m_pendingPlay; }
    bool isDisposed() const { return m_isDisposed; }
    bool hasPlayer() const { return m_isPlayerInstalled; }
    // The file being prepared or played; empty when none.
    QUrl asset() const { return m_asset; }
    bool playsVideoOnly() const { return m_playsVideoOnly; }
    platform::PlayerBackend* backend() const { return m_backend.get(); }
    // The Qt Quick item showing the video, when the engine renders through one.
    QQuickItem* videoItem() const;

    // Set by the owner.
    bool isPrimaryPlayer = false;
    std::function<void()> onLoopCompleted;
    std::function<void(const QString&)> onPlaybackError;

Q_SIGNALS:
    // The player was installed (preparation ended with a player).
    void playerInstalled();
    // Playback stopped at the end of the (ranged) file, looping being off.
    void playbackEnded();

private:
    static tovrani::Task<> runPreparation(QPointer<VideoView> view, tovrani::CancellationToken token, QUrl url);
    void installPlayer(std::optional<float> rate, bool hasTemplate, bool videoOnly);
    void loopCountDidChange();

    Options m_options;
    bool m_isLooping = true;
    std::optional<bool> m_muted;
    double m_playbackSpeed = 1.0;
    std::optional<float> m_sourceFrameRate;
    bool m_hasCompositionTemplate = false;
    std::optional<std::int64_t> m_playbackComposition;
    std::optional<std::int64_t> m_appliedComposition;
    bool m_hasAppliedComposition = false;
    bool m_wantsPlayback = false;
    std::unique_ptr<platform::PlayerBackend> m_backend;
    bool m_isPlayerInstalled = false;
    bool m_playsVideoOnly = false;
    QUrl m_asset;
    std::optional<tovrani::CancellationToken> m_prepareTask;
    bool m_pendingPlay = false;
    bool m_isDisposed = false;
    QMetaObject::Connection m_loopCountObserver;
};

} // namespace lumaveil
