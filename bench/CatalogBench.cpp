// Catalog speed over the embedded store: the first Browse page (60 records, newest first) with 1, 2 and 5
// keyword prefixes over 100,000 lumaveils, printed as ratios to the single-prefix page; and the download
// of a lumaveil with a 400 MB video against a plain copy of the same file.

#include "LumaveilKit/Catalog/CatalogService.h"
#include "LumaveilKit/Catalog/DownloadManager.h"
#include "LumaveilKit/Records/CatalogStructureRecords.h"
#include "Platform/Cloud/EmbeddedCloudDatabase.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <random>

using namespace lumaveil;
using namespace platform;

namespace {

constexpr int lumaveilCount = 100000;
constexpr qint64 videoBytes = 400LL * 1000 * 1000;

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

struct Store {
    QTemporaryDir dir;
    std::shared_ptr<LocalContainer> container = std::make_shared<LocalContainer>(dir.path());
    CloudKitManager manager{[c = container] { return c; }};

    void save(std::vector<RecordPtr> records)
    {
        ModifyRecordsOperation operation;
        operation.recordsToSave = std::move(records);
        operation.modifyRecordsResultBlock = [](std::exception_ptr error) {
            if (error)
                std::abort();
        };
        container->database->run(operation);
    }
};

const char* const stems[] = {"aurora", "beach", "city", "dragon", "forest", "galaxy", "harbor", "island", "jungle", "lake", "mountain", "neon",
    "ocean", "planet", "rain", "snow", "sunset", "tower", "valley", "wave"};

Store& catalogStore()
{
    static std::unique_ptr<Store> store;
    if (store)
        return *store;
    store = std::make_unique<Store>();
    std::mt19937 random(42);
    for (int start = 0; start < lumaveilCount; start += 400) {
        std::vector<RecordPtr> batch;
        for (int i = start; i < std::min(lumaveilCount, start + 400); ++i) {
            LumaveilRecord r(makeRecord(LumaveilRecord::recordType, RecordID(QStringLiteral("L%1").arg(i))));
            QStringList keywords;
            for (int k = 0; k < 3; ++k)
                keywords << QString::fromLatin1(stems[random() % 20]) + QString::number(random() % 50);
            r.setKeywords(keywords);
            r.setTitle(QStringLiteral("Lumaveil %1").arg(i));
            r.setPopularityScore(std::int64_t(random() % 1000));
            batch.push_back(r.record());
        }
        store->save(std::move(batch));
    }
    return *store;
}

void keywordPage(benchmark::State& state)
{
    auto& store = catalogStore();
    CatalogService service(store.manager);
    QStringList prefixes;
    for (int i = 0; i < state.range(0); ++i)
        prefixes << QString::fromLatin1(stems[i * 3]) + QStringLiteral("1");
    size_t count = 0;
    for (auto _ : state) {
        auto page = tovrani::waitFor(service.fetchLumaveilsPage(std::nullopt, 60, prefixes, {}, {}, {}, {}, {}, {}));
        count = page.records.size();
        benchmark::DoNotOptimize(count);
    }
    if (count != 60)
        state.SkipWithError("a page did not fill");
}

struct DownloadFixture {
    Store store;
    QString source;
};

DownloadFixture& downloadFixture()
{
    static std::unique_ptr<DownloadFixture> fixture;
    if (fixture)
        return *fixture;
    fixture = std::make_unique<DownloadFixture>();
    fixture->source = fixture->store.dir.filePath("source.mov");
    QFile file(fixture->source);
    file.open(QIODevice::WriteOnly);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::mt19937 random(7);
    QByteArray chunk(4 * 1000 * 1000, Qt::Uninitialized);
    for (qint64 written = 0; written < videoBytes; written += chunk.size()) {
        for (auto& byte : chunk)
            byte = char(random());
        file.write(chunk);
        hash.addData(chunk);
    }
    file.close();
    ThumbnailRecord thumb(makeRecord(ThumbnailRecord::recordType, RecordID("big-thumb")));
    QFile image(fixture->store.dir.filePath("thumb.jpg"));
    image.open(QIODevice::WriteOnly);
    image.write("jpeg");
    image.close();
    thumb.setImage(CloudAsset{image.fileName()});
    AssetRecord asset(makeRecord(AssetRecord::recordType, RecordID("big-video")));
    asset.setResource(CloudAsset{fixture->source});
    LumaveilRecord lumaveil(makeRecord(LumaveilRecord::recordType, RecordID("big")));
    lumaveil.setThumbnail(Reference{thumb.recordID()});
    lumaveil.setAsset(Reference{asset.recordID()});
    lumaveil.setChecksum(QString::fromLatin1(hash.result().toHex()));
    fixture->store.save({thumb.record(), asset.record(), lumaveil.record()});
    return *fixture;
}

void downloadFromStore(benchmark::State& state)
{
    auto& fixture = downloadFixture();
    DownloadManager manager([] { return DownloadProfileContext(); }, fixture.store.manager);
    for (auto _ : state) {
        auto result = tovrani::waitFor(manager.download(QStringLiteral("big"), {}));
        state.PauseTiming();
        manager.finishDownload(QStringLiteral("big"), result.operation);
        QFile::remove(result.assetURL);
        QFile::remove(result.thumbnailURL);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * videoBytes);
}

void plainFileCopy(benchmark::State& state)
{
    auto& fixture = downloadFixture();
    const QString target = fixture.store.dir.filePath("copy.mov");
    for (auto _ : state) {
        QFile::copy(fixture.source, target);
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * videoBytes);
}

} // namespace

// Ratios are of medians over the repetitions (RatioReporter).
BENCHMARK(keywordPage)->Arg(1)->Arg(2)->Arg(5)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(downloadFromStore)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(plainFileCopy)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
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
    const double one = time("keywordPage/1/");
    if (one > 0)
        std::printf("median page with 2 prefixes: %.2fx the single-prefix page; with 5 prefixes: %.2fx\n", time("keywordPage/2/") / one,
            time("keywordPage/5/") / one);
    const double copy = time("plainFileCopy");
    if (copy > 0)
        std::printf("median download of 400 MB takes %.2fx the time of a plain file copy\n", time("downloadFromStore") / copy);
    benchmark::Shutdown();
    return 0;
}
