/*
 * Keeps one card's playlist, artwork and display choices in step with the publishers in its
 * services. A playlist arrives either by id, through the list subscription, or directly through
 * setPlaylist; both paths end in adopt, which announces the change and decides whether new artwork
 * is needed. Artwork waits for the first appearance on screen, then loads on a later event loop
 * turn. The arrangement is followed only while the card is on screen, and the play commands go
 * straight to the activate hook.
 */
#include "Lumaveil/App/Library/PlaylistCardModel.h"

#include "Lumaveil/App/NowPlaying/DisplayMenu.h"
#include "Lumaveil/App/Playlists/PlaylistManager.h"
#include "Lumaveil/App/Playlists/PlaylistPageServices.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace lumaveil {

namespace {

PlaylistCardServices& defaultServices()
{
    static PlaylistCardServices services;
    return services;
}

} // namespace

PlaylistCardServices PlaylistCardServices::live()
{
    // The pages' services, so a card on a page plays through the same manager and follows the same
    // displays as the page around it.
    const PlaylistPageServices page = PlaylistPageServices::current();
    PlaylistCardServices services;
    // Without a manager both functions stay empty, which play, playOn and subscribePlaylists check
    // for. The lambdas hold the raw pointer, so the manager must outlive the models using these
    // services.
    if (PlaylistManager* manager = page.playlists) {
        services.activate = [manager](const Playlist& playlist, std::optional<QUuid> display) { manager->activate(playlist, display); };
        services.playlists = [manager] { return manager->allPlaylists().publisher(); };
    }
    services.arrangement = page.arrangement;
    return services;
}

void PlaylistCardModel::setDefaultServices(PlaylistCardServices services)
{
    defaultServices() = std::move(services);
}

// Only activate is tested: defaults that lack it count as empty, even if they supply the other two
// functions.
PlaylistCardModel::PlaylistCardModel(QObject* parent)
    : PlaylistCardModel(defaultServices().activate ? defaultServices() : PlaylistCardServices::live(), parent)
{
}

PlaylistCardModel::PlaylistCardModel(PlaylistCardServices services, QObject* parent) : QObject(parent), m_services(std::move(services))
{
    // The arrangement when the card is made; followed while it is on screen.
    if (m_services.arrangement) {
        auto once = m_services.arrangement().sink([this](const PlayerArrangement& value) { m_arrangement = value; });
    }
}

PlaylistCardModel::~PlaylistCardModel() = default;

void PlaylistCardModel::setPlaylistId(const QString& id)
{
    if (id == m_playlistId)
        return;
    m_playlistId = id;
    // Cancelled before anything is adopted, so a list update can't bring back the playlist of the
    // former id.
    m_playlistsSubscription.cancel();
    if (m_playlistId.isEmpty()) {
        adopt(std::nullopt);
        return;
    }
    subscribePlaylists();
}

void PlaylistCardModel::subscribePlaylists()
{
    if (!m_services.playlists)
        return;
    // Captured by value, so the callback stays tied to the id it was made for. Text that is no
    // UUID parses to a null one.
    const QUuid wanted(m_playlistId);
    m_playlistsSubscription = m_services.playlists().sink([this, wanted](const std::vector<Playlist>& playlists) {
        const auto found = std::find_if(playlists.begin(), playlists.end(), [&](const Playlist& p) { return p.id == wanted; });
        if (found != playlists.end())
            adopt(*found);
        else if (!m_playlist || m_playlist->id != wanted)
            adopt(std::nullopt);
    });
}

void PlaylistCardModel::setPlaylist(const Playlist& playlist)
{
    // The same form as the ids in displayMenuEntries: upper case, no braces. The comparison below
    // is textual, so the same id in lower case counts as a change and subscribes again.
    const QString id = playlist.id.toString(QUuid::WithoutBraces).toUpper();
    if (id != m_playlistId) {
        m_playlistId = id;
        m_playlistsSubscription.cancel();
        subscribePlaylists();
    }
    // Comes after subscribing, because the subscription may deliver the list's version at once;
    // the copy passed in must win until the next update.
    adopt(playlist);
}

void PlaylistCardModel::adopt(std::optional<Playlist> playlist)
{
    // The manager publishes its whole list, so this keeps changes to other playlists from
    // notifying this card.
    if (playlist == m_playlist)
        return;
    m_playlist = std::move(playlist);
    Q_EMIT playlistChanged();
    // Only a change of the artwork URL after the first appearance starts a load.
    if (!m_hasAppeared)
        return;
    const auto url = m_playlist ? resolvedArtworkURL(*m_playlist) : std::nullopt;
    // Compares with the URL last requested, not with the image shown, so a mere rename starts no
    // load.
    if (url == m_lastUrl)
        return;
    loadArtwork(url);
    m_lastUrl = url;
}

