/*
 * Wires working managers to a temporary settings directory, so a test can drive a view model and
 * then read the recorded commands or the stored configuration. NowPlayingWorld owns the parts and
 * builds them in order: screens and stored configuration first, then the player, then the playlist
 * manager that asks the player for its selected display. The two manager subclasses note a call
 * and pass it on to their base.
 */
#pragma once

// A temporary suite, two fake screens, fake time, a player manager and a playlist manager around the
// now-playing views' models.

#include "Lumaveil/App/NowPlaying/NowPlayingContext.h"
#include "Lumaveil/App/Playlists/PlaylistManager.h"
#include "Lumaveil/Playback/PlayerManager.h"
#include "Platform/Log/LogSink.h"
#include "Platform/Screens/FakeScreenProvider.h"

#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace lumaveil::nowplayingtest {

// Fixed ids, so a queue keyed by one of them belongs to the screen that NowPlayingWorld builds
// with the same id.
inline const QUuid u1("{10000000-0000-4000-8000-000000000001}");
inline const QUuid u2("{20000000-0000-4000-8000-000000000002}");

inline PlaylistItem item(const QString& id)
{
    return PlaylistItem{id, "Title " + id, QUrl("file:///v/" + id + ".mov"), QUrl("file:///t/" + id + ".png"), LumaveilType::video, "1.0",
        std::nullopt, std::nullopt};
}

// The index is stored as given, without a check against the number of ids.
inline PlayerQueue queueOf(std::initializer_list<const char*> ids, std::int64_t index = 0)
{
    PlayerQueue queue;
    for (const char* id : ids)
        queue.items.push_back(item(QString::fromUtf8(id)));
    queue.index = index;
    return queue;
}

// Records the commands the views send, then carries them out.
class RecordingPlayerManager : public PlayerManager {
public:
    using PlayerManager::PlayerManager;
    std::vector<QString> calls;

    // The bool prints as 1 or 0 and the id without braces, so expected strings in tests must use
    // that form.
    void setShuffled(bool shuffled, const QUuid& display) override
    {
        calls.push_back(QStringLiteral("setShuffled(%1, %2)").arg(shuffled).arg(display.toString(QUuid::WithoutBraces)));
        PlayerManager::setShuffled(shuffled, display);
    }
    // Overriding just one overload would hide the other from callers that hold a
    // RecordingPlayerManager, as NowPlayingWorld::player does.
    void setShuffled(bool shuffled) override
    {
        calls.push_back(QStringLiteral("setShuffled(%1)").arg(shuffled));
        PlayerManager::setShuffled(shuffled);
    }
    void togglePlayerDisabled(const QUuid& display) override
    {
        calls.push_back(QStringLiteral("togglePlayerDisabled(%1)").arg(display.toString(QUuid::WithoutBraces)));
        PlayerManager::togglePlayerDisabled(display);
    }
    void setPlaybackMode(const PlaybackMode& mode, const QUuid& display) override
    {
        calls.push_back(QStringLiteral("setPlaybackMode(%1, %2)").arg(mode.label(), display.toString(QUuid::WithoutBraces)));
        PlayerManager::setPlaybackMode(mode, display);
    }
    void setPlaybackMode(const PlaybackMode& mode) override
    {
        calls.push_back(QStringLiteral("setPlaybackMode(%1)").arg(mode.label()));
        PlayerManager::setPlaybackMode(mode);
    }
};

class CountingPlaylistManager : public PlaylistManager {
public:
    using PlaylistManager::PlaylistManager;
    int advanceCount = 0;
    int previousCount = 0;
    void advance() override
    {
        ++advanceCount;
        PlaylistManager::advance();
    }
    void previous() override
    {
        ++previousCount;
        PlaylistManager::previous();
    }
};

// Members are destroyed in reverse order, so the scope goes before the managers and these before
// the clock, screens and suite they were built with. The directory is declared first because the
// suite takes its path.
struct NowPlayingWorld {
    QTemporaryDir dir;
    platform::UserDefaults suite{"suite", dir.path()};
    PlayerConfigurationKey key = SharedSettings::makePlayerConfigurationKey(suite);
    platform::FakeScreenProvider screens;
    tovrani::FakeClock clock;
    platform::ScreenRef s1;
    platform::ScreenRef s2;
    std::unique_ptr<RecordingPlayerManager> player;
    std::unique_ptr<CountingPlaylistManager> playlists;
    std::unique_ptr<NowPlayingContextScope> scope;
    platform::ScopedLogCapture logs;

    explicit NowPlayingWorld(std::optional<PlayerConfiguration> stored = {}, QString name1 = "DUMMY0", QString name2 = "DUMMY1")
        : s1(platform::FakeScreenProvider::makeScreen(name1, u1))
        , s2(platform::FakeScreenProvider::makeScreen(name2, u2, QRect(1920, 0, 1920, 1080)))
    {
        screens.setScreens({s1, s2});
        if (stored)
            key.set(*stored);
        player = std::make_unique<RecordingPlayerManager>(suite, true, screens, clock);
        PlaylistManager::Options options;
        options.artworkDirectory = dir.filePath("artwork");
        // Asks the player at each call, so a later selectPlayer is seen.
        options.selectedPlayerID = [this] { return player->selectedPlayerID().value(); };
        options.track = [](const QString&, const std::optional<QVariantMap>&) {};
        playlists = std::make_unique<CountingPlaylistManager>(suite, options);
        scope = std::make_unique<NowPlayingContextScope>(context());
    }
    // The world keeps ownership, so tests declare it before the models they build from this
    // context.
    NowPlayingContext context() { return NowPlayingContext{player.get(), playlists.get()}; }
    // Reads the settings key rather than the player's own copy, so an expectation on it shows that
    // the change was saved.
    PlayerConfiguration stored() const { return key.value(); }
};

inline PlayerConfiguration individualWith(DisplayQueues queues)
{
    PlayerConfiguration c;
    c.mode = DisplayMode::individual;
    c.individual = std::move(queues);
    return c;
}

} // namespace lumaveil::nowplayingtest
