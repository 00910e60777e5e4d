#pragma once
// The paging model of the Browse page: catalog lumaveils for the current search, filters and sort, 60
// at a time, from a filtered catalog query, a multi-keyword search ranked on the client, or a trending
// order fetched in batches. A reload starts a new generation; loads of older generations never touch
// the published state. Main thread only.
#include "Lumaveil/App/Browse/BrowseSearch.h"
#include "Lumaveil/App/Launch/LumaveilEvent.h"
#include "LumaveilKit/Catalog/CatalogService.h"
#include "LumaveilKit/Catalog/CatalogTrendingService.h"

#include "TovraniFoundation/Concurrency/CancellationToken.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace lumaveil {

class MainSettings;

// One catalog page to fetch.
struct BrowsePageRequest {
    std::optional<LumaveilPaginationCursor> cursor;
    int limit = 60;
    std::optional<QStringList> keywordPrefixes;
    std::optional<std::set<LumaveilCategory>> categories;
    std::optional<std::set<LumaveilResolution>> resolutions;
    std::optional<std::set<LumaveilFormat>> formats;
    std::optional<QStringList> colorIdentifiers;
    std::optional<QStringList> motionLevels;
    platform::SortDescriptor sortDescriptor;
};

class BrowseDataSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by its Browse page")
    // One map per record: id, title, thumbnailId, previewRecordID.
    Q_PROPERTY(QVariantList items READ itemMaps NOTIFY itemsChanged)
    Q_PROPERTY(int count READ count NOTIFY itemsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool hasMoreData READ hasMoreData NOTIFY hasMoreDataChanged)
    Q_PROPERTY(bool hasLoadError READ hasLoadError NOTIFY loadErrorChanged)
    Q_PROPERTY(QString loadErrorText READ loadErrorText NOTIFY loadErrorChanged)
    Q_PROPERTY(bool hasSearchQuery READ hasSearchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(QString searchQuery READ searchQueryText NOTIFY searchQueryChanged)

public:
    static constexpr int pageSize = 60;
    static constexpr int maximumSearchPagesPerLoad = 8;
    static constexpr int filteringTrendingBatchSize = 240;

    using PageResult = LumaveilPage;
    using PageLoader = std::function<tovrani::Task<PageResult>(BrowsePageRequest)>;
    using TrendingLoader = std::function<tovrani::Task<QStringList>(std::optional<QString>, std::optional<QString>)>;
    using RecordsLoader = std::function<tovrani::Task<std::map<platform::RecordID, platform::RecordResult>>(std::vector<platform::RecordID>)>;
    using EventTracker = std::function<void(LumaveilEvent, LumaveilEventProperties)>;

    // What the data source reaches outside; absent parts use the catalog services, the shared cloud
    // database, the standard settings and the analytics vocabulary.
    struct Services {
        PageLoader pageLoader;
        TrendingLoader trendingLoader;
        RecordsLoader recordsLoader;
        MainSettings* settings = nullptr;
        EventTracker track;
    };

    BrowseDataSource(std::optional<QString> searchQuery, QStringList baseKeywords, BrowseFilters filters, BrowseSortOption sortOption,
        Services services, QObject* parent = nullptr);
    ~BrowseDataSource() override;

    const std::vector<LumaveilRecord>& items() const { return m_items; }
    QVariantList itemMaps() const { return m_itemMaps; }
    int count() const { return int(m_items.size()); }
    bool isLoading() const { return m_isLoading; }
    bool hasMoreData() const { return m_hasMoreData; }
    const std::optional<QString>& searchQuery() const { return m_searchQuery; }
    bool hasSearchQuery() const { return m_searchQuery.has_value(); }
    QString searchQueryText() const { return m_searchQuery.value_or(QString()); }
    std::exception_ptr loadError() const { return m_loadError; }
    bool hasLoadError() const { return bool(m_loadError); }
    QString loadErrorText() const { return m_loadErrorText; }
    const QStringList& baseKeywords() const { return m_baseKeywords; }
    std::uint64_t loadGeneration() const { return m_loadGeneration; }
    const std::vector<LumaveilRecord>& bufferedSearchResults() const { return m_bufferedSearchResults; }
    const QStringList& sortedLumaveilIDs() const { return m_sortedLumaveilIDs; }
    int currentOffset() const { return m_currentOffset; }
    bool hasCursor() const { return m_cursor.has_value(); }

    // Written by the page before it reloads.
    BrowseFilters currentFilters;
    BrowseSortOption currentSortOption = BrowseSortOption::mostRecent;

    // The grid's paging requests.
    tovrani::Task<> loadInitial();
    tovrani::Task<> loadMore();
    // Starts a new generation's first page and returns without waiting for it.
    void reload();
    tovrani::Task<> search(QString query);
    tovrani::Task<> retry();
    tovrani::Task<> loadNextPage(std::uint64_t generation);
    // Cancels the running reload task (the page goes away); its load restores what it changed.
    void cancelLoading();

    tovrani::Task<PageResult> fetchPage(std::optional<LumaveilPaginationCursor> cursor, std::optional<QStringList> keywordPrefixes);
    bool matches(const LumaveilRecord& record, const std::optional<BrowseSearchTerms>& search) const;
    // matches() for a batch of records: the filters and the tag-blocking settings are read once.
    BrowseRecordMatcher recordMatcher(const std::optional<BrowseSearchTerms>& search) const;
    std::vector<LumaveilRecord> rankedResults(std::vector<LumaveilRecord> records, const std::optional<BrowseSearchTerms>& search) const;
    bool isOrderedBefore(const LumaveilRecord& a, const LumaveilRecord& b) const;

    // A batched fetch in the order of `names`: deleted records are skipped, a missing entry throws
    // recordNotFound, any other record error throws that error.
    static std::vector<LumaveilRecord> lumaveilRecords(const std::map<platform::RecordID, platform::RecordResult>& results, const QStringList& names);

    // For a test that starts at the end of the counter.
    void setLoadGenerationForTesting(std::uint64_t generation) { m_loadGeneration = generation; }

    Q_INVOKABLE void startLoadInitial();
    Q_INVOKABLE void startLoadMore();
    Q_INVOKABLE void startRetry();
    Q_INVOKABLE void startSearch(const QString& query);

Q_SIGNALS:
    void itemsChanged();
    void isLoadingChanged();
    void hasMoreDataChanged();
    void loadErrorChanged();
    void searchQueryChanged();
    // A page was appended (the view animates it in).
    void pageDelivered(int firstIndex, int count);

private:
    struct Snapshot;
    tovrani::Task<> runLoad(std::uint64_t generation, tovrani::CancellationToken token);
    tovrani::Task<> loadCatalogPage(std::uint64_t generation, tovrani::CancellationToken token, std::optional<BrowseSearchTerms> terms);
    tovrani::Task<> loadMultiKeywordPage(std::uint64_t generation, tovrani::CancellationToken token, BrowseSearchTerms terms);
    tovrani::Task<> loadTrendingPage(std::uint64_t generation, tovrani::CancellationToken token, std::optional<BrowseSearchTerms> terms);
    tovrani::Task<QStringList> fetchTrendingOrder();
    tovrani::Task<std::vector<LumaveilRecord>> fetchRecords(QStringList names);
    bool isStale(std::uint64_t generation, const tovrani::CancellationToken& token) const;
    void deliver(std::uint64_t generation, const tovrani::CancellationToken& token, std::vector<LumaveilRecord> records);
    void setLoading(bool loading);
    void setHasMoreData(bool more);
    void setLoadError(std::exception_ptr error);
    MainSettings& settings() const;
    CatalogService& catalogService();
    CatalogTrendingService& catalogTrendingService();

    Services m_services;
    std::unique_ptr<CatalogService> m_catalogService;
    std::unique_ptr<CatalogTrendingService> m_catalogTrendingService;
    const QStringList m_baseKeywords;
    std::vector<LumaveilRecord> m_items;
    QVariantList m_itemMaps;
    bool m_isLoading = false;
    bool m_hasMoreData = true;
    std::optional<QString> m_searchQuery;
    std::exception_ptr m_loadError;
    QString m_loadErrorText;
    std::optional<LumaveilPaginationCursor> m_cursor;
    std::optional<tovrani::CancellationToken> m_loadingTask;
    std::uint64_t m_loadGeneration = 0;
    QStringList m_sortedLumaveilIDs;
    int m_currentOffset = 0;
    std::vector<LumaveilRecord> m_bufferedSearchResults;
    tovrani::CancellationToken m_callerToken; // loads started by loadInitial/loadMore/retry are never cancelled
};

} // namespace lumaveil
