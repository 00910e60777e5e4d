/*
 * Hands the playlist pages one bundle of services: a copy of the installed set or, without one, a
 * bundle wired to the running application. An installed set replaces the defaults as a whole, so
 * members left empty in it stay empty. Installing nullopt brings the application's services back.
 */
#include "Lumaveil/App/Playlists/PlaylistPageServices.h"

#include "Lumaveil/App/Playlists/PlaylistManager.h"
#include "Lumaveil/App/Root/AppShell.h"
#include "Lumaveil/App/Routing/Router.h"
#include "Lumaveil/App/Services/AppServices.h"
#include "Lumaveil/Playback/PlayerManager.h"
#include "LumaveilKit/Profile/ProfileManager.h"
#include "Platform/Screens/SystemBeep.h"

namespace lumaveil {

namespace {
std::optional<PlaylistPageServices>& installed()
{
    static std::optional<PlaylistPageServices> services;
    return services;
}

ProfileManager* profileManager()
{
    return AppServices::hasShared() ? AppServices::shared().profileManager() : nullptr;
}
} // namespace

void PlaylistPageServices::install(std::optional<PlaylistPageServices> services)
{
    installed() = std::move(services);
}

PlaylistPageServices PlaylistPageServices::current()
{
    if (installed())
        return *installed();
    PlaylistPageServices services;
    services.playlists = &PlaylistManager::shared();
    // The shell's router comes before the shared services' one; with neither, the pointer stays
    // null.
    if (AppShell* shell = AppShell::shared())
        services.router = &shell->router();
    else if (AppServices::hasShared())
        services.router = &AppServices::shared().router();
    services.isFavorite = [](const QString& id) {
        ProfileManager* profile = profileManager();
        return profile && profile->isFavorite(id);
    };
    // The id is taken by value because the coroutine may still need it after its caller has
    // returned.
    services.toggleFavorite = [](QString id) -> tovrani::Task<> {
        if (ProfileManager* profile = profileManager())
            co_await profile->toggleFavorite(std::move(id));
    };
    services.arrangement = [] { return PlayerManager::shared().current().publisher(); };
    services.beep = [] { platform::systemBeep(); };
    return services;
}

} // namespace lumaveil
