/*
 * Supplies the profile page's lists of published lumaveils, favourites and own submissions,
 * turning records into the maps the cards read. Published records are paged by the server's
 * cursor, favourites by an index into a list of ids, and submissions arrive in one answer. The
 * object can be destroyed while a coroutine is suspended, so the fetches take a QPointer before
 * waiting and test it before touching members again. Request failures are caught and logged, then
 * reflected in the paging or count state.
 */
#include "Lumaveil/App/Profile/ProfileDataSources.h"

#include "LumaveilKit/Cloud/CloudKitError.h"
#include "LumaveilKit/Cloud/CloudKitRequestPolicy.h"
#include "TovraniFoundation/AppLogger.h"

#include <algorithm>

namespace lumaveil {

namespace {

// An absent reference becomes an empty string, so the card's keys are present either way.
QString referenceName(const std::optional<Reference>& reference)
{
    return reference ? reference->recordID.recordName : QString();
}

std::shared_ptr<platform::CloudDatabase> requireDatabase(const ProfileServices& services)
{
    // A missing database function and a null database end in the same error. Callers run this
    // inside their try block, so having no database is handled like a failed request.
    auto database = services.database ? services.database() : nullptr;
    if (!database)
        throw CloudKitError(CloudKitError::Case::accountNotAvailable);
    return database;
}

} // namespace

QVariantMap cardItem(const LumaveilRecord& record)
{
    QVariantMap item;
    item.insert(QStringLiteral("id"), record.recordID().recordName);
    item.insert(QStringLiteral("title"), record.title().value_or(QString()));
    item.insert(QStringLiteral("thumbnailId"), referenceName(record.thumbnail()));
    item.insert(QStringLiteral("previewRecordID"), referenceName(record.preview()));
    item.insert(QStringLiteral("lumaveilId"), record.recordID().recordName);
    return item;
}

// Has the keys of a published card plus the status and the rejection reason, which is empty when
// there is none. Here lumaveilId is the submission's own record name.
QVariantMap cardItem(const SubmissionRecord& record)
{
    QVariantMap item;
    item.insert(QStringLiteral("id"), record.recordID().recordName);
    item.insert(QStringLiteral("title"), record.title());
    item.insert(QStringLiteral("thumbnailId"), referenceName(record.thumbnail()));
    item.insert(QStringLiteral("previewRecordID"), referenceName(record.preview()));
    item.insert(QStringLiteral("lumaveilId"), record.recordID().recordName);
    item.insert(QStringLiteral("status"), record.status());
    item.insert(QStringLiteral("rejectionReason"), record.rejectionReason().value_or(QString()));
    return item;
}

// MARK: - Published lumaveils

UserProfileDataSource::UserProfileDataSource(QString userId, std::shared_ptr<ProfileServices> services, QObject* parent)
    : PaginatedDataSource(parent)
    , m_userId(std::move(userId))
    , m_services(std::move(services))
{
}

// Counting and paging share one author filter, so both cover the same records. The sort is added
// only for paging, since the order of the ids does not matter to a count.
platform::Query UserProfileDataSource::authorQuery(bool sorted) const
{
    const Reference author{platform::RecordID(m_userId), Reference::Action::none};
    std::vector<platform::SortDescriptor> sorts;
    if (sorted)
        sorts.push_back({QStringLiteral("creationDate"), false});
    return platform::Query(LumaveilRecord::recordType, platform::Predicate::equal(QStringLiteral("author"), FieldValue(author)), std::move(sorts));
}

// Finds the total by walking every result page and collecting record ids. The members are written
// only after the last page, so a failure midway leaves no partial count, and m_countLoaded stays
// false so that a later call tries again.
tovrani::Task<> UserProfileDataSource::fetchTotalCount()
{
    if (m_countLoaded)
        co_return;
    QPointer<UserProfileDataSource> self(this);
    std::vector<platform::RecordID> ids;
    try {
        // This local shared pointer keeps the database alive across the waits, even if the data
        // source goes away meanwhile.
        auto database = requireDatabase(*m_services);
        // The empty key list asks for no record fields, as only the ids are used; fetchNextPage
        // passes nullopt because its cards need the fields.
        auto first = CloudKitRequests::records(
            *database, authorQuery(false), std::nullopt, QStringList(), platform::QueryOperation::maximumResults, CloudKitRequestPolicy::standard);
        platform::QueryResult page = co_await std::move(first);
        for (;;) {
            // Ids are counted without looking at each record's outcome. fetchNextPage skips
            // records that failed, so the total can be higher than the number of cards.
            for (const auto& match : page.matchResults)
                ids.push_back(match.first);
            if (!page.cursor)
                break;
            auto next = CloudKitRequests::records(
                *database, *page.cursor, QStringList(), platform::QueryOperation::maximumResults, CloudKitRequestPolicy::standard);
            page = co_await std::move(next);
        }
    } catch (const std::exception& error) {
        const QString description = describeError(error);
        tovrani::logError(QStringLiteral("Failed to fetch total count: ") + description);
        if (self)
            m_countFailure = description;
        co_return;
    }
    if (!self)
        co_return;
    m_allLumaveilIDs = std::move(ids);
    m_countLoaded = true;
}

tovrani::Task<> UserProfileDataSource::loadFirstPage()
{
    // Only an untouched, idle list takes the initial load. A call during that load, or after one
    // that brought nothing, goes to loadMore instead.
    if (!hasLoadedInitialData() && count() == 0 && !isLoading()) {
        auto initial = loadInitialData();
        co_await std::move(initial);
    } else {
        auto more = loadMore();
        co_await std::move(more);
    }
}

tovrani::Task<> UserProfileDataSource::fetchFirstPage()
{
    QPointer<UserProfileDataSource> self(this);
    // The count is tried before the first page, but its failure does not stop the page from
    // loading. Once it has succeeded, later first pages skip it.
    if (!m_countLoaded) {
        auto count = fetchTotalCount();
        co_await std::move(count);
        if (!self)
            co_return;
    }
    auto page = fetchNextPage();
    co_await std::move(page);
}

tovrani::Task<> UserProfileDataSource::fetchNextPage()
{
    QPointer<UserProfileDataSource> self(this);
    platform::QueryResult result;
    try {
        auto database = requireDatabase(*m_services);
        // No cursor means starting the query from the top. That is also the state after the last
        // page, so hasMoreData has to turn false together with the cursor or paging would begin
        // again. A cursor continues its own query, so filter and sort are not repeated.
        if (m_cursor) {
            auto next = CloudKitRequests::records(*database, *m_cursor, std::nullopt, pageSize, CloudKitRequestPolicy::standard);
            result = co_await std::move(next);
        } else {
            auto first =
                CloudKitRequests::records(*database, authorQuery(true), std::nullopt, std::nullopt, pageSize, CloudKitRequestPolicy::standard);
            result = co_await std::move(first);
        }
    } catch (const std::exception& error) {
        tovrani::logError(QStringLiteral("Failed to load lumaveils: ") + describeError(error));
        if (self)
            setHasMoreData(false);
        co_return;
    }
    if (!self)
        co_return;
    QVariantList added;
    for (const auto& [id, outcome] : result.matchResults) {
        // A record that failed gets neither a card nor an entry in m_records, which keeps the two
        // in the same order.
        if (!outcome.isSuccess() || !outcome.record)
            continue;
        LumaveilRecord record(outcome.record);
        added.append(cardItem(record));
        m_records.push_back(std::move(record));
    }
    m_cursor = result.cursor;
    setHasMoreData(m_cursor.has_value());
    appendItems(added);
}

void UserProfileDataSource::resetPaging()
{
    // Without a cursor the next fetch starts at the top. The total count is not reset here.
    m_cursor.reset();
    m_records.clear();
}

// MARK: - Favourites

UserFavoritesDataSource::UserFavoritesDataSource(QString userId, std::shared_ptr<ProfileServices> services, QObject* parent)
    : PaginatedDataSource(parent)
    , m_userId(std::move(userId))
    , m_services(std::move(services))
{
}

// Only stores the list, with no fetch of its own; the next fetchFirstPage picks it up.
void UserFavoritesDataSource::provideFavorites(ReferenceList favorites)
{
    m_provided = std::move(favorites);
}

tovrani::Task<> UserFavoritesDataSource::loadInitialData(std::optional<ReferenceList> favorites)
{
    // While cards are shown the call ends before the list is stored, so a list passed then is
    // dropped.
    if (count() > 0)
        co_return;
    if (favorites)
        m_provided = std::move(favorites);
    // A first load that brought nothing (an older or empty list) runs again with the list now known.
    if (hasLoadedInitialData() && !isLoading()) {
        auto again = refresh();
        co_await std::move(again);
        co_return;
    }
    // The qualified name is needed because the overload in this class hides the base class's load.
    auto initial = PaginatedDataSource::loadInitialData();
    co_await std::move(initial);
}

tovrani::Task<> UserFavoritesDataSource::fetchFirstPage()
{
    QPointer<UserFavoritesDataSource> self(this);
    ReferenceList references;
    // A provided list replaces the profile request, even when it is empty. Otherwise the
    // references are read from the user's profile.
    if (m_provided) {
        references = *m_provided;
    } else {
        try {
            if (!m_services->fetchProfile)
                throw CloudKitError(CloudKitError::Case::accountNotAvailable);
            auto fetch = m_services->fetchProfile(m_userId);
            const UserProfileRecord profile = co_await std::move(fetch);
            references = profile.favorites();
        } catch (const std::exception& error) {
            tovrani::logError(QStringLiteral("Failed to fetch user favorites: ") + describeError(error));
            if (self)
                setHasMoreData(false);
            co_return;
        }
        if (!self)
            co_return;
    }
    // The ids are rebuilt and the index returns to zero before the first batch, as fetchNextPage
    // reads both. An empty list ends here without a record request.
    m_favoriteIds.clear();
    for (const Reference& reference : references)
        m_favoriteIds.push_back(reference.recordID);
    m_currentIndex = 0;
    setHasMoreData(!m_favoriteIds.empty());
    if (m_favoriteIds.empty())
        co_return;
    auto batch = fetchNextPage();
    co_await std::move(batch);
}

tovrani::Task<> UserFavoritesDataSource::fetchNextPage()
{
    if (m_currentIndex >= int(m_favoriteIds.size())) {
        setHasMoreData(false);
        co_return;
    }
    QPointer<UserFavoritesDataSource> self(this);
    // The last batch is cut to what is left: with 45 ids and a page size of 20, the ranges would
    // be 0 to 20, 20 to 40 and 40 to 45.
    const int end = std::min(m_currentIndex + pageSize, int(m_favoriteIds.size()));
    // The batch is a copy, so it stays intact if m_favoriteIds changes during the request.
    const std::vector<platform::RecordID> batch(m_favoriteIds.begin() + m_currentIndex, m_favoriteIds.begin() + end);
    std::map<platform::RecordID, platform::RecordResult> results;
    try {
        auto database = requireDatabase(*m_services);
        auto fetch = CloudKitRequests::records(*database, batch, std::nullopt, CloudKitRequestPolicy::standard);
        results = co_await std::move(fetch);
    } catch (const std::exception& error) {
        tovrani::logError(QStringLiteral("Failed to load favorite lumaveils: ") + describeError(error));
        if (self)
            setHasMoreData(m_currentIndex < int(m_favoriteIds.size()));
        co_return;
    }
    if (!self)
        co_return;
    QVariantList added;
    // Walking the batch instead of the result map keeps the cards in the order of the favourites.
    // Ids without a usable record are left out.
    for (const platform::RecordID& id : batch) {
        const auto found = results.find(id);
        if (found == results.end() || !found->second.isSuccess() || !found->second.record)
            continue;
        LumaveilRecord record(found->second.record);
        added.append(cardItem(record));
        m_records.push_back(std::move(record));
    }
    // The index advances by ids requested, not by cards added. If 3 of 20 ids have no record, 17
    // cards appear and the index still moves by 20, so the missing ones are not requested again by
    // the next batch.
    m_currentIndex = end;
    setHasMoreData(end < int(m_favoriteIds.size()));
    appendItems(added);
}

void UserFavoritesDataSource::resetPaging()
{
    // m_provided is left as it is, so the next first page uses the provided list again.
    m_records.clear();
    m_favoriteIds.clear();
    m_currentIndex = 0;
}

// MARK: - Own submissions

UserUploadsDataSource::UserUploadsDataSource(std::shared_ptr<ProfileServices> services, QObject* parent)
    : PaginatedDataSource(parent)
    , m_services(std::move(services))
{
    // There is no second page to offer: the first fetch brings the complete list.
    setHasMoreData(false);
}

tovrani::Task<> UserUploadsDataSource::fetchFirstPage()
{
    QPointer<UserUploadsDataSource> self(this);
    std::vector<SubmissionRecord> submissions;
    try {
        if (!m_services->fetchUserSubmissions)
            throw CloudKitError(CloudKitError::Case::accountNotAvailable);
        auto fetch = m_services->fetchUserSubmissions();
        submissions = co_await std::move(fetch);
    } catch (const std::exception& error) {
        tovrani::logError(QStringLiteral("Failed to load uploads: ") + describeError(error));
        if (self)
            setHasMoreData(false);
        co_return;
    }
    if (!self)
        co_return;
    QVariantList added;
    for (const SubmissionRecord& submission : submissions)
        added.append(cardItem(submission));
    // Moved only after the loop has built the cards from it. The records are replaced as a whole
    // while the cards are appended, so the two match only if the item list was empty beforehand.
    m_records = std::move(submissions);
    setHasMoreData(false);
    appendItems(added);
}

} // namespace lumaveil
