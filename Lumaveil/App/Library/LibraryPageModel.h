#pragma once
// The Library page: the view model, the inspector, selection and quick look states, the grid's tiles,
// clicks and keyboard navigation, and the item actions of the tiles' menus. QML lays it out; the logic
// is here. Main thread only.
#include "Lumaveil/App/Library/LibraryGridModel.h"
#include "Lumaveil/App/Library/LibraryInspectorModel.h"
#include "Lumaveil/App/Library/LibraryPageState.h"
#include "Lumaveil/App/Library/LibraryQuickLookModel.h"
#include "Lumaveil/App/Library/LibraryServices.h"
#include "Lumaveil/App/Library/LibraryViewModel.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace lumaveil {

// The playlist entry of a stored lumaveil: title (else the identifier), the library's files, the row's
// app version (else the program's, else "1.0") and checksum, no duration.
PlaylistItem libraryPlaylistEntry(const Lumaveil& row, const Library& library);
// "Playlist", else "Playlist 1", "Playlist 2", … : the first name no playlist has.
QString nextPlaylistName(const std::vector<Playlist>& playlists);

class LibraryPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LibraryGridModel* grid READ grid CONSTANT)
    Q_PROPERTY(LibraryInspectorModel* inspector READ inspector CONSTANT)
    Q_PROPERTY(LibraryQuickLookModel* quickLook READ quickLook CONSTANT)
    Q_PROPERTY(int section READ section WRITE setSection NOTIFY sectionChanged)
    Q_PROPERTY(QStringList sectionLabels READ sectionLabels CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY sectionChanged)
    Q_PROPERTY(QString emptyStateIcon READ emptyStateIcon NOTIFY sectionChanged)
    Q_PROPERTY(QString emptyStateTitle READ emptyStateTitle NOTIFY sectionChanged)
    Q_PROPERTY(QString emptyStateMessage READ emptyStateMessage NOTIFY sectionChanged)
    Q_PROPERTY(QStringList sortTitles READ sortTitles CONSTANT)
    Q_PROPERTY(QString selectedSort READ selectedSort WRITE setSelectedSort NOTIFY selectedSortChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool hasInspectorItem READ hasInspectorItem NOTIFY inspectorItemChanged)
    Q_PROPERTY(bool isQuickLookOpen READ isQuickLookOpen NOTIFY quickLookChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(int columnCount READ columnCount WRITE setColumnCount NOTIFY columnCountChanged)
    // The row keyboard navigation goes on from (the section's remembered item, else the first).
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(QQuickItem* keyScope READ keyScope WRITE setKeyScope NOTIFY keyScopeChanged)
    Q_PROPERTY(bool speedFocused READ speedFocused WRITE setSpeedFocused NOTIFY speedFocusedChanged)

public:
    // The installed services (LibraryServices::current()).
    explicit LibraryPageModel(QObject* parent = nullptr);
    LibraryPageModel(LibraryServices services, QObject* parent = nullptr);
    ~LibraryPageModel() override;

    LibraryGridModel* grid() const { return m_grid; }
    LibraryInspectorModel* inspector() const { return m_inspector; }
    LibraryQuickLookModel* quickLook() const { return m_quickLook; }
    LibraryViewModel& viewModel() { return *m_viewModel; }
    LibraryInspectorState& inspectorState() { return *m_inspectorState; }
    LibrarySelectionState& selectionState() { return *m_selectionState; }
    LibraryQuickLookState& quickLookState() { return *m_quickLookState; }
    const LibraryServices& services() const { return m_services; }

    int section() const { return int(m_viewModel->selectedSection()); }
    void setSection(int section);
    QStringList sectionLabels() const;
    QString title() const;
    QString emptyStateIcon() const;
    QString emptyStateTitle() const;
    QString emptyStateMessage() const;
    QStringList sortTitles() const;
    QString selectedSort() const { return m_viewModel->selectedSort().title; }
    void setSelectedSort(const QString& title) { m_viewModel->setSelectedSort(title); }
    bool isLoading() const { return m_viewModel->isLoading(); }
    bool hasInspectorItem() const { return m_inspectorState->item().has_value(); }
    bool isQuickLookOpen() const { return m_quickLookState->item().has_value(); }
    int selectedCount() const { return int(m_selectionState->selectedIds().size()); }
    int columnCount() const { return m_columnCount; }
    void setColumnCount(int count);
    int currentIndex() const;
    QQuickItem* keyScope() const { return m_quickLookState->keyScope(); }
    void setKeyScope(QQuickItem* scope);
    bool speedFocused() const { return m_speedFocused; }
    void setSpeedFocused(bool focused);

    // The shown items, in display order.
    const LibraryItems& shownItems() const { return m_grid->items(); }
    std::optional<LibraryItem> item(const QString& id) const;

    // Page shown (keyboard navigation and the key monitor; the grid's first load calls refresh()) / gone.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();
    // Reloads the items; refreshFinished() follows once the load has ended.
    Q_INVOKABLE void refresh();
    // A click on a tile with the event's modifiers (Shift extends, Ctrl toggles).
    Q_INVOKABLE void tapItem(const QString& id, int modifiers = 0);
    Q_INVOKABLE void closeQuickLook();
    Q_INVOKABLE void navigateToBrowse();
    // Keyboard navigation (the key monitor calls it): -1, +1, or a row (LibraryQuickLookState::rowDown/rowUp).
    void navigate(int offset, bool extend);
    // Selects the keyboard's current tile, unless it is the inspector's item already.
    void chooseCurrent();

    // The stored rows of the multi-selection that holds `id` (none when `id` is not part of one).
    std::vector<Lumaveil> multiSelection(const QString& id) const;
    // The tile's menu: [{type: "item"|"separator"|"menu", title, action, playlistId, items}].
    Q_INVOKABLE QVariantList contextMenu(const QString& id) const;
    // action: "favorite", "unfavorite", "publish", "delete", "deleteSelected", "addToPlaylist", "newPlaylist".
    Q_INVOKABLE void performMenuAction(const QString& id, const QString& action, const QString& playlistId = {});
    Q_INVOKABLE void deleteMultiSelected();

Q_SIGNALS:
    void sectionChanged();
    void selectedSortChanged();
    void isLoadingChanged();
    void inspectorItemChanged();
    void quickLookChanged();
    void selectionChanged();
    void columnCountChanged();
    // The grid should scroll the item with this id into the middle of the view.
    void scrollRequested(const QString& id);
    void currentIndexChanged();
    void keyScopeChanged();
    void refreshFinished();
    void speedFocusedChanged();
    // Every multi-delete task finished (tests).
    void deletionsFinished();

private:
    void rebuildShownItems();
    // Selects the item the page was asked to show, once it is among the shown items.
    void revealRequestedItem();
    void onItemsPublished();
    void onSectionChanged();
    void onInspectorItemChanged();
    void installNavigation();
    void updateCurrentIndex();
    void addToPlaylist(const std::vector<Lumaveil>& rows, const Playlist& playlist);
    void newPlaylist(const std::vector<Lumaveil>& rows);
    std::vector<Lumaveil> menuRows(const QString& id) const;
    static tovrani::Task<> runSingleDelete(
        QPointer<LibraryPageModel> self, LibraryServices services, QString id, std::optional<UserProfileAccountSession> session);
    static tovrani::Task<> runMultiDelete(QPointer<LibraryPageModel> self, LibraryServices services, QStringList ids);

    LibraryServices m_services;
    std::unique_ptr<LibraryViewModel> m_viewModel;
    LibraryInspectorState* m_inspectorState;
    LibrarySelectionState* m_selectionState;
    LibraryQuickLookState* m_quickLookState;
    LibraryGridModel* m_grid;
    LibraryInspectorModel* m_inspector;
    LibraryQuickLookModel* m_quickLook;
    int m_columnCount = 1;
    int m_currentIndex = -1;
    bool m_speedFocused = false;
    bool m_refreshing = false;
    QStringList m_itemIds;
    std::optional<QString> m_inspectorItemId;
};

} // namespace lumaveil
