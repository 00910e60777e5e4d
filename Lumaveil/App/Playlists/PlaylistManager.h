#pragma once
// The user's playlists, the fixed Favorites playlist and the playback queues made from them.
//
// Playlists live under "playlists" of the shared suite (the agent reads them); queues live in the
// stored "playerConfiguration". Every edit is one atomic read-modify-write of the stored value (the
// suite's `update`), so a change written meanwhile by the agent or by PlayerManager is kept. Main
// thread only.
#include "Lumaveil/Playback/SharedSettings.h"
#include "LumaveilKit/Profile/ProfileManager.h"
#include "TovraniFoundation/Publisher.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace lumaveil {

class Library;

class PlaylistManager : public QObject {
    Q_OBJECT

public:
    using Favorites = std::pair<QStringList, ProfileManager::FavoritesState>;
    // Turns a favourite id into its library item; none for an id the library does not have.
    using ItemResolver = std::function<std::optional<PlaylistItem>(const QString& lumaveilId)>;
    // A change of one queue in place.
    using QueueUpdate = std::function<void(PlayerQueue&)>;
    using AnalyticsSink = std::function<void(const QString& name, const std::optional<QVariantMap>& properties)>;

    static const QUuid favoritesPlaylistID;

    struct Options {
        // Where artwork PNGs go; $XDG_DATA_HOME/Lumaveil/PlaylistArtwork when empty.
        QString artworkDirectory;
        // The now-playing bar's selected display; PlayerManager::shared()'s when empty.
        std::function<std::optional<QUuid>()> selectedPlayerID;
        // The analytics facade when empty.
        AnalyticsSink track;
        // The source of the shuffled orders; the system's when empty.
        std::optional<QRandomGenerator> random;
    };

    explicit PlaylistManager(platform::UserDefaults& suite, Options options = {}, QObject* parent = nullptr);
    ~PlaylistManager() override;

    // The one manager of the program, on the shared suite.
    static PlaylistManager& shared();

    const tovrani::Published<std::vector<Playlist>>& playlists() const { return m_playlists; }
    const tovrani::Published<Playlist>& favoritesPlaylist() const { return m_favoritesPlaylist; }
    const tovrani::Published<std::vector<Playlist>>& allPlaylists() const { return m_allPlaylists; }
    const PlaylistsKey& storeKey() const { return m_storeKey; }
    const PlayerConfigurationKey& configKey() const { return m_configKey; }
    const QString& artworkDirectory() const { return m_artworkDirectory; }

    // Used to reorder the Favorites playlist.
    QPointer<ProfileManager> profileManager;

    static bool isFavoritesPlaylist(const QUuid& id) { return id == favoritesPlaylistID; }

    // Favorites: every value of `favorites` rebuilds it from the library (delivered on the main loop).
    virtual void configure(Library& library, tovrani::Publisher<Favorites> favorites);
    virtual void configure(ItemResolver resolver, tovrani::Publisher<Favorites> favorites);

    // Playlist edits. A playlist argument is looked up by its id; Favorites is refused (except by moveItems).
    virtual void create(const QString& name, const std::optional<QImage>& artwork = std::nullopt);
    virtual void setArtwork(const QImage& image, const Playlist& playlist);
    virtual void clearArtwork(const Playlist& playlist);
    virtual void duplicate(const Playlist& playlist);
    virtual void setFavorite(bool isFavorite, const Playlist& playlist);
    virtual void rename(const Playlist& playlist, const QString& name);
    virtual void deletePlaylist(const Playlist& playlist);
    virtual void addItem(const PlaylistItem& item, const Playlist& playlist);
    virtual void removeItem(const PlaylistItem& item, const Playlist& playlist);
    virtual void moveItems(const Playlist& playlist, const std::set<int>& fromOffsets, int toOffset);
    virtual void removeItemsMatchingLumaveilId(const QString& lumaveilId);

