/*
 * Test data builders, event loop helpers and two fakes shared by the agent's tests. The builders
 * give playlist items and queues with fixed default values, and pump and advance drive the Qt
 * event loop and a fake clock by hand. The fakes do no real work: they keep counts and plain state
 * that a test sets beforehand and reads afterwards.
 */
#pragma once

#include "Lumaveil/Playback/PlayerManager.h"
#include "Lumaveil/Playback/SharedSettings.h"
#include "LumaveilKit/Daemon/DaemonManager.h"
#include "LumaveilWallpaper/DisplayPlayer.h"
#include "Platform/Screens/FakeScreenProvider.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace agenttest {

inline lumaveil::PlaylistItem item(const QString& id, const QString& path = QStringLiteral("/videos/clip.mov"))
{
    lumaveil::PlaylistItem result;
    result.lumaveilId = id;
    result.title = id;
    result.url = QUrl::fromLocalFile(path);
    result.thumbnailUrl = QUrl::fromLocalFile(QStringLiteral("/videos/thumb.png"));
    result.appVersion = QStringLiteral("1.0");
    return result;
}

inline lumaveil::PlayerQueue queue(std::vector<lumaveil::PlaylistItem> items, lumaveil::PlaybackMode mode = lumaveil::PlaybackMode::loops(1))
{
    lumaveil::PlayerQueue result;
    result.items = std::move(items);
    result.playbackMode = mode;
    return result;
}

// Lets queued deliveries (suite notices, resumed coroutines) run.
inline void pump()
{
    // Several rounds, because handling one event can post another that a single round may leave
    // waiting.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Time moves in steps of at most 10 ms with a pump after each, so work that one step sets off can
// start its own timer before the next step. 25 ms runs as 10, 10 and 5; zero only pumps.
inline void advance(tovrani::FakeClock& clock, int ms)
{
    pump();
    for (int step = 0; step < ms; step += 10) {
        clock.advance(tovrani::Milliseconds(std::min(10, ms - step)));
        pump();
    }
}

// A helper-daemon manager whose status the test sets; a status check counts and, when `reported` is set,
// reports that status at once.
struct FakeDaemonManager : lumaveil::DaemonManaging {
    tovrani::Published<lumaveil::DaemonStatus> current{lumaveil::DaemonStatus::notRegistered};
    std::optional<lumaveil::DaemonStatus> reported;
    int updates = 0;

    lumaveil::DaemonStatus status() const override { return current.value(); }
    tovrani::Publisher<lumaveil::DaemonStatus> statusPublisher() const override { return current.publisher(); }
    tovrani::Task<> reinstall() override { co_return; }
    tovrani::Task<> updateStatus() override
    {
        ++updates;
        // Without a reported status the check is counted and the current status stays as it was.
        if (reported)
            current = *reported;
        co_return;
    }
    tovrani::Task<> uninstall() override { co_return; }
    tovrani::Task<bool> fixLegacyFilePermissions() override { co_return true; }
    tovrani::Task<bool> killIdleassetsd() override { co_return true; }
};

// A display player that records what the coordinator asks of it.
struct FakePlayer : lumaveil::DisplayPlayer {
    struct Log {
        int created = 0;
        int destroyed = 0;
        int timerSchedules = 0;
        int screenUpdates = 0;
        int captures = 0;
    };
    // The parameter hides the member and is already moved from when the body runs, so the count
    // must go through this->log.
    FakePlayer(std::shared_ptr<Log> log, bool primary) : log(std::move(log)), primary(primary) { ++this->log->created; }
    bool isPrimary() const override { return primary; }
    void setIsPrimary(bool value) override { primary = value; }
    void setViewPrimary(bool value) override { viewPrimary = value; }
    bool isDestroyed() const override { return destroyed; }
    void destroy() override
    {
        // A repeated destroy is not counted again.
        if (!destroyed)
            ++log->destroyed;
        destroyed = true;
    }
    void updateScreen(const platform::ScreenRef&) override { ++log->screenUpdates; }
    void scheduleAdvanceTimer() override { ++log->timerSchedules; }
    tovrani::Task<> captureSnapshot() override
    {
        ++log->captures;
        co_return;
    }
    // Shared with the test, so the counts can still be read after the player is gone.
    std::shared_ptr<Log> log;
    bool primary;
    bool viewPrimary = false;
    bool destroyed = false;
};

} // namespace agenttest
