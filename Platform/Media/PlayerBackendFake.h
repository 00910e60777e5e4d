#pragma once

#include "Platform/Media/PlayerBackend.h"
#include "Platform/Media/PlayerBackendCompletion.h"

#include <QStringList>

#include <exception>
#include <vector>

namespace platform {

// A scripted player for tests: load() and prepareFrameRateCap() finish on the next turn of the event
// loop, or when the test releases them; every call is recorded.
class PlayerBackendFake : public PlayerBackend {
    Q_OBJECT

public:
    using PlayerBackend::PlayerBackend;

    // Scripted outcomes.
    MediaTrackInfo info;
    QString loadFailure;
    QString capFailure;
    bool finishesAtOnce = true;
    QImage frame;

    // Recorded state.
    QString loadedPath;
    int loadCount = 0;
    int capRequestCount = 0;
    std::optional<bool> videoOnly;
    std::optional<std::int64_t> frameDurationValue;
    int frameDurationChanges = 0;
    double speed = 1.0;
    bool playing = false;
    bool looping = true;
    int seekCount = 0;
    std::optional<std::pair<double, double>> playRange;
    // The last seek(): seconds and whether it was exact.
    std::optional<std::pair<double, bool>> lastSeek;
    double currentPosition = 0;
    bool muted = false;
    bool shutDown = false;
    QStringList calls;

    // The rate the player runs at now: the speed while playing, 0 while paused.
    double rate() const { return playing ? speed : 0.0; }

    // Finishes the waiting load() and prepareFrameRateCap() calls.
    void release();
    void completeLoop() { Q_EMIT loopCompleted(); }
    // Plays to the end with looping off: rests there and reports it.
    void reachEnd()
    {
        playing = false;
        Q_EMIT playbackEnded();
    }

    tovrani::Task<MediaTrackInfo> load(QString path) override;
    tovrani::Task<> prepareFrameRateCap() override;
    void setVideoOnly(bool value) override;
    void setFrameDuration(std::optional<std::int64_t> value) override;
    void setSpeed(double value) override;
    void play() override;
    void pause() override;
    bool isPlaying() const override { return playing; }
    void seekToStart() override;
    void setLooping(bool value) override;
    void shutdown() override;
    bool isShutDown() const override { return shutDown; }
    tovrani::Task<QImage> snapshot() override;
    void setPlayRange(std::optional<std::pair<double, double>> range) override;
    void seek(double seconds, bool exact) override;
    double position() const override { return currentPosition; }
    void setMuted(bool value) override;

private:
    tovrani::Task<> waitForRelease();
    std::vector<PlayerBackendCompletion<bool>> m_waiters;
};

} // namespace platform
