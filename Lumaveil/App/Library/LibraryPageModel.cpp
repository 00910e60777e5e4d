/*
 * Drives the library page: it joins the view model's item list, the grid, the inspector, the
 * selection and the quick look through signals, and carries out the tile menu's actions. Published
 * items are checked against the remembered and inspected item, sorted into the grid, and then the
 * keyboard index is recomputed. Clicks and key presses both go through the selection state and the
 * inspector state, whose change signals update the grid and the quick look. Publishing,
 * favouriting and deleting run as spawned coroutines that work on copies of the services, since
 * the page can go away while they wait.
 */
#include "Lumaveil/App/Library/LibraryPageModel.h"

#include "Lumaveil/App/Library/LibraryInspectorModel.h"
#include "Lumaveil/App/Library/LibraryQuickLookModel.h"
#include "Lumaveil/Store/Library.h"
#include "TovraniCore/Navigation/DialogService.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Bundle.h"
#include "TovraniFoundation/Error.h"

#include <algorithm>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QSet>

namespace lumaveil {

namespace {

// Rethrows the error to pick its text by type, so the pointer must not be null. The tovrani::Error
// handler stands first so that its localized text is preferred to a plain what().
QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const tovrani::Error& known) {
        return known.localizedDescription();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The alert of an error (its user-facing text and "OK").
tovrani::Alert errorAlert(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& known) {
        return tovrani::Alert::forError(known);
    } catch (...) {
        return tovrani::Alert::forError(tovrani::Error(QStringLiteral("unknown error")));
    }
}

// An entry that concerns no playlist carries an empty playlistId, so every item map has the same
// keys.
QVariantMap menuItem(const QString& title, const QString& action, const QString& playlistId = {})
{
    return {{QStringLiteral("type"), QStringLiteral("item")}, {QStringLiteral("title"), title}, {QStringLiteral("action"), action},
        {QStringLiteral("playlistId"), playlistId}};
}

QVariantMap separator()
{
    return {{QStringLiteral("type"), QStringLiteral("separator")}};
}

} // namespace

PlaylistItem libraryPlaylistEntry(const Lumaveil& row, const Library& library)
{
    Lumaveil copy = row;
    // row is const, so id() is called on the copy. The one result serves the title fallback and
    // both file paths, which keeps them in agreement.
    const QString identifier = copy.id();
    PlaylistItem entry;
    entry.lumaveilId = identifier;
    entry.title = row.title.value_or(identifier);
    entry.url = QUrl::fromLocalFile(library.assetURL(identifier));
    entry.thumbnailUrl = QUrl::fromLocalFile(library.thumbnailURL(identifier));
    entry.type = LumaveilType::video;
    entry.appVersion = row.appVersion ? *row.appVersion : tovrani::Bundle::main().info().version.value_or(QStringLiteral("1.0"));
    entry.checksum = row.checksum;
    return entry;
}

// Collects the taken names, then counts up from 1 until one is free; gaps are reused. With
// "Playlist" and "Playlist 2" taken, the result is "Playlist 1". The comparison is case-sensitive,
// and the loop ends because the list of names is finite.
QString nextPlaylistName(const std::vector<Playlist>& playlists)
{
    QSet<QString> names;
    for (const Playlist& playlist : playlists)
        names.insert(playlist.name);
    const QString base = QStringLiteral("Playlist");
    if (!names.contains(base))
        return base;
    for (int n = 1;; ++n) {
        const QString name = base + QLatin1Char(' ') + QString::number(n);
        if (!names.contains(name))
            return name;
    }
}

LibraryPageModel::LibraryPageModel(QObject* parent) : LibraryPageModel(LibraryServices::current(), parent) {}

