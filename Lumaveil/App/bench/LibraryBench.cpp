// Library page benchmark program (bench/library-5000.sh drives it), over a store of N lumaveils:
//  - one insert until the Library view model republishes its items, against the same query run
//    directly on the store's connection (median of several runs);
//  - the page's grid scrolled from top to bottom, one step per frame, against a plain GridView over the
//    same model: peak live delegates, p95 frame interval and the process's resident memory.
//   LibraryBench [--rows N] [--only insert|scroll]
#include "Lumaveil/App/Library/LibraryPageModel.h"
#include "Lumaveil/App/Library/LibraryServices.h"
#include "Lumaveil/App/Library/LibraryViewModel.h"
#include "Lumaveil/Store/DataStore.h"
#include "Lumaveil/Store/Library.h"
#include "Lumaveil/Store/MainSettings.h"
#include "Platform/Defaults/UserDefaults.h"
#include "TovraniCore/Navigation/DialogService.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace lumaveil;

namespace {

bool waitFor(const std::function<bool()>& condition, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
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

struct ScrollResult {
    int peakDelegates = 0;
    double p95FrameMs = 0;
    long rssKiB = 0;
};

// Scrolls the flickable from top to bottom, one step per drawn frame.
ScrollResult scroll(QQuickWindow& window, QQuickItem* flickable)
{
    ScrollResult result;
    std::vector<double> frames;
    QElapsedTimer clock;
    clock.start();
    qint64 last = -1;
    bool swapped = false;
    auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0)
            frames.push_back(double(now - last) / 1e6);
        last = now;
        swapped = true;
    });
    auto* content = flickable->property("contentItem").value<QQuickItem*>();
    const double end = flickable->property("contentHeight").toDouble() - flickable->height();
    for (double y = 0; y <= end + 1; y += 120) {
        swapped = false;
        flickable->setProperty("contentY", std::min(y, std::max(0.0, end)));
        window.update();
        waitFor([&] { return swapped; }, 5000);
        int live = 0;
        for (QQuickItem* child : content->childItems())
            live += child->isVisible() ? 1 : 0;
        result.peakDelegates = std::max(result.peakDelegates, live);
    }
    QObject::disconnect(connection);
    result.p95FrameMs = percentile(frames, 0.95);
    result.rssKiB = residentKiB();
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
    for (int i = 0; i < rows; ++i)
        thumbnail.save(library.thumbnailsUrl() + QStringLiteral("/bench-%1.jpg").arg(i, 5, 10, QLatin1Char('0')), "JPG", 70);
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
    if (only != QLatin1String("scroll")) {
        LibraryViewModel model(services);
        model.loadLibrary();
        if (!waitFor([&] { return model.items().size() == size_t(rows); })) {
            std::fprintf(stderr, "the library never loaded\n");
            return 1;
        }
        std::vector<double> ours;
        std::vector<double> direct;
        for (int run = 0; run < 7; ++run) {
            const size_t before = model.items().size();
            Lumaveil row = makeRow(rows + 1 + run);
            QElapsedTimer timer;
            timer.start();
            store.saveLumaveil(row);
            waitFor([&] { return model.items().size() == before + 1; });
            ours.push_back(double(timer.nsecsElapsed()) / 1e6);

            // The peer: the same insert, then the query on the store's connection.
            Lumaveil peerRow = makeRow(rows + 100 + run);
            timer.restart();
            store.saveLumaveil(peerRow);
            const auto all = store.allLumaveils();
            direct.push_back(double(timer.nsecsElapsed()) / 1e6);
            if (all.empty())
                return 1;
            waitFor([&] { return model.items().size() == before + 2; });
        }
        const double a = median(ours);
        const double b = median(direct);
        std::printf("rows %d\n", rows);
        std::printf("insert_to_items_ms %.2f\n", a);
        std::printf("direct_query_ms %.2f\n", b);
        std::printf("insert_ratio %.2f (target <= 1.50)\n", a / b);
    }

    if (only == QLatin1String("insert")) {
        std::fflush(stdout);
        std::_Exit(0);
    }

    // The grid, scrolled end to end.
    LibraryServices::install(services);
    QQmlEngine engine;
    auto run = [&](const QByteArray& qml, const char* name, LibraryGridModel* peerModel) -> ScrollResult {
        // Kept until the program ends: the measurement is done, and tearing the scene down is not part of it.
        auto& window = *new QQuickWindow;
        window.resize(1280, 800);
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/bench.qml")));
        QObject* object =
            peerModel ? component.createWithInitialProperties({{QStringLiteral("gridModel"), QVariant::fromValue(peerModel)}}) : component.create();
        auto* root = qobject_cast<QQuickItem*>(object);
        if (!root) {
            std::fprintf(stderr, "%s: %s\n", name, qPrintable(component.errorString()));
            std::exit(1);
        }
        root->setParentItem(window.contentItem());
        root->setSize(window.size());
        window.show();
        QQuickItem* grid = root->objectName() == QLatin1String("peerGrid") ? root : root->findChild<QQuickItem*>(QStringLiteral("libraryGrid"));
        if (!grid || !waitFor([&] { return grid->property("count").toInt() >= rows; })) {
            std::fprintf(stderr, "%s: grid not filled\n", name);
            std::exit(1);
        }
        waitFor([&] { return window.isExposed(); });
        const ScrollResult result = scroll(window, grid);
        window.hide();
        return result;
    };
    const ScrollResult ours = run("import QtQuick\nimport Lumaveil.App\nLibraryView {}\n", "library", nullptr);
    // The same model and cell size, plain delegates.
    LibraryPageModel peerPage(services);
    peerPage.appear();
    waitFor([&] { return peerPage.shownItems().size() >= size_t(rows); });
    const QByteArray peerQml = R"(
        import QtQuick
        GridView {
            objectName: "peerGrid"
            required property var gridModel
            model: gridModel
            readonly property int columns: Math.max(1, Math.floor((width - 270 - 40 + 20) / 160))
            cellWidth: (width - 270 - 40) / columns
            cellHeight: (cellWidth - 20) / 1.6 + 24 + 20
            cacheBuffer: 0
            delegate: Rectangle {
                required property string title
                width: GridView.view.cellWidth - 20
                height: GridView.view.cellHeight - 20
                color: "#404040"
                Text { anchors.bottom: parent.bottom; text: parent.title }
            }
        })";
    const ScrollResult peer = run(peerQml, "peer", peerPage.grid());
    std::printf("library_peak_tiles %d\n", ours.peakDelegates);
    std::printf("gridview_peak_tiles %d\n", peer.peakDelegates);
    std::printf("tiles_ratio %.2f (target <= 1.20)\n", double(ours.peakDelegates) / std::max(1, peer.peakDelegates));
    std::printf("library_p95_frame_ms %.2f\n", ours.p95FrameMs);
    std::printf("gridview_p95_frame_ms %.2f\n", peer.p95FrameMs);
    std::printf("frame_ratio %.2f (target <= 1.50)\n", ours.p95FrameMs / std::max(0.01, peer.p95FrameMs));
    std::printf("rss_kib_after_library %ld\n", ours.rssKiB);
    std::printf("rss_kib_after_gridview %ld\n", peer.rssKiB);
    std::fflush(stdout);
    std::_Exit(0);
}
