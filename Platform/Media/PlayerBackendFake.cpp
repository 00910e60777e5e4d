/*
 * Stands in for a real player by writing down what it is told and answering from scripted fields.
 * load() and prepareFrameRateCap() record the call first, then suspend in waitForRelease(), and
 * only afterwards look at the scripted failures. With finishesAtOnce off they stay suspended until
 * release() or shutdown(), so a test can act while they are pending.
 */
#include "Platform/Media/PlayerBackendFake.h"

#include "Platform/Media/MpvController.h"

#include <QPointer>
#include <QTimer>

namespace platform {

void PlayerBackendFake::release()
{
    // The list is emptied as it is taken, so a later release() only reaches calls that began
    // waiting since.
    for (const auto& waiter : std::exchange(m_waiters, {}))
        waiter.finish(true);
}

tovrani::Task<> PlayerBackendFake::waitForRelease()
{
    // Even a quick fake finishes on a later turn of the event loop, as the engine does.
    struct NextTurn {
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) const
        {
            tovrani::runOnMain([handle] { handle.resume(); });
        }
        void await_resume() const noexcept {}
    };
    if (finishesAtOnce) {
        NextTurn nextTurn;
        co_await nextTurn;
        co_return;
    }
    PlayerBackendCompletion<bool> waiter;
    // The stored copy shares its state with the local one, so finishing it in release() wakes this
    // coroutine. Nothing after the await touches the fake, which may be gone by then.
    m_waiters.push_back(waiter);
    co_await waiter.wait();
}

tovrani::Task<MediaTrackInfo> PlayerBackendFake::load(QString path)
{
    QPointer<PlayerBackendFake> self(this);
    ++loadCount;
    calls << QStringLiteral("load");
    loadedPath = path;
    co_await waitForRelease();
    // The fake can be deleted while the call is suspended; no member may be read before this
    // check.
    if (!self)
        throw tovrani::CancellationError();
    if (!loadFailure.isEmpty())
        throw MpvError(loadFailure);
    const MediaTrackInfo loaded = info;
    co_return loaded;
}

tovrani::Task<> PlayerBackendFake::prepareFrameRateCap()
{
    QPointer<PlayerBackendFake> self(this);
    ++capRequestCount;
    calls << QStringLiteral("prepareFrameRateCap");
    co_await waitForRelease();
    if (!self)
        throw tovrani::CancellationError();
    if (!capFailure.isEmpty())
        throw MpvError(capFailure);
    // A scripted load failure fails the cap too, but capFailure wins when both are set.
    if (!loadFailure.isEmpty())
        throw MpvError(loadFailure);
}

void PlayerBackendFake::setVideoOnly(bool value)
{
    calls << QStringLiteral("setVideoOnly");
    videoOnly = value;
}

void PlayerBackendFake::setFrameDuration(std::optional<std::int64_t> value)
{
    calls << QStringLiteral("setFrameDuration");
    // Counts real changes only: setting 1000 twice from none adds one, though both calls are
    // recorded.
    if (value != frameDurationValue)
        ++frameDurationChanges;
    frameDurationValue = value;
}

void PlayerBackendFake::setSpeed(double value)
{
    calls << QStringLiteral("setSpeed");
    speed = value;
}

void PlayerBackendFake::play()
{
    calls << QStringLiteral("play");
    playing = true;
}

void PlayerBackendFake::pause()
{
    calls << QStringLiteral("pause");
    playing = false;
}

void PlayerBackendFake::seekToStart()
{
    calls << QStringLiteral("seekToStart");
    ++seekCount;
}

void PlayerBackendFake::setLooping(bool value)
{
    looping = value;
}

void PlayerBackendFake::shutdown()
{
    calls << QStringLiteral("shutdown");
    shutDown = true;
    playing = false;
    // Calls still waiting resume here, and end as scripted rather than as cancelled.
    release();
}

tovrani::Task<QImage> PlayerBackendFake::snapshot()
{
    if (shutDown || frame.isNull())
        throw MpvError(QStringLiteral("No video is loaded."));
    QImage grabbed = frame;
    co_return grabbed;
}

} // namespace platform

namespace platform {

void PlayerBackendFake::setPlayRange(std::optional<std::pair<double, double>> range)
{
    calls << QStringLiteral("setPlayRange");
    playRange = range;
}

void PlayerBackendFake::seek(double seconds, bool exact)
{
    // seek(2.5, true) records "seekExact" and makes position() return 2.5 at once.
    calls << (exact ? QStringLiteral("seekExact") : QStringLiteral("seek"));
    lastSeek = std::pair(seconds, exact);
    currentPosition = seconds;
    ++seekCount;
}

void PlayerBackendFake::setMuted(bool value)
{
    muted = value;
}

} // namespace platform
