// The period statistics: raw DEFLATE under "data", inflated up to a bound, then decoded as JSON.
// Any stream inflates within its bound or fails with CompressionError; what decodes re-encodes.

#include "fuzz/FuzzTarget.h"

#include "LumaveilKit/Records/CatalogStructureRecords.h"

namespace {

using namespace lumaveil;

// Small enough that a bomb is found quickly, large enough for every real period.
constexpr qsizetype bound = 1 << 20;

void run(const QByteArray& input)
{
    try {
        const QByteArray inflated = PeriodStatsRecord::decompress(input, bound);
        lumaveil::fuzz::require(inflated.size() <= bound, "inflated past the bound");
        lumaveil::fuzz::require(
            PeriodStatsRecord::decompress(PeriodStatsRecord::compress(inflated), bound) == inflated, "compressed statistics inflate differently");
    } catch (const CompressionError&) {
    }

    PeriodStatsRecord record(std::make_shared<platform::Record>(PeriodStatsRecord::recordType, platform::RecordID(QStringLiteral("period-2024-01"))));
    record.setData(input);
    std::map<QString, LumaveilStats> stats;
    try {
        stats = record.decodeStats();
    } catch (const tovrani::Error&) {
        return;
    } catch (const nlohmann::json::exception&) {
        return;
    }
    record.encodeStats(stats);
    try {
        lumaveil::fuzz::require(record.decodeStats().size() == stats.size(), "re-encoded statistics decode differently");
    } catch (const std::exception&) {
        lumaveil::fuzz::fail("re-encoded statistics do not decode");
    }
}

QList<QByteArray> seeds()
{
    PeriodStatsRecord record(std::make_shared<platform::Record>(PeriodStatsRecord::recordType, platform::RecordID(QStringLiteral("period-2024-01"))));
    QList<QByteArray> result;
    record.encodeStats({});
    result.append(record.data().value_or(QByteArray()));
    record.encodeStats({{QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"), LumaveilStats{12, 3}},
        {QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"), LumaveilStats{0, 1}}});
    result.append(record.data().value_or(QByteArray()));
    result.append(PeriodStatsRecord::compress(QByteArray(4096, 'a')));
    return result;
}

} // namespace

LUMAVEIL_FUZZ_TARGET("period-stats", run, seeds)
