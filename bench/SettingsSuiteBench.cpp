// Settings suite with a large configuration (three 1,000-item queues, 50 playlists of 200 items):
// typed reads, writes and the latency until another process has read a change, each against a plain
// JSON file doing the same work.
#include "Lumaveil/Playback/SharedSettings.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemWatcher>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <string>

using namespace lumaveil;

namespace {

// The same n gives the same item, so both sides store equal data. For n = 31 the id is
// "lumaveil-31" and the last value 13.5; that value stays between 12.5 and 41.5.
PlaylistItem makeItem(int n)
{
    const QString id = QStringLiteral("lumaveil-%1").arg(n);
    return PlaylistItem{id, QStringLiteral("Wallpaper %1").arg(n), QUrl::fromLocalFile("/home/user/Library/" + id + ".mov"),
        QUrl::fromLocalFile("/home/user/Library/" + id + ".heic"), LumaveilType::video, "1.0",
        QStringLiteral("%1").arg(n * 7919, 16, 16, QLatin1Char('0')), 12.5 + n % 30};
}

// offset keeps the queues apart: 0, 1000 and 2000 with 1,000 items each share no id. The playlist
// id is random and refers to none of the stored playlists.
PlayerQueue makeQueue(int count, int offset)
{
    PlayerQueue queue;
    for (int i = 0; i < count; ++i)
        queue.items.push_back(makeItem(offset + i));
    queue.sourcePlaylistId = QUuid::createUuid();
    queue.playbackMode = PlaybackMode::duration(300);
    return queue;
}

// Built once per process and then shared, so the random ids in it are the same for the suite and
// the peer. World's constructor asks for it first, which keeps the building out of the timed
// loops.
const PlayerConfiguration& largeConfiguration()
{
    static const PlayerConfiguration configuration = [] {
        PlayerConfiguration c;
        c.mode = DisplayMode::individual;
        c.playbackState = PlaybackState::playing;
        c.mirrored = makeQueue(1000, 0);
        c.individual[QUuid::createUuid()] = makeQueue(1000, 1000);
        c.individual[QUuid::createUuid()] = makeQueue(1000, 2000);
        return c;
    }();
    return configuration;
}

const PlaylistsStore& largePlaylists()
{
    static const PlaylistsStore store = [] {
        PlaylistsStore s;
        for (int p = 0; p < 50; ++p) {
            std::vector<PlaylistItem> items;
            for (int i = 0; i < 200; ++i)
                items.push_back(makeItem(p * 200 + i));
            s.playlists.push_back(Playlist::make(QStringLiteral("Playlist %1").arg(p), std::move(items)));
        }
        return s;
    }();
    return store;
}

// The peer: the same two records in one JSON file, written to a temporary file and renamed.
struct JsonFile {
    QString path;
    // One file holds both records, so a changed configuration means encoding and writing the
    // playlists again as well. QSaveFile puts the new file in place only at commit, so a reader
    // finds either the old or the new content.
    void write(const PlayerConfiguration& configuration) const
    {
        tovrani::JSON root = tovrani::JSON::object();
        root["playerConfiguration"] = tovrani::encodeValue(configuration);
        root["playlists"] = tovrani::encodeValue(largePlaylists());
        QSaveFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray::fromStdString(root.dump()));
        file.commit();
    }
    // Parses the whole file, playlists included, but decodes only the configuration. It throws on
    // content that cannot be parsed, which the watcher has to catch.
    PlayerConfiguration read() const
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const auto root = tovrani::JSON::parse(file.readAll().toStdString());
        return tovrani::decodeValue<PlayerConfiguration>(root.at("playerConfiguration"));
    }
};

