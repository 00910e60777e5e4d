/*
 * Ranks catalog lumaveils by how much their scores grew between stored periods. fetchTrending
 * settles which periods to compare, loads the statistics of each and the history of earlier weeks,
 * and hands them to rankCandidates, which does the arithmetic without any request. When the caller
 * names no period, the dates are worked out from the stored records, sorted newest first, and each
 * period is paired with the one closest to seven days before it. A missing statistics or history
 * record counts as empty, while other errors of those fetches reach the caller. The only state is
 * the database pointer.
 */
#include "LumaveilKit/Catalog/CatalogTrendingService.h"

#include "LumaveilKit/Cloud/CloudKitError.h"
#include "LumaveilKit/Cloud/CloudKitRequestPolicy.h"
#include "LumaveilKit/Cloud/TrendingHistoryPolicy.h"
#include "LumaveilKit/Records/CatalogStructureRecords.h"
#include "LumaveilKit/Records/RecordOperations.h"
#include "Platform/Cloud/CloudError.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lumaveil {

namespace {

const QString periodPrefix = QStringLiteral("period-");
const QString historyPrefix = QStringLiteral("trending-history-");

// An id missing from a period counts as 0, so a lumaveil new in the current period has its whole
// score as growth.
std::int64_t points(const CatalogTrendingService::Stats& stats, const QString& id)
{
    auto it = stats.find(id);
    return it == stats.end() ? 0 : it->second.popularityScore();
}

// The pointer must hold an exception, as rethrowing a null one is undefined; callers pass a
// checked error or the one being handled. Rethrowing is how the type and code behind an
// exception_ptr can be read.
bool isUnknownItem(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const platform::CloudError& cloud) {
        return cloud.code() == platform::CloudError::Code::unknownItem;
    } catch (...) {
        return false;
    }
}

// A decimal whole number with an optional sign, within 64 bits.
std::optional<std::int64_t> wholeNumber(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    // The pattern settles the form and ok the range: digits beyond 64 bits match but do not
    // convert, which gives nullopt.
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

// Finds the period whose date lies closest to seven days before the anchor's, on either side of
// that target, and reports its position through index, or -1 when no dated period is earlier than
// the anchor.
QDateTime nearestEarlier(
    const std::vector<CatalogTrendingService::PeriodDescriptor>& sorted, const CatalogTrendingService::PeriodDescriptor& anchor, int* index)
{
    const QDateTime target = anchor.date.addSecs(-qint64(CatalogTrendingService::rollingWindow));
    std::optional<qint64> best;
    *index = -1;
    for (size_t i = 0; i < sorted.size(); ++i) {
        const auto& d = sorted[i];
        // The date must be strictly earlier, so a second identifier for the anchor's own date is
        // not compared with it.
        if (d.identifier == anchor.identifier || !d.date.isValid() || !anchor.date.isValid() || !(d.date < anchor.date))
            continue;
        const qint64 distance = std::llabs(d.date.msecsTo(target));
        // On equal distance the first one met stays, which is the newer one in a list sorted
        // newest first. For an anchor on the 22nd the target is the 15th, and the 16th wins over
        // the 14th.
        if (!best || distance < *best) {
            best = distance;
            *index = int(i);
        }
    }
    return {};
}

} // namespace

// Requests dereference this pointer unchecked, so it must not be null; the static helpers work
// without it.
CatalogTrendingService::CatalogTrendingService() : m_database(CloudKitManager::shared().databasePointer()) {}

CatalogTrendingService::CatalogTrendingService(std::shared_ptr<platform::CloudDatabase> database) : m_database(std::move(database)) {}

