#include "Lumaveil/App/Profile/ProfileStats.h"

#include "LumaveilKit/Cloud/CloudKitRequestPolicy.h"
#include "LumaveilKit/Records/CatalogStructureRecords.h"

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
    if (auto cached = StatsPeriodCache::shared().get(*clock))
        co_return *cached;
    if (!database)
        throw StatsPeriodError();
    platform::Query query(
        PeriodStatsRecord::recordType, platform::Predicate::truePredicate(), {platform::SortDescriptor{QStringLiteral("creationDate"), false}});
    auto request = CloudKitRequests::records(*database, std::move(query), std::nullopt, std::nullopt, 1, CloudKitRequestPolicy::standard);
    const platform::QueryResult result = co_await std::move(request);
    if (result.matchResults.empty())
        throw StatsPeriodError();
    const platform::RecordResult& first = result.matchResults.front().second;
    if (!first.isSuccess() || !first.record)
        throw StatsPeriodError();
    StatsPeriod period{first.record, PeriodStatsRecord(first.record).decodeStats()};
    StatsPeriodCache::shared().set(period, *clock);
    co_return period;
}

ProfileTotals fallbackTotals(const UserProfileRecord& profile)
{
    ProfileTotals totals;
    totals.libraryCount = std::int64_t(profile.library().size());
    totals.favoritesCount = std::int64_t(profile.favorites().size());
    totals.points = 50 * profile.submissionCount() + totals.libraryCount + totals.favoritesCount;
    return totals;
}

ProfileTotals computeTotals(const UserProfileRecord& profile, const std::vector<platform::RecordID>& publishedIDs, const StatsMap& period)
{
    ProfileTotals totals;
    totals.libraryCount = std::int64_t(profile.library().size());
    totals.favoritesCount = std::int64_t(profile.favorites().size());
    const std::int64_t submissions = profile.submissionCount();
    if (publishedIDs.empty()) {
        totals.points = totals.libraryCount + totals.favoritesCount;
        return totals;
    }
    for (const platform::RecordID& id : publishedIDs) {
        const auto found = period.find(id.recordName);
        if (found == period.end())
            continue;
        totals.downloads += found->second.libraryCount;
        totals.likes += found->second.favoritesCount;
    }
    totals.points = 50 * submissions + 5 * totals.downloads + 10 * totals.likes + totals.libraryCount + totals.favoritesCount;
    return totals;
}

} // namespace lumaveil