// The starting point for both sides: a folder with the suite and the JSON file, each already
// holding both records. dir must stay first, since the members after it use its path and the
// folder must outlive them.
struct World {
    QTemporaryDir dir;
    platform::UserDefaults suite{"suite", dir.path()};
    PlayerConfigurationKey config = SharedSettings::makePlayerConfigurationKey(suite);
    JsonFile json{dir.filePath("peer.json")};
    World()
    {
        SharedSettings::makePlaylistsKey(suite).set(largePlaylists());
        config.set(largeConfiguration());
        json.write(largeConfiguration());
    }
};

void Suite_Write(benchmark::State& state)
{
    World w;
    PlayerConfiguration c = largeConfiguration();
    for (auto _ : state) {
        // The changed index makes every write a new value. Peer_Write does the same, so both sides
        // pay for one small change in a large configuration.
        ++c.mirrored.index;
        w.config.set(c);
    }
}

void Peer_Write(benchmark::State& state)
{
    World w;
    PlayerConfiguration c = largeConfiguration();
    for (auto _ : state) {
        ++c.mirrored.index;
        w.json.write(c);
    }
}

// A read that finds a file another writer replaced: parse, bridge and decode.
void Suite_Read(benchmark::State& state)
{
    World w;
    for (auto _ : state) {
        // A new object for each iteration, so opening the suite belongs to the measured time, just
        // as Peer_Read opens its file every time.
        platform::UserDefaults fresh("suite", w.dir.path());
        benchmark::DoNotOptimize(SharedSettings::makePlayerConfigurationKey(fresh).value());
    }
}

void Peer_Read(benchmark::State& state)
{
    World w;
    for (auto _ : state)
        benchmark::DoNotOptimize(w.json.read());
}

// The other program: a child process that follows the suite (or the JSON file) and prints the mirrored
// index of every configuration it sees.
int runWatcher(const QString& mode, const QString& directory)
{
    // Output to a pipe is normally held until a large buffer is full. Line buffering sends each
    // line at once; without it the parent would wait in vain for "ready" and "seen".
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::int64_t last = -1;
    // Prints only when the index changed, because one write can cause several notifications.
    // Starting at -1 lets an index of 0 be reported too.
    const auto report = [&last](std::int64_t index) {
        if (index != last) {
            last = index;
            std::printf("seen %lld\n", static_cast<long long>(index));
        }
    };
    if (mode == QLatin1String("suite")) {
        platform::UserDefaults suite("suite", directory);
        const auto key = SharedSettings::makePlayerConfigurationKey(suite);
        // Subscribes before "ready" is printed, so the parent's first write cannot come too early
        // to be noticed. The local keeps the subscription for as long as exec runs.
        auto subscription = key.changes().sink([&](const auto&) { report(key.value().mirrored.index); });
        std::printf("ready\n");
        return QCoreApplication::exec();
    }
    JsonFile json{QDir(directory).filePath("peer.json")};
    // Watches the folder and not the file: each write renames a new file into place, and
    // QFileSystemWatcher stops following a file that has been replaced.
    QFileSystemWatcher watcher({directory});
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, [&] {
        // An exception must not leave a slot called from Qt's event loop. A read that fails prints
        // nothing, and the next change in the folder tries again.
        try {
            report(json.read().mirrored.index);
        } catch (const std::exception&) {
        }
    });
    std::printf("ready\n");
    return QCoreApplication::exec();
}

QString selfPath;

// Discards lines until the expected one arrives. The ten seconds start anew with each piece of
// output, so they limit the silence and not the whole wait. False means silence for that long or a
// child that has ended.
bool waitForLine(QProcess& process, const QByteArray& expected)
{
    for (;;) {
        // Lines already buffered are taken first, because waitForReadyRead waits for new data and
        // would not report them.
        while (process.canReadLine())
            if (process.readLine().trimmed() == expected)
                return true;
        if (!process.waitForReadyRead(10000))
            return false;
    }
}

