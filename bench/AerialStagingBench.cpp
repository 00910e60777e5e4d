// One reconciliation that stages 8 lumaveils into the modern aerial store, then the same reconciliation
// with nothing changed. Prints bytes read (from /proc/self/io) and time for both, and their ratio.
// LUMAVEIL_BENCH_VIDEO_MB sets the video size (default 200); the sources are sparse files.
#include "LumaveilKit/Aerial/AerialManager.h"

#include "Platform/System/ProcessControl.h"
#include "Platform/System/RunningApplications.h"

#include "TovraniFoundation/Concurrency/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace lumaveil;
using namespace std::chrono_literals;

// The rchar field counts the bytes returned by read calls of the whole process, including those
// served from the page cache. Holes in sparse files therefore count like real data, while reads
// through a memory mapping do not. Gives 0 when the field cannot be read.
long long bytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    return 0;
}

// Keeps the selection in memory in place of the system's wallpaper store. Once the first
// reconciliation has set it, isConfiguredForAerials() compares equal for the same selection, which
// lets the second run find nothing to change.
class MemoryStore : public AerialWallpaperStore {
public:
    DisplayAerialSelection current;
    QUrl storeURL() const override { return QUrl::fromLocalFile(QStringLiteral("/store/Index.plist")); }
    QUrl storeDirectoryURL() const override { return QUrl::fromLocalFile(QStringLiteral("/store")); }
    tovrani::Task<> setWallpapersForDisplays(DisplayAerialSelection selection) override
    {
        current = selection;
        co_return;
    }
    tovrani::Task<> resetToDefaults() override
    {
        current.clear();
        co_return;
    }
    bool isConfiguredForAerials(const DisplayAerialSelection& expected) const override { return current == expected; }
    WallpaperConfigurationSnapshot configurationSnapshot() const override { return {}; }
    WallpaperExternalChangeClassification classify(const WallpaperConfigurationSnapshot&, const WallpaperChangeContext&) const override
    {
        return WallpaperExternalChangeClassification::likelySystemRewrite(QStringLiteral("bench"));
    }
    QString configurationSummary(const DisplayAerialSelection&) const override { return {}; }
};

void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(data);
}

// A complete system under one temporary folder. The manager is given plain pointers to the clock,
// the processes and the applications, so it is declared after them and destroyed before them.
struct World {
    // Placed under the working directory, so that directory's file system is the one being
    // measured.
    QTemporaryDir directory{QDir::currentPath() + QStringLiteral("/aerial-bench-XXXXXX")};
    platform::SystemRoot root{directory.path(), QStringLiteral("/home/bench")};
    tovrani::FakeClock clock;
    platform::FakeProcessControl processes;
    platform::FakeRunningApplications applications;
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::unique_ptr<AerialManager> manager;
    std::vector<CustomAerialDefinition> definitions;
    AerialSelection selection;

    explicit World(qint64 videoBytes)
    {
        // Has to exist before the manager is built on this root.
        writeFile(root.resolve(QStringLiteral("/System/Library/CoreServices/SystemVersion.plist")),
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>ProductVersion</key><string>26.0</string></dict></plist>");
        AerialManagerEnvironment environment;
        environment.systemRoot = root;
        environment.wallpaperStore = store;
        environment.processControl = &processes;
        environment.runningApplications = &applications;
        environment.clock = &clock;
        // Returns a null client, so the bench runs without a daemon.
        environment.daemonClient = [] { return std::shared_ptr<AerialDaemonCalls>(); };
        manager = std::make_unique<AerialManager>(AerialSystemMode::modern, environment);
        // Written after construction because the path comes from the manager. It holds one system
        // asset in one category, so staging adds to an existing manifest.
        writeFile(manager->paths().modernManifestPath,
            R"({"localizationVersion":"1","initialAssetCount":1,"version":1,"assets":[{"url-4K-SDR-240FPS":"https://x/a.mov",
                  "localizedNameKey":"A","shotID":"A","showInTopLevel":true,"preferredOrder":0,"pointsOfInterest":{},"previewImage":"https://x/a.jpg",
                  "accessibilityLabel":"A","id":"SYS","includeInShuffle":true,"subcategories":[],"categories":["CAT"]}],
                  "categories":[{"id":"CAT","subcategories":[]}]})");
        for (int k = 0; k < 8; ++k) {
            const QString id = QStringLiteral("lumaveil-%1").arg(k);
            const QString video = directory.path() + QStringLiteral("/library/") + id + QStringLiteral(".mov");
            const QString thumbnail = directory.path() + QStringLiteral("/library/") + id + QStringLiteral(".png");
            // The short text makes each video's beginning different. The truncate call then
            // extends the file to videoBytes with a hole that reads as zeros and takes almost no
            // disk space.
            writeFile(video, QByteArray("video ") + id.toUtf8());
            ::truncate(QFile::encodeName(video).constData(), videoBytes);
            // 64 KiB of a single letter, 'a' for the first and 'h' for the eighth, so no two
            // thumbnails are equal.
            writeFile(thumbnail, QByteArray(64 * 1024, char('a' + k)));
            // Each aerial gets a display of its own, and the selection below must use the same
            // display names.
            definitions.push_back({id, QUrl::fromLocalFile(video), QUrl::fromLocalFile(thumbnail), id, QStringLiteral("display-%1").arg(k)});
            selection[QStringLiteral("display-%1").arg(k)] = id;
        }
    }

    // Runs one validateAndRepair() to its end on this thread and returns its result.
    AerialReconciliationResult reconcile()
    {
        std::optional<AerialReconciliationResult> result;
        // The coroutine uses this function's locals by reference, so they must live until it is
        // done. The loop below makes sure of that by leaving only once the result is set.
        auto runner = [&]() -> tovrani::Task<> {
            result = co_await manager->validateAndRepair(definitions, selection, AerialReconcileReason::playerStateChanged, true, true, std::nullopt);
        };
        auto task = runner();
        // The fake clock moves only here. A delay inside the manager ends after enough passes, 100
        // ms of fake time each, without that much real time going by.
        while (!result) {
            QCoreApplication::processEvents();
            clock.advance(100ms);
        }
        return *result;
    }
};

