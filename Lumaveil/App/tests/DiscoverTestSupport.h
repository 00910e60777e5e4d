/*
 * Turns short page and shelf descriptions into a Catalog and surrounds a DataStore and Router with
 * fakes, so tests control what the Discover page sees. The result of catalog() goes into the store
 * through seed(), while services() and heroServices() hand out callbacks that read the world's
 * members. A test changes such a member, then calls settle() to run queued work before checking
 * results. Calls to sync or fetch a record are logged in the world. The callbacks hold a plain
 * pointer to the world, so it must stay in place and outlive whatever is built from them.
 */
#pragma once
// A seeded local Discover catalog and the page's services over it, for the Discover page's tests.
#include "Lumaveil/App/CatalogCards/LumaveilCardSurface.h"
#include "Lumaveil/App/Discover/DiscoverPageModel.h"
#include "Lumaveil/App/Discover/DiscoverShelfState.h"
#include "Lumaveil/App/Discover/DiscoverViewModel.h"
#include "Lumaveil/App/Hero/DiscoverHeroMediaStore.h"
#include "Lumaveil/App/Routing/Router.h"
#include "Lumaveil/Store/DataStore.h"
#include "LumaveilKit/Records/LumaveilRecord.h"
#include "Platform/Cloud/RecordCoding.h"
#include "Platform/Media/PlayerBackendFake.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <set>

namespace discovertest {

using namespace lumaveil;

// An empty identifier, detailRoute or recordID leaves that field unset on the built section, so a
// test can make a shelf known only by its route. Specs are written as positional braces, so field
// order matters.
struct ShelfSpec {
    QString identifier{};
    QString title{};
    int count = 0;
    int first = 0; // index of the first lumaveil ("lv<first>", …)
    QString detailRoute{};
    QString recordID{};
};

struct PageSpec {
    QString identifier;
    // Absent and blank stay distinct: nullopt reaches the page as no value, while a string such as
    // " , " is passed on unchanged.
    std::optional<QString> matchingInterests;
    std::vector<ShelfSpec> shelves;
};

// Names come from the index, so 22 gives id lv22 and title Lumaveil 22. Keywords are stored only
// in the archived record; with withRecord false they are dropped and recordData is left unset.
inline LumaveilCatalogItem catalogItem(int i, QStringList keywords = {}, bool withRecord = true)
{
    const QString id = QStringLiteral("lv%1").arg(i);
    LumaveilCatalogItem item(id, QStringLiteral("Lumaveil %1").arg(i), QStringLiteral("th%1").arg(i), 1, QStringLiteral("pv%1").arg(i));
    if (withRecord) {
        LumaveilRecord record(platform::makeRecord(LumaveilRecord::recordType, platform::RecordID(id)));
        record.setTitle(item.title);
        record.setKeywords(keywords);
        item.recordData = platform::RecordCoding::archive(*record.record());
    }
    return item;
}

inline ShelfSection shelfSection(const ShelfSpec& spec, const std::map<int, QStringList>& keywords = {})
{
    ShelfSection shelf;
    if (!spec.recordID.isEmpty())
        shelf.recordID = spec.recordID;
    if (!spec.identifier.isEmpty())
        shelf.identifier = spec.identifier;
    shelf.title = spec.title;
    if (!spec.detailRoute.isEmpty())
        shelf.detailRoute = spec.detailRoute;
    std::vector<LumaveilCatalogItem> items;
    // The range is half open: first 20 and count 10 give lv20 to lv29, and count 0 gives no items.
    // Shelves with overlapping ranges share ids, which is how a test makes duplicates.
    for (int i = spec.first; i < spec.first + spec.count; ++i) {
        const auto found = keywords.find(i);
        items.push_back(catalogItem(i, found != keywords.end() ? found->second : QStringList()));
    }
    shelf.setLumaveilCatalogItems(items);
    return shelf;
}

inline Catalog catalog(const std::vector<PageSpec>& pages, const std::map<int, QStringList>& keywords = {})
{
    Catalog catalog;
    catalog.recordID = QStringLiteral("main_discover_v2");
    catalog.identifier = QStringLiteral("main_discover_v2");
    int p = 0;
    for (const PageSpec& spec : pages) {
        CatalogPage page;
        // Numbered by position, so pages get distinct record IDs even if their identifiers repeat.
        page.recordID = QStringLiteral("page%1").arg(p++);
        page.identifier = spec.identifier;
        page.matchingInterests = spec.matchingInterests;
        for (const ShelfSpec& shelf : spec.shelves)
            page.sections.push_back(shelfSection(shelf, keywords));
        catalog.pages.push_back(std::move(page));
    }
    return catalog;
}

// The demo-like catalog: trending (20), two regular shelves (10 each) and the newest (12).
inline std::vector<PageSpec> standardPages()
{
    // The ranges do not overlap: lv0 to lv19, lv20 to lv29, lv30 to lv39 and lv40 to lv51. Bright
    // Colours has no route on purpose; the test of a missing detail route relies on it.
    return {{QStringLiteral("discover"), std::nullopt,
        {{QStringLiteral("discover_trending"), QStringLiteral("Trending Now"), 20, 0, QStringLiteral("/browse?sort=popular")},
            {QStringLiteral("discover_calm"), QStringLiteral("Calm Motion"), 10, 20, QStringLiteral("/search/calm")},
            {QStringLiteral("discover_bright"), QStringLiteral("Bright Colours"), 10, 30},
            {QStringLiteral("discover_new"), QStringLiteral("New Arrivals"), 12, 40, QStringLiteral("/browse")}}}};
}

// Thumbnails drawn into a folder, one colour per id.
struct Thumbnails {
    QTemporaryDir dir;
    std::map<QString, QString> paths;