    // Queues.
    // The queue starts at the item at `startPosition`, else at the first. Shuffled, that item comes first and
    // the others follow in a random order; without a start the whole list is shuffled.
    virtual void activate(const Playlist& playlist, std::optional<QUuid> display = std::nullopt, std::optional<int> startPosition = std::nullopt);
    virtual void previous();
    virtual void advance();
    virtual void healStaleQueue(PlayerQueue& queue);
    virtual void syncActiveQueue(const QUuid& playlistId, const QueueUpdate& update);
    virtual void logQueueState(const QString& tag);

    // Stores `playlists` (damaged stored entries are kept) and publishes them.
    virtual void save(const std::vector<Playlist>& playlists);
    // Writes the image as `<id>.png` in the artwork folder (temporary file, then rename); none when the
    // image cannot be encoded or written.
    virtual std::optional<QUrl> saveArtworkImage(const QImage& image, const Playlist& playlist);
    virtual void updateFavoritesPlaylist(const Favorites& favorites);
    virtual void updateAllPlaylists();

    // The queue updates that carry a playlist edit into a playing queue.
    static void appendUpdate(PlayerQueue& queue, const PlaylistItem& item);
    static void removeUpdate(PlayerQueue& queue, const QString& lumaveilId);
    static void reorderUpdate(PlayerQueue& queue, const std::vector<PlaylistItem>& movedItems);
    static void favoritesUpdate(PlayerQueue& queue, const std::vector<PlaylistItem>& newItems);
    // The common move-from-offsets-to-offset: `toOffset` is an offset in the list before the move.
    template <typename T>
    static void move(std::vector<T>& list, const std::set<int>& fromOffsets, int toOffset);
    // The first eight characters of the id's upper-case text.
    static QString shortForm(const QUuid& id);
    static QString fullForm(const QUuid& id);

Q_SIGNALS:
    // After `playlists`, `favoritesPlaylist` or `allPlaylists` changed.
    void playlistsChanged();
    // An item was not added: the playlist holds PlayerQueue::maxItems items. `message` tells the user.
    void itemRefused(const QString& message);

protected:
    virtual void setupObservers();
    // Reorders the profile's favourites; a failure is ignored.
    virtual void reorderProfileFavorites(std::set<int> fromOffsets, int toOffset);

private:
    // Runs `change` on the stored list under the suite's lock; stores and publishes when it returns true.
    bool editStored(const std::function<bool(std::vector<Playlist>&)>& change);
    // One stored playlist changed in place; false when it is not stored.
    bool editPlaylist(const QUuid& id, const std::function<void(Playlist&)>& change);
    void publishStored(PlaylistsStore store);
    void track(const QString& name, const std::optional<QVariantMap>& properties = std::nullopt);
    QString artworkPath(const QUuid& id) const;
    // Removes the file when it lies in the artwork folder and no stored playlist refers to it.
    void removeArtworkIfUnreferenced(const QUrl& url);
    std::optional<QUuid> targetDisplay(const PlayerConfiguration& configuration, std::optional<QUuid> display) const;

    Options m_options;
    QString m_artworkDirectory;
    PlaylistsKey m_storeKey;
    PlayerConfigurationKey m_configKey;
    tovrani::Published<std::vector<Playlist>> m_playlists;
    tovrani::Published<Playlist> m_favoritesPlaylist;
    tovrani::Published<std::vector<Playlist>> m_allPlaylists;
    std::vector<tovrani::Cancellable> m_cancellables;
    tovrani::Cancellable m_favoritesObservation;
    ItemResolver m_resolver;
    QPointer<Library> m_library;
};

template <typename T>
void PlaylistManager::move(std::vector<T>& list, const std::set<int>& fromOffsets, int toOffset)
{
    std::vector<T> moved;
    std::vector<T> rest;
    int below = 0;
    for (int i = 0; i < int(list.size()); ++i) {
        if (fromOffsets.count(i)) {
            moved.push_back(list[size_t(i)]);
            if (i < toOffset)
                ++below;
        } else {
            rest.push_back(list[size_t(i)]);
        }
    }
    if (moved.empty())
        return;
    const int insertAt = std::clamp(toOffset - below, 0, int(rest.size()));
    rest.insert(rest.begin() + insertAt, moved.begin(), moved.end());
    list = std::move(rest);
}

} // namespace lumaveil
