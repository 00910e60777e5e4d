#pragma once
// Which catalog lumaveils are gaining popularity now, best first, from the per-period statistics and the
// weekly trending history. Reads only. Week labels are ISO-8601 weeks in UTC everywhere.
#include "LumaveilKit/Cloud/CloudKitManager.h"
#include "LumaveilKit/Records/LumaveilStats.h"
#include "Platform/Cloud/CloudDatabase.h"
#include "TovraniFoundation/Concurrency/Task.h"
#include <QDateTime>
#include <QHash>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace lumaveil {

class CatalogTrendingService {
public:
    static constexpr double rollingWindow = 604800; // seconds between two compared periods
    static constexpr double absoluteGrowthWeight = 0.15;
    static constexpr double accelerationWeight = 0.45;
    static constexpr double freshnessWeight = 0.4;
    static constexpr double freshnessBaselineStabilizer = 25.0;
    static constexpr double freshnessBaselineExponent = 0.55;

    using Stats = std::map<QString, LumaveilStats>;

    struct Signal {
        QString lumaveilID;
        std::int64_t rawDelta = 0;
        double absolute = 0;
        double acceleration = 0;
        double freshness = 0;
    };
    struct Candidate {
        QString lumaveilID;
        std::int64_t rawDelta = 0;
        double effectiveScore = 0;
    };
    struct PeriodDescriptor {
        QString identifier;
        QDateTime date; // invalid stands for the distant past
    };
    struct ResolvedPeriods {
        QString current;
        QString previous;
        std::optional<QString> older;
    };

    CatalogTrendingService();
    explicit CatalogTrendingService(std::shared_ptr<platform::CloudDatabase> database);

    tovrani::Task<QStringList> fetchTrending(std::optional<QString> currentPeriod = {}, std::optional<QString> previousPeriod = {});
    tovrani::Task<QStringList> fetchMostPopular();
    static std::vector<Candidate> rankCandidates(
        const Stats& current, const Stats& previous, const std::optional<Stats>& older, const QHash<QString, int>& recentTrending);

    // The label of the week `weeksAgo` weeks before now (or before `now` when given).
    static QString weekIdentifier(int weeksAgo = 0, std::optional<QDateTime> now = {});
    static QString weekLabel(const QDateTime& date);
    static platform::RecordID trendingHistoryRecordID(int weeksAgo, const QDateTime& relativeTo);
    static std::optional<QDateTime> periodDate(const QString& identifier, bool asWeek);
    static std::optional<QDateTime> periodDateFromDayIdentifier(const QString& identifier) { return periodDate(identifier, false); }
    static std::optional<QDateTime> periodDateFromWeekIdentifier(const QString& identifier) { return periodDate(identifier, true); }
    // Sorts descriptors newest first and picks the compared periods (no request).
    static std::optional<ResolvedPeriods> resolve(std::vector<PeriodDescriptor> newestFirst, std::optional<QDateTime> now = {});

    tovrani::Task<std::vector<PeriodDescriptor>> discoverPeriods();
    tovrani::Task<std::optional<QString>> latestPeriodIdentifier();
    tovrani::Task<std::optional<ResolvedPeriods>> resolvePeriods(std::optional<QString> currentPeriod, std::optional<QString> previousPeriod);
    tovrani::Task<Stats> fetchPeriodStats(QString periodID);
    tovrani::Task<QHash<QString, int>> fetchTrendingHistory(QDateTime relativeTo);

    static void sortDescriptors(std::vector<PeriodDescriptor>& descriptors);

private:
    std::shared_ptr<platform::CloudDatabase> m_database;
};

} // namespace lumaveil
