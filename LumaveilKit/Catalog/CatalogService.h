#pragma once
// The read side of the community catalog: structure queries, keyword search and paged, filtered lumaveil
// lists with merged pagination over several keyword prefixes. Main thread only.
#include "LumaveilKit/Cloud/CloudKitManager.h"
#include "LumaveilKit/Records/CatalogStructureRecords.h"
#include "LumaveilKit/Records/CatalogVocabularies.h"
#include "LumaveilKit/Records/LumaveilRecord.h"
#include "Platform/Cloud/CloudQuery.h"
#include "TovraniFoundation/Concurrency/CancellationToken.h"
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/Publisher.h"
#include <QObject>
#include <QSet>
#include <QUrl>
#include <map>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace lumaveil {

struct MergedKeywordPaginationState {
    QStringList prefixes;
    std::map<QString, platform::QueryCursor> cursorsByPrefix; // prefixes with more records
    std::map<QString, LumaveilRecord> bufferedRecordsByID;    // fetched, not yet returned
    QSet<QString> emittedRecordIDs;                           // already returned
};

// The opaque cursor of the paged lumaveil lists; callers hand it back unchanged.
struct LumaveilPaginationCursor {
    using Storage = std::variant<platform::QueryCursor, MergedKeywordPaginationState>;
    Storage storage;
};

struct LumaveilPage {
    std::vector<LumaveilRecord> records;
    std::optional<LumaveilPaginationCursor> cursor; // absent when the list is complete
};

// One page of a single query.
struct LumaveilQueryPage {
    std::vector<LumaveilRecord> records;
    std::optional<platform::QueryCursor> cursor;
};

struct KeywordPageResult {
    QString prefix;
    std::vector<LumaveilRecord> records;
    std::optional<platform::QueryCursor> cursor;
};

class CatalogService : public QObject {
    Q_OBJECT
public:
    // A query that follows cursors stops after this many responses.
    static constexpr int maximumFollowedResponses = 50;

    explicit CatalogService(CloudKitManager& manager = CloudKitManager::shared(), QObject* parent = nullptr);

    tovrani::Published<bool> isLoading{false};

    // Every operation fails with a CloudKitError.
    tovrani::Task<std::optional<CatalogRecord>> fetchCatalog(QString identifier);
    tovrani::Task<std::vector<CatalogPageRecord>> fetchCatalogPages();
    tovrani::Task<std::vector<LumaveilRecord>> fetchShelfSectionLumaveils(QString identifier);
    tovrani::Task<std::vector<LumaveilRecord>> searchLumaveils(QString keyword);
    // The body of a 2xx response; any other status fails.
    tovrani::Task<QByteArray> fetchData(QUrl url);
    tovrani::Task<std::vector<CategoryRecord>> fetchCategories();
    tovrani::Task<std::vector<ResolutionRecord>> fetchResolutions();

    tovrani::Task<LumaveilPage> fetchLumaveilsPage(std::optional<LumaveilPaginationCursor> cursor, int limit,
        std::optional<QStringList> keywordPrefixes, std::optional<std::set<LumaveilCategory>> categories,
        std::optional<std::set<LumaveilResolution>> resolutions, std::optional<std::set<LumaveilFormat>> formats,
        std::optional<QStringList> colorIdentifiers, std::optional<QStringList> motionLevels, std::optional<platform::SortDescriptor> sortDescriptor,
        tovrani::CancellationToken token = {});
    tovrani::Task<LumaveilPage> fetchMergedKeywordPage(QStringList prefixes, std::optional<MergedKeywordPaginationState> state, int limit,
        std::vector<platform::Predicate> filterPredicates, std::optional<platform::SortDescriptor> sortDescriptor,
        tovrani::CancellationToken token = {});
    // With a cursor the predicate and sort descriptor are not used (the cursor carries its query).
    tovrani::Task<LumaveilQueryPage> fetchLumaveilsPage(std::optional<platform::QueryCursor> cursor, platform::Predicate predicate, int limit,
        std::optional<platform::SortDescriptor> sortDescriptor, tovrani::CancellationToken token = {});

    static std::vector<platform::Predicate> filterPredicates(const std::optional<std::set<LumaveilCategory>>& categories,
        const std::optional<std::set<LumaveilResolution>>& resolutions, const std::optional<std::set<LumaveilFormat>>& formats,
        const std::optional<QStringList>& colorIdentifiers, const std::optional<QStringList>& motionLevels);
    // None: always true; one: itself; several: joined with AND in order.
    static platform::Predicate combinedPredicate(std::vector<platform::Predicate> predicates);
    static QStringList normalizedKeywordPrefixes(const std::optional<QStringList>& prefixes);
    static std::vector<LumaveilRecord> sortedRecords(
        std::vector<LumaveilRecord> records, const std::optional<platform::SortDescriptor>& sortDescriptor);
    static QStringList categoryIdentifiers(const std::set<LumaveilCategory>& categories);
    static QStringList resolutionTiers(const std::set<LumaveilResolution>& resolutions);

private:
    // Every response of the query up to the bound; the first failed record fails the call.
    tovrani::Task<std::vector<platform::RecordPtr>> queryAll(platform::Query query);

    CloudKitManager& m_manager;
    int m_callsInFlight = 0; // isLoading holds while any is running
};

} // namespace lumaveil
