// Query speed of the embedded cloud store: one page of 60 records, newest first, for an indexed
// equality filter and for an ANY BEGINSWITH keyword filter, over 10,000 and 100,000 records. Prints how
// each grows from the small store to the large one.

#include "Platform/Cloud/EmbeddedCloudDatabase.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <random>

using namespace platform;

namespace {

const char* const categories[] = {
    "abstract", "anime", "gaming", "fantasy", "movies-tv", "music", "sci-fi", "animals", "landscape", "sports", "technology", "other"};

QString keyword(std::mt19937& random)
{
    static const char* const stems[] = {"aurora", "beach", "city", "dragon", "forest", "galaxy", "harbor", "island", "jungle", "lake", "mountain",
        "neon", "ocean", "planet", "rain", "snow", "sunset", "tower", "valley", "wave"};
    return QString::fromLatin1(stems[random() % 20]) + QString::number(random() % 50);
}

struct Store {
    QTemporaryDir dir;
    std::unique_ptr<EmbeddedCloudDatabase> database;
};

Store& storeOf(int count)
{
    static std::map<int, std::unique_ptr<Store>> stores;
    auto& slot = stores[count];
    if (slot)
        return *slot;
    slot = std::make_unique<Store>();
    slot->database = std::make_unique<EmbeddedCloudDatabase>(slot->dir.path(), [] { return std::optional<QString>("_bench"); });
    std::mt19937 random(42);
    for (int start = 0; start < count; start += 400) {
        ModifyRecordsOperation operation;
        for (int i = start; i < std::min(count, start + 400); ++i) {
            auto record = makeRecord("Lumaveil", RecordID(QStringLiteral("L%1").arg(i)));
            record->setValue("categoryIdentifier", FieldValue(QString::fromLatin1(categories[random() % 12])));
            record->setValue("keywords", FieldValue(QStringList{keyword(random), keyword(random), keyword(random)}));
            record->setValue("title", FieldValue(QStringLiteral("Lumaveil %1").arg(i)));
            record->setValue("popularityScore", FieldValue(std::int64_t(random() % 1000)));
            operation.recordsToSave.push_back(record);
        }
        operation.modifyRecordsResultBlock = [](std::exception_ptr error) {
            if (error)
                std::abort();
        };
        slot->database->run(operation);
    }
    return *slot;
}

void runPage(benchmark::State& state, const Predicate& predicate)
{
    auto& store = storeOf(int(state.range(0)));
    size_t matched = 0;
    for (auto _ : state) {
        QueryOperation operation(Query("Lumaveil", predicate, {SortDescriptor{"creationDate", false}}));
        operation.resultsLimit = 60;
        operation.desiredKeys = QStringList{"title", "categoryIdentifier"};
        matched = 0;
        operation.recordMatchedBlock = [&](const RecordID&, const RecordResult&) { ++matched; };
        store.database->run(operation);
        benchmark::DoNotOptimize(matched);
    }
    if (matched != 60)
        state.SkipWithError("a page did not fill");
}

void equalityPage(benchmark::State& state)
{
    runPage(state, Predicate::equal("categoryIdentifier", "anime"));
}

void keywordPrefixPage(benchmark::State& state)
{
    runPage(state, Predicate::anyBeginsWith("keywords", "aurora1"));
}

} // namespace

BENCHMARK(equalityPage)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(keywordPrefixPage)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"equalityPage", "keywordPrefixPage"}) {
        const auto small = reporter.times.find(std::string(name) + "/10000");
        const auto large = reporter.times.find(std::string(name) + "/100000");
        if (small != reporter.times.end() && large != reporter.times.end() && small->second > 0)
            std::printf("%s: 100,000 records take %.2fx the time of 10,000 (10x the records)\n", name, large->second / small->second);
    }
    benchmark::Shutdown();
    return 0;
}
