/*
 * Mirrors the manager's published playlists into cards and handles what the user does to a card.
 * Each published list goes through receive, which rebuilds the id map and the rows together, so a
 * later lookup finds the playlist the card was built from. Actions resolve an id in that map and
 * then go to the manager or the router. They leave the map alone, so a change appears on the page
 * when the manager publishes again. Both sheet fields report through one signal.
 */
#include "Lumaveil/App/Playlists/PlaylistsViewModel.h"

#include "Lumaveil/App/Playlists/PlaylistArtworkImages.h"
#include "Lumaveil/App/Playlists/PlaylistManager.h"
#include "Lumaveil/App/Playlists/PlaylistMenu.h"
#include "Lumaveil/App/Routing/Router.h"
#include <QQmlEngine>

namespace lumaveil {

PlaylistsViewModel::PlaylistsViewModel(QObject* parent) : PlaylistsViewModel(PlaylistPageServices::current(), parent) {}

PlaylistsViewModel::PlaylistsViewModel(PlaylistPageServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_cards(new PlaylistRowsModel({"playlistId", "name", "countText", "itemCount", "artworkSource", "isFavorite", "isFavoritesPlaylist"}, this))
{
    if (m_services.playlists) {
        QPointer<PlaylistsViewModel> self(this);
        // The callback holds a QPointer, which turns null when the model is destroyed, so a late
        // delivery does nothing.
        m_subscription = m_services.playlists->allPlaylists().sink([self](const std::vector<Playlist>& list) {
            if (self)
                self->receive(list);
        });
    }
}

PlaylistsViewModel::~PlaylistsViewModel() = default;

QString PlaylistsViewModel::countText(int count)
{
    return QStringLiteral("%1 lumaveil%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

QVariantMap PlaylistsViewModel::cardValues(const Playlist& playlist)
{
    QUrl artwork;
    // The playlist's own artwork wins, then the first item's thumbnail; an empty playlist without
    // artwork passes an empty URL on.
    if (playlist.artworkURL)
        artwork = *playlist.artworkURL;
    else if (!playlist.items.empty())
        artwork = playlist.items.front().thumbnailUrl;
    return {{"playlistId", PlaylistManager::fullForm(playlist.id)}, {"name", playlist.name}, {"countText", countText(int(playlist.items.size()))},
        {"itemCount", int(playlist.items.size())}, {"artworkSource", PlaylistArtwork::source(artwork)}, {"isFavorite", playlist.isFavorite},
        {"isFavoritesPlaylist", PlaylistManager::isFavoritesPlaylist(playlist.id)}};
}

void PlaylistsViewModel::receive(const std::vector<Playlist>& playlists)
{
    std::vector<PlaylistRowsModel::Row> rows;
    m_shown.clear();
    for (const Playlist& p : playlists) {
        const QString id = PlaylistManager::fullForm(p.id);
        // The first playlist with a given id wins and later duplicates are dropped, so the map and
        // the rows hold the same set of ids.
        if (m_shown.count(id))
            continue;
        m_shown.emplace(id, p);
        rows.push_back({id, cardValues(p)});
    }
    m_cards->setRows(std::move(rows));
}

const Playlist* PlaylistsViewModel::playlist(const QString& id) const
{
    // Only the case is normalised here, so a match relies on the map's keys being in upper case.
    // The returned pointer leads into m_shown and is valid only until receive next clears the map.
    auto it = m_shown.find(id.toUpper());
    return it == m_shown.end() ? nullptr : &it->second;
}

void PlaylistsViewModel::setShowingNewPlaylist(bool showing)
{
    if (m_showingNewPlaylist == showing)
        return;
    m_showingNewPlaylist = showing;
    Q_EMIT sheetChanged();
}

void PlaylistsViewModel::open(const QString& playlistId)
{
    // Text that is no UUID parses to a null id and opens nothing.
    const QUuid id(playlistId);
    if (m_services.router && !id.isNull())
        m_services.router->push(BrowserRoute::playlistDetail(id));
}

QVariantList PlaylistsViewModel::contextMenu(const QString& playlistId) const
{
    const Playlist* p = playlist(playlistId);
    if (!p || PlaylistManager::isFavoritesPlaylist(p->id))
        return {};
    return PlaylistMenu::playlistActions(*p, QStringLiteral("Delete"));
}

void PlaylistsViewModel::perform(const QString& name, const QString& playlistId)
{
    const Playlist* found = playlist(playlistId);
    if (!found || !m_services.playlists)
        return;
    // Work on a copy: a manager call can publish a new list, and receive would then clear the map
    // entry that found points to.
    const Playlist p = *found;
    // The shared menu code gets the action first; edit and delete are looked at only when it
    // reports the action as not handled.
    if (PlaylistMenu::performOnManager(name, p, *m_services.playlists))
        return;
    if (name == QLatin1String("edit")) {
        m_editingPlaylistId = PlaylistManager::fullForm(p.id);
        Q_EMIT sheetChanged();
    } else if (name == QLatin1String("delete")) {
        m_services.playlists->deletePlaylist(p);
    }
}

void PlaylistsViewModel::sheetClosed()
{
    m_showingNewPlaylist = false;
    m_editingPlaylistId.clear();
    Q_EMIT sheetChanged();
}

void PlaylistsViewModel::classBegin()
{
    PlaylistArtwork::ensureProvider(qmlEngine(this));
}

void PlaylistsViewModel::componentComplete()
{
    PlaylistArtwork::ensureProvider(qmlEngine(this));
}

} // namespace lumaveil