std::vector<CatalogTrendingService::Candidate> CatalogTrendingService::rankCandidates(
    const Stats& current, const Stats& previous, const std::optional<Stats>& older, const QHash<QString, int>& recentTrending)
{
    std::vector<Signal> signals_;
    for (const auto& [id, stats] : current) {
        const std::int64_t now = stats.popularityScore();
        const std::int64_t before = points(previous, id);
        const std::int64_t rawDelta = now - before;
        // Flat and falling lumaveils are left out altogether, so the result can be empty even when
        // current is not.
        if (rawDelta < 1)
            continue;
        double acceleration = double(rawDelta);
        // Acceleration is this period's growth less the growth before it. Scores of 10, 30 and 60
        // give 30 - 20 = 10. An earlier fall counts as 0, so 50, 30 and 60 give 30 and not 50.
        // Without an older period the whole growth is taken.
        if (older) {
            const std::int64_t earlierDelta = before - points(*older, id);
            const std::int64_t a = rawDelta - std::max<std::int64_t>(earlierDelta, 0);
            acceleration = a >= 0 ? double(a) : 0.0;
        }
        // The logarithm flattens large gains: growth of 10 gives about 2.4 and growth of 1000
        // about 6.9.
        const double absolute = std::log(1.0 + double(rawDelta));
        // Growth from a small base weighs more: 30 points from 0 give about 5.1, the same 30 from
        // 975 about 0.67. Clamping before at 0 keeps the base of the power at 25 or more, so a
        // negative score cannot upset it.
        const double freshness =
            double(rawDelta) / std::pow(double(std::max<std::int64_t>(before, 0)) + freshnessBaselineStabilizer, freshnessBaselineExponent);
        signals_.push_back(Signal{id, rawDelta, absolute, acceleration, freshness});
    }
    std::vector<Candidate> candidates;
    if (signals_.empty())
        return candidates;
    // Each signal is divided by its largest value in this batch, which puts all three on a scale
    // of 0 to 1 before weighting. Scores therefore compare only within one call.
    double maxAbsolute = 0, maxAcceleration = 0, maxFreshness = 0;
    for (const auto& s : signals_) {
        maxAbsolute = std::max(maxAbsolute, s.absolute);
        maxAcceleration = std::max(maxAcceleration, s.acceleration);
        maxFreshness = std::max(maxFreshness, s.freshness);
    }
    for (const auto& s : signals_) {
        const double normAbsolute = maxAbsolute > 0 ? s.absolute / maxAbsolute : 0;
        // The largest acceleration is 0 when no lumaveil grew faster than before; the check then
        // yields 0 instead of dividing by zero.
        const double normAcceleration = maxAcceleration > 0 ? s.acceleration / maxAcceleration : 0;
        const double freshnessTerm = maxFreshness > 0 ? (s.freshness / maxFreshness) * freshnessWeight : 0;
        std::optional<int> weeks;
        if (auto it = recentTrending.find(s.lumaveilID); it != recentTrending.end())
            weeks = it.value();
        const double multiplier = TrendingHistoryPolicy::multiplier(weeks);
        // The three weights add up to 1, so a lumaveil leading in every signal scores about 1
        // before the history multiplier is applied.
        const double score = (freshnessTerm + (normAcceleration * accelerationWeight + normAbsolute * absoluteGrowthWeight)) * multiplier;
        candidates.push_back(Candidate{s.lumaveilID, s.rawDelta, score});
    }
    // Ties fall back to the raw growth and then to the id, so equal input gives the same order on
    // each run.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.effectiveScore != b.effectiveScore)
            return a.effectiveScore > b.effectiveScore;
        if (a.rawDelta != b.rawDelta)
            return a.rawDelta > b.rawDelta;
        return a.lumaveilID < b.lumaveilID;
    });
    return candidates;
}

tovrani::Task<QStringList> CatalogTrendingService::fetchTrending(std::optional<QString> currentPeriod, std::optional<QString> previousPeriod)
{
    QStringList out;
    const auto periods = co_await resolvePeriods(currentPeriod, previousPeriod);
    if (!periods)
        co_return out;
    const Stats current = co_await fetchPeriodStats(periods->current);
    const Stats previous = co_await fetchPeriodStats(periods->previous);
    if (current.empty())
        co_return out;
    std::optional<Stats> older;
    // Periods named by the caller come without an older one, and acceleration then equals the
    // plain growth.
    if (periods->older)
        older = co_await fetchPeriodStats(*periods->older);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto recent = co_await fetchTrendingHistory(now);
    for (const auto& candidate : rankCandidates(current, previous, older, recent))
        out.append(candidate.lumaveilID);
    co_return out;
}

// Ranks the newest period alone by total score, with ties in id order; lumaveils with a score of 0
// stay in the list.
tovrani::Task<QStringList> CatalogTrendingService::fetchMostPopular()
{
    QStringList out;
    const auto latest = co_await latestPeriodIdentifier();
    if (!latest)
        co_return out;
    const Stats stats = co_await fetchPeriodStats(*latest);
    std::vector<std::pair<QString, std::int64_t>> entries;
    for (const auto& [id, s] : stats)
        entries.emplace_back(id, s.popularityScore());
    std::sort(
        entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; });
    for (const auto& entry : entries)
        out.append(entry.first);
    co_return out;
}

QString CatalogTrendingService::weekLabel(const QDateTime& date)
{
    int year = 0;
    // The year must be the one weekNumber reports, not the calendar year: 30 December 2024 belongs
    // to week 1 of 2025 and is labelled 2025-W01.
    const int week = date.toUTC().date().weekNumber(&year);
    return QString::asprintf("%04d-W%02d", year, week);
}

