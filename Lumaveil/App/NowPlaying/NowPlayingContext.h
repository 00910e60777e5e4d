#pragma once

// What the now-playing bar and its panel reach: the player manager they mirror and drive, and the
// playlist manager that steps the queues and names the playlists. The program's shared managers,
// unless a test installs others first.

#include <optional>

namespace lumaveil {

class PlayerManager;
class PlaylistManager;

struct NowPlayingContext {
    PlayerManager* player = nullptr;
    PlaylistManager* playlists = nullptr;

    // The installed context, else PlayerManager::shared() and PlaylistManager::shared().
    static NowPlayingContext shared();
};

// Installs a context for as long as it lives (tests); views made meanwhile use it.
class NowPlayingContextScope {
public:
    explicit NowPlayingContextScope(NowPlayingContext context);
    ~NowPlayingContextScope();
    NowPlayingContextScope(const NowPlayingContextScope&) = delete;
    NowPlayingContextScope& operator=(const NowPlayingContextScope&) = delete;

private:
    std::optional<NowPlayingContext> m_previous;
};

} // namespace lumaveil