LibraryPageModel::LibraryPageModel(LibraryServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_viewModel(std::make_unique<LibraryViewModel>(m_services))
    , m_inspectorState(new LibraryInspectorState(*m_services.settings, this))
    , m_selectionState(new LibrarySelectionState(this))
    , m_quickLookState(new LibraryQuickLookState(this))
    , m_grid(new LibraryGridModel(this))
    , m_inspector(new LibraryInspectorModel(m_services, this))
    , m_quickLook(new LibraryQuickLookModel(m_services, this))
{
    connect(m_viewModel.get(), &LibraryViewModel::itemsPublished, this, &LibraryPageModel::onItemsPublished);
    connect(m_viewModel.get(), &LibraryViewModel::selectedSectionChanged, this, &LibraryPageModel::onSectionChanged);
    connect(m_viewModel.get(), &LibraryViewModel::selectedSortChanged, this, [this] {
        rebuildShownItems();
        Q_EMIT selectedSortChanged();
    });
    // Only a load that follows refresh() ends in refreshFinished(); other loads just report
    // isLoading. The flag is cleared before the signal, so a handler that calls refresh() again
    // does not have its new request wiped.
    connect(m_viewModel.get(), &LibraryViewModel::isLoadingChanged, this, [this] {
        Q_EMIT isLoadingChanged();
        if (m_refreshing && !m_viewModel->isLoading()) {
            m_refreshing = false;
            Q_EMIT refreshFinished();
        }
    });
    // The grid takes the new selection before QML hears of it, so tiles and selectedCount agree
    // when bindings run.
    connect(m_selectionState, &LibrarySelectionState::selectionChanged, this, [this] {
        m_grid->setSelection(m_selectionState->selectedIds());
        Q_EMIT selectionChanged();
    });
    connect(m_inspectorState, &LibraryInspectorState::itemChanged, this, &LibraryPageModel::onInspectorItemChanged);
    // The grid's marked tile and the quick look model are updated before the signal, so QML opens
    // or closes the quick look with its content already in place. Without an item both are
    // cleared.
    connect(m_quickLookState, &LibraryQuickLookState::itemChanged, this, [this] {
        const auto& item = m_quickLookState->item();
        m_grid->setQuickLookId(item ? std::optional<QString>(item->id()) : std::nullopt);
        m_quickLook->setItem(item);
        Q_EMIT quickLookChanged();
    });
    // Clearing the scroll target asks for no scrolling; only a set id is passed on to the grid.
    connect(m_quickLookState, &LibraryQuickLookState::scrollTargetIdChanged, this, [this] {
        if (const auto& id = m_quickLookState->scrollTargetId())
            Q_EMIT scrollRequested(*id);
    });
    connect(m_inspectorState, &LibraryInspectorState::selectedItemIdsChanged, this, &LibraryPageModel::updateCurrentIndex);
    // The page and the inspector each tell the other about speed focus. The equality check at the
    // top of setSpeedFocused ends the round trip.
    connect(m_inspector, &LibraryInspectorModel::speedFocusedChanged, this, [this] { setSpeedFocused(m_inspector->speedFocused()); });
}

LibraryPageModel::~LibraryPageModel()
{
    // The quick look state is a child object and is still alive here, as children are deleted
    // later, in the QObject destructor. This covers a page destroyed without disappear().
    m_quickLookState->stopMonitoring();
}

void LibraryPageModel::setSection(int section)
{
    // Values outside 0 and 1 are dropped before the cast, so QML cannot put an undefined section
    // into the view model.
    if (section < 0 || section > 1)
        return;
    m_viewModel->setSelectedSection(LibrarySection(section));
}

QStringList LibraryPageModel::sectionLabels() const
{
    return {libraryLabel(LibrarySection::all), libraryLabel(LibrarySection::favorites)};
}

QString LibraryPageModel::title() const
{
    return libraryLabel(m_viewModel->selectedSection());
}

QString LibraryPageModel::emptyStateIcon() const
{
    return m_viewModel->selectedSection() == LibrarySection::favorites ? QStringLiteral("heart") : QStringLiteral("folder");
}

QString LibraryPageModel::emptyStateTitle() const
{
    return m_viewModel->selectedSection() == LibrarySection::favorites ? QStringLiteral("No Favorites Yet") : QStringLiteral("Your Library is Empty");
}

QString LibraryPageModel::emptyStateMessage() const
{
    return m_viewModel->selectedSection() == LibrarySection::favorites
               ? QStringLiteral("Browse lumaveils and click the heart icon to add them to your favorites.")
               : QStringLiteral("Use the browser to download lumaveils or create your own in the editor.");
}

QStringList LibraryPageModel::sortTitles() const
{
    QStringList titles;
    for (const auto& option : librarySortOptions())
        titles.append(option.title);
    return titles;
}

void LibraryPageModel::setColumnCount(int count)
{
    // A layout with no width yet may ask for 0 columns; at least 1 is kept because navigate()
    // divides by the count.
    count = std::max(1, count);
    if (count == m_columnCount)
        return;
    tovrani::logInfo(QStringLiteral("[LibraryLayout] columnCount %1->%2 section=%3 total=%4 filtered=%5")
                         .arg(m_columnCount)
                         .arg(count)
                         .arg(rawValue(m_viewModel->selectedSection()))
                         .arg(m_viewModel->items().size())
                         .arg(shownItems().size()));
    m_columnCount = count;
    Q_EMIT columnCountChanged();
    installNavigation();
}

int LibraryPageModel::currentIndex() const
{
    return m_currentIndex;
}

// Yields -1 for an empty grid, otherwise the row of the section's remembered item. With nothing
// remembered, or a remembered item that is not shown, it falls back to row 0. It must run after
// the grid has its new items, because it looks the row up there.
void LibraryPageModel::updateCurrentIndex()
{
    int index = -1;
    if (!shownItems().empty()) {
        const auto remembered = m_inspectorState->selectedItemId(m_viewModel->selectedSection());
        index = std::max(0, remembered ? m_grid->indexOf(*remembered) : 0);
    }
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    Q_EMIT currentIndexChanged();
}

void LibraryPageModel::setKeyScope(QQuickItem* scope)
{
    if (scope == m_quickLookState->keyScope())
        return;
    m_quickLookState->setKeyScope(scope);
    Q_EMIT keyScopeChanged();
}

void LibraryPageModel::setSpeedFocused(bool focused)
{
    if (focused == m_speedFocused)
        return;
    // The new value is stored before the inspector is told, since the inspector may signal back
    // into this method and must then find nothing left to change.
    m_speedFocused = focused;
    m_quickLookState->inspectorOwnsKeys = focused;
    m_inspector->setSpeedFocused(focused);
    Q_EMIT speedFocusedChanged();
}

// Looks among the shown tiles first, then in the view model's whole list, so an id that the
// current section does not show can still be found. The grid row can index shownItems() directly
// because both come from the grid.
std::optional<LibraryItem> LibraryPageModel::item(const QString& id) const
{
    const int row = m_grid->indexOf(id);
    if (row >= 0)
        return shownItems()[size_t(row)];
    for (const LibraryItem& item : m_viewModel->items()) {
        if (item.id() == id)
            return item;
    }
    return std::nullopt;
}

void LibraryPageModel::rebuildShownItems()
{
    // The old ids have to be taken before setItems(), since shownItems() reads the grid itself.
    const QStringList before = m_grid->items().empty() ? QStringList() : [this] {
        QStringList ids;
        for (const LibraryItem& item : shownItems())
            ids.append(item.id());
        return ids;
    }();
    m_grid->setItems(sortedLibraryItems(m_viewModel->filteredItems(QString()), m_viewModel->selectedSort()));
    // The selection marks are applied again to the newly set items.
    m_grid->setSelection(m_selectionState->selectedIds());
    QStringList after;
    for (const LibraryItem& item : shownItems())
        after.append(item.id());
    // The lists are compared in order, so a new sort order counts as a change even when the same
    // items remain.
    if (after != before)
        installNavigation();
    updateCurrentIndex();
    // A waiting reveal request is tried again after each rebuild, which is how it succeeds once
    // its item has loaded.
    revealRequestedItem();
}

// Settles the remembered item and the inspector first and rebuilds the grid last, so that the
// current index is computed from a remembered id that has already been checked.
void LibraryPageModel::onItemsPublished()
{
    const LibraryItems& items = m_viewModel->items();
    QStringList ids;
    ids.reserve(int(items.size()));
    for (const LibraryItem& item : items)
        ids.append(item.id());
    if (ids != m_itemIds) {
        m_itemIds = ids;
        // The remembered item of the section has left the list: forget it.
        const auto remembered = m_inspectorState->selectedItemId(m_viewModel->selectedSection());
        if (remembered && !ids.contains(*remembered))
            m_inspectorState->forgetSelectedItemId(m_viewModel->selectedSection());
    }
    // The inspector follows its item: a favourite downloaded meanwhile becomes the stored item; a vanished
    // item clears it.
    if (const auto& shown = m_inspectorState->item()) {
        // The search covers the view model's full list rather than the shown tiles, so an item is
        // not cleared from the inspector merely because the section filter hides it.
        const auto found = std::find_if(items.begin(), items.end(), [&](const LibraryItem& item) { return item.id() == shown->id(); });
        if (found == items.end()) {
            // Logged before setItem(), because shown may refer to the very item that the call
            // replaces.
            tovrani::logInfo(QStringLiteral("[LibraryLayout] clearInspectorMissing id=%1 total=%2").arg(shown->id()).arg(items.size()));
            m_inspectorState->setItem(std::nullopt);
        } else if (shown->isRemote() && found->isLocal()) {
            tovrani::logInfo(QStringLiteral("[LibraryLayout] inspectorRemoteToLocal id=%1 total=%2").arg(shown->id()).arg(items.size()));
            m_inspectorState->setItem(*found);
        }
    }
    rebuildShownItems();
}

void LibraryPageModel::onSectionChanged()
{
    tovrani::logInfo(QStringLiteral("[LibraryLayout] sectionChange section=%1 selectedCount=%2")
                         .arg(rawValue(m_viewModel->selectedSection()))
                         .arg(m_selectionState->selectedIds().size()));
    // The inspector changes section before the index is computed, and sectionChanged goes out
    // last, so the title and empty-state bindings read a settled page.
    m_inspectorState->switchSection();
    m_selectionState->clear();
    installNavigation();
    updateCurrentIndex();
    Q_EMIT sectionChanged();
}

void LibraryPageModel::onInspectorItemChanged()
{
    const auto& item = m_inspectorState->item();
    const std::optional<QString> id = item ? std::optional<QString>(item->id()) : std::nullopt;
    // Compared before setItem() below, while the inspector model still holds the previous item. It
    // catches an item that keeps its id but is no longer the same entry.
    const bool kindChanged = item && m_inspector->item() && !m_inspector->item()->isSameEntry(*item);
    m_inspector->setItem(item);
    Q_EMIT inspectorItemChanged();
    // An update of the same entry stops here: the inspector has the fresh data, but speed focus
    // and the quick look are left alone.
    if (id == m_inspectorItemId && !kindChanged)
        return;
    m_inspectorItemId = id;
    setSpeedFocused(false);
    m_quickLookState->selectedItem = item;
    // An open quick look follows the inspector and closes when the inspector is emptied. A closed
    // one stays closed.
    if (m_quickLookState->item())
        m_quickLookState->setItem(item);
}

void LibraryPageModel::installNavigation()
{
    // The handlers hold a QPointer, which becomes null when the page is destroyed, so a late key
    // event does nothing. They capture no rows or column count; navigate() and chooseCurrent()
    // read those when called.
    QPointer<LibraryPageModel> self(this);
    m_quickLookState->onNavigate = [self](int offset, bool extend) {
        if (self)
            self->navigate(offset, extend);
    };
    m_quickLookState->onChooseCurrent = [self] {
        if (self)
            self->chooseCurrent();
    };
}

void LibraryPageModel::appear()
{
    // The handlers are in place before monitoring starts, so the first key press already reaches
    // this page.
    installNavigation();
    m_quickLookState->startMonitoring();
    revealRequestedItem();
}

void LibraryPageModel::revealRequestedItem()
{
    const std::optional<QString> id = m_services.itemToReveal ? m_services.itemToReveal() : std::nullopt;
    if (!id)
        return;
    if (m_grid->indexOf(*id) < 0) {
        // Every library item shows in the whole library (the favourites may not hold it); until it
        // shows there, the request waits.
        if (m_viewModel->selectedSection() != LibrarySection::all)
            setSection(int(LibrarySection::all));
        // Returns without calling revealed(), so the request stays open for the next
        // rebuildShownItems().
        return;
    }
    // The request is reported as done before the tap, because the signals that tapItem() sets off
    // could lead back here.
    if (m_services.revealed)
        m_services.revealed();
    tapItem(*id);
    Q_EMIT scrollRequested(*id);
}

void LibraryPageModel::disappear()
{
    // A request for an item that never showed ends with the page.
    if (m_services.itemToReveal && m_services.itemToReveal() && m_services.revealed)
        m_services.revealed();
    // Focus is given up first. Emptying the inspector then also clears the quick look's selected
    // item through onInspectorItemChanged(), and the key monitor stops last.
    setSpeedFocused(false);
    m_inspectorState->setItem(std::nullopt);
    m_quickLookState->inspectorOwnsKeys = false;
    m_quickLookState->setItem(std::nullopt);
    m_quickLookState->stopMonitoring();
}

void LibraryPageModel::refresh()
{
    // Set before the call, because the view model may report its loading state while refresh() is
    // still running.
    m_refreshing = true;
    m_viewModel->refresh();
}

// A plain click selects one tile and inspects it. An id that is neither shown nor in the view
// model is ignored.
void LibraryPageModel::tapItem(const QString& id, int modifiers)
{
    const auto found = item(id);
    if (!found)
        return;
    setSpeedFocused(false);
    const auto flags = Qt::KeyboardModifiers(modifiers);
    const LibrarySection section = m_viewModel->selectedSection();
    // Shift is tested before Ctrl, so a click with both extends the selection. The range needs
    // shownItems() because it follows display order.
    if (flags.testFlag(Qt::ShiftModifier)) {
        m_selectionState->extendSelection(id, shownItems());
        m_inspectorState->select(*found, section);
    } else if (flags.testFlag(Qt::ControlModifier)) {
        // Ctrl changes only the selection; the inspector and the remembered item stay, so keyboard
        // navigation goes on from the same tile.
        m_selectionState->toggle(id);
    } else {
        m_selectionState->select(id);
        m_inspectorState->select(*found, section);
    }
}

void LibraryPageModel::closeQuickLook()
{
    m_quickLookState->setItem(std::nullopt);
}

void LibraryPageModel::navigateToBrowse()
{
    if (m_services.navigateToBrowse)
        m_services.navigateToBrowse();
}

// Moves from the section's remembered item, not from the selection, and beeps where no move is
// possible. The chosen tile becomes selected, inspected and the scroll target, which leads to
// scrollRequested().
void LibraryPageModel::navigate(int offset, bool extend)
{
    // A copy is taken because the selection and inspector signals below may reach code that
    // replaces the grid's items, while chosen still refers into this list.
    const LibraryItems items = shownItems();
    const LibrarySection section = m_viewModel->selectedSection();
    if (items.empty())
        return;
    auto beep = [this] {
        if (m_services.beep)
            m_services.beep();
    };
    int current = 0;
    if (const auto remembered = m_inspectorState->selectedItemId(section)) {
        const int row = m_grid->indexOf(*remembered);
        current = row >= 0 ? row : 0;
    }
    const int last = int(items.size()) - 1;
    const int cols = std::max(1, m_columnCount);
    int step = offset;
    // A row step is refused only from the last row. With 10 items in 4 columns, last is 9: from 5
    // the target is 9; from 7 it is 11, cut to 9 below; from 8 both 8 / 4 and 9 / 4 are 2, so it
    // beeps.
    if (offset == LibraryQuickLookState::rowDown) {
        if (current / cols == last / cols)
            return beep();
        step = cols;
    } else if (offset == LibraryQuickLookState::rowUp) {
        // Past this check current is at least cols, so a row step up cannot go below 0. With 4
        // columns, 5 moves to 1, while 2 beeps.
        if (current / cols == 0)
            return beep();
        step = -cols;
    }
    const int target = current + step;
    int position = 0;
    // Only a plain offset can end up below 0. An offset of -1 at row 0 beeps; a larger one stops
    // at row 0, such as -3 from row 2.
    if (target < 0) {
        if (current == 0)
            return beep();
        position = 0;
    } else {
        position = std::min(target, last);
        // Being cut back to the same row means the end was reached: with 10 items, +1 from row 9
        // gives 10, cut to 9, and beeps.
        if (position == current)
            return beep();
    }
    const LibraryItem& chosen = items[size_t(position)];
    if (extend)
        m_selectionState->extendSelection(chosen.id(), items);
    else
        m_selectionState->select(chosen.id());
    m_inspectorState->select(chosen, section);
    m_quickLookState->setScrollTargetId(chosen.id());
}

void LibraryPageModel::chooseCurrent()
{
    const LibraryItems items = shownItems();
    if (items.empty() || m_currentIndex < 0)
        return;
    // The index may be older than the list, so it is limited to the last row.
    const LibraryItem& chosen = items[size_t(std::min(m_currentIndex, int(items.size()) - 1))];
    // Choosing the inspected item again would reduce a multi-selection to that one tile, so
    // nothing happens.
    if (m_inspectorState->item() && m_inspectorState->item()->id() == chosen.id())
        return;
    m_selectionState->select(chosen.id());
    m_inspectorState->select(chosen, m_viewModel->selectedSection());
}

// The rows come in the view model's order, not in display order, and remote items are left out.
// The result is therefore also empty when several tiles are selected but none is stored locally.
std::vector<Lumaveil> LibraryPageModel::multiSelection(const QString& id) const
{
    const auto& selected = m_selectionState->selectedIds();
    std::vector<Lumaveil> rows;
    if (selected.size() <= 1 || !selected.contains(id))
        return rows;
    for (const LibraryItem& item : m_viewModel->items()) {
        if (item.isLocal() && selected.contains(item.id()))
            rows.push_back(*item.lumaveil());
    }
    return rows;
}

// A menu opened on a tile outside the multi-selection acts on that tile alone. A remote or unknown
// item gives no rows.
std::vector<Lumaveil> LibraryPageModel::menuRows(const QString& id) const
{
    auto rows = multiSelection(id);
    if (rows.empty()) {
        if (const auto found = item(id); found && found->isLocal())
            rows.push_back(*found->lumaveil());
    }
    return rows;
}

// Builds one of two menus: the single tile's, or a shorter one when the tile belongs to a
// multi-selection with local items. An unknown id gives an empty menu.
QVariantList LibraryPageModel::contextMenu(const QString& id) const
{
    QVariantList menu;
    const auto found = item(id);
    if (!found)
        return menu;
    QVariantList playlistMenu;
    const std::vector<Playlist> playlists = m_services.playlists ? m_services.playlists() : std::vector<Playlist>();
    // The id travels as text without braces, a form that the QUuid constructor in
    // performMenuAction() reads back.
    for (const Playlist& playlist : playlists)
        playlistMenu.append(menuItem(playlist.name, QStringLiteral("addToPlaylist"), playlist.id.toString(QUuid::WithoutBraces)));
    if (!playlists.empty())
        playlistMenu.append(separator());
    playlistMenu.append(menuItem(QStringLiteral("New Playlist…"), QStringLiteral("newPlaylist")));
    const QVariantMap addToPlaylist{{QStringLiteral("type"), QStringLiteral("menu")}, {QStringLiteral("title"), QStringLiteral("Add to Playlist")},
        {QStringLiteral("items"), playlistMenu}};

    const auto selection = multiSelection(id);
    if (selection.empty()) {
        const bool favorite = m_services.favorites && m_services.favorites().contains(id);
        menu.append(favorite ? menuItem(QStringLiteral("Undo Favorite"), QStringLiteral("unfavorite"))
                             : menuItem(QStringLiteral("Favorite"), QStringLiteral("favorite")));
        // Publishing, playlists and deletion need a stored row, so a remote tile offers only the
        // favourite entry.
        if (found->isLocal()) {
            menu.append(separator());
            menu.append(menuItem(QStringLiteral("Publish to Community"), QStringLiteral("publish")));
            menu.append(separator());
            menu.append(addToPlaylist);
            menu.append(separator());
            menu.append(menuItem(QStringLiteral("Delete"), QStringLiteral("delete")));
        }
        return menu;
    }
    menu.append(addToPlaylist);
    menu.append(separator());
    // The number counts local items only: with four selected and one of them remote, the entry
    // offers to delete 3.
    menu.append(menuItem(QStringLiteral("Delete %1 Lumaveils…").arg(selection.size()), QStringLiteral("deleteSelected")));
    return menu;
}

// The action strings must match those set in contextMenu(). Favourites and the multi-delete are
// handled before the item lookup and so do not depend on it, while publish and delete need a local
// item.
void LibraryPageModel::performMenuAction(const QString& id, const QString& action, const QString& playlistId)
{
    if (action == QLatin1String("favorite") || action == QLatin1String("unfavorite")) {
        if (!m_services.setFavorite)
            return;
        const bool present = action == QLatin1String("favorite");
        // The lambda captures nothing and takes its values as parameters, because a coroutine
        // keeps copies of its parameters in its frame, whereas captures would vanish with the
        // temporary lambda. A failure is only logged.
        tovrani::spawn(
            [](auto setFavorite, QString id, bool present) -> tovrani::Task<> {
                try {
                    co_await setFavorite(id, present);
                } catch (...) {
                    tovrani::logWarn(QStringLiteral("[LibraryData] setFavorite id=%1 present=%2 failed: %3")
                                         .arg(id, present ? QStringLiteral("true") : QStringLiteral("false"), describe(std::current_exception())));
                }
            }(m_services.setFavorite, id, present),
            QStringLiteral("Library favourite"));
        return;
    }
    // Works on the whole selection; id plays no part.
    if (action == QLatin1String("deleteSelected")) {
        deleteMultiSelected();
        return;
    }
    const auto found = item(id);
    if (action == QLatin1String("addToPlaylist") || action == QLatin1String("newPlaylist")) {
        const auto rows = menuRows(id);
        if (action == QLatin1String("newPlaylist")) {
            newPlaylist(rows);
            return;
        }
        // Text that is not a valid id gives a null QUuid, which matches no playlist with a real
        // id.
        const QUuid wanted(playlistId);
        const auto playlists = m_services.playlists ? m_services.playlists() : std::vector<Playlist>();
        for (const Playlist& playlist : playlists) {
            if (playlist.id == wanted)
                addToPlaylist(rows, playlist);
        }
        return;
    }
    if (!found || !found->isLocal())
        return;
    if (action == QLatin1String("publish")) {
        tovrani::spawn(
            [](LibraryServices services, Lumaveil row) -> tovrani::Task<> {
                // Without a canPublish service publishing counts as not allowed, which leads to
                // the sign-in alert.
                const bool allowed = services.canPublish ? co_await services.canPublish() : false;
                if (allowed) {
                    if (services.openPublishForm)
                        services.openPublishForm(row);
                } else if (services.presentSignInAlert) {
                    services.presentSignInAlert();
                }
            }(m_services, *found->lumaveil()),
            QStringLiteral("Library publish"));
    } else if (action == QLatin1String("delete")) {
        // The account session is read now, before the task starts, so the deletion keeps the
        // account that was current at the click.
        auto session = m_services.accountSession ? m_services.accountSession() : std::nullopt;
        tovrani::spawn(runSingleDelete(QPointer<LibraryPageModel>(this), m_services, id, std::move(session)), QStringLiteral("Library delete"));
    }
}

void LibraryPageModel::addToPlaylist(const std::vector<Lumaveil>& rows, const Playlist& playlist)
{
    if (!m_services.addToPlaylist || !m_services.library)
        return;
    for (const Lumaveil& row : rows)
        m_services.addToPlaylist(libraryPlaylistEntry(row, *m_services.library), playlist);
}

void LibraryPageModel::newPlaylist(const std::vector<Lumaveil>& rows)
{
    if (!m_services.playlists || !m_services.createPlaylist)
        return;
    m_services.createPlaylist(nextPlaylistName(m_services.playlists()));
    // The list is read again after creation, and its last entry is taken as the new playlist. This
    // relies on createPlaylist adding at the end, before it returns.
    const auto playlists = m_services.playlists();
    if (playlists.empty())
        return;
    const Playlist created = playlists.back();
    addToPlaylist(rows, created);
    if (m_services.showPlaylist)
        m_services.showPlaylist(created.id);
}

// Static, with all parameters by value, so that the coroutine owns its services and id and can
// finish after the page is gone.
tovrani::Task<> LibraryPageModel::runSingleDelete(
    QPointer<LibraryPageModel> self, LibraryServices services, QString id, std::optional<UserProfileAccountSession> session)
{
    // The error is carried out of the handler because co_await is not allowed inside a catch
    // block, and the alert below has to be awaited.
    std::exception_ptr failure;
    try {
        co_await services.deleteLibraryItem(id, session);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // The players drop the item only after the deletion succeeded; a failed one leaves them as
        // they were.
        if (services.removeFromPlayers)
            services.removeFromPlayers(id);
        co_return;
    }
    tovrani::logError(QStringLiteral("Failed to delete library item %1: %2").arg(id, describe(failure)));
    if (services.dialogs) {
        tovrani::Alert alert = errorAlert(failure);
        co_await services.dialogs->runAlert(alert);
    }
    Q_UNUSED(self);
}

// Takes the selected local items among the shown tiles, in display order; a selected id that is
// not shown is left out. Without a dialog service nothing is deleted, since the user could not be
// asked.
void LibraryPageModel::deleteMultiSelected()
{
    QStringList ids;
    for (const LibraryItem& item : shownItems()) {
        if (item.isLocal() && m_selectionState->contains(item.id()))
            ids.append(item.id());
    }
    if (ids.isEmpty() || !m_services.dialogs)
        return;
    tovrani::spawn(runMultiDelete(QPointer<LibraryPageModel>(this), m_services, ids), QStringLiteral("Library multi delete"));
}

tovrani::Task<> LibraryPageModel::runMultiDelete(QPointer<LibraryPageModel> self, LibraryServices services, QStringList ids)
{
    tovrani::Alert alert;
    alert.style = tovrani::Alert::Style::warning;
    // One id gives "Delete 1 Lumaveil?", three give "Delete 3 Lumaveils?".
    alert.messageText = QStringLiteral("Delete %1 Lumaveil%2?").arg(ids.size()).arg(ids.size() == 1 ? QString() : QStringLiteral("s"));
    alert.informativeText = QStringLiteral("This action cannot be undone.");
    alert.buttons = {
        {QStringLiteral("Delete"), tovrani::AlertButton::Role::destructive}, {QStringLiteral("Cancel"), tovrani::AlertButton::Role::cancel}};
    const int answer = co_await services.dialogs->runAlert(alert);
    // Answer 0 is Delete, the first button above. Any other answer, or a page destroyed while the
    // alert was open, ends the task with nothing deleted and no deletionsFinished().
    if (answer != 0 || !self)
        co_return;
    // The ids were copied before the alert, so clearing the selection does not affect what is
    // deleted.
    self->m_selectionState->clear();
    const auto session = services.accountSession ? services.accountSession() : std::nullopt;
    // From here the loop uses only its own copies and continues even if the page goes away. A
    // failed item does not stop the rest, but its alert must be answered before the next deletion
    // starts.
    for (const QString& id : ids) {
        std::exception_ptr failure;
        try {
            co_await services.deleteLibraryItem(id, session);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            if (services.removeFromPlayers)
                services.removeFromPlayers(id);
            continue;
        }
        tovrani::logError(QStringLiteral("Failed to delete selected library item %1: %2").arg(id, describe(failure)));
        tovrani::Alert alert = errorAlert(failure);
        co_await services.dialogs->runAlert(alert);
    }
    // Checked again, because the page may have been destroyed during the awaits in the loop.
    if (self)
        Q_EMIT self->deletionsFinished();
}

} // namespace lumaveil