struct Measure {
    long long bytes = 0;
    double seconds = 0;
};

Measure measured(World& world)
{
    // The counter is read before the clock starts and again after it stops, so reading it does not
    // add to the time.
    const long long before = bytesRead();
    const auto start = std::chrono::steady_clock::now();
    world.reconcile();
    const auto end = std::chrono::steady_clock::now();
    return {bytesRead() - before, std::chrono::duration<double>(end - start).count()};
}

// Shared by both benchmarks, because the unchanged run needs the state that the first one leaves
// behind.
std::unique_ptr<World> sharedWorld;
Measure firstRun;
Measure unchangedRun;

void BM_FirstReconciliationStagesEight(benchmark::State& state)
{
    for (auto _ : state) {
        firstRun = measured(*sharedWorld);
        state.SetIterationTime(firstRun.seconds);
    }
    state.counters["bytes_read"] = double(firstRun.bytes);
}

void BM_UnchangedReconciliation(benchmark::State& state)
{
    for (auto _ : state) {
        // Overwritten in each iteration, so the summary in main() shows the last of the five runs.
        unchangedRun = measured(*sharedWorld);
        state.SetIterationTime(unchangedRun.seconds);
    }
    state.counters["bytes_read"] = double(unchangedRun.bytes);
}

// Registered first so that it runs first, and for one iteration: a second one would find
// everything staged already. Manual time makes the library use the seconds from measured().
BENCHMARK(BM_FirstReconciliationStagesEight)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnchangedReconciliation)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // An unset, unreadable or non-positive value falls back to 200, which gives 209715200 bytes
    // per video.
    const qint64 megabytes =
        qEnvironmentVariableIntValue("LUMAVEIL_BENCH_VIDEO_MB") > 0 ? qEnvironmentVariableIntValue("LUMAVEIL_BENCH_VIDEO_MB") : 200;
    // Created after the application object, which processEvents() needs, and outside the measured
    // time.
    sharedWorld = std::make_unique<World>(megabytes * 1024 * 1024);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("videos: 8 x %lld MiB (sparse sources)\n", static_cast<long long>(megabytes));
    std::printf("first reconciliation: %lld bytes read, %.3f s\n", firstRun.bytes, firstRun.seconds);
    std::printf("unchanged reconciliation: %lld bytes read, %.3f s\n", unchangedRun.bytes, unchangedRun.seconds);
    // The floor of one byte avoids a division by zero when the unchanged run reads nothing; the
    // time ratio has a floor of its own.
    std::printf("bytes read ratio first/unchanged: %.1f\n", double(firstRun.bytes) / double(std::max(1LL, unchangedRun.bytes)));
    std::printf("time ratio first/unchanged: %.1f\n", firstRun.seconds / std::max(1e-9, unchangedRun.seconds));
    // Ends the world while the application object still exists; as a global it would otherwise
    // outlive it.
    sharedWorld.reset();
    return 0;
}
