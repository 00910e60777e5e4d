#pragma once
// What the playlist pages reach: the playlist manager, the router, the profile's favourites, the
// display arrangement and the system beep. The application's own by default; tests install theirs.
#include "Lumaveil/Playback/PlayerArrangement.h"
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/Publisher.h"

#include <functional>
#include <optional>

namespace lumaveil {

class PlaylistManager;
class Router;

struct PlaylistPageServices {
    PlaylistManager* playlists = nullptr;
    Router* router = nullptr;
    std::function<bool(const QString& lumaveilId)> isFavorite;
    std::function<tovrani::Task<>(QString lumaveilId)> toggleFavorite;
    std::function<tovrani::Publisher<PlayerArrangement>()> arrangement;
    std::function<void()> beep;

    // The installed services, else the application's (AppServices, the window's router, PlayerManager).
    static PlaylistPageServices current();
    static void install(std::optional<PlaylistPageServices> services);
};

} // namespace lumaveil
