/*
 * Drives the page of one playlist, found by its id in the manager's published list. Each delivery
 * of that list replaces the page's copy of the playlist, from which the header image and the rows
 * are derived again. User actions change nothing in that copy: they go to the playlist manager,
 * and the result comes back through the subscription. Selection, drag and drop target are kept as
 * item ids rather than row numbers, so they survive reordering, and rebuildRows() must run after
 * they change for the rows to show it. The arrangement of displays arrives by a second
 * subscription and decides whether Play offers a choice.
 */
#include "Lumaveil/App/Playlists/PlaylistDetailViewModel.h"

#include "Lumaveil/App/Playlists/PlaylistArtworkImages.h"
#include "Lumaveil/App/Playlists/PlaylistManager.h"
#include "Lumaveil/App/Playlists/PlaylistMenu.h"
#include "Lumaveil/App/Playlists/PlaylistsViewModel.h"
#include "Lumaveil/App/Root/BrowserDestination.h"
#include "Lumaveil/App/Routing/Router.h"
#include "TovraniCore/Navigation/DialogService.h"

#include <QSet>

#include <cmath>
#include <QQmlEngine>

namespace lumaveil {

namespace {
using PlaylistMenu::action;
using PlaylistMenu::separator;
} // namespace

PlaylistDetailViewModel::PlaylistDetailViewModel(QObject* parent) : PlaylistDetailViewModel(PlaylistPageServices::current(), parent) {}

PlaylistDetailViewModel::PlaylistDetailViewModel(PlaylistPageServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_rows(new PlaylistRowsModel({"lumaveilId", "title", "duration", "thumbnailUrl", "isSelected", "isDropTarget", "canRemove"}, this))
{
    // The services are optional one by one; without an arrangement the page keeps the default one.
    if (m_services.arrangement) {
        QPointer<PlaylistDetailViewModel> self(this);
        m_arrangementSubscription = m_services.arrangement().sink([self](const PlayerArrangement& arrangement) {
            if (!self)
                return;
            self->m_arrangement = arrangement;
            Q_EMIT self->arrangementChanged();
        });
    }
    m_keyHandler.onNavigate = [this](int step) { moveSelection(step); };
}

PlaylistDetailViewModel::~PlaylistDetailViewModel()
{
    // onNavigate holds a plain this, so the key filter is taken off before the members start to
    // go.
    m_keyHandler.uninstall();
}

// A destination that is no playlist route leaves the former id in place, but the signal and the
// new subscription still follow.
void PlaylistDetailViewModel::setDestination(QObject* destination)
{
    m_destination = destination;
    if (auto* route = qobject_cast<BrowserDestination*>(destination)) {
        if (const QUuid* id = route->route().playlistID())
            m_playlistId = *id;
    }
    Q_EMIT destinationChanged();
    subscribe();
}

QString PlaylistDetailViewModel::playlistId() const
{
    return PlaylistManager::fullForm(m_playlistId);
}

void PlaylistDetailViewModel::setPlaylistId(const QString& id)
{
    m_playlistId = QUuid(id);
    Q_EMIT destinationChanged();
    subscribe();
}

// Run again after each change of the id, since m_playlist is replaced only when a list is
// delivered. The new subscription takes the place of the former one in the member. Without a
// manager the page stays without a playlist.
void PlaylistDetailViewModel::subscribe()
{
    if (!m_services.playlists)
        return;
    QPointer<PlaylistDetailViewModel> self(this);
    m_playlistsSubscription = m_services.playlists->allPlaylists().sink([self](const std::vector<Playlist>& list) {
        if (self)
            self->receivePlaylists(list);
    });
}

// The playlist's own artwork wins, else the first item's thumbnail stands in; nothing for no
// playlist or for an empty one without artwork. Reordering or removing items can therefore change
// the header.
std::optional<QUrl> PlaylistDetailViewModel::headerAddress(const std::optional<Playlist>& playlist)
{
    if (!playlist)
        return std::nullopt;
    if (playlist->artworkURL)
        return playlist->artworkURL;
    if (!playlist->items.empty())
        return playlist->items.front().thumbnailUrl;
    return std::nullopt;
}

// An id missing from the list, as after a deletion, leaves m_playlist empty and so the rows too.
// The header image is not reloaded in that case and stays as it was.
void PlaylistDetailViewModel::receivePlaylists(const std::vector<Playlist>& playlists)
{
    std::optional<Playlist> next;
    for (const Playlist& p : playlists) {
        if (p.id == m_playlistId) {
            next = p;
            break;
        }
    }
    // Both addresses are taken before m_playlist is overwritten, as the old one could not be
    // worked out afterwards.
    const auto before = headerAddress(m_playlist);
    const auto after = headerAddress(next);
    // The first arrival loads the header even when both addresses are nothing, so that
    // headerChanged is sent once for a playlist without any picture.
    const bool wasEmpty = !m_playlist;
    m_playlist = std::move(next);
    if (m_playlist && (before != after || wasEmpty))
        loadHeaderImage(*m_playlist);
    rebuildRows();
    Q_EMIT changed();
    // The selected item's row may have moved.
    Q_EMIT rowStateChanged();
}

void PlaylistDetailViewModel::loadHeaderImage(const Playlist& playlist)
{
    const auto address = headerAddress(playlist);
    if (!address) {
        m_headerImageURL.reset();
        m_headerAnimates = false;
        Q_EMIT headerChanged();
        return;
    }
    // The same address again sends no signal, so an unrelated edit of the playlist does not
    // restart the fade.
    if (address == m_headerImageURL)
        return;
    // A new image fades over a shown one; the first is set at once.
    m_headerAnimates = m_headerImageURL.has_value();
    // Set after the flag above, which depends on whether an earlier image was there.
    m_headerImageURL = address;
    Q_EMIT headerChanged();
}

QString PlaylistDetailViewModel::headerSource() const
{
    return m_headerImageURL ? PlaylistArtwork::source(*m_headerImageURL) : QString();
}

QUrl PlaylistDetailViewModel::headerURL() const
{
    return m_headerImageURL.value_or(QUrl());
}

QString PlaylistDetailViewModel::countText() const
{
    return PlaylistsViewModel::countText(m_playlist ? int(m_playlist->items.size()) : 0);
}

bool PlaylistDetailViewModel::isFavoritesPlaylist() const
{
    return m_playlist && PlaylistManager::isFavoritesPlaylist(m_playlist->id);
}

QString PlaylistDetailViewModel::favoriteTitle() const
{
    return m_playlist && m_playlist->isFavorite ? QStringLiteral("Unfavorite") : QStringLiteral("Favorite");
}

// Play needs a choice of display only when the arrangement has individual items and more than one
// of them. In other arrangements individualItems() is null and Play stays a plain button.
bool PlaylistDetailViewModel::playIsMenu() const
{
    const QList<PlayerItem>* items = m_arrangement.individualItems();
    return items && items->size() > 1;
}

QVariantList PlaylistDetailViewModel::displays() const
{
    QVariantList result;
    if (!playIsMenu())
        return result;
    // The pointer is not null here: playIsMenu() has just checked it. An item without a screen is
    // still listed, with an empty name.
    for (const PlayerItem& item : *m_arrangement.individualItems())
        result.append(
            QVariantMap{{"id", PlaylistManager::fullForm(item.id())}, {"name", item.screen() ? item.screen()->localizedName() : QString()}});
    return result;
}

void PlaylistDetailViewModel::setShowingDeleteConfirmation(bool showing)
{
    if (m_showingDeleteConfirmation == showing)
        return;
    m_showingDeleteConfirmation = showing;
    Q_EMIT changed();
}

QString PlaylistDetailViewModel::deleteMessage() const
{
    return QStringLiteral("This will permanently remove \"%1\". Your lumaveils will not be deleted.").arg(name());
}

// No display is named here, unlike in playOn().
void PlaylistDetailViewModel::play()
{
    if (m_playlist && m_services.playlists)
        m_services.playlists->activate(*m_playlist, std::nullopt);
}

void PlaylistDetailViewModel::playOn(const QString& displayId)
{
    if (m_playlist && m_services.playlists)
        m_services.playlists->activate(*m_playlist, QUuid(displayId));
}

QVariantList PlaylistDetailViewModel::toolbarMenu() const
{
    if (!m_playlist || isFavoritesPlaylist())
        return {};
    return PlaylistMenu::playlistActions(*m_playlist, QStringLiteral("Delete Playlist"));
}

void PlaylistDetailViewModel::perform(const QString& name)
{
    if (!m_playlist || isFavoritesPlaylist() || !m_services.playlists)
        return;
    // A copy, because a change made by the manager can come back through the subscription and
    // replace m_playlist while the action is still running.
    const Playlist p = *m_playlist;
    // The shared playlist actions are tried first; only the ones they leave over, edit and delete,
    // need state of this page.
    if (PlaylistMenu::performOnManager(name, p, *m_services.playlists))
        return;
    if (name == QLatin1String("edit")) {
        m_editingPlaylistId = PlaylistManager::fullForm(p.id);
        Q_EMIT changed();
    } else if (name == QLatin1String("delete")) {
        askToDelete();
    }
}

// The flag doubles as a guard: while one confirmation is open, a second request does nothing. Each
// way out of the alert resets it as long as the page's model still exists.
void PlaylistDetailViewModel::askToDelete()
{
    if (m_showingDeleteConfirmation)
        return;
    setShowingDeleteConfirmation(true);
    tovrani::Alert alert;
    alert.messageText = QStringLiteral("Delete Playlist?");
    alert.informativeText = deleteMessage();
    alert.buttons = {{QStringLiteral("Delete Playlist"), tovrani::AlertButton::Role::destructive},
        {QStringLiteral("Keep Playlist"), tovrani::AlertButton::Role::cancel}};
    QPointer<PlaylistDetailViewModel> self(this);
    // The model and the alert are passed as parameters, not captured: parameters live in the
    // coroutine's frame, while the lambda object is gone once this statement ends. The QPointer
    // shows after the wait whether the model was destroyed meanwhile.
    tovrani::spawn(
        [](QPointer<PlaylistDetailViewModel> self, tovrani::Alert alert) -> tovrani::Task<> {
            const int answer = co_await tovrani::DialogService::shared().runAlert(std::move(alert));
            if (!self)
                co_return;
            // The alert was built with the playlist shown when it opened.
            if (answer == 0)
                self->confirmDelete();
            else
                self->setShowingDeleteConfirmation(false);
        }(self, std::move(alert)),
        QStringLiteral("Playlist delete confirmation"));
}

void PlaylistDetailViewModel::editSheetClosed()
{
    m_editingPlaylistId.clear();
    Q_EMIT changed();
}

void PlaylistDetailViewModel::confirmDelete()
{
    // Cleared before the checks, so the flag does not stay set when there is no longer a playlist
    // to delete.
    setShowingDeleteConfirmation(false);
    if (!m_playlist || !m_services.playlists)
        return;
    m_services.playlists->deletePlaylist(*m_playlist);
    // Back to the page that pushed this one; a direct change of the path, not reported.
    if (m_services.router)
        m_services.router->removeLast();
}

// --- rows --------------------------------------------------------------------------------------------

void PlaylistDetailViewModel::rebuildRows()
{
    std::vector<PlaylistRowsModel::Row> rows;
    if (m_playlist) {
        QHash<QString, int> seen;
        const bool canRemove = !isFavoritesPlaylist();
        for (const PlaylistItem& item : m_playlist->items) {
            // The same item may occur more than once, so the row key adds a running number per id:
            // items a, b, a give a#0, b#0, a#1. The selected and drop target marks go by id alone
            // and so appear on every occurrence.
            const int occurrence = seen[item.lumaveilId]++;
            rows.push_back({item.lumaveilId + QLatin1Char('#') + QString::number(occurrence),
                {{"lumaveilId", item.lumaveilId}, {"title", item.title}, {"duration", item.duration ? QVariant(*item.duration) : QVariant()},
                    {"thumbnailUrl", item.thumbnailUrl}, {"isSelected", m_selectedLumaveilId == item.lumaveilId},
                    {"isDropTarget", m_dropTargetId == item.lumaveilId}, {"canRemove", canRemove}}});
        }
    }
    m_rows->setRows(std::move(rows));
}

// The range check for the row methods: null for no playlist or a row outside it. A non-null result
// also proves that m_playlist is set. The pointer goes into m_playlist and is good only until the
// next delivery of the list.
const PlaylistItem* PlaylistDetailViewModel::itemAt(int row) const
{
    if (!m_playlist || row < 0 || row >= int(m_playlist->items.size()))
        return nullptr;
    return &m_playlist->items[size_t(row)];
}

// Returns the first row with this id; later occurrences are not found.
std::optional<int> PlaylistDetailViewModel::firstPosition(const QString& lumaveilId) const
{
    if (!m_playlist)
        return std::nullopt;
    for (int i = 0; i < int(m_playlist->items.size()); ++i) {
        if (m_playlist->items[size_t(i)].lumaveilId == lumaveilId)
            return i;
    }
    return std::nullopt;
}

// A row out of range keeps the present selection instead of clearing it.
void PlaylistDetailViewModel::select(int row)
{
    if (const PlaylistItem* item = itemAt(row)) {
        m_selectedLumaveilId = item->lumaveilId;
        rebuildRows();
        Q_EMIT rowStateChanged();
    }
}

void PlaylistDetailViewModel::moveSelection(int step)
{
    if (!m_playlist || m_playlist->items.empty())
        return;
    const int last = int(m_playlist->items.size()) - 1;
    // -1 stands for no selection and also for a selected item that has left the playlist.
    const int current = m_selectedLumaveilId ? firstPosition(*m_selectedLumaveilId).value_or(-1) : -1;
    int next = current + step;
    // With nothing selected, Up gives -2 and Down gives 0, and both end on the first row. Up on
    // row 0 beeps and stays.
    if (next < 0) {
        if (current == 0) {
            if (m_services.beep)
                m_services.beep();
            return;
        }
        next = 0;
    } else {
        // Down on the last row is clamped back to it: with 5 items, row 4 gives 5, then 4 again,
        // which equals the current row and beeps.
        next = std::min(next, last);
        if (current != -1 && next == current) {
            if (m_services.beep)
                m_services.beep();
            return;
        }
    }
    m_selectedLumaveilId = m_playlist->items[size_t(next)].lumaveilId;
    rebuildRows();
    Q_EMIT rowStateChanged();
    Q_EMIT scrollToRow(next);
}

void PlaylistDetailViewModel::removeItem(int row)
{
    const PlaylistItem* item = itemAt(row);
    if (!item || isFavoritesPlaylist() || !m_services.playlists)
        return;
    // Copied out of m_playlist, since the removal can lead to a new list that replaces the items
    // under the pointer.
    const PlaylistItem copy = *item;
    m_services.playlists->removeItem(copy, *m_playlist);
}

int PlaylistDetailViewModel::selectedRow() const
{
    return m_selectedLumaveilId ? firstPosition(*m_selectedLumaveilId).value_or(-1) : -1;
}

void PlaylistDetailViewModel::playFrom(int row)
{
    if (itemAt(row) && m_services.playlists)
        m_services.playlists->activate(*m_playlist, std::nullopt, row);
}

void PlaylistDetailViewModel::moveItem(int row, int step)
{
    const PlaylistItem* item = itemAt(row);
    if (!item || !m_services.playlists)
        return;
    // A step past either end beeps and changes nothing. Unlike removal, moving is open to the
    // favourites playlist too.
    const int target = row + step;
    if (target < 0 || target >= int(m_playlist->items.size())) {
        if (m_services.beep)
            m_services.beep();
        return;
    }
    m_selectedLumaveilId = item->lumaveilId;
    const Playlist playlist = *m_playlist;
    // The insertion offset counts the places before the item is taken out.
    m_services.playlists->moveItems(playlist, {row}, step < 0 ? target : target + 1);
    rebuildRows();
    Q_EMIT rowStateChanged();
}

void PlaylistDetailViewModel::removeItemAndSelectNext(int row)
{
    if (!itemAt(row) || isFavoritesPlaylist())
        return;
    const int count = int(m_playlist->items.size());
    // Picks the following item, or the previous one when the last row goes: of 3 rows, removing
    // row 2 selects row 1's item. For a single row itemAt(-1) is null and the selection is left
    // alone.
    const PlaylistItem* next = row + 1 < count ? itemAt(row + 1) : itemAt(row - 1);
    // The id is kept rather than the pointer or the row, as the removal can make both of them
    // stale.
    const std::optional<QString> nextId = next ? std::optional(next->lumaveilId) : std::nullopt;
    removeItem(row);
    if (nextId) {
        m_selectedLumaveilId = nextId;
        rebuildRows();
        Q_EMIT rowStateChanged();
    }
}

QVariantList PlaylistDetailViewModel::itemMenu(int row) const
{
    const PlaylistItem* item = itemAt(row);
    if (!item)
        return {};
    const bool favorite = m_services.isFavorite && m_services.isFavorite(item->lumaveilId);
    QVariantList others;
    if (m_services.playlists) {
        // The page's own playlist is left out of the targets. m_playlist may be read here because
        // itemAt() found a row.
        for (const Playlist& p : m_services.playlists->playlists().value()) {
            if (p.id != m_playlist->id)
                others.append(QVariantMap{{"kind", "action"}, {"title", p.name}, {"action", "add"}, {"playlistId", PlaylistManager::fullForm(p.id)}});
        }
    }
    // The separator comes only when there are playlists above it; the entry for a new playlist is
    // there in every case.
    if (!others.isEmpty())
        others.append(separator());
    others.append(QVariantMap{{"kind", "action"}, {"title", QStringLiteral("New Playlist\u2026")}, {"action", "new"}, {"playlistId", "new"}});
    QVariantList entries{action(favorite ? QStringLiteral("Undo Favorite") : QStringLiteral("Favorite"), "favorite"), separator(),
        QVariantMap{{"kind", "submenu"}, {"title", QStringLiteral("Add to Playlist")}, {"entries", others}}};
    if (!isFavoritesPlaylist()) {
        entries.append(separator());
        entries.append(action(QStringLiteral("Remove from Playlist"), "remove", true));
    }
    return entries;
}

void PlaylistDetailViewModel::performItem(int row, const QString& name, const QString& playlistId)
{
    const PlaylistItem* found = itemAt(row);
    if (!found || !m_services.playlists)
        return;
    const PlaylistItem item = *found;
    if (name == QLatin1String("favorite")) {
        if (m_services.toggleFavorite) {
            // The coroutine gets its own copy of the function and the id and does not touch the
            // model, so the change can finish after the page is closed.
            auto toggle = m_services.toggleFavorite;
            tovrani::spawn(
                [](decltype(toggle) toggle, QString id) -> tovrani::Task<> {
                    try {
                        co_await toggle(std::move(id));
                    } catch (...) {
                        // The favourite stays as the profile has it.
                    }
                }(toggle, item.lumaveilId),
                QStringLiteral("Playlist item favourite"));
        }
    } else if (name == QLatin1String("remove")) {
        removeItem(row);
    } else if (name == QLatin1String("add")) {
        for (const Playlist& p : m_services.playlists->playlists().value()) {
            // An id that matches no playlist, such as one deleted while the menu was open, adds
            // nothing.
            if (p.id == QUuid(playlistId)) {
                m_services.playlists->addItem(item, p);
                break;
            }
        }
    } else if (name == QLatin1String("new")) {
        addToNewPlaylist(item);
    }
}

void PlaylistDetailViewModel::addToNewPlaylist(const PlaylistItem& item)
{
    PlaylistManager* manager = m_services.playlists;
    QSet<QString> names;
    for (const Playlist& p : manager->playlists().value())
        names.insert(p.name);
    QString name = QStringLiteral("Playlist");
    // Takes the first free name: with "Playlist" and "Playlist 1" in use, the new one is "Playlist
    // 2".
    for (int n = 1; names.contains(name); ++n)
        name = QStringLiteral("Playlist %1").arg(n);
    manager->create(name, std::nullopt);
    const auto& list = manager->playlists().value();
    if (list.empty())
        return;
    // Relies on create() having put the new playlist at the end of the list by the time it
    // returns.
    const Playlist created = list.back();
    manager->addItem(item, created);
    if (m_services.router)
        m_services.router->push(BrowserRoute::playlistDetail(created.id));
}

// The returned id is the text the drag must carry: drop() compares it with m_draggingId to tell
// this page's drags from others.
QString PlaylistDetailViewModel::beginDrag(int row)
{
    const PlaylistItem* item = itemAt(row);
    if (!item)
        return {};
    m_draggingId = item->lumaveilId;
    Q_EMIT rowStateChanged();
    return item->lumaveilId;
}

// Also clears the target, so a drag that ends outside the rows leaves no mark behind.
void PlaylistDetailViewModel::endDrag()
{
    m_draggingId.reset();
    m_dropTargetId.reset();
    rebuildRows();
    Q_EMIT rowStateChanged();
}

void PlaylistDetailViewModel::setDropTarget(int row, bool hovering)
{
    const PlaylistItem* item = itemAt(row);
    if (!item)
        return;
    // A row being left clears the target only if it still is the target; the next row may already
    // have reported its hover, and its mark must stay.
    if (hovering)
        m_dropTargetId = item->lumaveilId;
    else if (m_dropTargetId == item->lumaveilId)
        m_dropTargetId.reset();
    rebuildRows();
    Q_EMIT rowStateChanged();
}

bool PlaylistDetailViewModel::drop(int row, const QString& text)
{
    const PlaylistItem* target = itemAt(row);
    // Only a drag that started on one of these rows moves anything.
    if (!target || !m_draggingId || text != *m_draggingId || !m_services.playlists)
        return false;
    const auto source = firstPosition(*m_draggingId);
    const auto destination = firstPosition(target->lumaveilId);
    if (!source || !destination || *source == *destination)
        return false;
    // The offset counts places with the dragged item still in the list. With a, b, c, d, dropping
    // a on c gives offset 3 and b, c, a, d; dropping d on b gives offset 1 and a, d, b, c.
    const int offset = *source < *destination ? *destination + 1 : *destination;
    const Playlist playlist = *m_playlist;
    // Cleared before the move, so that rows rebuilt by a delivery during it no longer show a drop
    // target.
    m_draggingId.reset();
    m_dropTargetId.reset();
    m_services.playlists->moveItems(playlist, {*source}, offset);
    rebuildRows();
    Q_EMIT rowStateChanged();
    return true;
}

void PlaylistDetailViewModel::pageShown(QQuickItem* page)
{
    // The scope comes first, as the handler takes no key without one. If the filter is already
    // installed, a further call only changes the page it watches.
    m_keyHandler.setScope(page);
    m_keyHandler.install();
    m_keyHandler.onNavigate = [this](int step) { moveSelection(step); };
}

void PlaylistDetailViewModel::pageHidden()
{
    m_keyHandler.uninstall();
}

void PlaylistDetailViewModel::classBegin()
{
    // Runs before QML sets the properties, so the provider is there when the first header or
    // thumbnail address is bound.
    PlaylistArtwork::ensureProvider(qmlEngine(this));
}

void PlaylistDetailViewModel::componentComplete()
{
    // Does nothing when classBegin() already added the provider to this engine.
    PlaylistArtwork::ensureProvider(qmlEngine(this));
}

} // namespace lumaveil