    // Draws and saves the image on the first request for an id, then returns the remembered path.
    // The files go away with the temporary directory, so a path is useless once this object is
    // destroyed.
    QString path(const QString& id)
    {
        if (const auto it = paths.find(id); it != paths.end())
            return it->second;
        QImage image(480, 300, QImage::Format_RGB32);
        const int n = int(qHash(id) % 360);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 480, 300);
        gradient.setColorAt(0, QColor::fromHsv(n, 160, 230));
        // The remainder keeps the shifted hue within 0 to 359: 300 becomes 20.
        gradient.setColorAt(1, QColor::fromHsv((n + 80) % 360, 200, 120));
        painter.fillRect(image.rect(), gradient);
        painter.end();
        const QString file = dir.filePath(id + QStringLiteral(".png"));
        image.save(file);
        paths[id] = file;
        return file;
    }
    // Both callbacks capture this object and must not run after it is gone. The reported size
    // repeats the 480 by 300 drawn in path(), so change them together.
    CardThumbnailSource cardSource()
    {
        CardThumbnailSource source;
        source.cached = [this](const QString& id) -> std::optional<CatalogThumbnail> {
            if (id.isEmpty())
                return std::nullopt;
            return CatalogThumbnail{path(id), QSize(480, 300)};
        };
        source.load = [this](QString id) -> tovrani::Task<std::optional<CatalogThumbnail>> { co_return CatalogThumbnail{path(id), QSize(480, 300)}; };
        return source;
    }
};

// The page's world: a store, a router, fake interests and settings, fake time and a diagnostics.
struct DiscoverWorld {
    DataStore store{DataStore::StorageOption::transient(), QStringLiteral("Lumaveil")};
    Router router{false, [](const QString&) {}};
    tovrani::FakeClock clock;
    Thumbnails thumbnails;
    tovrani::Published<bool> isSyncing{false};
    tovrani::Published<std::exception_ptr> syncError{nullptr};
    tovrani::Published<std::set<LumaveilInterest>> interests{std::set<LumaveilInterest>()};
    // Tag blocking and the tag set are read when the callbacks run. Changing them notifies nobody,
    // unlike the Published members, so set them before the model loads.
    bool tagBlocking = false;
    std::set<QString> blockedTags{QStringLiteral("anime girl")};
    QStringList requests;
    bool recordFetchFails = false;
    QStringList diagnosticsLines;
    QString perfMode;
    std::unique_ptr<DiscoverPerfDiagnostics> diagnostics;
    DiscoverViewRestorationStore restoration;
    // Borrowed pointers: the caller of makeBackend owns each backend, and an entry dangles once
    // that owner destroys it.
    std::vector<platform::PlayerBackendFake*> players;
    // Applied to every hero player made from now on.
    std::function<void(platform::PlayerBackendFake&)> configurePlayer;

