/*
 * Funnels every load through runLoad, which admits one load at a time, picks one of three page
 * loaders from the sort option and the parsed search, and cleans up after it. Each page loader
 * awaits its data, checks that its generation and token still count, and only then publishes the
 * paging position and hands the matching records to deliver. The cursor, offset and leftover
 * buffer are shared by successive pages, so a failed or cancelled load has to put them back.
 * Because the object can be destroyed during an await, the page loaders and runLoad hold a
 * QPointer and test it before touching members again.
 */
#include "Lumaveil/App/Browse/BrowseDataSource.h"

#include "Lumaveil/Store/MainSettings.h"
#include "LumaveilKit/Cloud/CloudKitError.h"
#include "LumaveilKit/Cloud/CloudKitRequestPolicy.h"
#include "Platform/Cloud/CloudError.h"

#include <QPointer>

#include <cstdio>

namespace lumaveil {

namespace {

// The newline is joined to the text so that both go out in one write, and the flush makes the line
// appear at once even when stdout is a buffered pipe.
void writeDiagnosticLine(const QString& line)
{
    const QByteArray text = line.toUtf8() + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

// Recognises the code in both exception types, since a CloudKitError may carry the cloud error
// inside it. The pointer must not be null, because rethrowing a null exception_ptr is undefined;
// lumaveilRecords tests it first.
bool isUnknownItem(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const platform::CloudError& cloud) {
        return cloud.code() == platform::CloudError::Code::unknownItem;
    } catch (const CloudKitError& kit) {
        return kit.cloudError() && kit.cloudError()->code() == platform::CloudError::Code::unknownItem;
    } catch (...) {
        return false;
    }
}

// All four keys are present in each map: a missing title, thumbnail or preview becomes an empty
// string, so QML never reads undefined for them.
QVariantMap itemMap(const LumaveilRecord& record)
{
    QVariantMap map;
    map.insert(QStringLiteral("id"), record.recordID().recordName);
    map.insert(QStringLiteral("title"), record.title().value_or(QString()));
    const auto thumbnail = record.thumbnail();
    map.insert(QStringLiteral("thumbnailId"), thumbnail ? thumbnail->recordID.recordName : QString());
    const auto preview = record.preview();
    map.insert(QStringLiteral("previewRecordID"), preview ? preview->recordID.recordName : QString());
    return map;
}

} // namespace

// The paging position that a load may move before it is known to succeed. The trending order is
// left out on purpose of restoring: once fetched it stays valid for the generation, so a retry
// after a failed batch reuses it.
struct BrowseDataSource::Snapshot {
    std::optional<LumaveilPaginationCursor> cursor;
    int currentOffset = 0;
    std::vector<LumaveilRecord> bufferedSearchResults;
};

BrowseDataSource::BrowseDataSource(std::optional<QString> searchQuery, QStringList baseKeywords, BrowseFilters filters, BrowseSortOption sortOption,
    Services services, QObject* parent)
    : QObject(parent)
    , currentFilters(std::move(filters))
    , currentSortOption(sortOption)
    , m_services(std::move(services))
    , m_baseKeywords(std::move(baseKeywords))
    , m_searchQuery(std::move(searchQuery))
{
}

// Cancels the token of the latest reload. A load still suspended finds out through its QPointer
// that the object is gone and returns without using it.
BrowseDataSource::~BrowseDataSource()
{
    if (m_loadingTask)
        m_loadingTask->cancel();
}

MainSettings& BrowseDataSource::settings() const
{
    return m_services.settings ? *m_services.settings : MainSettings::standard();
}

// Built on first use, so a source that has its own page loader never creates the service.
CatalogService& BrowseDataSource::catalogService()
{
    if (!m_catalogService)
        m_catalogService = std::make_unique<CatalogService>();
    return *m_catalogService;
}

CatalogTrendingService& BrowseDataSource::catalogTrendingService()
{
    if (!m_catalogTrendingService)
        m_catalogTrendingService = std::make_unique<CatalogTrendingService>();
    return *m_catalogTrendingService;
}

void BrowseDataSource::setLoading(bool loading)
{
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void BrowseDataSource::setHasMoreData(bool more)
{
    if (more == m_hasMoreData)
        return;
    m_hasMoreData = more;
    Q_EMIT hasMoreDataChanged();
}

// Clearing an error that is not set emits nothing, while a new error always notifies, even if its
// text equals the last one. The text is worked out here once, for the QML property.
void BrowseDataSource::setLoadError(std::exception_ptr error)
{
    if (!error && !m_loadError)
        return;
    m_loadError = error;
    m_loadErrorText = error ? describeError(error) : QString();
    Q_EMIT loadErrorChanged();
}

tovrani::Task<> BrowseDataSource::loadInitial()
{
    if (!m_items.empty())
        co_return;
    co_await runLoad(m_loadGeneration, m_callerToken);
}

tovrani::Task<> BrowseDataSource::loadMore()
{
    co_await runLoad(m_loadGeneration, m_callerToken);
}

// A caller holding a generation from before a reload gets no page, as runLoad returns at once when
// the numbers differ.
tovrani::Task<> BrowseDataSource::loadNextPage(std::uint64_t generation)
{
    co_await runLoad(generation, m_callerToken);
}

void BrowseDataSource::reload()
{
    // The number moves first, so that a load already in flight counts as stale from here on, even
    // if its request ignores cancellation.
    const std::uint64_t generation = ++m_loadGeneration;
    if (m_loadingTask)
        m_loadingTask->cancel();
    const bool hadItems = !m_items.empty();
    m_items.clear();
    m_itemMaps.clear();
    m_cursor.reset();
    m_sortedLumaveilIDs.clear();
    m_currentOffset = 0;
    m_bufferedSearchResults.clear();
    if (hadItems)
        Q_EMIT itemsChanged();
    // These three resets reopen the conditions runLoad tests on entry. Loading must be cleared
    // here because the superseded load no longer matches the generation and will not clear it
    // itself.
    setHasMoreData(true);
    setLoadError(nullptr);
    setLoading(false);
    tovrani::CancellationToken token;
    m_loadingTask = token;
    tovrani::spawn(runLoad(generation, token), QStringLiteral("Browse reload"));
}

// Leaves the generation alone, unlike reload(), so the cancelled runLoad still owns the state and
// can restore the position and clear the loading flag.
void BrowseDataSource::cancelLoading()
{
    if (m_loadingTask)
        m_loadingTask->cancel();
}

tovrani::Task<> BrowseDataSource::search(QString query)
{
    // The query must be stored before the reload, as runLoad parses m_searchQuery. "  ocean " is
    // stored as "ocean", and a query of spaces only clears the search. An unchanged query still
    // reloads, but without searchQueryChanged.
    const QString trimmed = query.trimmed();
    const std::optional<QString> stored = trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
    if (stored != m_searchQuery) {
        m_searchQuery = stored;
        Q_EMIT searchQueryChanged();
    }
    reload();
    if (!trimmed.isEmpty()) {
        LumaveilEventProperties properties;
        properties.emplace(LumaveilEventProperty::searchTerm, trimmed);
        if (m_services.track)
            m_services.track(LumaveilEvent::searched, properties);
        else
            LumaveilEvent(LumaveilEvent::searched).track(properties);
    }
    co_return;
}

tovrani::Task<> BrowseDataSource::retry()
{
    if (m_isLoading)
        co_return;
    // runLoad refuses to start while an error is set, so it has to be cleared first.
    setLoadError(nullptr);
    co_await runLoad(m_loadGeneration, m_callerToken);
}

bool BrowseDataSource::isStale(std::uint64_t generation, const tovrani::CancellationToken& token) const
{
    return generation != m_loadGeneration || token.isCancelled();
}

tovrani::Task<> BrowseDataSource::runLoad(std::uint64_t generation, tovrani::CancellationToken token)
{
    // After a failure, further paging stops here until retry() or reload() clears the error, which
    // keeps a scrolling view from repeating a failing request.
    if (generation != m_loadGeneration || m_loadError || m_isLoading || !m_hasMoreData)
        co_return;
    QPointer<BrowseDataSource> self(this);
    const Snapshot snapshot{m_cursor, m_currentOffset, m_bufferedSearchResults};
    setLoading(true);
    const std::optional<BrowseSearchTerms> terms = parseSearchQuery(m_searchQuery);
    std::exception_ptr failure;
    try {
        // Period sorts take the trending path whatever the search is. Otherwise two or more
        // keywords need the client-side search, and one keyword or none is served by a plain
        // catalog query.
        if (usesPeriodStats(currentSortOption))
            co_await loadTrendingPage(generation, token, terms);
        else if (terms && terms->keywords.size() >= 2)
            co_await loadMultiKeywordPage(generation, token, *terms);
        else
            co_await loadCatalogPage(generation, token, terms);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    const auto restore = [this, &snapshot] {
        m_cursor = snapshot.cursor;
        m_currentOffset = snapshot.currentOffset;
        m_bufferedSearchResults = snapshot.bufferedSearchResults;
    };
    // A failure after cancellation is not reported. One from an older generation is logged but
    // does not touch the state, which belongs to the newer load. Setting hasMoreData back to true
    // restores its value at entry, since the load could not have started otherwise.
    if (failure && !token.isCancelled()) {
        writeDiagnosticLine(QStringLiteral("Failed to load lumaveils: ") + describeError(failure));
        if (generation == m_loadGeneration) {
            restore();
            setLoadError(failure);
            setHasMoreData(true);
        }
    }
    if (generation == m_loadGeneration) {
        if (token.isCancelled())
            restore();
        setLoading(false);
    }
}

tovrani::Task<> BrowseDataSource::loadCatalogPage(std::uint64_t generation, tovrani::CancellationToken token, std::optional<BrowseSearchTerms> terms)
{
    QPointer<BrowseDataSource> self(this);
    std::optional<QStringList> prefixes;
    // Only the first keyword goes into the query, in place of the base keywords; the matcher below
    // receives the full terms and the base keywords.
    if (terms)
        prefixes = QStringList{terms->keywords.first()};
    else if (!m_baseKeywords.isEmpty())
        prefixes = m_baseKeywords;
    PageResult page = co_await fetchPage(m_cursor, prefixes);
    if (!self || isStale(generation, token))
        co_return;
    std::vector<LumaveilRecord> kept;
    const BrowseRecordMatcher matches = recordMatcher(terms);
    for (LumaveilRecord& record : page.records) {
        if (matches(record))
            kept.push_back(std::move(record));
    }
    // The cursor advances even when no record matched. Such a page delivers nothing, yet
    // hasMoreData stays true while a cursor remains, so the next load goes on from there.
    m_cursor = page.cursor;
    setHasMoreData(m_cursor.has_value());
    deliver(generation, token, std::move(kept));
}

tovrani::Task<> BrowseDataSource::loadMultiKeywordPage(std::uint64_t generation, tovrani::CancellationToken token, BrowseSearchTerms terms)
{
    QPointer<BrowseDataSource> self(this);
    std::vector<LumaveilRecord> buffer = std::exchange(m_bufferedSearchResults, {});
    std::optional<LumaveilPaginationCursor> latest = m_cursor;
    // A missing cursor means either the start or the end of the query; leftovers in the buffer
    // tell them apart. With 75 ranked records, 60 are shown and 15 kept: if a cursor remains, the
    // next load fetches more to add to the 15, and if not, it shows just those 15.
    const bool servedFromBuffer = buffer.size() > 59 || (!buffer.empty() && !m_cursor);
    if (!servedFromBuffer) {
        const QStringList prefix{terms.keywords.first()};
        // The filters and tag-blocking settings are read once for the whole load.
        const BrowseRecordMatcher matches = recordMatcher(terms);
        // Stops at a full page of matches, at the end of the query, or after 8 requests. A rare
        // combination may thus end with few or no matches while the cursor still allows another
        // load.
        for (int fetched = 0; fetched < maximumSearchPagesPerLoad;) {
            PageResult page = co_await fetchPage(latest, prefix);
            if (!self || isStale(generation, token))
                co_return;
            ++fetched;
            for (LumaveilRecord& record : page.records) {
                if (matches(record))
                    buffer.push_back(std::move(record));
            }
            latest = page.cursor;
            if (buffer.size() > 59 || !latest)
                break;
        }
    }
    std::vector<LumaveilRecord> ranked = rankedResults(std::move(buffer), terms);
    const size_t shown = std::min<size_t>(ranked.size(), pageSize);
    std::vector<LumaveilRecord> page(ranked.begin(), ranked.begin() + std::ptrdiff_t(shown));
    m_bufferedSearchResults.assign(ranked.begin() + std::ptrdiff_t(shown), ranked.end());
    // Written only now, so that a fetch that throws midway leaves the old cursor in place; the
    // buffer taken out above is put back by runLoad.
    m_cursor = latest;
    setHasMoreData(m_cursor.has_value() || !m_bufferedSearchResults.empty());
    deliver(generation, token, std::move(page));
}

tovrani::Task<> BrowseDataSource::loadTrendingPage(std::uint64_t generation, tovrani::CancellationToken token, std::optional<BrowseSearchTerms> terms)
{
    QPointer<BrowseDataSource> self(this);
    if (m_sortedLumaveilIDs.isEmpty()) {
        QStringList order = co_await fetchTrendingOrder();
        if (!self || isStale(generation, token))
            co_return;
        m_sortedLumaveilIDs = order;
        m_currentOffset = 0;
    }
    const bool blocksTags = settings().enableTagBlocking().value() && !settings().blockedTags().value().empty();
    const bool filtering = !currentFilters.isEmpty() || terms.has_value() || blocksTags;
    // Filtering may reject much of a batch, so it asks for 240 names at a time instead of 60 to
    // need fewer round trips.
    const int batchSize = filtering ? filteringTrendingBatchSize : pageSize;
    std::vector<LumaveilRecord> results;
    const BrowseRecordMatcher matches = recordMatcher(terms);
    // With 250 names and filtering, the offset goes from 0 to 240 and, if fewer than 60 matched,
    // to 250. The matches are not cut to 60: 50 from one batch and 100 from the next are delivered
    // as 150. Without filtering a single batch is enough, even if deleted records leave it short.
    while (results.size() <= 59 && m_currentOffset < m_sortedLumaveilIDs.size()) {
        const QStringList names = m_sortedLumaveilIDs.mid(m_currentOffset, batchSize);
        std::vector<LumaveilRecord> records = co_await fetchRecords(names);
        if (!self || isStale(generation, token))
            co_return;
        for (LumaveilRecord& record : records) {
            if (matches(record))
                results.push_back(std::move(record));
        }
        m_currentOffset += int(names.size());
        if (!filtering)
            break;
    }
    std::vector<LumaveilRecord> page = rankedResults(std::move(results), terms);
    setHasMoreData(m_currentOffset < m_sortedLumaveilIDs.size());
    deliver(generation, token, std::move(page));
}

void BrowseDataSource::deliver(std::uint64_t generation, const tovrani::CancellationToken& token, std::vector<LumaveilRecord> records)
{
    // Checked again because setHasMoreData has just emitted a signal, and a directly connected
    // slot may have called reload().
    if (isStale(generation, token)) {
        writeDiagnosticLine(QStringLiteral("Load task was cancelled, discarding results"));
        return;
    }
    if (records.empty())
        return;
    const int first = int(m_items.size());
    for (LumaveilRecord& record : records) {
        // The map is made before the record is moved from, and both lists grow together so that
        // their indexes agree. With 60 items present, 45 new ones are announced as
        // pageDelivered(60, 45).
        m_itemMaps.append(itemMap(record));
        m_items.push_back(std::move(record));
    }
    Q_EMIT itemsChanged();
    Q_EMIT pageDelivered(first, int(m_items.size()) - first);
}

tovrani::Task<BrowseDataSource::PageResult> BrowseDataSource::fetchPage(
    std::optional<LumaveilPaginationCursor> cursor, std::optional<QStringList> keywordPrefixes)
{
    BrowsePageRequest request;
    request.cursor = std::move(cursor);
    request.limit = pageSize;
    request.keywordPrefixes = std::move(keywordPrefixes);
    // An empty filter set leaves its field unset, meaning no restriction, rather than passing an
    // empty set.
    if (!currentFilters.categories.empty())
        request.categories = currentFilters.categories;
    if (!currentFilters.resolutions.empty())
        request.resolutions = currentFilters.resolutions;
    if (!currentFilters.formats.empty())
        request.formats = currentFilters.formats;
    if (!currentFilters.colors.empty())
        request.colorIdentifiers = colorIdentifiers(currentFilters.colors);
    if (!currentFilters.motionLevels.empty())
        request.motionLevels = motionLevelIdentifiers(currentFilters.motionLevels);
    request.sortDescriptor = sortDescriptor(currentSortOption);
    // The copy lives in the coroutine frame, so the callable outlasts the await even if this
    // object is destroyed. It receives the request but no token.
    if (const PageLoader loader = m_services.pageLoader)
        co_return co_await loader(std::move(request));
    tovrani::CancellationToken token = m_loadingTask.value_or(m_callerToken);
    CatalogService& service = catalogService();
    co_return co_await service.fetchLumaveilsPage(request.cursor, request.limit, request.keywordPrefixes, request.categories, request.resolutions,
        request.formats, request.colorIdentifiers, request.motionLevels, request.sortDescriptor, token);
}

tovrani::Task<QStringList> BrowseDataSource::fetchTrendingOrder()
{
    std::optional<QString> current;
    std::optional<QString> previous;
    // Only this sort passes two week identifiers, for offsets 0 and 4; other period sorts pass
    // none.
    if (currentSortOption == BrowseSortOption::popularThisMonth) {
        current = CatalogTrendingService::weekIdentifier(0);
        previous = CatalogTrendingService::weekIdentifier(4);
    }
    if (const TrendingLoader loader = m_services.trendingLoader)
        co_return co_await loader(current, previous);
    CatalogTrendingService& service = catalogTrendingService();
    co_return co_await service.fetchTrending(current, previous);
}

tovrani::Task<std::vector<LumaveilRecord>> BrowseDataSource::fetchRecords(QStringList names)
{
    std::vector<platform::RecordID> ids;
    ids.reserve(size_t(names.size()));
    for (const QString& name : names)
        ids.emplace_back(name);
    std::map<platform::RecordID, platform::RecordResult> results;
    if (const RecordsLoader loader = m_services.recordsLoader) {
        results = co_await loader(std::move(ids));
    } else {
        std::shared_ptr<platform::CloudDatabase> database = CloudKitManager::shared().databasePointer();
        results = co_await CloudKitRequests::records(*database, std::move(ids), std::nullopt, CloudKitRequestPolicy::standard);
    }
    co_return lumaveilRecords(results, names);
}

std::vector<LumaveilRecord> BrowseDataSource::lumaveilRecords(
    const std::map<platform::RecordID, platform::RecordResult>& results, const QStringList& names)
{
    std::vector<LumaveilRecord> records;
    for (const QString& name : names) {
        // Walks the names rather than the map, which is sorted by record ID and would lose the
        // trending order. For A, B, C with B deleted the result is A, C. An entry with neither
        // error nor record is skipped too.
        const auto it = results.find(platform::RecordID(name));
        if (it == results.end())
            throw CloudKitError(CloudKitError::Case::recordNotFound);
        if (it->second.error) {
            if (isUnknownItem(it->second.error))
                continue;
            std::rethrow_exception(it->second.error);
        }
        if (it->second.record)
            records.emplace_back(it->second.record);
    }
    return records;
}

BrowseRecordMatcher BrowseDataSource::recordMatcher(const std::optional<BrowseSearchTerms>& search) const
{
    BrowseMatchRules rules;
    rules.filters = currentFilters;
    rules.baseKeywords = m_baseKeywords;
    rules.sortOption = currentSortOption;
    MainSettings& store = settings();
    // With tag blocking off, the blocked list stays empty even if tags are stored. A matcher keeps
    // the rules of the moment it was made, so one load applies the same rules throughout.
    if (store.enableTagBlocking().value())
        rules.blockedTags = lowercasedStrings(store.blockedTags().value());
    return BrowseRecordMatcher(search, rules);
}

bool BrowseDataSource::matches(const LumaveilRecord& record, const std::optional<BrowseSearchTerms>& search) const
{
    return recordMatcher(search)(record);
}

std::vector<LumaveilRecord> BrowseDataSource::rankedResults(std::vector<LumaveilRecord> records, const std::optional<BrowseSearchTerms>& search) const
{
    return browseRankedResults(std::move(records), search, currentSortOption);
}

bool BrowseDataSource::isOrderedBefore(const LumaveilRecord& a, const LumaveilRecord& b) const
{
    return browseIsOrderedBefore(a, b, currentSortOption);
}

void BrowseDataSource::startLoadInitial()
{
    tovrani::spawn(loadInitial(), QStringLiteral("Browse first page"));
}

void BrowseDataSource::startLoadMore()
{
    tovrani::spawn(loadMore(), QStringLiteral("Browse next page"));
}

void BrowseDataSource::startRetry()
{
    tovrani::spawn(retry(), QStringLiteral("Browse retry"));
}

// search() takes its query by value, so the coroutine owns a copy and the caller's string may go
// away once this returns.
void BrowseDataSource::startSearch(const QString& query)
{
    tovrani::spawn(search(query), QStringLiteral("Browse search"));
}

} // namespace lumaveil