// From a write by this process until the watching child has read the new configuration.
template <typename Write>
void measureNotice(benchmark::State& state, const char* mode, Write write)
{
    // Declared before child, so on an early return the process is ended before its folder is
    // removed.
    World w;
    QProcess child;
    child.start(selfPath, {"--watch", QString::fromLatin1(mode), w.dir.path()});
    if (!waitForLine(child, "ready")) {
        state.SkipWithError("the watching process did not start");
        return;
    }
    PlayerConfiguration c = largeConfiguration();
    for (auto _ : state) {
        ++c.mirrored.index;
        write(w, c);
        // The index ties the answer to this very write: after raising it to 8 the parent waits for
        // "seen 8", and a late line about 7 is dropped. The write itself is part of the measured
        // time.
        if (!waitForLine(child, "seen " + QByteArray::number(qlonglong(c.mirrored.index)))) {
            state.SkipWithError("the change was not seen");
            break;
        }
    }
    // The child never leaves its event loop by itself, so it has to be killed. Waiting for its end
    // keeps it from using the folder while that is removed.
    child.kill();
    child.waitForFinished();
}

void Suite_Notice(benchmark::State& state)
{
    measureNotice(state, "suite", [](World& w, const PlayerConfiguration& c) { w.config.set(c); });
}

void Peer_Notice(benchmark::State& state)
{
    measureNotice(state, "json", [](World& w, const PlayerConfiguration& c) { w.json.write(c); });
}

// Opening a suite whose file is refused: an 8 GiB sparse file (a few KiB on disk), left alone for a
// minute, is kept aside and replaced. Keeping it must not cost its size in time or disk.
void Suite_OpenRefusedSparse(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // A new folder each time, because opening the suite replaces the refused file and the case
        // would not occur again.
        QTemporaryDir dir;
        const QString path = dir.filePath("suite.plist");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // The cast comes before the shift because 8 << 30, or 8,589,934,592 bytes, does not fit in
        // an int. Growing an empty file writes no data, which keeps it sparse.
        file.resize(qint64(8) << 30);
        // Has to follow the resize, which would set the modification time to now, and come before
        // close, as Qt needs the file open for it.
        file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
        file.close();
        state.ResumeTiming();
        platform::UserDefaults suite("suite", dir.path());
        benchmark::DoNotOptimize(suite.unreadableCopy());
    }
}

BENCHMARK(Suite_Write)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Suite_OpenRefusedSparse)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Peer_Write)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Suite_Read)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Peer_Read)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Suite_Notice)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Peer_Notice)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Prints the usual table, then each suite figure as a ratio to its peer.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Keyed by the bare function name, without suffixes such as the minimum time, so
        // printRatios can look up "Suite_Write" directly. A later run of the same function
        // replaces the earlier figure.
        for (const Run& run : runs)
            m_seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatios() const
    {
        // Pairs benchmarks by the ending of their names, so a new pair needs both prefixes and an
        // entry here. A pair with one side filtered out is skipped. Suite_OpenRefusedSparse has no
        // peer and so no ratio.
        for (const char* what : {"Write", "Read", "Notice"}) {
            const auto suite = m_seconds.find(std::string("Suite_") + what);
            const auto peer = m_seconds.find(std::string("Peer_") + what);
            if (suite != m_seconds.end() && peer != m_seconds.end() && peer->second > 0)
                std::printf("ratio %-6s suite/peer = %.2f (%.3f ms vs %.3f ms)\n", what, suite->second / peer->second, suite->second, peer->second);
        }
    }

private:
    // Holds each figure in the unit its benchmark was registered with, which is milliseconds for
    // all of them here, as the printed text says.
    std::map<std::string, double> m_seconds;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Needs the application object. measureNotice starts this same program again as the watching
    // process.
    selfPath = QCoreApplication::applicationFilePath();
    // Checked before any benchmark is set up, so the child only watches and does not run the
    // benchmarks itself. The four arguments are the program, "--watch", the mode and the folder,
    // as measureNotice passes them.
    if (argc == 4 && QByteArray(argv[1]) == "--watch")
        return runWatcher(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
