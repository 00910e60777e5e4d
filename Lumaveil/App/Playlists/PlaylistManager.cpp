/*
 * Keeps the user's playlists in a settings store and publishes them, with a Favorites list built
 * in memory, as one combined list. Edits go through editStored, which changes the store first and
 * publishes the result afterwards, so the published lists are replaced and not edited in place.
 * Methods that edit a given playlist refuse the Favorites identifier, except that reordering is
 * handed to the profile. Playback queues sit under a second key and hold their own copies of the
 * items, so adding, removing and moving items also update the active queues through
 * syncActiveQueue. Stepping a queue repairs one that has fallen behind its playlist.
 */
#include "Lumaveil/App/Playlists/PlaylistManager.h"

#include "Analytics/Analytics.h"
#include "Lumaveil/App/Launch/LumaveilEvent.h"
#include "Lumaveil/Playback/PlayerManager.h"
#include "Lumaveil/Store/Library.h"
#include "Platform/Files/AtomicFile.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>

namespace lumaveil {

using tovrani::logInfo;

// Fixed, so that a queue whose source is Favorites still matches it after a restart, although the
// playlist itself is rebuilt in memory each time.
const QUuid PlaylistManager::favoritesPlaylistID = QUuid(QStringLiteral("00000000-0000-0000-0000-000000000001"));

namespace {

// Each rebuild gives Favorites a new creation time, so createdAt says nothing about when the user
// began collecting favourites.
Playlist makeFavorites(std::vector<PlaylistItem> items)
{
    return Playlist(PlaylistManager::favoritesPlaylistID, QStringLiteral("Favorites"), std::move(items), QDateTime::currentDateTimeUtc());
}

// The result points into `list`, so it is valid only until that vector is changed. Null means no
// playlist has this id.
Playlist* findPlaylist(std::vector<Playlist>& list, const QUuid& id)
{
    auto it = std::find_if(list.begin(), list.end(), [&](const Playlist& p) { return p.id == id; });
    return it == list.end() ? nullptr : &*it;
}

// With duplicates the earliest position wins. The queue updates use this to find an item again by
// identifier after positions have shifted.
std::optional<size_t> firstPosition(const std::vector<PlaylistItem>& items, const QString& lumaveilId)
{
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].lumaveilId == lumaveilId)
            return i;
    }
    return std::nullopt;
}

// An empty queue gives 0 and not -1, so an index clamped with this never becomes negative through
// an empty list.
std::int64_t lastPosition(const PlayerQueue& queue)
{
    return queue.items.empty() ? 0 : std::int64_t(queue.items.size()) - 1;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString defaultArtworkDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Lumaveil/PlaylistArtwork");
}

} // namespace

