// Browse paging over the embedded store of 100,000 lumaveils: how long the data source takes to deliver
// page 1, 10 and 100 (newest first, one category, two keywords) against the catalog service fetching
// the same server pages itself. Printed as ratios of medians (data source / catalog service).

#include "Lumaveil/App/Browse/BrowseDataSource.h"
#include "Lumaveil/Store/MainSettings.h"
#include "LumaveilKit/Catalog/CatalogService.h"
#include "Platform/Cloud/EmbeddedCloudDatabase.h"
#include "Platform/Defaults/UserDefaults.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>

using namespace lumaveil;
using namespace platform;

namespace {

constexpr int lumaveilCount = 100000;

class LocalContainer : public CloudContainer {
public:
    explicit LocalContainer(const QString& root)
        : database(std::make_shared<EmbeddedCloudDatabase>(root, [] { return std::optional<QString>(QStringLiteral("_bench")); }))
    {
    }
    std::optional<QString> containerIdentifier() const override { return CloudKitManager::containerIdentifier; }
    std::shared_ptr<CloudDatabase> publicCloudDatabase() override { return database; }
    tovrani::Task<AccountStatus> accountStatus(OperationConfiguration) override { co_return AccountStatus::available; }
    tovrani::Task<RecordID> userRecordID(OperationConfiguration) override { co_return RecordID(QStringLiteral("_bench")); }
    std::shared_ptr<EmbeddedCloudDatabase> database;
};

const char* const stems[] = {"aurora", "beach", "city", "dragon", "forest", "galaxy", "harbor", "island", "ocean", "wave"};

struct Store {
    QTemporaryDir dir;
    std::shared_ptr<LocalContainer> container = std::make_shared<LocalContainer>(dir.path());
    CloudKitManager manager{[c = container] { return c; }};
    platform::UserDefaults suite{MainSettings::suiteName, dir.filePath("settings")};
    MainSettings settings{suite};
    CatalogService service{manager};

    Store()
    {
        std::mt19937 random(42);
        const auto categories = allCases<LumaveilCategory>();
        for (int start = 0; start < lumaveilCount; start += 400) {
            std::vector<RecordPtr> batch;
            for (int i = start; i < std::min(lumaveilCount, start + 400); ++i) {
                LumaveilRecord r(makeRecord(LumaveilRecord::recordType, RecordID(QStringLiteral("L%1").arg(i))));
                // Every record is a "scene"; one in ten carries each stem, so "scene ocean" matches 10 %.
                r.setKeywords({QStringLiteral("scene"), QString::fromLatin1(stems[random() % 10]) + QString::number(random() % 50)});
                r.setTitle(QStringLiteral("Lumaveil %1").arg(i));
                r.setCategoryIdentifier(rawValue(categories[size_t(i) % 4]));
                r.setPopularityScore(std::int64_t(random() % 1000));
                batch.push_back(r.record());
            }
            ModifyRecordsOperation operation;
            operation.recordsToSave = std::move(batch);
            operation.modifyRecordsResultBlock = [](std::exception_ptr error) {
                if (error)
                    std::abort();
            };
            container->database->run(operation);
        }
    }
};

Store& store()
{
    static Store instance;
    return instance;
}

struct Listing {
    std::optional<QString> search;
    BrowseFilters filters;
};

Listing listing(int kind)
{
    if (kind == 1) {
        Listing category;
        category.filters.categories = {LumaveilCategory::abstract};
        return category;
    }
    if (kind == 2)
        return {QStringLiteral("scene ocean"), {}};
    return {};
}

// The data source's page `page` (1-based), timed alone after the pages before it.
void dataSourcePage(benchmark::State& state)
{
    Store& s = store();
    const Listing l = listing(int(state.range(0)));
    const int page = int(state.range(1));
    BrowseDataSource::Services services;
    services.settings = &s.settings;
    services.track = [](LumaveilEvent, LumaveilEventProperties) {};
    services.pageLoader = [&s](BrowsePageRequest r) -> tovrani::Task<LumaveilPage> {
        co_return co_await s.service.fetchLumaveilsPage(
            r.cursor, r.limit, r.keywordPrefixes, r.categories, r.resolutions, r.formats, r.colorIdentifiers, r.motionLevels, r.sortDescriptor);
    };
    std::unique_ptr<BrowseDataSource> source;
    for (auto _ : state) {
        state.PauseTiming();
        source.reset(); // tearing down the pages before is not part of the measured page
        source = std::make_unique<BrowseDataSource>(l.search, QStringList(), l.filters, BrowseSortOption::mostRecent, services);
        for (int i = 1; i < page; ++i)
            tovrani::waitFor(source->loadMore());
        state.ResumeTiming();
        tovrani::waitFor(source->loadMore());
        benchmark::DoNotOptimize(source->count());
    }
    source.reset();
}

// The catalog service's server page `page` for the same query.
void servicePage(benchmark::State& state)
{
    Store& s = store();
    const Listing l = listing(int(state.range(0)));
    const int page = int(state.range(1));
    std::optional<QStringList> prefixes;
    if (l.search)
        prefixes = QStringList{QStringLiteral("scene")};
    std::optional<std::set<LumaveilCategory>> categories;
    if (!l.filters.categories.empty())
        categories = l.filters.categories;
    const auto sort = sortDescriptor(BrowseSortOption::mostRecent);
    // A two-keyword results page is made of up to 8 server pages (one in ten records matches): the peer
    // fetches the same 8 server pages.
    const int serverPages = l.search ? BrowseDataSource::maximumSearchPagesPerLoad : 1;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<LumaveilPaginationCursor> cursor;
        for (int i = 1; i < (page - 1) * serverPages + 1; ++i)
            cursor = tovrani::waitFor(s.service.fetchLumaveilsPage(cursor, 60, prefixes, categories, {}, {}, {}, {}, sort)).cursor;
        state.ResumeTiming();
        for (int i = 0; i < serverPages; ++i) {
            auto result = tovrani::waitFor(s.service.fetchLumaveilsPage(cursor, 60, prefixes, categories, {}, {}, {}, {}, sort));
            cursor = result.cursor;
            benchmark::DoNotOptimize(result.records.size());
        }
    }
}

} // namespace

BENCHMARK(dataSourcePage)->ArgsProduct({{0, 1, 2}, {1, 10, 100}})->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(servicePage)->ArgsProduct({{0, 1, 2}, {1, 10, 100}})->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    store();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto time = [&](const std::string& name) {
        for (const auto& [key, value] : reporter.times) {
            if (key.rfind(name, 0) == 0)
                return value;
        }
        return 0.0;
    };
    const char* const names[] = {"newest", "one category", "two keywords"};
    for (int kind = 0; kind < 3; ++kind) {
        for (int page : {1, 10, 100}) {
            const std::string args = "/" + std::to_string(kind) + "/" + std::to_string(page) + "/";
            const double peer = time("servicePage" + args);
            const double ours = time("dataSourcePage" + args);
            if (peer > 0)
                std::printf("%s page %d: data source %.2f ms, catalog service %.2f ms, ratio %.2f\n", names[kind], page, ours, peer, ours / peer);
        }
    }
    benchmark::Shutdown();
    return 0;
}
