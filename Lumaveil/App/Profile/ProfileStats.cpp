/*
 * Works out the numbers of a profile page. One coroutine gets the latest period statistics through
 * a cache shared by the process; another counts, across the matching user profiles, how many hold
 * each published lumaveil in their library or favourites. Both give figures keyed by record name,
 * which computeTotals sums over the published identifiers and turns into points. When no such
 * figures are at hand, fallbackTotals needs only the profile record itself.
 */
#include "Lumaveil/App/Profile/ProfileStats.h"

#include "LumaveilKit/Cloud/CloudKitRequestPolicy.h"
#include "LumaveilKit/Records/CatalogStructureRecords.h"

#include <set>

namespace lumaveil {

StatsPeriodCache& StatsPeriodCache::shared()
{
    static StatsPeriodCache cache;
    return cache;
}

std::optional<StatsPeriod> StatsPeriodCache::get(const tovrani::Clock& clock) const
{
    if (!m_cacheDate || !m_period)
        return std::nullopt;
    // An entry exactly cacheDuration old already counts as expired.
    if (clock.now() - *m_cacheDate >= cacheDuration)
        return std::nullopt;
    return m_period;
}

void StatsPeriodCache::set(StatsPeriod period, const tovrani::Clock& clock)
{
    m_period = std::move(period);
    m_cacheDate = clock.now();
}

void StatsPeriodCache::clear()
{
    m_period.reset();
    m_cacheDate.reset();
}

tovrani::Task<StatsPeriod> fetchStatsPeriod(std::shared_ptr<platform::CloudDatabase> database, tovrani::Clock* clock)
{
    // Looked up before the database is checked, so a fresh entry is served even without a
    // database.
    if (auto cached = StatsPeriodCache::shared().get(*clock))
        co_return *cached;
    if (!database)
        throw StatsPeriodError();
    // Sorted by creation date in descending order; with the limit of one record below, the answer
    // is the newest.
    platform::Query query(
        PeriodStatsRecord::recordType, platform::Predicate::truePredicate(), {platform::SortDescriptor{QStringLiteral("creationDate"), false}});
    auto request = CloudKitRequests::records(*database, std::move(query), std::nullopt, std::nullopt, 1, CloudKitRequestPolicy::standard);
    const platform::QueryResult result = co_await std::move(request);
    if (result.matchResults.empty())
        throw StatsPeriodError();
    const platform::RecordResult& first = result.matchResults.front().second;
    // A query can succeed while a single record in it fails, so the record's own result is checked
    // too.
    if (!first.isSuccess() || !first.record)
        throw StatsPeriodError();
    StatsPeriod period{first.record, PeriodStatsRecord(first.record).decodeStats()};
    // Only a complete result is stored; after a failure the next call asks the database again.
    StatsPeriodCache::shared().set(period, *clock);
    co_return period;
}

tovrani::Task<StatsMap> countStatsFromProfiles(std::shared_ptr<platform::CloudDatabase> database, std::vector<platform::RecordID> publishedIDs)
{
    StatsMap stats;
    if (!database || publishedIDs.empty())
        co_return stats;
    std::set<QString> published;
    platform::FieldList references;
    for (const platform::RecordID& id : publishedIDs) {
        // The set drops repeated identifiers from the query and later serves as the lookup for the
        // lists of each profile.
        if (published.insert(id.recordName).second)
            references.push_back(platform::FieldValue(platform::Reference{id, platform::Reference::Action::none}));
    }
    const QString libraryKey = QStringLiteral("library");
    const QString favoritesKey = QStringLiteral("favorites");
    // A profile matches when either list names at least one published lumaveil, so one that has it
    // in both is still returned as a single record.
    platform::Query query(UserProfileRecord::recordType,
        platform::Predicate::anyOf({platform::Predicate::anyIn(libraryKey, references), platform::Predicate::anyIn(favoritesKey, references)}));
    constexpr int pageSize = 200;
    auto first = CloudKitRequests::records(
        *database, std::move(query), std::nullopt, QStringList{libraryKey, favoritesKey}, pageSize, CloudKitRequestPolicy::standard);
    platform::QueryResult page = co_await std::move(first);
    while (true) {
        for (const auto& [id, result] : page.matchResults) {
            // An unreadable profile is left out of the count and does not end it.
            if (!result.isSuccess() || !result.record)
                continue;
            const UserProfileRecord profile(result.record);
            // Each profile counts once per lumaveil, however often its list names it.
            std::set<QString> inLibrary;
            std::set<QString> inFavorites;
            // A matching profile also lists lumaveils that were not asked about; these are
            // skipped. With A published, a library of A, A, B and favourites of A add one to each
            // count of A.
            for (const platform::Reference& reference : profile.library())
                if (published.count(reference.recordID.recordName))
                    inLibrary.insert(reference.recordID.recordName);
            for (const platform::Reference& reference : profile.favorites())
                if (published.count(reference.recordID.recordName))
                    inFavorites.insert(reference.recordID.recordName);
            for (const QString& name : inLibrary)
                ++stats[name].libraryCount;
            for (const QString& name : inFavorites)
                ++stats[name].favoritesCount;
        }
        // A page without a cursor is the last one. A lumaveil that no profile names gets no entry
        // in the result.
        if (!page.cursor)
            break;
        auto next =
            CloudKitRequests::records(*database, *page.cursor, QStringList{libraryKey, favoritesKey}, pageSize, CloudKitRequestPolicy::standard);
        page = co_await std::move(next);
    }
    co_return stats;
}

ProfileTotals fallbackTotals(const UserProfileRecord& profile)
{
    ProfileTotals totals;
    totals.libraryCount = std::int64_t(profile.library().size());
    totals.favoritesCount = std::int64_t(profile.favorites().size());
    // Two submissions, three library entries and four favourites give 50 * 2 + 3 + 4 = 107 points.
    // Downloads and likes are not filled in.
    totals.points = 50 * profile.submissionCount() + totals.libraryCount + totals.favoritesCount;
    return totals;
}

ProfileTotals computeTotals(const UserProfileRecord& profile, const std::vector<platform::RecordID>& publishedIDs, const StatsMap& period)
{
    ProfileTotals totals;
    totals.libraryCount = std::int64_t(profile.library().size());
    totals.favoritesCount = std::int64_t(profile.favorites().size());
    const std::int64_t submissions = profile.submissionCount();
    // Without published lumaveils, submissions add nothing here: three submissions, four library
    // entries and two favourites give 6 points.
    if (publishedIDs.empty()) {
        totals.points = totals.libraryCount + totals.favoritesCount;
        return totals;
    }
    for (const platform::RecordID& id : publishedIDs) {
        // A published lumaveil without figures adds nothing. Identifiers are not made unique here,
        // so one given twice is added twice.
        const auto found = period.find(id.recordName);
        if (found == period.end())
            continue;
        totals.downloads += found->second.libraryCount;
        totals.likes += found->second.favoritesCount;
    }
    // Two submissions, three downloads, one like, four library entries and two favourites give 100
    // + 15 + 10 + 4 + 2 = 131 points.
    totals.points = 50 * submissions + 5 * totals.downloads + 10 * totals.likes + totals.libraryCount + totals.favoritesCount;
    return totals;
}

} // namespace lumaveil
