#pragma once
// The Playlists page: one card per playlist (Favorites first, then the user's in stored order), the
// cards' context menu and the create and edit sheets. The page keeps no playlist data of its own: it
// mirrors the playlist manager's published list.
#include "Lumaveil/App/Playlists/PlaylistPageServices.h"
#include "Lumaveil/App/Playlists/PlaylistRowsModel.h"
#include "Lumaveil/Playback/Playlist.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <map>

namespace lumaveil {

class PlaylistsViewModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(lumaveil::PlaylistRowsModel* cards READ cards CONSTANT)
    Q_PROPERTY(bool showingNewPlaylist READ showingNewPlaylist WRITE setShowingNewPlaylist NOTIFY sheetChanged)
    Q_PROPERTY(QString editingPlaylistId READ editingPlaylistId NOTIFY sheetChanged)

public:
    explicit PlaylistsViewModel(QObject* parent = nullptr);
    PlaylistsViewModel(PlaylistPageServices services, QObject* parent = nullptr);
    ~PlaylistsViewModel() override;

    // The page's engine gets the playlist image provider.
    void classBegin() override;
    void componentComplete() override;

    PlaylistRowsModel* cards() const { return m_cards; }
    bool showingNewPlaylist() const { return m_showingNewPlaylist; }
    void setShowingNewPlaylist(bool showing);
    QString editingPlaylistId() const { return m_editingPlaylistId; }

    // "%1 lumaveils", or "1 lumaveil".
    static QString countText(int count);
    // The card's roles for one playlist.
    static QVariantMap cardValues(const Playlist& playlist);

    // The detail page of the card's playlist, pushed on the router.
    Q_INVOKABLE void open(const QString& playlistId);
    // The card's context menu: entries {kind: "action" | "separator", title, action, destructive}; none
    // for Favorites.
    Q_INVOKABLE QVariantList contextMenu(const QString& playlistId) const;
    // "favorite", "duplicate", "edit" or "delete", on the card's playlist as the card was built.
    Q_INVOKABLE void perform(const QString& action, const QString& playlistId);
    Q_INVOKABLE void sheetClosed();

Q_SIGNALS:
    void sheetChanged();

private:
    void receive(const std::vector<Playlist>& playlists);
    const Playlist* playlist(const QString& id) const;

    PlaylistPageServices m_services;
    PlaylistRowsModel* m_cards;
    std::map<QString, Playlist> m_shown;
    bool m_showingNewPlaylist = false;
    QString m_editingPlaylistId;
    tovrani::Cancellable m_subscription;
};

} // namespace lumaveil
