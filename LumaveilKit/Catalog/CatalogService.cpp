/*
 * Reads catalog records from the cloud database, as whole lists or as pages, and wraps them in
 * their typed classes. Whole lists go through queryAll, which follows cursors in a loop. Paged
 * lists first normalize the keyword prefixes and turn the filters into predicates. With fewer than
 * two prefixes a single query is run and its cursor is passed on, while several prefixes get one
 * query each, whose results are deduplicated, sorted and cut to a page in memory. The state of
 * such a merge travels in the returned cursor, so the service itself stores no pagination state.
 */
#include "LumaveilKit/Catalog/CatalogService.h"

#include "LumaveilKit/Cloud/CloudKitContinuation.h"
#include "LumaveilKit/Cloud/CloudKitError.h"
#include "LumaveilKit/Cloud/CloudKitOperationBridge.h"
#include "LumaveilKit/Cloud/CloudKitRecordAccumulator.h"
#include "LumaveilKit/Cloud/CloudKitRequestPolicy.h"
#include "Platform/Cloud/CloudError.h"
#include "TovraniFoundation/Concurrency/MainThread.h"
#include "TovraniFoundation/SimpleError.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <qcoro/qcoronetworkreply.h>

#include <algorithm>

namespace lumaveil {

using platform::Predicate;
using platform::Query;
using platform::QueryCursor;
using platform::SortDescriptor;

namespace {

// Counts one call in flight for as long as it lives; the flag is set while any call is.
class LoadingScope {
public:
    LoadingScope(tovrani::Published<bool>& flag, int& callsInFlight) : m_flag(flag), m_callsInFlight(callsInFlight)
    {
        // The flag is written only when the count leaves or reaches zero. Two overlapping calls
        // take the count through 0, 1, 2, 1, 0, so the flag is set once and cleared once.
        if (m_callsInFlight++ == 0)
            m_flag = true;
    }
    // Runs on every exit from the coroutine, including a thrown error, so a failed call also gives
    // back its count.
    ~LoadingScope()
    {
        if (--m_callsInFlight == 0)
            m_flag = false;
    }
    // A copy would decrement the count a second time without having incremented it.
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

private:
    // Both references point into the service, so the service has to outlive each call that holds a
    // scope.
    tovrani::Published<bool>& m_flag;
    int& m_callsInFlight;
};

// Errors of the paged path are converted in queryResultBlock and then pass through here again, so
// the conversion must also accept a CloudKitError.
CloudKitError mapped(std::exception_ptr error)
{
    return CloudKitError::from(error);
}

// Keeps the order of the input. T needs a constructor that takes a record pointer.
template <typename T>
std::vector<T> wrapped(const std::vector<platform::RecordPtr>& records)
{
    std::vector<T> out;
    out.reserve(records.size());
    for (const auto& record : records)
        out.emplace_back(record);
    return out;
}

const QString keywordsKey = QStringLiteral("keywords");
const QString creationDateKey = QStringLiteral("creationDate");
const QString displayOrderKey = QStringLiteral("displayOrder");

// The name serves as the record's identity when keyword results are merged, and as the final
// tie-break when they are sorted.
QString recordName(const LumaveilRecord& record)
{
    return record.recordID().recordName;
}

} // namespace

// Only a reference to the manager is kept, so it must outlive the service.
CatalogService::CatalogService(CloudKitManager& manager, QObject* parent) : QObject(parent), m_manager(manager) {}

tovrani::Task<std::vector<platform::RecordPtr>> CatalogService::queryAll(Query query)
{
    auto database = m_manager.databasePointer();
    std::vector<platform::RecordPtr> records;
    std::optional<QueryCursor> cursor;
    // Reaching the bound is not an error: the records gathered so far are returned, and only the
    // printed line tells that the list was cut short.
    for (int response = 0; response < maximumFollowedResponses; ++response) {
        platform::QueryResult result;
        try {
            // Only the first request sends the query. Each later one sends just the cursor from
            // the response before it.
            if (cursor)
                result = co_await CloudKitRequests::records(
                    *database, *cursor, std::nullopt, platform::QueryOperation::maximumResults, CloudKitRequestPolicy::standard);
            else
                result = co_await CloudKitRequests::records(
                    *database, query, std::nullopt, std::nullopt, platform::QueryOperation::maximumResults, CloudKitRequestPolicy::standard);
        } catch (...) {
            throw mapped(std::current_exception());
        }
        for (auto& [id, match] : result.matchResults) {
            // One failed record discards everything collected so far, including records from
            // earlier responses.
            if (match.error)
                throw mapped(match.error);
            records.push_back(match.record);
        }
        if (!result.cursor)
            co_return records;
        cursor = result.cursor;
    }
    std::printf("⚠️ Query of %s stopped after %d responses\n", qPrintable(query.recordType), maximumFollowedResponses);
    co_return records;
}

tovrani::Task<std::optional<CatalogRecord>> CatalogService::fetchCatalog(QString identifier)
{
    LoadingScope loading(isLoading, m_callsInFlight);
    auto database = m_manager.databasePointer();
    try {
        const platform::RecordID id(identifier);
        auto record = co_await CloudKitRequests::record(*database, id, CloudKitRequestPolicy::standard);
        co_return CatalogRecord(record);
    } catch (const platform::CloudError& error) {
        // A catalog that does not exist is a normal answer and gives an empty optional. Every
        // other cloud error is thrown.
        if (error.code() == platform::CloudError::Code::unknownItem)
            co_return std::nullopt;
        throw mapped(std::current_exception());
    } catch (...) {
        throw mapped(std::current_exception());
    }
}

tovrani::Task<std::vector<CatalogPageRecord>> CatalogService::fetchCatalogPages()
{
    LoadingScope loading(isLoading, m_callsInFlight);
    Query query(CatalogPageRecord::recordType);
    // There is no try block here because queryAll already throws mapped errors. No sort is
    // requested, so the order is the one the database delivers.
    co_return wrapped<CatalogPageRecord>(co_await queryAll(std::move(query)));
}

tovrani::Task<std::vector<LumaveilRecord>> CatalogService::fetchShelfSectionLumaveils(QString identifier)
{
    LoadingScope loading(isLoading, m_callsInFlight);
    auto database = m_manager.databasePointer();
    try {
        const platform::RecordID id(identifier);
        ShelfSectionRecord section(co_await CloudKitRequests::record(*database, id, CloudKitRequestPolicy::standard));
        // The section holds only references, so the lumaveils themselves need a second request for
        // the collected ids.
        std::vector<platform::RecordID> ids;
        for (const auto& reference : section.lumaveils())
            ids.push_back(reference.recordID);
        std::vector<LumaveilRecord> out;
        // A section without references is answered here, without a second request.
        if (ids.empty())
            co_return out;
        auto results = co_await CloudKitRequests::records(*database, ids, std::nullopt, CloudKitRequestPolicy::standard);
        for (auto& [id, result] : results) {
            // A reference that cannot be loaded is skipped instead of failing the shelf, unlike in
            // queryAll. The result can therefore be shorter than the section's list: five
            // references with one failure give four records.
            if (result.isSuccess() && result.record)
                out.emplace_back(result.record);
        }
        co_return out;
    } catch (...) {
        throw mapped(std::current_exception());
    }
}

tovrani::Task<std::vector<LumaveilRecord>> CatalogService::searchLumaveils(QString keyword)
{
    LoadingScope loading(isLoading, m_callsInFlight);
    // The second value is the ascending flag, so false puts the newest records first.
    std::vector<SortDescriptor> sorts(1, SortDescriptor{creationDateKey, false});
    // Matches records with at least one keyword that begins with the given text. The text is
    // lowercased first, so "Ocean" is sent as "ocean".
    Query query(LumaveilRecord::recordType, Predicate::anyBeginsWith(keywordsKey, keyword.toLower()), std::move(sorts));
    co_return wrapped<LumaveilRecord>(co_await queryAll(std::move(query)));
}

tovrani::Task<QByteArray> CatalogService::fetchData(QUrl url)
{
    // Declared before the reply, so the reply is destroyed first when the coroutine ends. This
    // method opens no LoadingScope, so a download does not change isLoading.
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    // Qt expects milliseconds, hence the factor: a policy value of 30 is passed as 30000.
    request.setTransferTimeout(int(CloudKitRequestPolicy::standard.resourceTimeout() * 1000));
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    QNetworkReply* const sent = reply.get();
    co_await qCoro(sent).waitForFinished();
    // Qt reports an expired transfer timeout as a cancelled operation. Nothing here aborts the
    // reply itself, so both codes are treated as a timeout.
    if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
        throw mapped(std::make_exception_ptr(platform::NetworkError(platform::NetworkError::Code::timedOut)));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The status is looked at before the reply's error because Qt also reports HTTP failures as
    // errors. A 404 thus yields a message with its number, while a failure without any response,
    // such as an unknown host, falls through to Qt's own error text.
    if (status.isValid()) {
        const int code = status.toInt();
        if (code < 200 || code > 299)
            throw mapped(std::make_exception_ptr(tovrani::SimpleError(QString::fromLatin1("The server answered with status %1").arg(code))));
    } else if (reply->error() != QNetworkReply::NoError) {
        throw mapped(std::make_exception_ptr(tovrani::SimpleError(reply->errorString())));
    }
    co_return reply->readAll();
}

tovrani::Task<std::vector<CategoryRecord>> CatalogService::fetchCategories()
{
    LoadingScope loading(isLoading, m_callsInFlight);
    Query query(CategoryRecord::recordType);
    co_return wrapped<CategoryRecord>(co_await queryAll(std::move(query)));
}

tovrani::Task<std::vector<ResolutionRecord>> CatalogService::fetchResolutions()
{
    LoadingScope loading(isLoading, m_callsInFlight);
    // Ascending, so the lowest displayOrder comes first.
    std::vector<SortDescriptor> sorts(1, SortDescriptor{displayOrderKey, true});
    Query query(ResolutionRecord::recordType, Predicate::truePredicate(), std::move(sorts));
    co_return wrapped<ResolutionRecord>(co_await queryAll(std::move(query)));
}

tovrani::Task<LumaveilPage> CatalogService::fetchLumaveilsPage(std::optional<LumaveilPaginationCursor> cursor, int limit,
    std::optional<QStringList> keywordPrefixes, std::optional<std::set<LumaveilCategory>> categories,
    std::optional<std::set<LumaveilResolution>> resolutions, std::optional<std::set<LumaveilFormat>> formats,
    std::optional<QStringList> colorIdentifiers, std::optional<QStringList> motionLevels, std::optional<SortDescriptor> sortDescriptor,
    tovrani::CancellationToken token)
{
    LoadingScope loading(isLoading, m_callsInFlight);
    // Normalized before the route is chosen, because the number of distinct prefixes decides it.
    // "Sea" and " sea " count as one and take the single-query route, while "sea" and "blue" are
    // merged.
    const QStringList prefixes = normalizedKeywordPrefixes(keywordPrefixes);
    auto filters = filterPredicates(categories, resolutions, formats, colorIdentifiers, motionLevels);
    try {
        if (prefixes.size() < 2) {
            if (prefixes.size() == 1)
                filters.push_back(Predicate::anyBeginsWith(keywordsKey, prefixes.front()));
            std::optional<QueryCursor> queryCursor;
            if (cursor) {
                // A cursor left over from the merged route holds the other variant type. It is
                // ignored, and the list starts again at its first page.
                if (auto* payload = std::get_if<QueryCursor>(&cursor->storage))
                    queryCursor = *payload;
            }
            platform::Predicate predicate = combinedPredicate(std::move(filters));
            auto page = co_await fetchLumaveilsPage(queryCursor, std::move(predicate), limit, sortDescriptor, token);
            LumaveilPage out{std::move(page.records), std::nullopt};
            if (page.cursor)
                out.cursor = LumaveilPaginationCursor{*page.cursor};
            co_return out;
        }
        std::optional<MergedKeywordPaginationState> state;
        if (cursor) {
            if (auto* payload = std::get_if<MergedKeywordPaginationState>(&cursor->storage))
                state = *payload;
        }
        // Awaited inside the try block, so that failures of the merge are mapped below as well.
        co_return co_await fetchMergedKeywordPage(prefixes, std::move(state), limit, std::move(filters), sortDescriptor, token);
    } catch (...) {
        throw mapped(std::current_exception());
    }
}

// Builds one page out of several keyword queries. Each pass asks every active prefix for up to
// limit records and buffers them by name, and passes repeat until the buffer can fill the page or
// nothing more comes. The buffer is then sorted and cut, and the rest stays in the state. With a
// limit of 20, two prefixes that return 20 records each with 5 in common leave 35 in the buffer:
// 20 are returned and 15 are kept.
tovrani::Task<LumaveilPage> CatalogService::fetchMergedKeywordPage(QStringList prefixes, std::optional<MergedKeywordPaginationState> given, int limit,
    std::vector<Predicate> filterPredicates, std::optional<SortDescriptor> sortDescriptor, tovrani::CancellationToken token)
{
    MergedKeywordPaginationState state;
    state.prefixes = prefixes;
    QStringList active;
    // A state made for other prefixes cannot continue: start a new pagination instead of serving an
    // empty final page.
    if (given && given->prefixes == prefixes) {
        state = std::move(*given);
        for (const auto& prefix : prefixes) {
            // A prefix without a stored cursor is exhausted. If that holds for all of them, the
            // loop below is skipped and the page comes from the buffer alone.
            if (state.cursorsByPrefix.contains(prefix))
                active.append(prefix);
        }
    } else {
        active = prefixes;
    }

    bool firstPass = !given || given->prefixes != prefixes;
    while (!active.isEmpty()) {
        // Each pass has its own token, linked to the caller's. One failing query can then stop its
        // siblings without cancelling the caller's token.
        tovrani::CancellationToken pass;
        token.onCancel([pass] { pass.cancel(); });
        std::vector<std::pair<QString, tovrani::Task<LumaveilQueryPage>>> running;
        for (const auto& prefix : active) {
            // Copied for each prefix, because the shared filters are needed again for the next
            // prefix and the next pass.
            std::vector<Predicate> predicates = filterPredicates;
            predicates.push_back(Predicate::anyBeginsWith(keywordsKey, prefix));
            std::optional<QueryCursor> prefixCursor;
            if (!firstPass) {
                if (auto it = state.cursorsByPrefix.find(prefix); it != state.cursorsByPrefix.end())
                    prefixCursor = it->second;
            }
            running.emplace_back(prefix, fetchLumaveilsPage(prefixCursor, combinedPredicate(std::move(predicates)), limit, sortDescriptor, pass));
        }
        std::vector<KeywordPageResult> results;
        std::exception_ptr failure;
        // Every task is awaited even after one has failed, so none is left unfinished when the
        // error is thrown. Only the first error is kept, since later ones may merely be the
        // cancellations it caused.
        for (auto& [prefix, task] : running) {
            try {
                auto page = co_await std::move(task);
                results.push_back(KeywordPageResult{prefix, std::move(page.records), std::move(page.cursor)});
            } catch (...) {
                if (!failure) {
                    failure = std::current_exception();
                    pass.cancel();
                }
            }
        }
        // Thrown before the results are merged, so a pass counts either as a whole or not at all.
        if (failure)
            std::rethrow_exception(failure);
        firstPass = false;

        bool anyRecords = false;
        for (auto& result : results) {
            // Keeps the rule that cursorsByPrefix lists just the prefixes with more records: a
            // response without a cursor removes its prefix.
            if (result.cursor)
                state.cursorsByPrefix.insert_or_assign(result.prefix, *result.cursor);
            else
                state.cursorsByPrefix.erase(result.prefix);
            for (auto& record : result.records) {
                // Set before the duplicate check, so a pass that brings only records already
                // returned still counts as progress and does not end the loop.
                anyRecords = true;
                const QString name = recordName(record);
                // A record can match several prefixes, so one returned on an earlier page may
                // arrive again through another query.
                if (state.emittedRecordIDs.contains(name))
                    continue;
                // Keyed by name, so a record found through two prefixes takes up one place in the
                // buffer.
                state.bufferedRecordsByID.insert_or_assign(name, record);
            }
        }
        // Stops when a pass brought nothing, when the page can be filled or when every prefix is
        // exhausted. With a limit of 20, 12 buffered records and one cursor left, another pass
        // follows.
        if (!anyRecords || int(state.bufferedRecordsByID.size()) >= limit || state.cursorsByPrefix.empty())
            break;
        active.clear();
        for (const auto& prefix : prefixes) {
            if (state.cursorsByPrefix.contains(prefix))
                active.append(prefix);
        }
    }

    std::vector<LumaveilRecord> buffered;
    buffered.reserve(state.bufferedRecordsByID.size());
    for (const auto& [name, record] : state.bufferedRecordsByID)
        buffered.push_back(record);
    // The map yields its records ordered by name, so the requested order has to be established
    // here.
    buffered = sortedRecords(std::move(buffered), sortDescriptor);
    // A negative limit would become a huge number as size_t, so it is raised to 0 first. With 35
    // buffered records, a limit of 20 takes 20 and a limit of -1 takes none.
    const size_t taken = std::min(buffered.size(), size_t(std::max(limit, 0)));
    buffered.erase(buffered.begin() + std::ptrdiff_t(taken), buffered.end());
    for (const auto& record : buffered) {
        const QString name = recordName(record);
        // A returned record moves from the buffer to the emitted set in one step. Were it left in
        // the buffer, the next page would return it again.
        state.emittedRecordIDs.insert(name);
        state.bufferedRecordsByID.erase(name);
    }
    LumaveilPage page{std::move(buffered), std::nullopt};
    // Leftover records alone are enough for a cursor: with 15 still buffered and every prefix
    // exhausted, the caller must come back once more.
    if (!state.bufferedRecordsByID.empty() || !state.cursorsByPrefix.empty())
        page.cursor = LumaveilPaginationCursor{std::move(state)};
    co_return page;
}

// Turns a callback-based query operation into an awaitable page. Matched records gather in the
// accumulator, the final callback finishes the bridge with a page or an error, and the coroutine
// waits on the continuation given to the bridge.
tovrani::Task<LumaveilQueryPage> CatalogService::fetchLumaveilsPage(
    std::optional<QueryCursor> cursor, Predicate predicate, int limit, std::optional<SortDescriptor> sortDescriptor, tovrani::CancellationToken token)
{
    struct RawPage {
        std::vector<platform::RecordPtr> records;
        std::optional<QueryCursor> cursor;
    };
    co_await tovrani::resumeOnMain();
    auto accumulator = std::make_shared<CloudKitQueryRecordAccumulator>();
    auto bridge = std::make_shared<CloudKitOperationBridge<RawPage>>();
    auto continuation = std::make_shared<CloudKitContinuation<RawPage>>();
    // The handler holds the bridge weakly, so a token that lives longer than the query does not
    // keep the bridge alive.
    std::weak_ptr<CloudKitOperationBridge<RawPage>> weakBridge = bridge;
    token.onCancel([weakBridge] {
        if (auto b = weakBridge.lock())
            b->cancel();
    });

    std::shared_ptr<platform::QueryOperation> operation;
    if (cursor) {
        operation = std::make_shared<platform::QueryOperation>(*cursor);
    } else {
        // The fallback, newest first, has to match the one in sortedRecords, or merged pages would
        // be sorted differently from the queries that feed them.
        std::vector<SortDescriptor> sorts(1, sortDescriptor.value_or(SortDescriptor{creationDateKey, false}));
        operation = std::make_shared<platform::QueryOperation>(Query(LumaveilRecord::recordType, std::move(predicate), std::move(sorts)));
    }
    operation->resultsLimit = limit;
    operation->configuration = CloudKitRequestPolicy::standard.makeConfiguration();
    operation->recordMatchedBlock = [accumulator](const platform::RecordID&, const platform::RecordResult& result) { accumulator->append(result); };
    operation->queryResultBlock = [accumulator, bridge](const std::optional<QueryCursor>& next, std::exception_ptr error) {
        // An error of the whole query takes precedence over errors of single records. A single
        // failed record is still enough to fail the page, even if the others arrived.
        if (error) {
            bridge->finish(std::make_exception_ptr(CloudKitError::from(error)), false);
            return;
        }
        if (auto recordError = accumulator->firstError()) {
            bridge->finish(std::make_exception_ptr(CloudKitError::from(recordError)), false);
            return;
        }
        bridge->finish(RawPage{accumulator->records(), next}, false);
    };
    auto database = m_manager.databasePointer();
    // The bridge receives the step that adds the operation to the database, so the limit,
    // configuration and callbacks must all be set before this line.
    bridge->begin(operation, continuation, [database](std::shared_ptr<platform::Operation> op) { database->add(std::move(op)); });
    RawPage raw = co_await *continuation;
    co_return LumaveilQueryPage{wrapped<LumaveilRecord>(raw.records), std::move(raw.cursor)};
}

// Gives one predicate for each filter that restricts anything. An absent filter and an empty one
// mean the same: no restriction.
std::vector<Predicate> CatalogService::filterPredicates(const std::optional<std::set<LumaveilCategory>>& categories,
    const std::optional<std::set<LumaveilResolution>>& resolutions, const std::optional<std::set<LumaveilFormat>>& formats,
    const std::optional<QStringList>& colorIdentifiers, const std::optional<QStringList>& motionLevels)
{
    auto list = [](const QStringList& strings) {
        platform::FieldList values;
        for (const auto& s : strings)
            values.emplace_back(s);
        return values;
    };
    std::vector<Predicate> out;
    if (categories && !categories->empty())
        out.push_back(Predicate::in(QStringLiteral("categoryIdentifier"), list(categoryIdentifiers(*categories))));
    if (resolutions && !resolutions->empty())
        out.push_back(Predicate::in(QStringLiteral("resolutionTier"), list(resolutionTiers(*resolutions))));
    // Formats are not stored as such but derived from the aspect ratio. Ultrawide takes ratios at
    // or above the threshold, and another single format takes those below it. Choosing several
    // formats adds no predicate.
    if (formats && formats->size() == 1) {
        const bool ultrawide = *formats->begin() == LumaveilFormat::ultrawide;
        out.push_back(Predicate::compare(QStringLiteral("aspectRatio"), ultrawide ? Predicate::Operator::greaterOrEqual : Predicate::Operator::less,
            FieldValue(Format::ultrawideThreshold)));
    }
    if (colorIdentifiers && !colorIdentifiers->isEmpty())
        out.push_back(Predicate::anyIn(QStringLiteral("colors"), list(*colorIdentifiers)));
    if (motionLevels && !motionLevels->isEmpty())
        out.push_back(Predicate::in(QStringLiteral("motionLevel"), list(*motionLevels)));
    return out;
}

Predicate CatalogService::combinedPredicate(std::vector<Predicate> predicates)
{
    if (predicates.empty())
        return Predicate::truePredicate();
    if (predicates.size() == 1)
        return std::move(predicates.front());
    return Predicate::allOf(std::move(predicates));
}

// Trims, lowercases and drops empty or repeated entries, keeping the first occurrence: "Sea", "
// sea ", "" and "Blue" become "sea" and "blue". The order matters, because the merged route
// compares prefix lists as a whole, so the same words in another order start a new pagination.
QStringList CatalogService::normalizedKeywordPrefixes(const std::optional<QStringList>& prefixes)
{
    QStringList out;
    if (!prefixes)
        return out;
    for (const auto& prefix : *prefixes) {
        const QString normalized = prefix.trimmed().toLower();
        if (!normalized.isEmpty() && !out.contains(normalized))
            out.append(normalized);
    }
    return out;
}

std::vector<LumaveilRecord> CatalogService::sortedRecords(std::vector<LumaveilRecord> records, const std::optional<SortDescriptor>& sortDescriptor)
{
    const SortDescriptor sort = sortDescriptor.value_or(SortDescriptor{creationDateKey, false});
    // Only popularity has its own comparison. Any other sort key falls back to the creation date
    // but keeps the descriptor's direction.
    const bool byPopularity = sort.key == QStringLiteral("popularityScore");
    const bool ascending = sort.ascending;
    std::sort(records.begin(), records.end(), [&](const LumaveilRecord& a, const LumaveilRecord& b) {
        if (byPopularity) {
            const auto sa = a.popularityScore(), sb = b.popularityScore();
            // Equal scores fall through to the date, and equal dates to the name.
            if (sa != sb)
                return ascending ? sa < sb : sa > sb;
        }
        // A missing date becomes an invalid QDateTime. Such records come first in ascending order
        // and last in descending order.
        const QDateTime da = a.record()->creationDate().value_or(QDateTime());
        const QDateTime db = b.record()->creationDate().value_or(QDateTime());
        if (da != db) {
            // A missing date is the most distant past.
            const bool aEarlier = !da.isValid() || (db.isValid() && da < db);
            return ascending ? aEarlier : !aEarlier;
        }
        // Always ascending, whatever the direction. std::sort does not preserve the order of equal
        // elements, so without this tie-break records with equal dates could change places between
        // pages.
        return recordName(a) < recordName(b);
    });
    return records;
}

QStringList CatalogService::categoryIdentifiers(const std::set<LumaveilCategory>& categories)
{
    QStringList out;
    // Iterating a std::set gives the same order for the same selection, whatever order the choices
    // were made in.
    for (auto category : categories)
        out.append(id(category));
    return out;
}

QStringList CatalogService::resolutionTiers(const std::set<LumaveilResolution>& resolutions)
{
    QStringList out;
    for (auto resolution : resolutions)
        out.append(rawValue(resolution));
    return out;
}

} // namespace lumaveil
