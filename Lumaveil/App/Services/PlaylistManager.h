#pragma once
// The playlist service as far as the service container wires it: it follows the profile's favourites.
// Playlist editing and queue stepping are not built yet; configure() keeps the favourites stream and
// the latest value it delivered.
#include "LumaveilKit/Profile/ProfileManager.h"
#include "TovraniFoundation/Publisher.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <utility>

namespace lumaveil {

class Library;

class PlaylistManager : public QObject {
    Q_OBJECT

public:
    using Favorites = std::pair<QStringList, ProfileManager::FavoritesState>;

    static PlaylistManager& shared();

    QPointer<ProfileManager> profileManager;

    void configure(Library& library, tovrani::Publisher<Favorites> favorites);
    Library* library() const { return m_library; }
    const std::optional<Favorites>& favorites() const { return m_favorites; }

Q_SIGNALS:
    void favoritesChanged();

private:
    Library* m_library = nullptr;
    std::optional<Favorites> m_favorites;
    tovrani::Cancellable m_subscription;
};

} // namespace lumaveil
