// Library page benchmark program (bench/library-5000.sh drives it), over a store of N lumaveils:
//  - one insert until the Library view model republishes its items, against the same query run
//    directly on the store's connection (median of several runs);
//  - the page's grid scrolled from top to bottom, one step per frame, against a plain GridView over the
//    same model drawing each item's thumbnail and title, in alternating rounds: peak live delegates, p95
//    frame interval (medians over the rounds) and the process's resident memory.
//   LibraryBench [--rows N] [--rounds N] [--videos] [--only insert|scroll|page]
//   (page: one scroll of the page alone, for profiling; --videos: each row's video file present, so no
//   download badges; without it every tile shows one)
#include "Lumaveil/App/Library/LibraryPageModel.h"
#include "Lumaveil/App/Library/LibraryServices.h"
#include "Lumaveil/App/Library/LibraryViewModel.h"
#include "Lumaveil/Store/DataStore.h"
#include "Lumaveil/Store/Library.h"
#include "Lumaveil/Store/MainSettings.h"
#include "Platform/Defaults/UserDefaults.h"
#include "TovraniCore/Navigation/DialogService.h"
#include "bench/FrameTiming.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

using namespace lumaveil;

namespace {

using benchframes::waitUntil;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

Lumaveil makeRow(int i)
{
    Lumaveil row;
    row.identifier = QStringLiteral("bench-%1").arg(i, 5, 10, QLatin1Char('0'));
    row.title = QStringLiteral("Lumaveil %1").arg(i);
    row.type = QStringLiteral("video");
    row.width = 1920 + (i % 3) * 640;
    row.height = 1080;
    row.duration = 10 + i % 50;
    row.fileSize = 1000000 + i;
    row.tags = QStringLiteral("bench,grid");
    row.recordID = row.identifier;
    row.insertedAt = QDateTime::fromMSecsSinceEpoch(1700000000000LL + i * 1000LL, Qt::UTC);
    return row;
}

// The calling thread's processor time so far.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct ScrollResult {
    int peakDelegates = 0;
    // Delegates alive at once, shown or not.
    int peakMade = 0;
    double p95FrameMs = 0;
    // The main thread's processor time per frame (the scene graph renders there; the rasteriser's own
    // threads are not counted).
    double cpuMsPerFrame = 0;
    long rssKiB = 0;
};