QString CatalogTrendingService::weekIdentifier(int weeksAgo, std::optional<QDateTime> now)
{
    return weekLabel(now.value_or(QDateTime::currentDateTimeUtc()).toUTC().addDays(-7 * qint64(weeksAgo)));
}

platform::RecordID CatalogTrendingService::trendingHistoryRecordID(int weeksAgo, const QDateTime& relativeTo)
{
    return platform::RecordID(historyPrefix + weekIdentifier(weeksAgo, relativeTo));
}

// Turns an identifier into midnight UTC of its day, or of its week's Monday, so that both kinds
// sort on one time line. Text of the wrong shape gives nullopt, which lets discoverPeriods try the
// next form.
std::optional<QDateTime> CatalogTrendingService::periodDate(const QString& identifier, bool asWeek)
{
    if (!asWeek) {
        const QStringList pieces = identifier.split(QLatin1Char('-'), Qt::SkipEmptyParts);
        if (pieces.size() != 3)
            return std::nullopt;
        auto y = wholeNumber(pieces[0]), m = wholeNumber(pieces[1]), d = wholeNumber(pieces[2]);
        if (!y || !m || !d || *y < -100000 || *y > 100000)
            return std::nullopt;
        // Counting starts from 1 January because the first exists in every month, so adding months
        // never shortens the day. 2024-02-30 becomes 1 February plus 29 days, which is 1 March.
        const QDate date(int(*y), 1, 1);
        // The calendar's own arithmetic: months and days beyond their range roll over.
        const QDate resolved = date.addMonths(int(std::clamp<std::int64_t>(*m - 1, -1200000, 1200000))).addDays(*d - 1);
        if (!resolved.isValid())
            return std::nullopt;
        return QDateTime(resolved, QTime(0, 0), Qt::UTC);
    }
    const QStringList pieces = identifier.split(QStringLiteral("-W"));
    if (pieces.size() != 2 || pieces[0].isEmpty())
        return std::nullopt;
    auto y = wholeNumber(pieces[0]), w = wholeNumber(pieces[1]);
    // These bounds keep the year within int and the day count below small enough not to overflow.
    if (!y || !w || *y < -100000 || *y > 100000 || std::llabs(*w) > 10000000)
        return std::nullopt;
    // Week 1 is the week that holds 4 January.
    const QDate jan4(int(*y), 1, 4);
    // For 2024-W05, 4 January is a Thursday, so week 1 starts on 1 January and four weeks later is
    // 29 January. Week numbers past the year's end roll over: 2023-W53 gives 1 January 2024.
    const QDate monday = jan4.addDays(1 - jan4.dayOfWeek()).addDays(7 * (*w - 1));
    if (!monday.isValid())
        return std::nullopt;
    return QDateTime(monday, QTime(0, 0), Qt::UTC);
}

void CatalogTrendingService::sortDescriptors(std::vector<PeriodDescriptor>& descriptors)
{
    // Undated periods go last, so one is taken as the latest only if nothing has a date. Equal
    // dates are ordered by identifier, descending: 2024-W01 comes before 2024-01-01.
    std::stable_sort(descriptors.begin(), descriptors.end(), [](const PeriodDescriptor& a, const PeriodDescriptor& b) {
        if (a.date != b.date) {
            if (!a.date.isValid())
                return false;
            if (!b.date.isValid())
                return true;
            return a.date > b.date;
        }
        return a.identifier > b.identifier;
    });
}

// Takes the front element as the latest period and does not sort, so the list must come in newest
// first, as discoverPeriods returns it.
std::optional<CatalogTrendingService::ResolvedPeriods> CatalogTrendingService::resolve(
    std::vector<PeriodDescriptor> sorted, std::optional<QDateTime> now)
{
    if (sorted.empty())
        return std::nullopt;
    const auto& latest = sorted.front();
    ResolvedPeriods result;
    result.current = latest.identifier;
    int previousIndex = -1;
    nearestEarlier(sorted, latest, &previousIndex);
    // With no earlier dated period, the label of the week before now stands in; if nothing is
    // stored under it, the previous scores count as 0.
    if (previousIndex < 0) {
        result.previous = weekIdentifier(1, now);
        return result;
    }
    result.previous = sorted[size_t(previousIndex)].identifier;
    int olderIndex = -1;
    // The older period is sought from the previous one, not the latest, so the two growth spans
    // join end to end.
    nearestEarlier(sorted, sorted[size_t(previousIndex)], &olderIndex);
    if (olderIndex >= 0)
        result.older = sorted[size_t(olderIndex)].identifier;
    return result;
}

