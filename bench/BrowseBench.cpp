// Browse paging over the embedded store of 100,000 lumaveils: how long the data source takes to deliver
// page 1, 10 and 100 (newest first, one category, two keywords) against the catalog service fetching
// the same server pages itself. Printed as ratios of medians (data source / catalog service).
//   BrowseBench scroll   (bench/browse-scroll.sh)
//     The Browse page scrolled through 50 pages of 60 cards, one step per drawn frame, loading each page
//     as the grid nears its end, against a plain GridView of the same cards over the same data source's
//     50 pages: peak live cards (target <= 1.2x), p95 frame interval (target <= 1.5x), resident memory.

#include "Lumaveil/App/Browse/BrowseDataSource.h"
#include "Lumaveil/App/Browse/BrowsePageModel.h"
#include "Lumaveil/App/CatalogCards/LumaveilCardSurface.h"
#include "Lumaveil/Store/MainSettings.h"
#include "LumaveilKit/Catalog/CatalogService.h"
#include "Platform/Cloud/EmbeddedCloudDatabase.h"
#include "Platform/Defaults/UserDefaults.h"

#include "bench/FrameTiming.h"
#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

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

// MARK: - Scrolling the page

namespace scrolling {

constexpr int pageCount = 50;

using benchframes::waitUntil;

// Page n of the catalog: 60 records with thumbnails, a cursor to page n + 1 until the last.
LumaveilPage catalogPage(int n)
{
    LumaveilPage page;
    for (int i = 0; i < BrowseDataSource::pageSize; ++i) {
        const int index = n * BrowseDataSource::pageSize + i;
        LumaveilRecord record(makeRecord(LumaveilRecord::recordType, RecordID(QStringLiteral("B%1").arg(index))));
        record.setTitle(QStringLiteral("Lumaveil %1").arg(index));
        record.setThumbnail(Reference{RecordID(QStringLiteral("thumb-%1").arg(index % 8))});
        page.records.push_back(record);
    }
    if (n + 1 < pageCount)
        page.cursor = LumaveilPaginationCursor{QueryCursor(nullptr, std::nullopt, QByteArray::number(n + 1))};
    return page;
}

BrowseDataSource::Services services(MainSettings& settings)
{
    BrowseDataSource::Services s;
    s.settings = &settings;
    s.track = [](LumaveilEvent, LumaveilEventProperties) {};
    s.pageLoader = [](BrowsePageRequest request) -> tovrani::Task<LumaveilPage> {
        int n = 0;
        if (request.cursor)
            n = std::get<QueryCursor>(request.cursor->storage).token().toInt();
        co_return catalogPage(n);
    };
    return s;
}

struct ScrollResult {
    int peakCards = 0;
    double p50FrameMs = 0;
    double p95FrameMs = 0;
    int frames = 0;
    int loaded = 0;
    long rssKiB = 0;
};

// Scrolls the flickable down 100 points per drawn frame until every page is in and shown, waiting at
// the end while the next page loads.
ScrollResult scroll(QQuickWindow& window, QQuickItem* flickable, const std::function<int()>& loaded)
{
    ScrollResult result;
    benchframes::FrameRecorder frames(window);
    auto* content = flickable->property("contentItem").value<QQuickItem*>();
    const int all = pageCount * BrowseDataSource::pageSize;
    double y = 0;
    QElapsedTimer stalled;
    stalled.start();
    while (true) {
        const double end = std::max(0.0, flickable->property("contentHeight").toDouble() - flickable->height());
        if (y >= end && loaded() >= all)
            break;
        if (stalled.elapsed() > 60000) {
            std::fprintf(stderr, "scrolling stalled at %d cards\n", loaded());
            std::exit(1);
        }
        const double next = std::min(y + 100, end);
        if (next > y)
            stalled.restart();
        y = next;
        flickable->setProperty("contentY", y);
        frames.waitForFrame();
        // Each tile is one item under the content.
        result.peakCards = std::max(result.peakCards, benchframes::liveChildren(content, true));
    }
    result.frames = frames.frames();
    result.p50FrameMs = frames.percentileMs(0.5);
    result.p95FrameMs = frames.percentileMs(0.95);
    result.loaded = loaded();
    result.rssKiB = benchframes::residentKiB();
    return result;
}

// Eight thumbnails the cards share, from memory after their first decode.
void installThumbnails(const QString& folder)
{
    QStringList paths;
    for (int i = 0; i < 8; ++i) {
        QImage image(640, 400, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 640, 400);
        gradient.setColorAt(0, QColor::fromHsv(i * 45, 160, 200));
        gradient.setColorAt(1, QColor::fromHsv((i * 45 + 90) % 360, 200, 90));
        painter.fillRect(image.rect(), gradient);
        painter.end();
        const QString path = QDir(folder).filePath(QStringLiteral("thumb-%1.jpg").arg(i));
        image.save(path, "JPG", 85);
        paths << path;
    }
    CardThumbnailSource source;
    source.cached = [paths](const QString& id) -> std::optional<CatalogThumbnail> {
        return CatalogThumbnail{paths.value(id.mid(6).toInt()), QSize(640, 400)};
    };
    source.load = [](QString) -> tovrani::Task<std::optional<CatalogThumbnail>> { co_return std::nullopt; };
    LumaveilCardSurface::setDefaultSource(source);
}

int run(QGuiApplication&)
{
    QTemporaryDir home;
    platform::UserDefaults suite(MainSettings::suiteName, home.filePath(QStringLiteral("settings")));
    MainSettings settings(suite);
    installThumbnails(home.path());
    QQmlEngine engine;
    const long startKiB = benchframes::residentKiB();

    // Kept until the program ends: tearing a scene down is not part of the measurement.
    const auto show = [&](const QByteArray& qml, const QVariantMap& properties, const char* name) -> QQuickItem* {
        auto& window = *new QQuickWindow;
        window.resize(1280, 800);
        auto* component = new QQmlComponent(&engine);
        component->setData(qml, QUrl(QStringLiteral("qrc:/bench/BrowseScroll.qml")));
        auto* root = qobject_cast<QQuickItem*>(component->createWithInitialProperties(properties));
        if (!root) {
            std::fprintf(stderr, "%s: %s\n", name, qPrintable(component->errorString()));
            std::exit(1);
        }
        root->setParentItem(window.contentItem());
        root->setSize(window.size());
        window.show();
        waitUntil([&] { return window.isExposed(); });
        return root;
    };

    // The page, paging as it scrolls.
    auto* model = new BrowsePageModel;
    model->setSettings(&settings);
    model->setDataSourceServices(services(settings));
    model->configure({});
    QQuickItem* page = show("import QtQuick\nimport Lumaveil.App\nBrowseView { required property BrowsePageModel pageModel; model: pageModel }\n",
        {{QStringLiteral("pageModel"), QVariant::fromValue(model)}}, "Browse page");
    BrowseDataSource* ours = model->dataSource();
    auto* grid = page->findChild<QQuickItem*>(QStringLiteral("browseGrid"));
    if (!grid || !waitUntil([&] { return ours->count() > 0; })) {
        std::fprintf(stderr, "the Browse page loaded nothing\n");
        return 1;
    }
    const ScrollResult subject = scroll(*page->window(), grid, [ours] { return ours->count(); });
    page->window()->hide();

    // The peer: the same cards in a GridView over the same data source's 50 pages, cells of the grid's
    // tile size.
    BrowseDataSource peerSource(std::nullopt, {}, {}, BrowseSortOption::mostRecent, services(settings));
    for (int i = 0; i < pageCount; ++i)
        tovrani::waitFor(peerSource.loadMore());
    QQuickItem* peer = show(R"(
        import QtQuick
        import QtQuick.Controls
        import Lumaveil.App
        GridView {
            objectName: "peerGrid"
            required property var cards
            readonly property int columns: Math.max(1, Math.floor((width - 20 - 28 + 10) / (240 + 10)))
            readonly property real tileWidth: (width - 20 - 28 - (columns - 1) * 10) / columns
            leftMargin: 24
            topMargin: 48
            cellWidth: tileWidth + 10
            cellHeight: tileWidth / 1.6 + 10
            clip: true
            model: cards
            ScrollBar.vertical: ScrollBar {}
            delegate: CatalogCardSourceView {
                required property var modelData
                width: GridView.view.tileWidth
                height: GridView.view.tileWidth / 1.6
                title: modelData.title
                thumbnailId: modelData.thumbnailId
            }
        })",
        {{QStringLiteral("cards"), peerSource.itemMaps()}}, "GridView");
    const ScrollResult other = scroll(*peer->window(), peer, [&peerSource] { return peerSource.count(); });