// Scrolls the flickable from top to bottom, one step per drawn frame.
ScrollResult scroll(QQuickWindow& window, QQuickItem* flickable)
{
    ScrollResult result;
    benchframes::FrameRecorder frames(window);
    auto* content = flickable->property("contentItem").value<QQuickItem*>();
    const double end = flickable->property("contentHeight").toDouble() - flickable->height();
    const double cpuStart = threadCpuMs();
    for (double y = 0; y <= end + 1; y += 120) {
        flickable->setProperty("contentY", std::min(y, std::max(0.0, end)));
        frames.waitForFrame();
        // What the application's event loop does between frames: the delegates the grid let go of are
        // deleted (processEvents alone never runs deferred deletes, so they and their images piled up).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        result.peakDelegates = std::max(result.peakDelegates, benchframes::liveChildren(content));
        result.peakMade = std::max(result.peakMade, int(content->childItems().size()));
    }
    result.p95FrameMs = frames.percentileMs(0.95);
    result.cpuMsPerFrame = (threadCpuMs() - cpuStart) / std::max(1, frames.frames());
    result.rssKiB = benchframes::residentKiB();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));
    // One render loop on the main thread: frames are timed where they are made, and windows are torn
    // down without a render thread in flight.
    qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication app(argc, argv);
    int rows = 5000;
    const QStringList arguments = app.arguments();
    if (const int at = int(arguments.indexOf(QStringLiteral("--rows"))); at >= 0 && at + 1 < arguments.size())
        rows = arguments[at + 1].toInt();
    // Rounds of the scroll measurement.
    int rounds = 3;
    if (const int at = int(arguments.indexOf(QStringLiteral("--rounds"))); at >= 0 && at + 1 < arguments.size())
        rounds = std::max(1, arguments[at + 1].toInt());
    // One part alone (for profiling).
    QString only;
    if (const int at = int(arguments.indexOf(QStringLiteral("--only"))); at >= 0 && at + 1 < arguments.size())
        only = arguments[at + 1];

    platform::UserDefaults suite(MainSettings::suiteName, home.path() + "/config");
    MainSettings settings(suite);
    tovrani::FakeDialogService dialogs;
    DataStore store(DataStore::StorageOption::transient(), QStringLiteral("Lumaveil"));
    Library::Services libraryServices;
    libraryServices.settings = &settings;
    libraryServices.dialogs = &dialogs;
    libraryServices.removeFromPlaylists = [](const QString&) {};
    Library library(store, libraryServices);
    // One small thumbnail per row, as the library keeps them.
    QImage thumbnail(320, 200, QImage::Format_RGB32);
    thumbnail.fill(QColor(40, 90, 140));
    QDir().mkpath(library.thumbnailsUrl());
    // (also for the rows the insert measurement adds)
    for (int i = 0; i < rows + 200; ++i)
        thumbnail.save(library.thumbnailsUrl() + QStringLiteral("/bench-%1.jpg").arg(i, 5, 10, QLatin1Char('0')), "JPG", 70);
    // With --videos every row's video file is present too (no tile shows the download badge).
    if (arguments.contains(QStringLiteral("--videos"))) {
        QDir().mkpath(QFileInfo(library.assetURL(QStringLiteral("bench-00000"))).absolutePath());
        for (int i = 0; i < rows + 200; ++i) {
            QFile asset(library.assetURL(QStringLiteral("bench-%1").arg(i, 5, 10, QLatin1Char('0'))));
            if (asset.open(QIODevice::WriteOnly))
                asset.write("x");
        }
    }
    store.transaction([&] {
        for (int i = 0; i < rows; ++i) {
            Lumaveil row = makeRow(i);
            store.saveLumaveil(row);
        }
    });

    LibraryServices services;
    services.dataStore = &store;
    services.library = &library;
    services.settings = &settings;
    services.dialogs = &dialogs;
    services.favorites = [] { return QStringList(); };

    // Insert → republished items, against the query alone.
    if (only != QLatin1String("scroll") && only != QLatin1String("page")) {
        LibraryViewModel model(services);
        model.loadLibrary();
        if (!waitUntil([&] { return model.items().size() == size_t(rows); })) {
            std::fprintf(stderr, "the library never loaded\n");
            return 1;
        }
        std::vector<double> ours;
        std::vector<double> direct;
        for (int run = 0; run < 7; ++run) {
            const size_t before = model.items().size();
            Lumaveil row = makeRow(rows + 2 * run);
            // The previous publication's own clean-up (its superseded list is freed on the next turn)
            // runs before the clock starts, as it does in the idle time after a publication.
            QCoreApplication::processEvents();
            QElapsedTimer timer;
            timer.start();
            store.saveLumaveil(row);
            waitUntil([&] { return model.items().size() == before + 1; });
            ours.push_back(double(timer.nsecsElapsed()) / 1e6);

            // The peer: the same insert, then the query on the store's connection.
            Lumaveil peerRow = makeRow(rows + 2 * run + 1);
            timer.restart();
            store.saveLumaveil(peerRow);
            const auto all = store.allLumaveils();
            direct.push_back(double(timer.nsecsElapsed()) / 1e6);
            if (all.empty())
                return 1;
            waitUntil([&] { return model.items().size() == before + 2; });
        }
        const double a = median(ours);
        const double b = median(direct);
        std::printf("rows %d\n", rows);
        std::printf("insert_to_items_ms %.2f\n", a);
        std::printf("direct_query_ms %.2f\n", b);
        std::printf("insert_ratio %.2f (target <= 1.20)\n", a / b);
    }

    if (only == QLatin1String("insert")) {
        std::fflush(stdout);
        std::_Exit(0);
    }

    // The grid, scrolled end to end.
    LibraryServices::install(services);
    QQmlEngine engine;
    auto run = [&](const QByteArray& qml, const char* name, LibraryGridModel* peerModel) -> ScrollResult {
        auto& window = *new QQuickWindow;
        window.resize(1280, 800);
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/bench.qml")));
        QObject* object = peerModel ? component.createWithInitialProperties({{QStringLiteral("gridModel"), QVariant::fromValue(peerModel)},
                              {QStringLiteral("thumbnails"), QUrl::fromLocalFile(library.thumbnailsUrl())}})
                                    : component.create();
        auto* root = qobject_cast<QQuickItem*>(object);
        if (!root) {
            std::fprintf(stderr, "%s: %s\n", name, qPrintable(component.errorString()));
            std::exit(1);
        }
        root->setParentItem(window.contentItem());
        root->setSize(window.size());
        window.show();
        QQuickItem* grid = root->objectName() == QLatin1String("peerGrid") ? root : root->findChild<QQuickItem*>(QStringLiteral("libraryGrid"));
        if (!grid || !waitUntil([&] { return grid->property("count").toInt() >= rows; })) {
            std::fprintf(stderr, "%s: grid not filled\n", name);
            std::exit(1);
        }
        waitUntil([&] { return window.isExposed(); });
        const ScrollResult result = scroll(window, grid);
        // Torn down before the next round (not measured).
        window.hide();
        delete root;
        window.deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return result;
    };
    // The peer: a plain GridView over the same model and cell size, each delegate drawing its item's
    // thumbnail file (decoded asynchronously at the tile's size, through Qt's image cache) and its title.
    LibraryPageModel peerPage(services);
    peerPage.appear();
    peerPage.refresh();
    waitUntil([&] { return peerPage.shownItems().size() >= size_t(rows); });
    const QByteArray peerQml = R"(
        import QtQuick
        GridView {
            objectName: "peerGrid"
            required property var gridModel
            required property url thumbnails
            model: gridModel
            readonly property int columns: Math.max(1, Math.floor((width - 270 - 40 + 10) / 150))
            cellWidth: (width - 270 - 40 + 10) / columns
            cellHeight: (cellWidth - 10) / 1.6 + 24 + 10
            cacheBuffer: 0
            delegate: Item {
                required property string itemId
                required property string title
                width: GridView.view.cellWidth
                height: GridView.view.cellHeight
                Image {
                    id: thumbnail
                    x: 5
                    y: 5
                    width: parent.width - 10
                    height: width / 1.6
                    asynchronous: true
                    cache: true
                    fillMode: Image.PreserveAspectCrop
                    sourceSize: Qt.size(width, height)
                    source: parent.GridView.view.thumbnails + "/" + parent.itemId + ".jpg"
                }
                Text {
                    anchors { top: thumbnail.bottom; topMargin: 6; left: thumbnail.left; right: thumbnail.right }
                    text: parent.title
                    elide: Text.ElideRight
                    font.pixelSize: 12
                }
            }
        })";
    // Rounds of the page and the peer in turn, so that both meet the same load on a busy machine; the
    // median round's figures are reported.
    const QByteArray pageQml = "import QtQuick\nimport Lumaveil.App\nLibraryView {}\n";
    if (only == QLatin1String("page")) {
        const ScrollResult result = run(pageQml, "library", nullptr);
        std::printf("library_p95_frame_ms %.2f\nlibrary_cpu_ms_per_frame %.2f\nlibrary_peak_made %d\nrss_kib_after_library %ld\n", result.p95FrameMs,
            result.cpuMsPerFrame, result.peakMade, result.rssKiB);
        std::fflush(stdout);
        std::_Exit(0);
    }
    std::vector<ScrollResult> ours;
    std::vector<ScrollResult> peers;
    for (int round = 0; round < rounds; ++round) {
        ours.push_back(run(pageQml, "library", nullptr));
        peers.push_back(run(peerQml, "peer", peerPage.grid()));
        std::printf("round %d: library_p95_frame_ms %.2f gridview_p95_frame_ms %.2f library_cpu_ms_per_frame %.2f gridview_cpu_ms_per_frame %.2f\n",
            round + 1, ours.back().p95FrameMs, peers.back().p95FrameMs, ours.back().cpuMsPerFrame, peers.back().cpuMsPerFrame);
    }
    auto medianOf = [](const std::vector<ScrollResult>& results, auto field) {
        std::vector<double> values;
        for (const ScrollResult& result : results)
            values.push_back(double(field(result)));
        return median(values);
    };
    const double ourTiles = medianOf(ours, [](const ScrollResult& r) { return r.peakDelegates; });
    const double peerTiles = medianOf(peers, [](const ScrollResult& r) { return r.peakDelegates; });
    const double ourFrame = medianOf(ours, [](const ScrollResult& r) { return r.p95FrameMs; });
    const double peerFrame = medianOf(peers, [](const ScrollResult& r) { return r.p95FrameMs; });
    std::printf("library_peak_tiles %.0f\n", ourTiles);
    std::printf("library_peak_made %.0f\n", medianOf(ours, [](const ScrollResult& r) { return r.peakMade; }));
    std::printf("gridview_peak_tiles %.0f\n", peerTiles);
    std::printf("tiles_ratio %.2f (target <= 1.20)\n", ourTiles / std::max(1.0, peerTiles));
    std::printf("library_p95_frame_ms %.2f\n", ourFrame);
    std::printf("gridview_p95_frame_ms %.2f\n", peerFrame);
    std::printf("frame_ratio %.2f (target <= 1.15)\n", ourFrame / std::max(0.01, peerFrame));
    const double ourCpu = medianOf(ours, [](const ScrollResult& r) { return r.cpuMsPerFrame; });
    const double peerCpu = medianOf(peers, [](const ScrollResult& r) { return r.cpuMsPerFrame; });
    std::printf("library_cpu_ms_per_frame %.2f\n", ourCpu);
    std::printf("gridview_cpu_ms_per_frame %.2f\n", peerCpu);
    std::printf("cpu_ratio %.2f\n", ourCpu / std::max(0.01, peerCpu));
    std::printf("rss_kib_after_library %ld (target <= 409600)\n", ours.front().rssKiB);
    std::printf("rss_kib_at_end %ld\n", benchframes::residentKiB());
    std::fflush(stdout);
    std::_Exit(0);
}