tovrani::Task<std::vector<CatalogTrendingService::PeriodDescriptor>> CatalogTrendingService::discoverPeriods()
{
    std::vector<PeriodDescriptor> descriptors;
    const int limit = RecordOperations::cappedPageLimit(std::nullopt);
    platform::Query query(PeriodStatsRecord::recordType);
    std::optional<platform::QueryCursor> cursor;
    // The empty key list keeps the records' fields out of the responses; the name and creation
    // date are enough here.
    const QStringList noKeys;
    do {
        platform::QueryResult result;
        if (cursor)
            result = co_await CloudKitRequests::records(*m_database, *cursor, noKeys, limit, CloudKitRequestPolicy::standard);
        else
            result = co_await CloudKitRequests::records(*m_database, query, std::nullopt, noKeys, limit, CloudKitRequestPolicy::standard);
        for (const auto& [id, match] : result.matchResults) {
            if (match.error) {
                std::printf("Error fetching record: %s\n", qPrintable(describeError(match.error)));
                // One unreadable record costs only its own period; a failed request ends the whole
                // search.
                continue;
            }
            QString identifier = match.record->recordID().recordName;
            if (identifier.startsWith(periodPrefix))
                identifier = identifier.mid(periodPrefix.size());
            QDateTime date;
            // The name decides the date, and the creation date is used only when the name parses
            // as neither day nor week. If that is missing too, the date stays invalid.
            if (auto day = periodDate(identifier, false))
                date = *day;
            else if (auto week = periodDate(identifier, true))
                date = *week;
            else if (match.record->creationDate())
                date = *match.record->creationDate();
            descriptors.push_back(PeriodDescriptor{identifier, date});
        }
        cursor = result.cursor;
    } while (cursor);
    sortDescriptors(descriptors);
    co_return descriptors;
}

tovrani::Task<std::optional<QString>> CatalogTrendingService::latestPeriodIdentifier()
{
    const auto periods = co_await discoverPeriods();
    if (periods.empty())
        co_return std::nullopt;
    co_return periods.front().identifier;
}

tovrani::Task<std::optional<CatalogTrendingService::ResolvedPeriods>> CatalogTrendingService::resolvePeriods(
    std::optional<QString> currentPeriod, std::optional<QString> previousPeriod)
{
    // previousPeriod counts only together with currentPeriod. Its default is the week before
    // today, not the week before currentPeriod.
    if (currentPeriod)
        co_return ResolvedPeriods{*currentPeriod, previousPeriod.value_or(weekIdentifier(1)), std::nullopt};
    co_return resolve(co_await discoverPeriods());
}

tovrani::Task<CatalogTrendingService::Stats> CatalogTrendingService::fetchPeriodStats(QString periodID)
{
    try {
        const platform::RecordID id(periodPrefix + periodID);
        auto record = co_await CloudKitRequests::record(*m_database, id, CloudKitRequestPolicy::standard);
        co_return PeriodStatsRecord(record).decodeStats();
    } catch (...) {
        // A period without a record is an ordinary case and reads as no statistics; anything else,
        // such as a network failure, must not pass for an empty period.
        if (isUnknownItem(std::current_exception()))
            co_return Stats();
        throw;
    }
}

tovrani::Task<QHash<QString, int>> CatalogTrendingService::fetchTrendingHistory(QDateTime relativeTo)
{
    std::vector<platform::RecordID> ids;
    // Starts at 1, so the current week's own history is not read.
    for (int week = 1; week <= TrendingHistoryPolicy::trackedWeekCount; ++week)
        ids.push_back(trendingHistoryRecordID(week, relativeTo));
    auto results = co_await CloudKitRequests::records(*m_database, ids, std::nullopt, CloudKitRequestPolicy::standard);
    std::vector<std::pair<int, QSet<QString>>> weeks;
    for (int week = 1; week <= int(ids.size()); ++week) {
        // ids holds week 1 at position 0, and the results are looked up by id, so their order does
        // not matter.
        auto it = results.find(ids[size_t(week - 1)]);
        if (it == results.end())
            continue;
        if (it->second.error) {
            if (isUnknownItem(it->second.error))
                continue;
            // Skipping this error would rank the week's lumaveils as if they had not been trending
            // then.
            std::rethrow_exception(it->second.error);
        }
        QSet<QString> names;
        for (const auto& reference : TrendingHistoryRecord(it->second.record).lumaveils())
            names.insert(reference.recordID.recordName);
        weeks.emplace_back(week, std::move(names));
    }
    co_return TrendingHistoryPolicy::mostRecentAppearance(weeks);
}

} // namespace lumaveil
