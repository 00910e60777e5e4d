#pragma once

#include "TovraniFoundation/Concurrency/Task.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

class QQuickItem;

namespace platform {

// What loading a file tells about its media.
struct MediaTrackInfo {
    int videoTrackCount = 0;
    bool hasAudio = false;
    double durationSeconds = 0;
    float nominalFrameRate = 0;
    // 0 when the container does not say.
    double minFrameDurationSeconds = 0;
    QSize videoSize;
};

// The engine behind a looping video view: one player that plays one file in a gapless loop. Every call
// and every signal happens on the main thread. The real engine is MpvPlayerBackend; PlayerBackendFake
// records calls so the view's logic is tested without a display.
class PlayerBackend : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Opens `path` paused and loads its properties. Throws when the file cannot be read.
    virtual tovrani::Task<MediaTrackInfo> load(QString path) = 0;
    // Readies the frame-rate cap for the loaded file. Throws when the cap cannot be built.
    virtual tovrani::Task<> prepareFrameRateCap() = 0;

    // true plays the first video track alone; false plays the file as it is, audio included.
    virtual void setVideoOnly(bool videoOnly) = 0;
    // Shows one frame per `frameDurationValue`/60000 s of media; none shows every frame.
    virtual void setFrameDuration(std::optional<std::int64_t> frameDurationValue) = 0;
    // The rate used whenever the player plays.
    virtual void setSpeed(double speed) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual bool isPlaying() const = 0;
    virtual void seekToStart() = 0;
    // Turns the gapless loop on (the default) or off.
    virtual void setLooping(bool looping) = 0;
    // Stops all decoding for good.
    virtual void shutdown() = 0;
    virtual bool isShutDown() const = 0;

    // The current frame at the video's own size.
    virtual tovrani::Task<QImage> snapshot() = 0;

    // The item that shows the video inside Qt Quick, when this engine renders through one.
    virtual QQuickItem* videoItem() const { return nullptr; }

    // Editing controls (the editor's preview); engines without them ignore the calls.
    // Plays only [first, second) seconds of the file, as if that part were the whole file; set before load().
    virtual void setPlayRange(std::optional<std::pair<double, double>> range) { (void)range; }
    // Moves to `seconds` of the (ranged) file: to that exact frame, or to the key frame before it.
    virtual void seek(double seconds, bool exact)
    {
        (void)exact;
        if (seconds <= 0)
            seekToStart();
    }
    // Seconds into the (ranged) file; 0 when unknown.
    virtual double position() const { return 0; }
    // Silences the file's audio (when it is played at all) without dropping the track.
    virtual void setMuted(bool muted) { (void)muted; }

Q_SIGNALS:
    // The player went back to the start at the end of the file.
    void loopCompleted();
    // Playback reached the end and stopped there (looping off).
    void playbackEnded();
};

} // namespace platform
