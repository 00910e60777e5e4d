/*
 * Keeps one process-wide optional context that shared() prefers over the managers' singletons; a
 * scope swaps it in and later restores what was there.
 */
#include "Lumaveil/App/NowPlaying/NowPlayingContext.h"

#include "Lumaveil/App/Playlists/PlaylistManager.h"
#include "Lumaveil/Playback/PlayerManager.h"

namespace lumaveil {

namespace {
std::optional<NowPlayingContext>& installed()
{
    static std::optional<NowPlayingContext> context;
    return context;
}
} // namespace

NowPlayingContext NowPlayingContext::shared()
{
    if (installed())
        return *installed();
    return NowPlayingContext{&PlayerManager::shared(), &PlaylistManager::shared()};
}

// The old value is copied before the body overwrites it, so nested scopes must end in reverse
// order.
NowPlayingContextScope::NowPlayingContextScope(NowPlayingContext context) : m_previous(installed())
{
    installed() = context;
}

NowPlayingContextScope::~NowPlayingContextScope()
{
    installed() = m_previous;
}

} // namespace lumaveil
