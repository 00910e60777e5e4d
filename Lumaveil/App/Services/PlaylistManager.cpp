/*
 * Keeps one shared instance that holds the library and the latest favourites value, replacing that
 * value and emitting favoritesChanged() on each delivery.
 */
#include "Lumaveil/App/Services/PlaylistManager.h"

namespace lumaveil {

PlaylistManager& PlaylistManager::shared()
{
    static PlaylistManager* manager = new PlaylistManager;
    return *manager;
}

void PlaylistManager::configure(Library& library, tovrani::Publisher<Favorites> favorites)
{
    m_library = &library;
    m_subscription = favorites.sink([this](const Favorites& value) {
        m_favorites = value;
        Q_EMIT favoritesChanged();
    });
}

} // namespace lumaveil