void PlaylistCardModel::setOnScreen(bool onScreen)
{
    if (onScreen == m_onScreen)
        return;
    m_onScreen = onScreen;
    if (m_onScreen) {
        // Runs once per model, since the flag is never reset; from here on adopt starts the loads.
        if (!m_hasAppeared) {
            m_hasAppeared = true;
            const auto url = m_playlist ? resolvedArtworkURL(*m_playlist) : std::nullopt;
            loadArtwork(url);
            m_lastUrl = url;
        }
        if (m_services.arrangement) {
            m_arrangementSubscription = m_services.arrangement().sink([this](const PlayerArrangement& value) {
                // Both values derive from m_arrangement, so they must be read before it is
                // overwritten. Going from one individual player to two, for example, turns the
                // menu on and the entries from none to two.
                const bool menuBefore = showsDisplayMenu();
                const QVariantList displaysBefore = displays();
                m_arrangement = value;
                if (menuBefore != showsDisplayMenu() || displaysBefore != displays())
                    Q_EMIT arrangementChanged();
            });
        }
    } else {
        cancelLoad();
        m_arrangementSubscription.cancel();
    }
    Q_EMIT onScreenChanged();
}

void PlaylistCardModel::cancelLoad()
{
    // The queued timer still fires, but finds no matching generation and does nothing.
    m_pendingLoad.reset();
}

void PlaylistCardModel::loadArtwork(const std::optional<QUrl>& url)
{
    cancelLoad();
    // Having no artwork takes effect at once, unlike a load; the cancel above stops a queued load
    // from restoring an image afterwards.
    if (!url) {
        if (!m_image.isEmpty()) {
            m_image = QUrl();
            Q_EMIT imageChanged();
        }
        return;
    }
    // The image refers to the file; the view reads it when it first draws. Stored on a later turn unless
    // cancelled meanwhile, so the previous artwork stays until then.
    const std::uint64_t generation = ++m_loadGeneration;
    m_pendingLoad = generation;
    // If loads 1 and 2 are queued in the same turn, the pending value is 2: timer 1 returns early
    // and timer 2 stores its URL. Passing this as context makes Qt drop the call once the model is
    // destroyed.
    QTimer::singleShot(0, this, [this, generation, url = *url] {
        if (m_pendingLoad != generation)
            return;
        m_pendingLoad.reset();
        if (m_image != url) {
            m_image = url;
            Q_EMIT imageChanged();
        }
    });
}

QString PlaylistCardModel::name() const
{
    return m_playlist ? m_playlist->name : QString();
}

QString PlaylistCardModel::lumaveilCountText(qsizetype count)
{
    return QStringLiteral("%1 lumaveil%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

QString PlaylistCardModel::countText() const
{
    return lumaveilCountText(m_playlist ? qsizetype(m_playlist->items.size()) : 0);
}

bool PlaylistCardModel::isFavoritesPlaylist() const
{
    return m_playlist && m_playlist->id == PlaylistManager::favoritesPlaylistID;
}

bool PlaylistCardModel::isFavorite() const
{
    return m_playlist && m_playlist->isFavorite;
}

std::optional<QUrl> PlaylistCardModel::resolvedArtworkURL(const Playlist& playlist)
{
    if (playlist.artworkURL)
        return playlist.artworkURL;
    if (!playlist.items.empty())
        return playlist.items.front().thumbnailUrl;
    return std::nullopt;
}

QUrl PlaylistCardModel::resolvedArtworkURL() const
{
    // The property needs a plain QUrl, so "none" becomes an empty one.
    return m_playlist ? resolvedArtworkURL(*m_playlist).value_or(QUrl()) : QUrl();
}

bool PlaylistCardModel::showsDisplayMenu() const
{
    return displayMenuItems(m_arrangement).has_value();
}

QList<PlayerItem> PlaylistCardModel::sortedDisplays() const
{
    return displayMenuItems(m_arrangement).value_or(QList<PlayerItem>());
}

QVariantList PlaylistCardModel::displays() const
{
    return displayMenuEntries(sortedDisplays());
}

void PlaylistCardModel::play()
{
    if (m_playlist && m_services.activate)
        m_services.activate(*m_playlist, std::nullopt);
}

void PlaylistCardModel::playOn(const QString& displayId)
{
    const QUuid display(displayId);
    // Text that isn't a UUID parses to null and is refused here, rather than reaching activate as
    // a display.
    if (!m_playlist || !m_services.activate || display.isNull())
        return;
    m_services.activate(*m_playlist, display);
}

} // namespace lumaveil
