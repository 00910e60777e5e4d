#pragma once
// The items of the Library page for its section: every stored lumaveil (All), or the favourites — those
// stored locally plus those fetched as catalog records (Favorites). Follows the store and the profile's
// favourites; remembers the section in the settings. Main thread only.
#include "Lumaveil/App/CatalogCards/FetchController.h"
#include "Lumaveil/App/Library/LibraryItem.h"
#include "Lumaveil/App/Library/LibraryServices.h"
#include "TovraniFoundation/Concurrency/CancellationToken.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace lumaveil {

// A stored lumaveil as the Library's live query holds it: shared, so sorting and publishing the results
// moves pointers, and the page's items take the rows without copying them.
struct LibraryStoredRow {
    std::shared_ptr<const Lumaveil> row;
    bool operator==(const LibraryStoredRow& other) const { return row == other.row || (row && other.row && *row == *other.row); }
};

template <>
struct FetchEntity<LibraryStoredRow> {
    static constexpr DataStore::Entity entity = DataStore::Entity::lumaveil;
    static QString entityName() { return QStringLiteral("Lumaveil"); }
    // The stored rows in insertion order.
    static std::vector<LibraryStoredRow> fetchAll(const DataStore& store);
    static std::vector<LibraryStoredRow> share(std::vector<Lumaveil> rows);
    static std::int64_t objectID(const LibraryStoredRow& row) { return row.row->rowID.value_or(0); }
};

class LibraryViewModel : public QObject {
    Q_OBJECT

public:
    explicit LibraryViewModel(LibraryServices services, QObject* parent = nullptr);
    ~LibraryViewModel() override;

    // Before search and sort.
    const LibraryItems& items() const { return m_items; }
    const LibrarySortOption& selectedSort() const { return m_selectedSort; }
    // An unknown title keeps the current sort.
    void setSelectedSort(const QString& title);
    LibrarySection selectedSection() const { return m_selectedSection; }
    // Stores the section, then fetches for it.
    void setSelectedSection(LibrarySection section);
    bool isLoading() const { return m_isLoading; }
    FetchController<LibraryStoredRow>& fetchController() { return *m_fetchController; }

    void loadLibrary();
    void refresh();
    // The items whose title contains the (lower-cased) text; all items for a blank text.
    LibraryItems filteredItems(const QString& searchText) const;

    // Exposed for tests: one pass over fetched rows, and the favourites load.
    void filterLumaveils(const std::vector<LibraryStoredRow>& results);
    void filterLumaveils(std::vector<Lumaveil> results) { filterLumaveils(FetchEntity<LibraryStoredRow>::share(std::move(results))); }
    bool hasFavoritesLoad() const { return m_favoritesLoad.has_value(); }

Q_SIGNALS:
    // Every publication of `items`, also of an equal list.
    void itemsPublished();
    void selectedSortChanged();
    void selectedSectionChanged();
    void isLoadingChanged();

private:
    void setupObservers();
    void updateFetchRequest();
    void startFavoritesLoad();
    void publish(LibraryItems items);
    void setLoading(bool loading);
    static tovrani::Task<> loadFavoritesFromCloudKit(QPointer<LibraryViewModel> self, tovrani::CancellationToken token);

    LibraryServices m_services;
    LibraryItems m_items;
    LibrarySortOption m_selectedSort;
    LibrarySection m_selectedSection = LibrarySection::all;
    bool m_isLoading = false;
    std::unique_ptr<FetchController<LibraryStoredRow>> m_fetchController;
    std::uint64_t m_fetchPublications = 0;
    std::vector<tovrani::Cancellable> m_cancellables;
    std::optional<tovrani::CancellationToken> m_favoritesLoad;
};

} // namespace lumaveil