// The later members read m_options because `options` has already been moved from. An empty
// artworkDirectory selects the default folder.
PlaylistManager::PlaylistManager(platform::UserDefaults& suite, Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_artworkDirectory(m_options.artworkDirectory.isEmpty() ? defaultArtworkDirectory() : m_options.artworkDirectory)
    , m_storeKey(SharedSettings::makePlaylistsKey(suite))
    , m_configKey(SharedSettings::makePlayerConfigurationKey(suite))
    , m_favoritesPlaylist(makeFavorites({}))
{
    // Both lists are filled directly, so a caller sees the stored playlists at once and not only
    // after the first change notice. No signal is sent, since nothing can be connected to the
    // object during construction. Favorites starts empty until configure() supplies the
    // favourites.
    const std::vector<Playlist> stored = m_storeKey.value().playlists;
    m_playlists = stored;
    std::vector<Playlist> all{makeFavorites({})};
    all.insert(all.end(), stored.begin(), stored.end());
    m_allPlaylists = std::move(all);
    setupObservers();
}

PlaylistManager::~PlaylistManager() = default;

// The instance is created on first use and never deleted, so no destructor runs at exit while
// other static objects are going away. The player selection is a callback, so it is asked for each
// time it is needed and not fixed when the manager is made.
PlaylistManager& PlaylistManager::shared()
{
    static PlaylistManager* manager = [] {
        Options options;
        options.selectedPlayerID = [] { return PlayerManager::shared().selectedPlayerID().value(); };
        return new PlaylistManager(SharedSettings::suite(), std::move(options));
    }();
    return *manager;
}

void PlaylistManager::setupObservers()
{
    // The notice can arrive after the manager has been destroyed; the guarded pointer turns that
    // into a no-op.
    QPointer<PlaylistManager> self(this);
    // Delivered on a later turn: the stored list is read then, since a value carried by a notice can be
    // older than a write this manager made in between.
    m_cancellables.push_back(m_storeKey.changes(true).receiveOnMain().sink([self](const platform::KeyChange<PlaylistsStore>&) {
        if (!self)
            return;
        self->m_playlists = self->m_storeKey.value().playlists;
        self->updateAllPlaylists();
    }));
}

// A tracking function in the options replaces the analytics service entirely; the event is not
// sent to both.
void PlaylistManager::track(const QString& name, const std::optional<QVariantMap>& properties)
{
    if (m_options.track)
        m_options.track(name, properties);
    else
        tovrani::Analytics::track(name, properties);
}

// --- the stored list ---------------------------------------------------------------------------------

void PlaylistManager::publishStored(PlaylistsStore store)
{
    // m_playlists must be set first, because updateAllPlaylists builds the combined list from its
    // value.
    m_playlists = std::move(store.playlists);
    updateAllPlaylists();
}

// Returns false when the id is not stored. `change` is then not called and nothing is published,
// so an edit of a playlist deleted meanwhile has no effect.
bool PlaylistManager::editPlaylist(const QUuid& id, const std::function<void(Playlist&)>& change)
{
    return editStored([&](std::vector<Playlist>& list) {
        Playlist* found = findPlaylist(list, id);
        if (found)
            change(*found);
        return found != nullptr;
    });
}

// `change` edits the list handed over by the store, not the published copy, so changes written
// elsewhere are kept. It returns whether the edit counts; only then is the result published.
// Publishing happens before this returns, without waiting for the observer, and moveItems relies
// on that when it reads m_playlists straight after its edit.
bool PlaylistManager::editStored(const std::function<bool(std::vector<Playlist>&)>& change)
{
    bool stored = false;
    PlaylistsStore result = m_storeKey.update([&](PlaylistsStore& store) {
        stored = change(store.playlists);
        return stored;
    });
    if (stored)
        publishStored(std::move(result));
    return stored;
}

// Replaces the whole stored list; nothing is merged, so a playlist missing from `playlists` is
// gone afterwards.
void PlaylistManager::save(const std::vector<Playlist>& playlists)
{
    editStored([&](std::vector<Playlist>& list) {
        list = playlists;
        return true;
    });
}

// Favorites comes first, then the stored playlists in their stored order. The combined list is
// assigned before the signal, so a slot that reads it sees the new state.
void PlaylistManager::updateAllPlaylists()
{
    std::vector<Playlist> all{m_favoritesPlaylist.value()};
    const auto& stored = m_playlists.value();
    all.insert(all.end(), stored.begin(), stored.end());
    m_allPlaylists = std::move(all);
    Q_EMIT playlistsChanged();
}

// --- artwork -----------------------------------------------------------------------------------------

QString PlaylistManager::artworkPath(const QUuid& id) const
{
    // The name depends on the id alone, so new artwork for a playlist overwrites its old file and
    // leaves none behind.
    return m_artworkDirectory + QLatin1Char('/') + fullForm(id) + QStringLiteral(".png");
}

// Gives nullopt when the image is null, cannot be encoded or cannot be written. Only the file is
// handled here; the caller must store the returned address in the playlist.
std::optional<QUrl> PlaylistManager::saveArtworkImage(const QImage& image, const Playlist& playlist)
{
    if (image.isNull())
        return std::nullopt;
    // Encoding goes to memory first, so an image that fails to encode never touches the existing
    // file.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return std::nullopt;
    QDir().mkpath(m_artworkDirectory);
    const QString path = artworkPath(playlist.id);
    // Written beside the target and renamed over it: the old artwork stays whole until the new one is.
    try {
        platform::writeFileAtomically(path, png);
    } catch (const platform::FileWriteError& error) {
        tovrani::logError(QStringLiteral("PlaylistManager: artwork not saved: ") + error.localizedDescription());
        return std::nullopt;
    }
    return QUrl::fromLocalFile(path);
}

// Call this after the edit that drops the reference. It looks for remaining users in the stored
// list, so a playlist that still held the address would keep its own file alive.
void PlaylistManager::removeArtworkIfUnreferenced(const QUrl& url)
{
    if (!url.isLocalFile())
        return;
    // Both sides are compared as absolute paths, since a stored address and the configured folder
    // may be written differently.
    const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
    // Only files of our own folder: a stored address never makes us delete anything else.
    if (QFileInfo(path).absolutePath() != QFileInfo(m_artworkDirectory).absoluteFilePath())
        return;
    // The stored list is read here and not the published one, which can lag behind a write made
    // elsewhere.
    for (const Playlist& playlist : m_storeKey.value().playlists) {
        if (playlist.artworkURL && playlist.artworkURL->isLocalFile() && QFileInfo(playlist.artworkURL->toLocalFile()).absoluteFilePath() == path)
            return;
    }
    QFile::remove(path);
}

// --- edits -------------------------------------------------------------------------------------------

void PlaylistManager::create(const QString& name, const std::optional<QImage>& artwork)
{
    Playlist playlist = Playlist::make(name, {});
    // The file is named after the playlist's id, so the playlist has to exist first. If saving
    // fails, the address stays empty and the playlist is created without artwork.
    if (artwork)
        playlist.artworkURL = saveArtworkImage(*artwork, playlist);
    editStored([&](std::vector<Playlist>& list) {
        list.push_back(playlist);
        return true;
    });
    track(QStringLiteral("playlist_created"));
    logInfo(QStringLiteral("PlaylistManager: created playlist '") + name + QStringLiteral("' id=") + fullForm(playlist.id));
}

void PlaylistManager::rename(const Playlist& given, const QString& name)
{
    // A copy: the caller may pass an element of the published list, which an edit replaces.
    const Playlist playlist = given;
    // Favorites is not in the stored list; its name is fixed in makeFavorites.
    if (isFavoritesPlaylist(playlist.id))
        return;
    editPlaylist(playlist.id, [&](Playlist& found) { found.name = name; });
    logInfo(QStringLiteral("PlaylistManager: renamed playlist ") + fullForm(playlist.id) + QStringLiteral(" to '") + name + QLatin1Char('\''));
}

void PlaylistManager::setFavorite(bool isFavorite, const Playlist& given)
{
    // A copy: the caller may pass an element of the published list, which an edit replaces.
    const Playlist playlist = given;
    if (isFavoritesPlaylist(playlist.id))
        return;
    editPlaylist(playlist.id, [&](Playlist& found) { found.isFavorite = isFavorite; });
    logInfo(QStringLiteral("PlaylistManager: set favorite=") + boolText(isFavorite) + QStringLiteral(" for playlist ") + fullForm(playlist.id));
}

void PlaylistManager::setArtwork(const QImage& image, const Playlist& given)
{
    // A copy: the caller may pass an element of the published list, which an edit replaces.
    const Playlist playlist = given;
    if (isFavoritesPlaylist(playlist.id))
        return;
    // The file is written before the list refers to it, so no reader is given an address whose
    // file is still to come. On failure the playlist keeps the address it had.
    const auto url = saveArtworkImage(image, playlist);
    if (!url)
        return;
    editPlaylist(playlist.id, [&](Playlist& found) { found.artworkURL = url; });
    logInfo(QStringLiteral("PlaylistManager: saved artwork for playlist ") + fullForm(playlist.id));
}

void PlaylistManager::clearArtwork(const Playlist& given)
{
    // A copy: the caller may pass an element of the published list, which an edit replaces.
    const Playlist playlist = given;
    if (isFavoritesPlaylist(playlist.id))
        return;
    // The reference goes first, because removeArtworkIfUnreferenced would otherwise find this very
    // playlist still using the file. The local copy keeps the address for that later call.
    editPlaylist(playlist.id, [&](Playlist& found) { found.artworkURL.reset(); });
    // A file another playlist still shows stays.
    if (playlist.artworkURL)
        removeArtworkIfUnreferenced(*playlist.artworkURL);
    logInfo(QStringLiteral("PlaylistManager: cleared artwork for playlist ") + fullForm(playlist.id));
}

void PlaylistManager::duplicate(const Playlist& given)
{
    // A copy: the caller may pass an element of the published list, which an edit replaces.
    const Playlist playlist = given;
    if (isFavoritesPlaylist(playlist.id))
        return;
    // Items and all other fields are carried over; only the fields set below differ. The new id is
    // what keeps later edits and queue matches apart from the original.
    Playlist copy = playlist;
    copy.id = QUuid::createUuid();
    copy.name = playlist.name + QStringLiteral(" Copy");
    copy.createdAt = QDateTime::currentDateTimeUtc();
    copy.isFavorite = false;
    // The copy owns its artwork: the same pixels under its own name.
    if (playlist.artworkURL && playlist.artworkURL->isLocalFile() && QFileInfo::exists(playlist.artworkURL->toLocalFile())) {
        QFile source(playlist.artworkURL->toLocalFile());
        QDir().mkpath(m_artworkDirectory);
        if (source.open(QIODevice::ReadOnly)) {
            try {
                platform::writeFileAtomically(artworkPath(copy.id), source.readAll());
                copy.artworkURL = QUrl::fromLocalFile(artworkPath(copy.id));
            } catch (const platform::FileWriteError& error) {
                // The copy is made without artwork rather than not at all.
                tovrani::logError(QStringLiteral("PlaylistManager: the copy's artwork was not saved: ") + error.localizedDescription());
            }
        }
    }
    // The copy goes directly after its original: duplicating A in [A, B] gives [A, A Copy, B]. If
    // the original has been deleted meanwhile, the copy goes to the end.
    editStored([&](std::vector<Playlist>& list) {
        auto it = std::find_if(list.begin(), list.end(), [&](const Playlist& p) { return p.id == playlist.id; });
        if (it == list.end())
            list.push_back(copy);
        else
            list.insert(it + 1, copy);
        return true;
    });
    logInfo(QStringLiteral("PlaylistManager: duplicated playlist '") + playlist.name + QStringLiteral("' \u2192 '") + copy.name + QLatin1Char('\''));
}

void PlaylistManager::deletePlaylist(const Playlist& given)
{
    // A copy: the caller may pass an element of the published list, which an edit replaces.
    const Playlist playlist = given;
    if (isFavoritesPlaylist(playlist.id))
        return;
    std::optional<QUrl> artwork;
    // The artwork address is taken from the stored entry inside the edit, since the caller's copy
    // may be older and name other artwork or none.
    editStored([&](std::vector<Playlist>& list) {
        for (const Playlist& p : list) {
            if (p.id == playlist.id && p.artworkURL)
                artwork = p.artworkURL;
        }
        list.erase(std::remove_if(list.begin(), list.end(), [&](const Playlist& p) { return p.id == playlist.id; }), list.end());
        return true;
    });
    // Only now, with the entry erased, can the check for remaining users come out right.
    if (artwork)
        removeArtworkIfUnreferenced(*artwork);
    // Queues that came from this playlist are emptied in both display modes, not just the one in
    // use, so switching modes later cannot bring the deleted playlist back. The whole queue is
    // replaced, so its playback mode and shuffle setting return to their defaults too.
    m_configKey.update([&](PlayerConfiguration& configuration) {
        bool replaced = false;
        if (configuration.mirrored.sourcePlaylistId == playlist.id) {
            configuration.mirrored = PlayerQueue();
            replaced = true;
        }
        for (auto& [display, queue] : configuration.individual) {
            if (queue.sourcePlaylistId == playlist.id) {
                queue = PlayerQueue();
                replaced = true;
            }
        }
        // False when no queue used the playlist, which tells the store that the configuration is
        // unchanged.
        return replaced;
    });
    logInfo(QStringLiteral("PlaylistManager: deleted playlist ") + fullForm(playlist.id));
}

void PlaylistManager::moveItems(const Playlist& given, const std::set<int>& fromOffsets, int toOffset)
{
    // A copy: the caller may pass an element of the published list, which an edit replaces.
    const Playlist playlist = given;
    if (isFavoritesPlaylist(playlist.id)) {
        // The order of Favorites belongs to the profile. The list here changes only when the
        // profile publishes its favourites again.
        reorderProfileFavorites(fromOffsets, toOffset);
        return;
    }
    // The `return` inside the transaction leaves only the lambda, so this flag carries the outcome
    // out to the method.
    bool found = false;
    // The playlist and the configuration are two keys of one suite; the transaction groups their
    // writes, so a reader does not meet the new order beside the old queue.
    m_storeKey.suite().transaction([&] {
        editPlaylist(playlist.id, [&](Playlist& stored) { move(stored.items, fromOffsets, toOffset); });
        // editPlaylist has just published the stored result, so these are the items after the
        // move. The queue gets that finished order and does not repeat the move with offsets meant
        // for the playlist.
        const auto& published = m_playlists.value();
        auto it = std::find_if(published.begin(), published.end(), [&](const Playlist& p) { return p.id == playlist.id; });
        if (it == published.end())
            return;
        found = true;
        const std::vector<PlaylistItem> moved = it->items;
        syncActiveQueue(playlist.id, [moved](PlayerQueue& queue) { reorderUpdate(queue, moved); });
    });
    if (!found)
        return;
    logInfo(QStringLiteral("PlaylistManager: reordered items in playlist ") + fullForm(playlist.id));
}

void PlaylistManager::reorderProfileFavorites(std::set<int> fromOffsets, int toOffset)
{
    QPointer<ProfileManager> profile = profileManager;
    // The values are passed as coroutine parameters and not captured: the lambda object dies at
    // the end of this statement, while parameters live in the coroutine's own frame. The weak
    // pointer is checked again inside because the profile may be gone by the time the task runs.
    tovrani::spawn(
        [](QPointer<ProfileManager> profile, std::set<int> offsets, int to) -> tovrani::Task<> {
            if (!profile)
                co_return;
            try {
                co_await profile->reorderFavorites(std::move(offsets), to);
            } catch (...) {
                // Favorites follows whatever order the profile then publishes.
            }
        }(profile, std::move(fromOffsets), toOffset),
        QStringLiteral("PlaylistManager reorder favorites"));
}

void PlaylistManager::addItem(const PlaylistItem& givenItem, const Playlist& given)
{
    // Copies: the caller may pass elements of the published list, which an edit replaces.
    const Playlist playlist = given;
    const PlaylistItem item = givenItem;
    if (isFavoritesPlaylist(playlist.id))
        return;
    // The playlist and the queues that play it change in one write: the agent, stepping a queue,
    // never sees the longer playlist beside the shorter queue (and heals it, before the append lands).
    bool isFull = false;
    m_storeKey.suite().transaction([&] {
        editPlaylist(playlist.id, [&](Playlist& found) {
            // Measured on the stored list inside the edit, so an item added since the caller's
            // copy was made still counts. `>=` also refuses a list that is already over the limit.
            isFull = found.items.size() >= PlayerQueue::maxItems;
            if (!isFull)
                found.items.push_back(item);
        });
        if (!isFull)
            syncActiveQueue(playlist.id, [item](PlayerQueue& queue) { appendUpdate(queue, item); });
    });
    if (isFull) {
        tovrani::logWarn(
            QStringLiteral("PlaylistManager: not adding '") + item.lumaveilId + QStringLiteral("' to the full playlist ") + fullForm(playlist.id));
        // Sent after the transaction has ended, so a slot that answers with another edit does not
        // run inside it.
        Q_EMIT itemRefused(tr("\u201C%1\u201D already holds %2 lumaveils. Remove some before adding more.")
                               .arg(playlist.name, QLocale(QLocale::English).toString(qlonglong(PlayerQueue::maxItems))));
        return;
    }
    const auto properties = LumaveilEvent::rawProperties(LumaveilEventProperties{{LumaveilEventProperty::lumaveilId, item.lumaveilId}});
    track(LumaveilEvent(LumaveilEvent::playlistLumaveilAdded).name(), properties);
    logInfo(QStringLiteral("PlaylistManager: added item '") + item.lumaveilId + QStringLiteral("' to playlist ") + fullForm(playlist.id));
}

void PlaylistManager::removeItem(const PlaylistItem& givenItem, const Playlist& given)
{
    // Copies: the caller may pass elements of the published list, which an edit replaces.
    const Playlist playlist = given;
    const PlaylistItem item = givenItem;
    if (isFavoritesPlaylist(playlist.id))
        return;
    const QString id = item.lumaveilId;
    m_storeKey.suite().transaction([&] {
        editStored([&](std::vector<Playlist>& list) {
            Playlist* found = findPlaylist(list, playlist.id);
            if (found) {
                auto& items = found->items;
                // Matching is by identifier, not position: removing A from [A, B, A] leaves [B].
                items.erase(
                    std::remove_if(items.begin(), items.end(), [&](const PlaylistItem& i) { return i.lumaveilId == item.lumaveilId; }), items.end());
            }
            return found != nullptr;
        });
        syncActiveQueue(playlist.id, [id](PlayerQueue& queue) { removeUpdate(queue, id); });
    });
    logInfo(QStringLiteral("PlaylistManager: removed item '") + item.lumaveilId + QStringLiteral("' from playlist ") + fullForm(playlist.id));
}

// Covers every stored playlist in one write. Favorites is not in the stored list and is not
// touched. The list is written and published even when nothing matched.
void PlaylistManager::removeItemsMatchingLumaveilId(const QString& lumaveilId)
{
    editStored([&](std::vector<Playlist>& list) {
        for (Playlist& playlist : list) {
            auto& items = playlist.items;
            items.erase(std::remove_if(items.begin(), items.end(), [&](const PlaylistItem& i) { return i.lumaveilId == lumaveilId; }), items.end());
        }
        return true;
    });
    logInfo(QStringLiteral("PlaylistManager: removed all items with lumaveilId=") + lumaveilId + QStringLiteral(" from all playlists"));
}

// --- Favorites ---------------------------------------------------------------------------------------

void PlaylistManager::configure(Library& library, tovrani::Publisher<Favorites> favorites)
{
    m_library = &library;
    // The resolver outlives this call, so it holds the library weakly; once the library is
    // destroyed, each id simply resolves to nothing.
    QPointer<Library> weak(&library);
    configure(
        [weak](const QString& id) -> std::optional<PlaylistItem> { return weak ? weak->playlistItem(id) : std::nullopt; }, std::move(favorites));
}

void PlaylistManager::configure(ItemResolver resolver, tovrani::Publisher<Favorites> favorites)
{
    // Set before subscribing, because the first favourites delivered are already turned into items
    // through it.
    m_resolver = std::move(resolver);
    QPointer<PlaylistManager> self(this);
    m_favoritesObservation = favorites.receiveOnMain().sink([self](const Favorites& value) {
        if (self)
            self->updateFavoritesPlaylist(value);
    });
}

// Rebuilds Favorites from the identifiers in their given order. An id that does not resolve to an
// item is left out, so the playlist can be shorter than the list of favourites. In the invalidated
// state the playlist becomes empty, and so does the item list of a queue playing it.
void PlaylistManager::updateFavoritesPlaylist(const Favorites& favorites)
{
    const auto& [ids, state] = favorites;
    std::vector<PlaylistItem> items;
    if (state != ProfileManager::FavoritesState::invalidated && m_resolver) {
        for (const QString& id : ids) {
            // The limit counts resolved items, not identifiers: ids that resolved to nothing do
            // not use up a place.
            if (items.size() == PlayerQueue::maxItems) {
                tovrani::logWarn(QStringLiteral("PlaylistManager: Favorites holds its first %1 favourites of %2").arg(items.size()).arg(ids.size()));
                break;
            }
            if (auto item = m_resolver(id))
                items.push_back(std::move(*item));
        }
    }
    m_favoritesPlaylist = makeFavorites(items);
    updateAllPlaylists();
    // While favourites are unresolved the list is still published, but the queue is left alone, so
    // playback is not cut short by a list that is not final.
    if (state != ProfileManager::FavoritesState::unresolved)
        syncActiveQueue(favoritesPlaylistID, [items](PlayerQueue& queue) { favoritesUpdate(queue, items); });
}

// --- queue updates -----------------------------------------------------------------------------------

void PlaylistManager::appendUpdate(PlayerQueue& queue, const PlaylistItem& item)
{
    // The queue has its own length, apart from the playlist's, so the limit is checked again here.
    // Appending leaves the index valid, so the current item keeps playing.
    if (queue.items.size() >= PlayerQueue::maxItems)
        return;
    queue.items.push_back(item);
}

// Keeps the index on the same item where possible. In [A, B, C, D] with index 2, removing A gives
// index 1, still C. Removing C leaves index 2, which is now D. With index 3, removing D gives
// min(2, 3) = 2, the new last item.
void PlaylistManager::removeUpdate(PlayerQueue& queue, const QString& lumaveilId)
{
    const auto position = firstPosition(queue.items, lumaveilId);
    if (!position)
        return;
    queue.items.erase(queue.items.begin() + std::ptrdiff_t(*position));
    const std::int64_t index = std::int64_t(*position) < queue.index ? queue.index - 1 : queue.index;
    queue.index = std::min(lastPosition(queue), index);
}

void PlaylistManager::reorderUpdate(PlayerQueue& queue, const std::vector<PlaylistItem>& movedItems)
{
    const PlaylistItem* current = queue.currentItemPointer();
    if (!current) {
        queue.items = movedItems;
        return;
    }
    // The identifier is copied before the items are replaced, because `current` points into the
    // old vector.
    const QString id = current->lumaveilId;
    queue.items = movedItems;
    // The index follows the item to its new place: [A, B, C] at index 0, reordered to [B, C, A],
    // gives index 2. If the item is no longer there, the index stays as it was.
    if (const auto position = firstPosition(queue.items, id))
        queue.index = std::int64_t(*position);
}

// Fits a queue to a new Favorites list without losing its place. An unshuffled queue takes the new
// order. A shuffled one keeps its own order for items that remain, and newcomers go to the end:
// [C, A, B] with new items [A, C, D] becomes [C, A, D].
void PlaylistManager::favoritesUpdate(PlayerQueue& queue, const std::vector<PlaylistItem>& newItems)
{
    // Copied as text, since the items it comes from are replaced below.
    std::optional<QString> noted;
    if (const PlaylistItem* current = queue.currentItemPointer())
        noted = current->lumaveilId;
    if (!queue.isShuffled) {
        queue.items = newItems;
    } else {
        std::vector<PlaylistItem> kept;
        QSet<QString> keptIds;
        for (const PlaylistItem& item : queue.items) {
            if (const auto position = firstPosition(newItems, item.lumaveilId)) {
                // The new list's entry is taken, not the queue's, so changed item details reach
                // the queue.
                kept.push_back(newItems[*position]);
                keptIds.insert(item.lumaveilId);
            }
        }
        for (const PlaylistItem& item : newItems) {
            if (!keptIds.contains(item.lumaveilId))
                kept.push_back(item);
        }
        queue.items = std::move(kept);
    }
    if (noted) {
        if (const auto position = firstPosition(queue.items, *noted)) {
            queue.index = std::int64_t(*position);
            return;
        }
    }
    // The current item is gone, so the position is kept and only limited to the last item. In the
    // example above, index 2 on B becomes index 2 on D.
    queue.index = std::min(lastPosition(queue), queue.index);
}

// --- queues ------------------------------------------------------------------------------------------

QString PlaylistManager::fullForm(const QUuid& id)
{
    // Besides log lines this form names the artwork files, so changing it changes where new
    // artwork is written.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString PlaylistManager::shortForm(const QUuid& id)
{
    return fullForm(id).left(8);
}

// The order of preference is the given display, the selected player, then the first display that
// has a queue. Nullopt means none of these exists.
std::optional<QUuid> PlaylistManager::targetDisplay(const PlayerConfiguration& configuration, std::optional<QUuid> display) const
{
    if (display)
        return display;
    if (m_options.selectedPlayerID) {
        if (auto selected = m_options.selectedPlayerID())
            return selected;
    }
    if (!configuration.individual.empty())
        return configuration.individual.begin()->first;
    return std::nullopt;
}

// Builds a fresh queue from the playlist and starts playback. The playback mode and shuffle
// setting are carried over from the queue being replaced, so the user's choices survive a change
// of playlist. An empty playlist is refused, and the current queue stays.
void PlaylistManager::activate(const Playlist& given, std::optional<QUuid> display, std::optional<int> startPosition)
{
    // A copy: the caller may pass an element of the published list, which an edit replaces.
    const Playlist playlist = given;
    if (playlist.items.empty()) {
        logInfo(QStringLiteral("PlaylistManager: cannot activate empty playlist ") + fullForm(playlist.id));
        return;
    }
    // The selection is read before the lock: it is this program's own state.
    const std::optional<QUuid> selected = display ? display : (m_options.selectedPlayerID ? m_options.selectedPlayerID() : std::nullopt);
    m_configKey.update([&](PlayerConfiguration& configuration) {
        std::optional<QUuid> target;
        PlaybackMode mode;
        bool shuffled = false;
        if (configuration.mode == DisplayMode::mirrored) {
            mode = configuration.mirrored.playbackMode;
            shuffled = configuration.mirrored.isShuffled;
        } else {
            // `selected` already prefers the display given by the caller, so only the fallback to
            // the first display with a queue is left to settle here.
            target = selected ? selected
                              : (configuration.individual.empty() ? std::nullopt : std::optional<QUuid>(configuration.individual.begin()->first));
            if (target) {
                if (auto it = configuration.individual.find(*target); it != configuration.individual.end()) {
                    mode = it->second.playbackMode;
                    shuffled = it->second.isShuffled;
                }
            }
        }
        PlayerQueue queue;
        queue.items = playlist.items;
        // An out-of-range start is limited, not refused: with five items, 9 becomes 4 and -3
        // becomes 0. The upper bound cannot be negative, because empty playlists returned earlier.
        const auto start = size_t(std::clamp(startPosition.value_or(0), 0, int(queue.items.size()) - 1));
        if (shuffled && queue.items.size() >= 2) {
            QRandomGenerator& random = m_options.random ? *m_options.random : *QRandomGenerator::global();
            auto rest = queue.items.begin();
            // A chosen item must play first even when shuffled, so it is swapped to the front and
            // only the rest is mixed. With [A, B, C, D] and start 2, the swap gives [C, B, A, D],
            // and B, A and D are then shuffled. Without a chosen item everything is mixed.
            if (startPosition) {
                std::swap(queue.items.front(), queue.items[start]);
                ++rest;
            }
            std::shuffle(rest, queue.items.end(), random);
        }
        // After shuffling, the chosen item is at the front, so `start` no longer names its place.
        queue.index = shuffled ? 0 : std::int64_t(start);
        queue.sourcePlaylistId = playlist.id;
        queue.playbackMode = mode;
        queue.isDisabled = false;
        queue.isShuffled = shuffled;
        configuration.playbackState = PlaybackState::playing;
        if (configuration.mode == DisplayMode::individual && target)
            configuration.individual[*target] = std::move(queue);
        else
            configuration.mirrored = std::move(queue);
        return true;
    });
    logInfo(QStringLiteral("PlaylistManager: activated playlist '") + playlist.name + QStringLiteral("' id=") + fullForm(playlist.id));
}

void PlaylistManager::previous()
{
    logQueueState(QStringLiteral("previous() called"));
    m_configKey.update([](PlayerConfiguration& configuration) {
        if (configuration.mode == DisplayMode::mirrored) {
            configuration.mirrored.previous(configuration.isLooping);
        } else {
            for (auto& [display, queue] : configuration.individual) {
                // In individual mode only queues that came from a playlist are stepped; a display
                // showing anything else stays as it is.
                if (queue.sourcePlaylistId)
                    queue.previous(configuration.isLooping);
            }
        }
        return true;
    });
    logInfo(QStringLiteral("PlaylistManager: went to previous item"));
    logQueueState(QStringLiteral("previous() after write"));
}

void PlaylistManager::advance()
{
    logQueueState(QStringLiteral("advance() called"));
    QStringList lines;
    m_configKey.update([&](PlayerConfiguration& configuration) {
        // Cleared on entry, so a repeated run of this callback would not report the same step
        // twice.
        lines.clear();
        if (configuration.mode == DisplayMode::mirrored) {
            PlayerQueue& queue = configuration.mirrored;
            // Healing comes before the step, so the end is judged by the full list. With three
            // items in the queue, five in the playlist and index 2, the unhealed queue would
            // already be at its end.
            healStaleQueue(queue);
            const std::int64_t old = queue.index;
            queue.advance(configuration.isLooping);
            lines << QStringLiteral("PlaylistManager advance(): mirrored index %1 \u2192 %2, items=%3, looping=%4")
                         .arg(old)
                         .arg(queue.index)
                         .arg(queue.items.size())
                         .arg(boolText(configuration.isLooping));
        } else {
            for (auto& [display, queue] : configuration.individual) {
                if (!queue.sourcePlaylistId)
                    continue;
                healStaleQueue(queue);
                const std::int64_t old = queue.index;
                queue.advance(configuration.isLooping);
                lines << QStringLiteral("PlaylistManager advance(): individual[%1] index %2 \u2192 %3, items=%4")
                             .arg(shortForm(display))
                             .arg(old)
                             .arg(queue.index)
                             .arg(queue.items.size());
            }
        }
        return true;
    });
    // Logged once the update is over, so logging does not lengthen the time spent inside it.
    for (const QString& line : lines)
        logInfo(line);
}

// Only the lengths are compared: a queue as long as its playlist, or longer, is left alone even if
// its items differ. The search uses the combined published list, so queues playing Favorites are
// covered too.
void PlaylistManager::healStaleQueue(PlayerQueue& queue)
{
    if (!queue.sourcePlaylistId)
        return;
    const auto& all = m_allPlaylists.value();
    auto it = std::find_if(all.begin(), all.end(), [&](const Playlist& p) { return p.id == *queue.sourcePlaylistId; });
    if (it == all.end() || queue.items.size() >= it->items.size())
        return;
    logInfo(QStringLiteral("PlaylistManager healStaleQueue: queue had %1 items, playlist has %2 \u2014 re-syncing")
                .arg(queue.items.size())
                .arg(it->items.size()));
    queue.replaceItemsKeepingCurrent(it->items);
}

// Applies `update` to the queues that play this playlist in the current display mode: the mirrored
// queue, or each matching individual one. Queues of the other mode are not touched. The update
// must leave the index fitting the changed items, since nothing is corrected here afterwards.
void PlaylistManager::syncActiveQueue(const QUuid& playlistId, const QueueUpdate& update)
{
    QStringList lines;
    m_configKey.update([&](PlayerConfiguration& configuration) {
        lines.clear();
        bool updated = false;
        if (configuration.mode == DisplayMode::mirrored) {
            PlayerQueue& queue = configuration.mirrored;
            if (queue.sourcePlaylistId == playlistId) {
                const auto before = queue.items.size();
                update(queue);
                lines << QStringLiteral("PlaylistManager syncActiveQueue: mirrored playlist=%1, items %2 \u2192 %3, index=%4")
                             .arg(shortForm(playlistId))
                             .arg(before)
                             .arg(queue.items.size())
                             .arg(queue.index);
                updated = true;
            }
        } else {
            for (auto& [display, queue] : configuration.individual) {
                if (queue.sourcePlaylistId != playlistId)
                    continue;
                const auto before = queue.items.size();
                update(queue);
                lines << QStringLiteral("PlaylistManager syncActiveQueue: individual[%1] playlist=%2, items %3 \u2192 %4, index=%5")
                             .arg(shortForm(display), shortForm(playlistId))
                             .arg(before)
                             .arg(queue.items.size())
                             .arg(queue.index);
                updated = true;
            }
        }
        if (!updated)
            lines << QStringLiteral("PlaylistManager syncActiveQueue: playlist=%1 not active, no queue updated").arg(shortForm(playlistId));
        // False when no queue matched, so an edit to a playlist that is not playing leaves the
        // configuration as it was.
        return updated;
    });
    for (const QString& line : lines)
        logInfo(line);
}

void PlaylistManager::logQueueState(const QString& tag)
{
    // One copy is read for the whole report, so all its lines describe the same moment.
    const PlayerConfiguration configuration = m_configKey.value();
    auto describe = [](const PlayerQueue& queue) {
        const PlaylistItem* current = queue.currentItemPointer();
        return QStringLiteral("items=%1, index=%2, currentItem=%3, playlist=%4")
            .arg(queue.items.size())
            .arg(queue.index)
            .arg(current ? current->title : QStringLiteral("nil"),
                queue.sourcePlaylistId ? shortForm(*queue.sourcePlaylistId) : QStringLiteral("nil"));
    };
    if (configuration.mode == DisplayMode::mirrored) {
        logInfo(QStringLiteral("PlaylistManager [%1] mirrored: ").arg(tag) + describe(configuration.mirrored));
        return;
    }
    for (const auto& [display, queue] : configuration.individual)
        logInfo(QStringLiteral("PlaylistManager [%1] individual[%2]: ").arg(tag, shortForm(display)) + describe(queue));
}

} // namespace lumaveil
