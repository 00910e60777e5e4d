#pragma once
// The state of one playlist card: the playlist it shows (looked up by id in the playlist manager's list,
// so edits show at once), the artwork it loads, and the player arrangement that decides whether its
// play control is a button or a menu of displays. Main thread only.
#include "Lumaveil/Playback/Playlist.h"
#include "Lumaveil/Playback/PlayerArrangement.h"
#include "TovraniFoundation/Publisher.h"

#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace lumaveil {

// What the cards use of the application's services.
struct PlaylistCardServices {
    // PlaylistManager::activate.
    std::function<void(const Playlist&, std::optional<QUuid>)> activate;
    // The player arrangement: its value at subscription, then every change.
    std::function<tovrani::Publisher<PlayerArrangement>()> arrangement;
    // Every playlist, Favorites included: the current list at subscription, then every change.
    std::function<tovrani::Publisher<std::vector<Playlist>>()> playlists;

    // The playlist pages' services (PlaylistPageServices::current()).
    static PlaylistCardServices live();
};

class PlaylistCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString playlistId READ playlistId WRITE setPlaylistId NOTIFY playlistChanged)
    // Set by the view while the card is on screen (appear and disappear).
    Q_PROPERTY(bool onScreen READ onScreen WRITE setOnScreen NOTIFY onScreenChanged)
    Q_PROPERTY(bool hasPlaylist READ hasPlaylist NOTIFY playlistChanged)
    Q_PROPERTY(QString name READ name NOTIFY playlistChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY playlistChanged)
    Q_PROPERTY(bool isFavoritesPlaylist READ isFavoritesPlaylist NOTIFY playlistChanged)
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY playlistChanged)
    Q_PROPERTY(QUrl resolvedArtworkURL READ resolvedArtworkURL NOTIFY playlistChanged)
    // The artwork last loaded; kept until a new one replaces it, cleared only when there is none.
    Q_PROPERTY(QUrl image READ image NOTIFY imageChanged)
    Q_PROPERTY(bool showsDisplayMenu READ showsDisplayMenu NOTIFY arrangementChanged)
    // [{id, name}] of the individual players, sorted by screen name.
    Q_PROPERTY(QVariantList displays READ displays NOTIFY arrangementChanged)

public:
    explicit PlaylistCardModel(QObject* parent = nullptr);
    PlaylistCardModel(PlaylistCardServices services, QObject* parent = nullptr);
    ~PlaylistCardModel() override;

    // The services of every model made afterwards without its own (tests); empty restores the live ones.
    static void setDefaultServices(PlaylistCardServices services);

    QString playlistId() const { return m_playlistId; }
    void setPlaylistId(const QString& id);
    // Shows this playlist as it is (a page that holds its own copy); a later list update with its id
    // replaces it.
    void setPlaylist(const Playlist& playlist);
    const std::optional<Playlist>& playlist() const { return m_playlist; }

    bool onScreen() const { return m_onScreen; }
    void setOnScreen(bool onScreen);

    bool hasPlaylist() const { return m_playlist.has_value(); }
    QString name() const;
    QString countText() const;
    bool isFavoritesPlaylist() const;
    bool isFavorite() const;
    QUrl resolvedArtworkURL() const;
    QUrl image() const { return m_image; }
    bool hasLoadInFlight() const { return m_pendingLoad.has_value(); }

    const PlayerArrangement& arrangement() const { return m_arrangement; }
    bool showsDisplayMenu() const;
    QVariantList displays() const;
    // The individual players sorted by screen name (stable).
    QList<PlayerItem> sortedDisplays() const;

    // "%1 lumaveil" + "s" unless the count is exactly 1.
    static QString lumaveilCountText(qsizetype count);
    // The artwork URL, else the first item's thumbnail, else none.
    static std::optional<QUrl> resolvedArtworkURL(const Playlist& playlist);

    Q_INVOKABLE void play();
    Q_INVOKABLE void playOn(const QString& displayId);

Q_SIGNALS:
    void playlistChanged();
    void onScreenChanged();
    void imageChanged();
    void arrangementChanged();

private:
    void adopt(std::optional<Playlist> playlist);
    void loadArtwork(const std::optional<QUrl>& url);
    void cancelLoad();
    void subscribePlaylists();

    PlaylistCardServices m_services;
    QString m_playlistId;
    std::optional<Playlist> m_playlist;
    bool m_onScreen = false;
    bool m_hasAppeared = false;
    std::optional<QUrl> m_lastUrl;
    QUrl m_image;
    std::uint64_t m_loadGeneration = 0;
    // The generation of the load in flight; none when nothing is loading (or it was cancelled).
    std::optional<std::uint64_t> m_pendingLoad;
    PlayerArrangement m_arrangement;
    tovrani::Cancellable m_arrangementSubscription;
    tovrani::Cancellable m_playlistsSubscription;
};

} // namespace lumaveil