    const auto line = [](const char* name, const ScrollResult& r) {
        std::printf("%-34s cards %4d  frames %5d  p50 %6.2f ms  p95 %6.2f ms  peak live cards %3d\n", name, r.loaded, r.frames, r.p50FrameMs,
            r.p95FrameMs, r.peakCards);
    };
    line("Browse page, 50 pages loaded", subject);
    line("GridView, same cards and pages", other);
    const double cards = double(subject.peakCards) / std::max(1, other.peakCards);
    const double frames = subject.p95FrameMs / std::max(0.01, other.p95FrameMs);
    std::printf("peak live cards ratio %.2f (target <= 1.20)\n", cards);
    std::printf("p95 frame ratio %.2f (target <= 1.50)\n", frames);
    std::printf(
        "resident memory at the start %ld KiB, after the page %ld KiB, after the GridView too %ld KiB\n", startKiB, subject.rssKiB, other.rssKiB);
    std::fflush(stdout);
    std::_Exit(cards <= 1.2 && frames <= 1.5 ? 0 : 2);
}

} // namespace scrolling

} // namespace

// Repetitions interleaved at random with the peer's (see main): a loaded machine's drift reaches both
// alike. Page 1 takes about a millisecond, most of it waiting for the store's thread, and single samples
// of it vary by a third: it gets 25 repetitions (it has no pages to load first), the others nine.
BENCHMARK(dataSourcePage)->ArgsProduct({{0, 1, 2}, {1}})->Iterations(1)->Repetitions(25)->Unit(benchmark::kMillisecond);
BENCHMARK(servicePage)->ArgsProduct({{0, 1, 2}, {1}})->Iterations(1)->Repetitions(25)->Unit(benchmark::kMillisecond);
BENCHMARK(dataSourcePage)->ArgsProduct({{0, 1, 2}, {10, 100}})->Iterations(1)->Repetitions(9)->Unit(benchmark::kMillisecond);
BENCHMARK(servicePage)->ArgsProduct({{0, 1, 2}, {10, 100}})->Iterations(1)->Repetitions(9)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "scroll") == 0) {
        // One render loop on the main thread: frames are timed where they are made.
        qputenv("QSG_RENDER_LOOP", "basic");
        QGuiApplication app(argc, argv);
        return scrolling::run(app);
    }
    QCoreApplication app(argc, argv);
    store();
    std::vector<char*> arguments(argv, argv + argc);
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    arguments.push_back(interleaving);
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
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
