#pragma once
// The page of one playlist: its header (artwork, name, count, Play), the toolbar's actions, the delete
// confirmation, and its item rows with selection, arrow keys, item menu and drag reordering. The page
// owns no playlist data: it mirrors the playlist manager's published list; selection and drag state are
// item identifiers, never positions.
#include "Lumaveil/App/Playlists/PlaybackViewRuntime.h"
#include "Lumaveil/App/Playlists/PlaylistPageServices.h"
#include "Lumaveil/App/Playlists/PlaylistRowsModel.h"
#include "Lumaveil/Playback/Playlist.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace lumaveil {

class PlaylistDetailViewModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QObject* destination READ destination WRITE setDestination NOTIFY destinationChanged)
    Q_PROPERTY(QString playlistId READ playlistId WRITE setPlaylistId NOTIFY destinationChanged)
    Q_PROPERTY(bool found READ found NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(bool hasItems READ hasItems NOTIFY changed)
    Q_PROPERTY(bool isFavoritesPlaylist READ isFavoritesPlaylist NOTIFY changed)
    Q_PROPERTY(QString favoriteTitle READ favoriteTitle NOTIFY changed)
    Q_PROPERTY(QString headerSource READ headerSource NOTIFY headerChanged)
    Q_PROPERTY(QUrl headerURL READ headerURL NOTIFY headerChanged)
    Q_PROPERTY(bool headerAnimates READ headerAnimates NOTIFY headerChanged)
    Q_PROPERTY(bool playIsMenu READ playIsMenu NOTIFY arrangementChanged)
    Q_PROPERTY(QVariantList displays READ displays NOTIFY arrangementChanged)
    Q_PROPERTY(lumaveil::PlaylistRowsModel* rows READ rows CONSTANT)
    Q_PROPERTY(QString selectedLumaveilId READ selectedLumaveilId NOTIFY rowStateChanged)
    Q_PROPERTY(int selectedRow READ selectedRow NOTIFY rowStateChanged)
    Q_PROPERTY(QString draggingId READ draggingId NOTIFY rowStateChanged)
    Q_PROPERTY(QString dropTargetId READ dropTargetId NOTIFY rowStateChanged)
    Q_PROPERTY(bool showingDeleteConfirmation READ showingDeleteConfirmation WRITE setShowingDeleteConfirmation NOTIFY changed)
    Q_PROPERTY(QString deleteMessage READ deleteMessage NOTIFY changed)
    Q_PROPERTY(QString editingPlaylistId READ editingPlaylistId NOTIFY changed)

public:
    explicit PlaylistDetailViewModel(QObject* parent = nullptr);
    PlaylistDetailViewModel(PlaylistPageServices services, QObject* parent = nullptr);
    ~PlaylistDetailViewModel() override;

    // The page's engine gets the playlist image provider.
    void classBegin() override;
    void componentComplete() override;

    // The route's destination (a BrowserDestination of a playlist detail route) or the id itself.
    QObject* destination() const { return m_destination; }
    void setDestination(QObject* destination);
    QString playlistId() const;
    void setPlaylistId(const QString& id);

    const std::optional<Playlist>& playlist() const { return m_playlist; }
    bool found() const { return m_playlist.has_value(); }
    QString title() const { return m_playlist ? m_playlist->name : QStringLiteral("Playlist"); }
    QString name() const { return m_playlist ? m_playlist->name : QString(); }
    QString countText() const;
    bool hasItems() const { return m_playlist && !m_playlist->items.empty(); }
    bool isFavoritesPlaylist() const;
    QString favoriteTitle() const;
    QString headerSource() const;
    QUrl headerURL() const;
    bool headerAnimates() const { return m_headerAnimates; }
    const std::optional<QUrl>& headerImageURL() const { return m_headerImageURL; }
    bool playIsMenu() const;
    QVariantList displays() const;
    PlaylistRowsModel* rows() const { return m_rows; }
    QString selectedLumaveilId() const { return m_selectedLumaveilId.value_or(QString()); }
    // The first row of the selected item; -1 when nothing shown is selected.
    int selectedRow() const;
    QString draggingId() const { return m_draggingId.value_or(QString()); }
    QString dropTargetId() const { return m_dropTargetId.value_or(QString()); }
    bool showingDeleteConfirmation() const { return m_showingDeleteConfirmation; }
    void setShowingDeleteConfirmation(bool showing);
    QString deleteMessage() const;
    QString editingPlaylistId() const { return m_editingPlaylistId; }
    PlaylistKeyHandler& keyHandler() { return m_keyHandler; }

    // The header address: the artwork, else the first item's thumbnail, else none.
    static std::optional<QUrl> headerAddress(const std::optional<Playlist>& playlist);

    // Play: without a display (the queue logic decides where), or on one display of the menu.
    Q_INVOKABLE void play();
    Q_INVOKABLE void playOn(const QString& displayId);
    // The toolbar's menu: entries {kind, title, action, destructive}; empty on Favorites.
    Q_INVOKABLE QVariantList toolbarMenu() const;
    // "favorite", "duplicate", "edit", "delete" (asks for confirmation).
    Q_INVOKABLE void perform(const QString& action);
    Q_INVOKABLE void editSheetClosed();
    // The delete confirmation (the dialog service's alert): "Delete Playlist" or "Keep Playlist".
    void askToDelete();
    // "Delete Playlist" in the alert: deletes and leaves the page.
    Q_INVOKABLE void confirmDelete();

    // Rows.
    Q_INVOKABLE void select(int row);
    Q_INVOKABLE void moveSelection(int step);
    Q_INVOKABLE void removeItem(int row);
    // The keys on a row: play the playlist from it (no display given); move its item one place up (-1)
    // or down (+1), still selected (a beep at either end); remove it and select the item that takes
    // its place, or the one before it at the end.
    Q_INVOKABLE void playFrom(int row);
    Q_INVOKABLE void moveItem(int row, int step);
    Q_INVOKABLE void removeItemAndSelectNext(int row);
    // Entries {kind: "action" | "separator" | "submenu", title, action, destructive, entries}; a submenu's
    // entries carry "playlistId" ("new" for "New Playlist…").
    Q_INVOKABLE QVariantList itemMenu(int row) const;
    // "favorite", "remove", "add" (to `playlistId`) or "new".
    Q_INVOKABLE void performItem(int row, const QString& action, const QString& playlistId = {});
    // Drag and drop by identifier: a drag starts on a row and ends with or without a drop.
    Q_INVOKABLE QString beginDrag(int row);
    Q_INVOKABLE void endDrag();
    Q_INVOKABLE void setDropTarget(int row, bool hovering);
    // Counts only when `text` is the dragged item's identifier and the rows differ.
    Q_INVOKABLE bool drop(int row, const QString& text);
    // The key handler follows the list on screen.
    // `page`: the item whose focus lets the arrow keys step the selection.
    Q_INVOKABLE void pageShown(QQuickItem* page = nullptr);
    Q_INVOKABLE void pageHidden();

    void addToNewPlaylist(const PlaylistItem& item);

Q_SIGNALS:
    void destinationChanged();
    void changed();
    void headerChanged();
    void arrangementChanged();
    void rowStateChanged();
    // Centre this row, without animation.
    void scrollToRow(int row);

private:
    void subscribe();
    void receivePlaylists(const std::vector<Playlist>& playlists);
    void loadHeaderImage(const Playlist& playlist);
    void rebuildRows();
    const PlaylistItem* itemAt(int row) const;
    std::optional<int> firstPosition(const QString& lumaveilId) const;

    PlaylistPageServices m_services;
    QPointer<QObject> m_destination;
    QUuid m_playlistId;
    std::optional<Playlist> m_playlist;
    bool m_showingDeleteConfirmation = false;
    QString m_editingPlaylistId;
    std::optional<QUrl> m_headerImageURL;
    bool m_headerAnimates = false;
    PlayerArrangement m_arrangement;
    std::optional<QString> m_selectedLumaveilId;
    std::optional<QString> m_draggingId;
    std::optional<QString> m_dropTargetId;
    PlaylistKeyHandler m_keyHandler;
    PlaylistRowsModel* m_rows;
    tovrani::Cancellable m_playlistsSubscription;
    tovrani::Cancellable m_arrangementSubscription;
};

} // namespace lumaveil
