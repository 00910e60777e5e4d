/*
 * Runs the catalog manager and the thumbnail store against a test cloud and a SQLite store that
 * the tests can also read directly. A test seeds cloud records, builds a manager with makeManager,
 * waits for its coroutines and then compares row counts, published values and captured log lines.
 * Injected faults and delays act as probes: a request that ought not to happen meets a fault, and
 * a delay keeps one call running while another starts. Synchronization results are reduced to
 * text, where the empty string means success.
 */
#include "Lumaveil/Store/CatalogManager.h"
#include "Lumaveil/Store/LumaveilThumbnailStore.h"

#include "StoreTestSupport.h"

#include "LumaveilKit/Cloud/CloudKitError.h"
#include "Platform/Cloud/CloudError.h"
#include "TovraniFoundation/Concurrency/OffMain.h"

#include <SQLiteCpp/SQLiteCpp.h>

using namespace storetest;
using platform::RecordID;

namespace {

// Builds on the shared world with one fixed catalog whose row counts the tests know by heart: one
// catalog, two pages and four section copies, though only three section records exist.
struct CatalogCloud : CatalogWorld {
    // Catalog "main_discover_v2" → pages p1, p2; p1 lists s1, s2; p2 lists s2 (shared) and s3.
    void seedCatalog(const QString& extraSection = {})
    {
        std::vector<platform::RecordPtr> records;
        // Each call does two things: it queues the section record for the save at the end and
        // returns a reference, so that a page can list the section before anything is stored.
        auto section = [&](const QString& name) {
            ShelfSectionRecord s(platform::makeRecord(ShelfSectionRecord::recordType, RecordID(name)));
            s.setIdentifier(name + "-id");
            s.setTitle("Shelf " + name);
            s.setStyle("row");
            s.setItems(QByteArray(R"([{"lumaveilId":"l","thumbnailId":"t","title":"L","version":1}])"));
            records.push_back(s.record());
            return platform::Reference{RecordID(name)};
        };
        const auto s1 = section("s1");
        const auto s2 = section("s2");
        const auto s3 = section("s3");
        CatalogPageRecord p1(platform::makeRecord(CatalogPageRecord::recordType, RecordID("p1")));
        p1.setTitle("Page 1");
        p1.setSections({s1, s2});
        CatalogPageRecord p2(platform::makeRecord(CatalogPageRecord::recordType, RecordID("p2")));
        p2.setTitle("Page 2");
        p2.setMatchingInterests({"anime", "cute"});
        std::vector<platform::Reference> second{s2, s3};
        // Only the reference is added, no record of that name. Passing "s9" therefore gives page
        // p2 a section that the cloud cannot deliver.
        if (!extraSection.isEmpty())
            second.push_back(platform::Reference{RecordID(extraSection)});
        p2.setSections(second);
        // A page the catalog does not list.
        CatalogPageRecord stray(platform::makeRecord(CatalogPageRecord::recordType, RecordID("stray")));
        CatalogRecord catalog(platform::makeRecord(CatalogRecord::recordType, RecordID("main_discover_v2")));
        catalog.setIdentifier("discover");
        catalog.setPages({platform::Reference{RecordID("p1")}, platform::Reference{RecordID("p2")}});
        records.insert(records.end(), {p1.record(), p2.record(), stray.record(), catalog.record()});
        // The record names are fixed, so seeding a second time puts the standard catalog back in
        // place of a changed one; the failure tests rely on this.
        save(records);
    }
    // Writes straight to the local store without going through the cloud, to leave a tree from an
    // earlier run: one page with one blank section. Its shape differs from the seeded catalog, so
    // row counts tell the old tree from the new one.
    void storeOldCatalog(const QString& name)
    {
        Catalog old;
        old.recordID = name;
        CatalogPage page;
        page.recordID = "old-page";
        page.sections.push_back(ShelfSection());
        old.pages.push_back(page);
        store->insertCatalog(old);
    }
    // Counts in the order catalogs, pages, sections. The old tree alone gives 1, 1, 1 and the
    // seeded catalog gives 1, 2, 4, because p1 and p2 each store two sections.
    std::vector<int> rowCounts() const
    {
        return {store->rowCount("catalogs"), store->rowCount("catalog_pages"), store->rowCount("catalog_sections")};
    }
};

// Waits for one synchronization and returns its error text, or an empty string when it succeeds.
// An error with an empty message would look like success, so the tests compare against full texts
// where they can.
QString failureText(CatalogManager& manager, bool force)
{
    try {
        await(manager.synchronizeCatalog(force));
    } catch (const tovrani::Error& error) {
        // The library's error type has its own handler ahead of the general one, so the tests see
        // the localized description; what() serves for other standard exceptions.
        return error.localizedDescription();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace

TEST(CatalogSyncTest, ARebuildLeavesExactlyTheActiveCatalogInPageAndSectionOrder)
{
    CatalogCloud world;
    world.seedCatalog();
    // Two old trees, one under another local name and one under the active name. A rebuild has to
    // remove both, not just overwrite the one with the matching name.
    world.storeOldCatalog("main");
    world.storeOldCatalog("main_discover_v2");
    // A query of every page would meet this unlisted page's failure; a fetch by reference never does.
    world.database().faultInjector().failRecord("stray", platform::CloudError::Code::internalError);
    CatalogManager& manager = world.makeManager();
    platform::ScopedLogCapture capture;
    // The old tree was stored without setting a date, so even this unforced call does the full
    // rebuild.
    EXPECT_EQ(failureText(manager, false), QString());
    const auto catalogs = world.store->catalogs(CatalogManager::localCatalogRecordNames());
    ASSERT_EQ(catalogs.size(), 1u);
    EXPECT_EQ(catalogs[0].recordID, QStringLiteral("main_discover_v2"));
    EXPECT_EQ(world.rowCounts(), (std::vector<int>{1, 2, 4})) << "each page keeps its own copy of a shared section; old trees are gone";
    ASSERT_EQ(catalogs[0].pages.size(), 2u);
    EXPECT_EQ(catalogs[0].pages[1].matchingInterests, QStringLiteral("anime,cute"));
    // Page p1 never had interests set, and that stays an absent value instead of turning into an
    // empty string.
    EXPECT_FALSE(catalogs[0].pages[0].matchingInterests);
    // Flattens the tree page by page. The shared section s2 must show up twice, as the last of p1
    // and the first of p2.
    QStringList order;
    for (const auto& page : catalogs[0].pages)
        for (const auto& section : page.sections)
            order << *section.recordID;
    EXPECT_EQ(order, QStringList({"s1", "s2", "s2", "s3"}));
    ASSERT_TRUE(manager.catalog.value());
    EXPECT_EQ(manager.catalog.value()->pages.size(), 2u);
    EXPECT_FALSE(manager.isSyncingCatalog.value());
    // The pages hold four references (s1, s2, s2, s3), but the shared one is requested once, which
    // makes three.
    EXPECT_TRUE(anyContains(messages(capture), QStringLiteral("Fetching 3 unique Section records...")));

    // Equal dates: only the header is fetched. The page records now fail, so a full fetch would fail.
    world.database().faultInjector().failRecord("p1", platform::CloudError::Code::internalError);
    // The fault on p1 stays armed for this call and the next. The unforced one passes because it
    // never asks for p1; the forced one fails because it does.
    EXPECT_EQ(failureText(manager, false), QString());
    EXPECT_NE(failureText(manager, true), QString()) << "a forced sync fetches the pages";
    EXPECT_EQ(world.rowCounts(), (std::vector<int>{1, 2, 4}));
    // The failure is published as well as thrown, so observers that did not make the call learn of
    // it too.
    EXPECT_TRUE(manager.catalogSyncError.value());
}

TEST(CatalogSyncTest, MissingRecordsAndAFailedSaveChangeNothing)
{
    CatalogCloud world;
    world.seedCatalog("s9");
    world.storeOldCatalog("main_discover_v2");
    CatalogManager& manager = world.makeManager();
    // The old tree counts 1, 1, 1 and a finished rebuild 1, 2, 4, so even a partly written tree
    // would show as a difference.
    const auto before = world.rowCounts();
    EXPECT_EQ(failureText(manager, true), QStringLiteral("Missing section records: s9"));
    EXPECT_EQ(world.rowCounts(), before);

    // Without the unknown section the sync would succeed; a store that refuses the write keeps the old tree.
    world.seedCatalog();
    // The trigger aborts the first row that links a page to a section. The cloud data is complete
    // by now, so the error can only come from the write.
    world.store->database().exec("CREATE TRIGGER refuse BEFORE INSERT ON catalog_page_sections BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_TRUE(failureText(manager, true).contains(QStringLiteral("disk full")));
    EXPECT_EQ(world.rowCounts(), before) << "the rebuild is one transaction";
    world.store->database().exec("DROP TRIGGER refuse");
    // With the trigger gone the same data synchronizes, which shows that nothing else stood in the
    // way. The store now holds 1, 2, 4, the state that the failures below must leave alone.
    EXPECT_EQ(failureText(manager, true), QString());

    // A catalog that lists a page the cloud does not have.
    CatalogRecord catalog(platform::makeRecord(CatalogRecord::recordType, RecordID("main_discover_v2")));
    // Saved under the name of the seeded catalog, this header takes its place. p1 still exists,
    // yet one missing page is enough to refuse the whole catalog.
    catalog.setPages({platform::Reference{RecordID("p1")}, platform::Reference{RecordID("p-gone")}});
    world.save({catalog.record()});
    EXPECT_EQ(failureText(manager, true), QStringLiteral("Missing page records: p-gone"));
    catalog.setPages({});
    world.save({catalog.record()});
    EXPECT_EQ(failureText(manager, true), QStringLiteral("Catalog record has no pages"));
    EXPECT_EQ(world.rowCounts(), (std::vector<int>{1, 2, 4}));
}

// A page reference naming a record of another type (here a section) is left out; the pages around it
// make the catalog, in their order.
TEST(CatalogSyncTest, APageReferenceThatIsNotAPageIsLeftOutAndTheOtherPagesKept)
{
    CatalogCloud world;
    world.seedCatalog();
    CatalogRecord catalog(platform::makeRecord(CatalogRecord::recordType, RecordID("main_discover_v2")));
    // The pages are listed in the reverse of the seeded order, so the result p2, p1 can only come
    // from this list. The section reference sits between them to show that leaving it out does not
    // end the walk.
    catalog.setPages({platform::Reference{RecordID("p2")}, platform::Reference{RecordID("s1")}, platform::Reference{RecordID("p1")}});
    world.save({catalog.record()});
    CatalogManager& manager = world.makeManager();
    platform::ScopedLogCapture capture;
    EXPECT_EQ(failureText(manager, true), QString());
    ASSERT_TRUE(manager.catalog.value());
    QStringList pages;
    for (const auto& page : manager.catalog.value()->pages)
        pages << *page.recordID;
    EXPECT_EQ(pages, QStringList({"p2", "p1"}));
    EXPECT_TRUE(anyContains(messages(capture), QStringLiteral("page reference s1"))) << "the left-out reference is logged";

    // Only references of other types: no page is left, as with a catalog without pages.
    catalog.setPages({platform::Reference{RecordID("s1")}});
    world.save({catalog.record()});
    EXPECT_EQ(failureText(manager, true), QStringLiteral("Catalog record has no pages"));
    // The published catalog is still the one from the first synchronization, with p2 and p1; the
    // failed second one did not clear it.
    EXPECT_EQ(manager.catalog.value()->pages.size(), 2u) << "the stored catalog stays";
}

TEST(CatalogSyncTest, ASecondCallWhileOneRunsReturnsAtOnce)
{
    CatalogCloud world;
    world.seedCatalog();
    CatalogManager& manager = world.makeManager();
    // Each cloud operation now takes long enough for the first synchronization to be still running
    // when the second call is made.
    world.database().faultInjector().setDelay(std::chrono::milliseconds(30));
    bool firstDone = false;
    // The coroutine works on this test's locals through references, so the test must not end
    // before firstDone is set; the wait near the end sees to that.
    auto firstBody = [&]() -> tovrani::Task<> {
        auto sync = manager.synchronizeCatalog(false);
        co_await std::move(sync);
        firstDone = true;
    };
    auto first = firstBody();
    // The task runs up to its first suspension as soon as it is created, so the flag is already
    // set here without any waiting.
    ASSERT_TRUE(manager.isSyncingCatalog.value());
    int published = 0;
    // Subscribing delivers the current value at once, which counts as one. A second call that
    // toggled the flag would raise the count further.
    auto subscription = manager.isSyncingCatalog.publisher().sink([&](bool) { ++published; });
    platform::ScopedLogCapture capture;
    // Even a forced call gives way to the running one. It returns without an error and, as the
    // next check shows, without waiting for the first to finish.
    await(manager.synchronizeCatalog(true));
    EXPECT_FALSE(firstDone);
    EXPECT_EQ(published, 1) << "only the replayed value";
    EXPECT_TRUE(anyContains(messages(capture), QStringLiteral("Catalog synchronization already in progress.")));
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    world.database().faultInjector().reset();
}

TEST(CatalogSyncTest, TheInitialLoadSynchronisesAnEmptyStore)
{
    CatalogCloud world;
    world.seedCatalog();
    // The argument true asks for the initial load, so a catalog appears without the test ever
    // calling synchronizeCatalog.
    CatalogManager& manager = world.makeManager(true);
    EXPECT_EQ(CatalogManager::shared(), &manager);
    // Both conditions are needed: the catalog may be published while the flag is still set, and
    // the test should not end in the middle of a synchronization.
    ASSERT_TRUE(waitUntil([&] { return manager.catalog.value().has_value() && !manager.isSyncingCatalog.value(); }));
    EXPECT_EQ(manager.catalog.value()->pages.size(), 2u);
    EXPECT_TRUE(QFileInfo(manager.cacheUrl()).isDir());
    EXPECT_EQ(manager.cacheUrl(), world.root() + "/Catalog");
}

// A store prepared before the first load (the application writes its demo catalog there) is loaded
// as prepared; pages asking meanwhile see a synchronization running. A failed preparation is logged
// and the load goes on.
TEST(CatalogSyncTest, TheInitialLoadWaitsForTheStoreToBePrepared)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing" : "preparing");
        CatalogCloud world;
        platform::ScopedLogCapture capture;
        bool prepared = false;
        bool syncingWhilePreparing = false;
        // The preparation is handed over before the manager exists, so it reaches the manager
        // through this pointer, which is filled in only after makeManager returns.
        CatalogManager* created = nullptr;
        auto prepare = [&]() -> tovrani::Task<> {
            // Giving up the turn once lets makeManager return and created be set before the check
            // below. Without this pause the pointer could still be null and syncingWhilePreparing
            // would stay false.
            auto turn = tovrani::offMain([] {});
            co_await std::move(turn);
            syncingWhilePreparing = created && created->isSyncingCatalog.value();
            if (fails)
                throw std::runtime_error("the demo media are missing");
            // The cloud is empty until this line, so a load that did not wait for the preparation
            // would find no catalog.
            world.seedCatalog();
            prepared = true;
        };
        CatalogManager& manager = world.makeManager(true, prepare);
        created = &manager;
        EXPECT_TRUE(manager.isSyncingCatalog.value());
        // Either outcome ends the wait. In the failing run nothing was seeded, so the load that
        // follows the failed preparation reports an error of its own.
        ASSERT_TRUE(waitUntil([&] { return manager.catalogSyncError.value() || manager.catalog.value().has_value(); }));
        ASSERT_TRUE(waitUntil([&] { return !manager.isSyncingCatalog.value(); }));
        EXPECT_TRUE(syncingWhilePreparing);
        if (fails) {
            EXPECT_FALSE(manager.catalog.value().has_value());
            EXPECT_TRUE(anyContains(messages(capture), QStringLiteral("The record store could not be prepared: the demo media are missing")));
        } else {
            EXPECT_TRUE(prepared);
            ASSERT_TRUE(manager.catalog.value().has_value());
            EXPECT_EQ(manager.catalog.value()->pages.size(), 2u);
        }
    }
}

// ---- media

namespace {

// The id names both the record and its media file. The record's image asset points to that file on
// disk, from which a fetch takes its bytes.
void seedThumbnail(CatalogWorld& world, const QString& id, const QByteArray& bytes)
{
    ThumbnailRecord thumb(platform::makeRecord(ThumbnailRecord::recordType, RecordID(id)));
    thumb.setImage(CloudAsset{writeFile(world.cloudDir.filePath("media/" + id + ".heic"), bytes)});
    world.save({thumb.record()});
}

} // namespace

TEST(CatalogMediaTest, FetchesAreSharedCachedAndRefusedForNamesThatAreNotFiles)
{
    CatalogWorld world;
    CatalogManager& manager = world.makeManager();
    seedThumbnail(world, "thumb-1", "image bytes");
    // One failing operation: when both callers share one load, both see it fail.
    world.database().faultInjector().failNextOperations(platform::CloudError::Code::networkFailure);
    // The preset text makes the later checks meaningful: an empty optional can then only be the
    // result of the fetch, not a variable that was never assigned.
    std::optional<QString> first = QStringLiteral("unset");
    std::optional<QString> second = QStringLiteral("unset");
    bool done1 = false, done2 = false;
    auto fetchInto = [&](std::optional<QString>& into, bool& done) -> tovrani::Task<> {
        auto fetching = manager.fetchCatalogMedia("thumb-1", "", "image", "heic");
        into = co_await std::move(fetching);
        done = true;
    };
    auto a = fetchInto(first, done1);
    auto b = fetchInto(second, done2);
    ASSERT_TRUE(waitUntil([&] { return done1 && done2; }));
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    // Failures are not remembered.
    const auto fetched = await(manager.fetchCatalogMedia("thumb-1", "", "image", "heic"));
    ASSERT_TRUE(fetched);
    // The cached name is the id, the suffix and the extension put together: "thumb-1", an empty
    // suffix and "heic" give thumb-1.heic.
    EXPECT_EQ(*fetched, manager.cacheUrl() + "/thumb-1.heic");
    EXPECT_EQ(manager.thumbnailURL("thumb-1"), fetched);

    // A zero-byte file is fetched again and replaced.
    writeFile(*fetched, "");
    // An empty file counts as not cached, so a cut-off write does not hide the image for good.
    EXPECT_FALSE(manager.thumbnailURL("thumb-1"));
    EXPECT_EQ(await(manager.fetchCatalogMedia("thumb-1", "", "image", "heic")), fetched);
    // Eleven is the length of "image bytes", so the empty file was really replaced by the record's
    // content.
    EXPECT_EQ(QFileInfo(*fetched).size(), 11);

    // An older ".jpg" copy satisfies both without a request.
    writeFile(manager.cacheUrl() + "/old.jpg", "jpeg");
    // This failure stays armed through the next checks as a tripwire. A request made by any of
    // them would use it up, and the last check of the group would notice.
    world.database().faultInjector().failNextOperations(platform::CloudError::Code::networkFailure);
    EXPECT_EQ(manager.thumbnailURL("old"), manager.cacheUrl() + "/old.jpg");
    EXPECT_EQ(await(manager.fetchCatalogMedia("old", "", "image", "heic")), manager.cacheUrl() + "/old.jpg");
    // "placeholder" and names that are not file names make no request and write nothing.
    for (const QString id : {"placeholder", "", "../x", "a/b"})
        EXPECT_FALSE(await(manager.fetchCatalogMedia(id, "", "image", "heic"))) << qPrintable(id);
    // The cache folder is Catalog below the root, so "../x" would have put its file here, outside
    // the cache.
    EXPECT_FALSE(QFileInfo::exists(world.root() + "/x.heic"));
    EXPECT_FALSE(QFileInfo::exists(manager.cacheUrl() + "/a"));
    // The record thumb-1 has an image and no file with the suffix "-other" is cached, so this call
    // must ask the cloud. It would succeed if an earlier call had used up the failure.
    EXPECT_FALSE(await(manager.fetchCatalogMedia("thumb-1", "-other", "image", "heic"))) << "the pending failure is still there";

    // A record without the asset: nothing, with a warning.
    ThumbnailRecord bare(platform::makeRecord(ThumbnailRecord::recordType, RecordID("bare")));
    world.save({bare.record()});
    platform::ScopedLogCapture capture;
    EXPECT_FALSE(await(manager.fetchCatalogMedia("bare", "", "image", "heic")));
    EXPECT_TRUE(anyContains(messages(capture), QStringLiteral("Failed to fetch catalog media bare: No image asset found in CloudKit record")));

    // Previews: the large clip stands in for the standard one.
    writeFile(manager.cacheUrl() + "/clip-preview-large.mov", "large");
    // Only the large file exists, and no record named "clip" was seeded, so the path can come from
    // nowhere but the cache.
    EXPECT_EQ(manager.previewURL("clip"), manager.cacheUrl() + "/clip-preview-large.mov");
    EXPECT_EQ(await(manager.fetchCatalogMedia("clip", "-preview", "resource", "mov")), manager.cacheUrl() + "/clip-preview-large.mov");
}

TEST(CatalogMediaTest, TheThumbnailStoreSharesLoadsAndEvictsBeyondItsCountLimit)
{
    CatalogWorld world;
    CatalogManager& manager = world.makeManager();
    LumaveilThumbnailStore thumbnails(&manager);
    seedThumbnail(world, "shared", "x");
    world.database().faultInjector().setDelay(std::chrono::milliseconds(20));
    std::optional<CatalogThumbnail> a, b;
    int done = 0;
    auto loadInto = [&](std::optional<CatalogThumbnail>& into) -> tovrani::Task<> {
        auto loading = thumbnails.image("shared");
        into = co_await std::move(loading);
        ++done;
    };
    auto one = loadInto(a);
    auto two = loadInto(b);
    ASSERT_TRUE(waitUntil([&] { return done == 2; }));
    world.database().faultInjector().reset();
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_FALSE(await(thumbnails.image(""))) << "an empty id";
    EXPECT_FALSE(await(thumbnails.image("never-there")));
    EXPECT_FALSE(thumbnails.cachedImage("never-there")) << "a failed load is not cached";

    // The files go directly into the manager's cache folder, where a ".jpg" copy is accepted, so
    // the many loads below need no cloud records.
    for (int i = 0; i < LumaveilThumbnailStore::countLimit; ++i)
        writeFile(manager.cacheUrl() + QStringLiteral("/t%1.jpg").arg(i), "j");
    for (int i = 0; i < LumaveilThumbnailStore::countLimit; ++i)
        ASSERT_TRUE(await(thumbnails.image(QStringLiteral("t%1").arg(i))));
    // "shared" was loaded first and the loop adds countLimit more. With a limit of 400 that makes
    // 401 images, so exactly one has to go, and t0 must survive.
    EXPECT_EQ(thumbnails.cachedCount(), LumaveilThumbnailStore::countLimit);
    EXPECT_FALSE(thumbnails.cachedImage("shared")) << "the 401st image evicted the least recently used";
    EXPECT_TRUE(thumbnails.cachedImage("t0"));
}

TEST(CatalogMediaTest, ImageCostFollowsPixelsThenPointsThenOne)
{
    // The 100 by 50 representation alone sets the cost, 20000 at four bytes a pixel; the 10 by 20
    // one adds nothing.
    EXPECT_EQ(LumaveilThumbnailStore::cost({QSize(10, 20), QSize(100, 50)}, QSizeF(), std::nullopt), 100 * 50 * 4);
    // A representation without pixels is passed over for the size in points. With no scale given,
    // 2 is used: 20 by 10 pixels at four bytes make 800.
    EXPECT_EQ(LumaveilThumbnailStore::cost({QSize(0, 0)}, QSizeF(10, 5), std::nullopt), 10 * 2 * 5 * 2 * 4);
    EXPECT_EQ(LumaveilThumbnailStore::cost({}, QSizeF(10, 5), 1.0), 200);
    // Zero, negative, NaN and infinite sizes all fall back to 1, so an image of unknown size still
    // has a positive cost.
    for (const QSizeF size : {QSizeF(0, 5), QSizeF(-1, 5), QSizeF(std::nan(""), 5), QSizeF(INFINITY, 1)})
        EXPECT_EQ(LumaveilThumbnailStore::cost({}, size, 2.0), 1);
}

TEST(CatalogManagerTest, KeywordSuggestionsAreLowerCasedByCountAndLimited)
{
    CatalogWorld world;
    CatalogManager& manager = world.makeManager();
    std::vector<platform::RecordPtr> records;
    for (int i = 0; i < 14; ++i) {
        SearchIndexRecord index(platform::makeRecord(SearchIndexRecord::recordType, RecordID(QStringLiteral("k%1").arg(i))));
        index.setTokens({QStringLiteral("sunset"), QStringLiteral("sun")});
        index.setCount(i);
        // The record with the highest count is the one without a keyword, so it takes a place
        // among the best ten before it is dropped.
        if (i != 13)
            index.setKeyword(QStringLiteral("kw%1").arg(i));
        records.push_back(index.record());
    }
    world.save(records);
    // The query is in capitals and the tokens are not. The limit of 10 covers the counts 13 down
    // to 4; 13 has no keyword, which leaves kw12 to kw4, nine in all.
    const QStringList found = await(manager.keywordSuggestions("SUN", 10));
    ASSERT_EQ(found.size(), 9) << "the record without a keyword is skipped";
    EXPECT_EQ(found.front(), QStringLiteral("kw12"));
    EXPECT_EQ(found.back(), QStringLiteral("kw4"));
    EXPECT_TRUE(await(manager.keywordSuggestions("moon", 10)).isEmpty());

    // The scripted answer is the index of the button: 1 presses "OK" here, and 0 presses "Learn
    // More" further down.
    world.alerts.scriptAlertAnswer(1);
    await(manager.presentSignInAlert());
    ASSERT_EQ(world.alerts.alerts().size(), 1);
    const tovrani::Alert& alert = world.alerts.alerts()[0];
    EXPECT_EQ(alert.messageText, QStringLiteral("Community Account Signed Out"));
    EXPECT_EQ(alert.informativeText, QStringLiteral("To use all features of Lumaveil, sign in to the community account: set "
                                                    "\u201ccom.tovrani.lumaveil.cloud.noAccount\u201d to false in Lumaveil\u2019s settings."));
    ASSERT_EQ(alert.buttons.size(), 2);
    EXPECT_EQ(alert.buttons[0].title, QStringLiteral("Learn More"));
    EXPECT_EQ(alert.buttons[0].role, tovrani::AlertButton::Role::defaultAction);
    EXPECT_EQ(alert.buttons[1].title, QStringLiteral("OK"));
    EXPECT_TRUE(world.openedURLs.isEmpty()) << "\"OK\" only closes it";
    world.alerts.scriptAlertAnswer(0);
    await(manager.presentSignInAlert());
    // The list holds a single address after two alerts, so only the second answer opened the page.
    EXPECT_EQ(world.openedURLs, QStringList({"https://example.invalid/sign-in"}));
}