    // The default source is set through a static call and shared between worlds, so their
    // lifetimes must not overlap. The destructor clears it because its callbacks point into this
    // world's thumbnails.
    DiscoverWorld() { LumaveilCardSurface::setDefaultSource(thumbnails.cardSource()); }
    ~DiscoverWorld() { LumaveilCardSurface::setDefaultSource({}); }

    void seed(const Catalog& value)
    {
        Catalog copy = value;
        store.insertCatalog(copy);
    }

    DiscoverViewModelServices services()
    {
        DiscoverViewModelServices s;
        s.dataStore = &store;
        s.isSyncingCatalog = isSyncing.publisher();
        s.currentIsSyncingCatalog = [this] { return isSyncing.value(); };
        s.catalogSyncError = syncError.publisher();
        s.synchronizeCatalog = [this](bool force) -> tovrani::Task<> {
            requests << QStringLiteral("synchronizeCatalog(force: %1)@%2").arg(force ? "true" : "false").arg(clock.now().count());
            co_return;
        };
        s.interests = interests.publisher();
        s.currentInterests = [this] { return interests.value(); };
        s.isTagBlockingEnabled = [this] { return tagBlocking; };
        s.blockedTags = [this] { return blockedTags; };
        s.router = &router;
        // Logs before checking for failure, so failed fetches appear in requests too. On success
        // the record is built from the requested name alone, without a title or keywords.
        s.fetchLumaveilRecord = [this](QString name) -> tovrani::Task<LumaveilRecord> {
            requests << QStringLiteral("fetchRecord(%1)@%2").arg(name).arg(clock.now().count());
            if (recordFetchFails)
                throw tovrani::Error(QStringLiteral("Record not found"));
            co_return LumaveilRecord(platform::makeRecord(LumaveilRecord::recordType, platform::RecordID(name)));
        };
        return s;
    }

    // Words are split at commas, trimmed and compared without case, so "hero, Frames" enables
    // FRAMES. A second call replaces the diagnostics and invalidates the reference returned
    // earlier.
    DiscoverPerfDiagnostics& makeDiagnostics(const QString& mode)
    {
        perfMode = mode;
        const QStringList words = mode.split(QLatin1Char(','), Qt::SkipEmptyParts);
        DiscoverPerfDiagnostics::Mode m{
            mode, [words](const QString& word) {
                return std::any_of(words.begin(), words.end(), [&](const QString& w) { return w.trimmed().compare(word, Qt::CaseInsensitive) == 0; });
            }};
        diagnostics = std::make_unique<DiscoverPerfDiagnostics>(m, clock, [this](const QString& line) { diagnosticsLines << line; });
        return *diagnostics;
    }

    DiscoverHeroMediaServices heroServices()
    {
        DiscoverHeroMediaServices s;
        s.clock = &clock;
        // These /cache/ paths are only composed, never written, so nothing may try to read them.
        // Thumbnails, in contrast, are real files.
        s.cachedPreviewFile = [](const QString& name) -> std::optional<QString> {
            return QStringLiteral("/cache/") + name + QStringLiteral("-preview.mov");
        };
        s.fetchCatalogMedia = [](QString id, QString suffix, QString, QString extension) -> tovrani::Task<std::optional<QString>> {
            co_return QStringLiteral("/cache/") + id + suffix + QLatin1Char('.') + extension;
        };
        s.cachedThumbnail = [this](const QString& id) -> std::optional<QString> {
            return id.isEmpty() ? std::nullopt : std::optional<QString>(thumbnails.path(id));
        };
        s.loadThumbnail = [this](QString id) -> tovrani::Task<std::optional<QString>> { co_return thumbnails.path(id); };
        s.makeBackend = [this] {
            auto backend = std::make_unique<platform::PlayerBackendFake>();
            backend->info.videoTrackCount = 1;
            backend->info.nominalFrameRate = 24;
            // Runs after the default track count and 24 fps are set, so a test's hook can override
            // them.
            if (configurePlayer)
                configurePlayer(*backend);
            players.push_back(backend.get());
            return backend;
        };
        return s;
    }

    // Runs several passes so that events posted by one pass can be handled by the next. It does
    // not wait for time to pass; work that needs that calls for a timed wait such as
    // QTest::qWaitFor.
    static void settle()
    {
        for (int i = 0; i < 6; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace discovertest
