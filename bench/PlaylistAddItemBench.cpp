// addItem on a 200-item playlist among 50, while a 1000-item queue plays it, against the same two atomic
// suite writes made directly (the playlist append and the queue append).
#include "Lumaveil/App/Playlists/PlaylistManager.h"
#include "Platform/Log/LogSink.h"
#include "bench/RatioReporter.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace lumaveil;

namespace {

// Every item has the same shape and differs only in its id, title and file names, so the stored
// size depends on the number of items alone.
PlaylistItem item(const QString& id)
{
    return PlaylistItem{id, "Title " + id, QUrl("file:///home/user/.local/share/Lumaveil/Library/Assets/" + id + ".mov"),
        QUrl("file:///home/user/.local/share/Lumaveil/Library/Thumbnails/" + id + ".heic"), LumaveilType::video, "1.0",
        QStringLiteral("5f2b9c0e6d1a4b8e9f3c2d1e0a9b8c7d6e5f4a3b2c1d0e9f8a7b6c5d4e3f2a1b"), 12.5};
}

// 50 playlists of 200 items; the mirrored queue plays the first with 1000 items.
struct Fixture {
    // dir is declared before suite, so the folder exists when the suite opens in it and is removed
    // only after the suite is gone.
    QTemporaryDir dir;
    platform::UserDefaults suite{QStringLiteral("bench"), dir.path()};
    QUuid target;

    Fixture()
    {
        std::vector<Playlist> playlists;
        for (int p = 0; p < 50; ++p) {
            std::vector<PlaylistItem> items;
            for (int i = 0; i < 200; ++i)
                items.push_back(item(QStringLiteral("P%1-I%2").arg(p).arg(i)));
            playlists.push_back(Playlist::make(QStringLiteral("Playlist %1").arg(p), std::move(items)));
        }
        // The first playlist is the target on both sides: managerAddItem takes the front of the
        // manager's list and directWrites appends to the front of the store.
        target = playlists.front().id;
        SharedSettings::makePlaylistsKey(suite).set(PlaylistsStore(playlists));
        PlayerConfiguration configuration;
        configuration.playbackState = PlaybackState::playing;
        for (int i = 0; i < 1000; ++i)
            configuration.mirrored.items.push_back(item(QStringLiteral("Q%1").arg(i)));
        // Ties the queue to the target playlist. Without this link an item added to the playlist
        // would have no reason to reach the queue, and the two benchmarks would no longer do the
        // same work.
        configuration.mirrored.sourcePlaylistId = target;
        SharedSettings::makePlayerConfigurationKey(suite).set(configuration);
    }
};

void managerAddItem(benchmark::State& state)
{
    // Holds the log lines written during the run. They are cleared after each item so that they do
    // not pile up from one iteration to the next.
    platform::ScopedLogCapture quiet;
    Fixture fixture;
    PlaylistManager::Options options;
    options.artworkDirectory = fixture.dir.filePath("Artwork");
    // The options keep outside work away from the measurement: artwork goes to the temporary
    // folder, tracking does nothing and no player is selected.
    options.track = [](const QString&, const std::optional<QVariantMap>&) {};
    options.selectedPlayerID = [] { return std::optional<QUuid>(); };
    PlaylistManager manager(fixture.suite, options);
    // A copy taken once, so it keeps its 200 items while the stored playlist grows.
    const Playlist target = manager.playlists()->front();
    int n = 0;
    for (auto _ : state) {
        manager.addItem(item(QStringLiteral("N%1").arg(n++)), target);
        quiet.sink().clear();
    }
}

void directWrites(benchmark::State& state)
{
    Fixture fixture;
    const auto playlists = SharedSettings::makePlaylistsKey(fixture.suite);
    const auto configuration = SharedSettings::makePlayerConfigurationKey(fixture.suite);
    int n = 0;
    for (auto _ : state) {
        // Built inside the loop because managerAddItem also builds its item there, so the cost
        // falls on both sides. The counter gives each item a new id: N0, N1 and so on.
        const PlaylistItem added = item(QStringLiteral("N%1").arg(n++));
        playlists.update([&](PlaylistsStore& store) {
            store.playlists.front().items.push_back(added);
            return true;
        });
        configuration.update([&](PlayerConfiguration& c) {
            c.mirrored.items.push_back(added);
            return true;
        });
    }
}

} // namespace

// The fixed count keeps the sides equal, as each added item makes the next write larger: both
// playlists grow from 200 to 220 items and both queues from 1,000 to 1,020. Each repetition starts
// again from a new Fixture.
BENCHMARK(managerAddItem)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);
BENCHMARK(directWrites)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Matches by prefix because the reported names also carry the iteration and repetition counts.
    // A benchmark that was filtered out gives 0, and the ratio is then printed as 0.
    auto timeOf = [&](const std::string& prefix) {
        for (const auto& [name, time] : reporter.times)
            if (name.rfind(prefix, 0) == 0)
                return time;
        return 0.0;
    };
    const double manager = timeOf("managerAddItem");
    const double direct = timeOf("directWrites");
    std::printf("addItem %.2f ms vs direct writes %.2f ms: %.2fx (target <= 1.25)\n", manager, direct, direct > 0 ? manager / direct : 0.0);
    benchmark::Shutdown();
    return 0;
}
