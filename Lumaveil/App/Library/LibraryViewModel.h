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
    FetchController<Lumaveil>& fetchController() { return *m_fetchController; }

    void loadLibrary();
    void refresh();
    // The items whose title contains the (lower-cased) text; all items for a blank text.
    LibraryItems filteredItems(const QString& searchText) const;

    // Exposed for tests: one pass over fetched rows, and the favourites load.
    void filterLumaveils(const std::vector<Lumaveil>& results);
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
    std::unique_ptr<FetchController<Lumaveil>> m_fetchController;
    std::uint64_t m_fetchPublications = 0;
    std::vector<tovrani::Cancellable> m_cancellables;
    std::optional<tovrani::CancellationToken> m_favoritesLoad;
};

} // namespace lumaveil
