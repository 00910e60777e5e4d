#pragma once
// Points and counters of a profile: the newest statistics period (kept for an hour for every profile
// page) and the points formula.
#include "LumaveilKit/Records/LumaveilStats.h"
#include "LumaveilKit/Records/UserRecords.h"
#include "Platform/Cloud/CloudDatabase.h"
#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/Error.h"

#include <QDateTime>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace lumaveil {

using StatsMap = std::map<QString, LumaveilStats>;

// "No stats period found": domain "UserProfileView", code -1.
class StatsPeriodError : public tovrani::Error {
public:
    StatsPeriodError() : tovrani::Error(QStringLiteral("No stats period found")) {}
    QString domain() const { return QStringLiteral("UserProfileView"); }
    int code() const { return -1; }
    QString typeName() const override { return QStringLiteral("UserProfileView"); }
};

struct StatsPeriod {
    platform::RecordPtr record;
    StatsMap stats;
};

// The newest period and its decoded map, fresh for an hour. One per process, main thread.
class StatsPeriodCache {
public:
    static constexpr tovrani::Milliseconds cacheDuration{3600 * 1000};

    static StatsPeriodCache& shared();

    std::optional<StatsPeriod> get(const tovrani::Clock& clock) const;
    void set(StatsPeriod period, const tovrani::Clock& clock);
    // Tests start from an empty cache.
    void clear();

private:
    std::optional<StatsPeriod> m_period;
    std::optional<tovrani::Milliseconds> m_cacheDate;
};

// The cached period, else the newest "PeriodStats" record (one result) decoded and cached. Query and
// decoding errors pass on; no record, or an error in its place, is StatsPeriodError.
tovrani::Task<StatsPeriod> fetchStatsPeriod(std::shared_ptr<platform::CloudDatabase> database, tovrani::Clock* clock);

// Without a statistics period (the embedded store has no job that writes one): the same counters counted
// from the store's profiles, how many hold each published lumaveil in their library and in their
// favourites. Query errors pass on.
tovrani::Task<StatsMap> countStatsFromProfiles(std::shared_ptr<platform::CloudDatabase> database, std::vector<platform::RecordID> publishedIDs);

struct ProfileTotals {
    std::int64_t points = 0;
    std::int64_t likes = 0;
    std::int64_t downloads = 0;
    std::int64_t libraryCount = 0;
    std::int64_t favoritesCount = 0;
    bool operator==(const ProfileTotals&) const = default;
};

// Without published lumaveils: library + favourites. With them: 50 × submissions + 5 × downloads +
// 10 × likes + library + favourites, downloads and likes summed over the period's counters of each
// published lumaveil.
ProfileTotals computeTotals(const UserProfileRecord& profile, const std::vector<platform::RecordID>& publishedIDs, const StatsMap& period);
// When the statistics could not be had: 50 × submissions + library + favourites, no likes or downloads.
ProfileTotals fallbackTotals(const UserProfileRecord& profile);

} // namespace lumaveil
