// The hero's media store, preview player and paging layout, over a scripted catalog on fake time.
#include "Lumaveil/App/Hero/DiscoverHeroMediaStore.h"
#include "Lumaveil/App/Hero/DiscoverHeroPagingLayout.h"
#include "Lumaveil/Playback/VideoView.h"
#include "LumaveilKit/Records/LumaveilRecord.h"
#include "Platform/Media/PlayerBackendCompletion.h"
#include "Platform/Media/PlayerBackendFake.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQuickWindow>
#include <QTest>

using namespace lumaveil;
using namespace std::chrono_literals;

namespace {

// The catalog as the store sees it: every request logged with its fake-clock time in milliseconds.
struct FakeHeroCatalog {
    // The tests move this clock by hand through advance(), so the times in the log are exact and
    // do not depend on how fast the machine is.
    tovrani::FakeClock clock;
    QStringList log;
    std::set<QString> cachedPreviews;
    std::set<QString> missingThumbnails;
    bool holdsFetches = false;
    // One gate for each held fetch, keyed by the bare preview name such as "p0". The waiting
    // coroutine and this map hold copies of one completion, and finishing the map's copy has to
    // wake the coroutine.
    std::map<QString, platform::PlayerBackendCompletion<bool>> gates;
    // Borrowed pointers to the backends made so far. The receiver of makeBackend's result owns
    // them, so an entry is valid only while that owner keeps its backend.
    std::vector<platform::PlayerBackendFake*> players;

    QString at() const { return QStringLiteral("@%1").arg(clock.now().count()); }

    // The services hold this catalog and its clock by address, so the catalog must outlive the
    // store that uses them. The tests declare the catalog first, which destroys the store before
    // it.
    DiscoverHeroMediaServices services()
    {
        DiscoverHeroMediaServices s;
        s.clock = &clock;
        // The lookup takes the bare name: with "p0" in the set it gives "/cache/p0-preview.mov",
        // while the store's own ids carry a prefix, as in "standard:p0".
        s.cachedPreviewFile = [this](const QString& name) -> std::optional<QString> {
            if (cachedPreviews.contains(name))
                return QStringLiteral("/cache/") + name + QStringLiteral("-preview.mov");
            return std::nullopt;
        };
        // The arguments come by value because a coroutine keeps its value parameters in its frame.
        // References could dangle by the time a held gate opens, and the path is built only after
        // that.
        s.fetchCatalogMedia = [this](QString id, QString suffix, QString field, QString extension) -> tovrani::Task<std::optional<QString>> {
            // Logged before the gate, so the entry shows when the fetch was asked for, even if it
            // finishes much later or not at all.
            log << QStringLiteral("fetch:") + id + at();
            EXPECT_EQ(suffix, "-preview");
            EXPECT_EQ(field, "resource");
            EXPECT_EQ(extension, "mov");
            if (holdsFetches) {
                platform::PlayerBackendCompletion<bool> gate;
                gates[id] = gate;
                co_await gate.wait();
            }
            co_return QStringLiteral("/cache/") + id + suffix + QLatin1Char('.') + extension;
        };
        // No thumbnail is ever found in the cache, so each one the store needs goes through
        // loadThumbnail and shows up in the log.
        s.cachedThumbnail = [](const QString&) -> std::optional<QString> { return std::nullopt; };
        s.loadThumbnail = [this](QString id) -> tovrani::Task<std::optional<QString>> {
            log << QStringLiteral("thumb:") + id + at();
            if (missingThumbnails.contains(id))
                co_return std::nullopt;
            co_return QStringLiteral("/thumbs/") + id + QStringLiteral(".heic");
        };
        s.makeBackend = [this] {
            auto backend = std::make_unique<platform::PlayerBackendFake>();
            backend->info.videoTrackCount = 1;
            backend->info.nominalFrameRate = 24;
            // The pointer is noted before the return, which moves ownership out to the caller.
            players.push_back(backend.get());
            return backend;
        };
        return s;
    }
    // at() throws for an id that has no gate, so a test cannot release a fetch that never started
    // and pass by accident.
    void release(const QString& id) { gates.at(id).finish(true); }
    // Moves fake time on in small steps, letting each resumed task run.
    void advance(std::chrono::milliseconds total)
    {
        // A task sets its next delay only once it has been resumed, so one big jump would log
        // chained steps at the same late time. Steps of 10 ms keep them apart; a total that is no
        // multiple of 10 is rounded up.
        for (auto step = 0ms; step < total; step += 10ms) {
            clock.advance(10ms);
            QCoreApplication::processEvents();
        }
    }
    // Runs what is ready without moving the clock, so work logged here keeps the current time.
    // Several passes are made because a resumed task can post further events.
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

// Item 3 has the id "i3", the thumbnail "t3" and the preview "p3", so a log entry shows which of
// the names was used. Without a record there is no large preview, and the asset becomes
// "standard:p3".
DiscoverHeroItem heroItem(int i)
{
    const QString id = QStringLiteral("i%1").arg(i);
    return DiscoverHeroItem(
        LumaveilCatalogItem(id, QStringLiteral("Item %1").arg(i), QStringLiteral("t%1").arg(i), 1, QStringLiteral("p%1").arg(i)), std::nullopt);
}

std::vector<DiscoverHeroItem> heroItems(int count)
{
    std::vector<DiscoverHeroItem> items;
    for (int i = 0; i < count; ++i)
        items.push_back(heroItem(i));
    return items;
}

// The ids of the log entries of one kind, in order.
QStringList entries(const QStringList& log, const QString& kind)
{
    QStringList found;
    for (const QString& line : log) {
        // The colon belongs to the match and is cut off with the kind: for "thumb", the line
        // "thumb:t3@0" gives "t3@0".
        if (line.startsWith(kind + QLatin1Char(':')))
            found << line.mid(kind.size() + 1);
    }
    return found;
}

} // namespace

TEST(HeroItemTest, PreviewAssetPrefersANonEmptyLargeNameAndTagsTakeThreeKeywords)
{
    LumaveilRecord record(platform::makeRecord(LumaveilRecord::recordType, platform::RecordID(QStringLiteral("r"))));
    // Five keywords, of which the first three are kept. The mixed spelling checks the capitals:
    // "sci-fi" becomes "Sci-Fi", with a capital after the hyphen too, and "RAIN" becomes "Rain".
    record.setKeywords({"neon city", "sci-fi", "RAIN", "night", "calm"});
    record.setDetails(QStringLiteral("A rainy night."));
    // The reference is there but its name is empty, which is a different case from a record with
    // no reference at all.
    record.setLargePreview(platform::Reference{platform::RecordID(QString())});
    const LumaveilCatalogItem catalogItem(QStringLiteral("r"), QStringLiteral("Rain"), QStringLiteral("thumb"), 3, QStringLiteral("std"));

    const DiscoverHeroItem fallback(catalogItem, record);
    ASSERT_TRUE(fallback.previewAsset);
    EXPECT_EQ(fallback.previewAsset->assetID(), "standard:std") << "an empty large name falls back to previewId";
    EXPECT_EQ(fallback.tags, QStringLiteral("Neon City \u00B7 Sci-Fi \u00B7 Rain"));
    EXPECT_EQ(fallback.details, "A rainy night.");
    // The key joins item id, thumbnail and asset id with bars. Empty parts keep their bars, so the
    // bare item below gives "b||".
    EXPECT_EQ(fallback.mediaKey(), "r|thumb|standard:std");

    record.setLargePreview(platform::Reference{platform::RecordID(QStringLiteral("big"))});
    EXPECT_EQ(DiscoverHeroItem(catalogItem, record).previewAsset->assetID(), "large:big");

    const DiscoverHeroItem bare(LumaveilCatalogItem(QStringLiteral("b"), QStringLiteral("B"), QString(), 1, QString()), std::nullopt);
    EXPECT_FALSE(bare.previewAsset) << "both names empty: the page never plays";
    EXPECT_TRUE(bare.tags.isEmpty());
    EXPECT_EQ(bare.mediaKey(), "b||");

    // The store's activate, settleOnItem and scrollProgress take items as variants, so the round
    // trip must keep the asset and the parts of the key.
    const DiscoverHeroItem back = DiscoverHeroItem::fromVariant(fallback.toVariant());
    EXPECT_EQ(back.previewAsset, fallback.previewAsset);
    EXPECT_EQ(back.mediaKey(), fallback.mediaKey());
}

TEST(HeroMediaStoreTest, FocusOnTheLastOfFiveLoadsTheWindowThenWarmsTheRestOnSchedule)
{
    FakeHeroCatalog catalog;
    DiscoverHeroMediaStore store(catalog.services());
    const auto items = heroItems(5);

    store.prepareMedia(items, QStringLiteral("i4"));
    catalog.settle();
    // Focus on index 4 of five gives the window 3 and 4, as there is no page 5. The pages load in
    // list order, each thumbnail before its preview.
    EXPECT_EQ(catalog.log, (QStringList{"thumb:t3@0", "fetch:p3@0", "thumb:t4@0", "fetch:p4@0"}));
    ASSERT_TRUE(store.hasDeferredPreloadTask());

    catalog.advance(2000ms);
    // The remaining thumbnails follow 180 ms apart, nearest to the focus first: t2 at 180, t1 at
    // 360, t0 at 540.
    EXPECT_EQ(entries(catalog.log, "thumb"), (QStringList{"t3@0", "t4@0", "t2@180", "t1@360", "t0@540"}));
    // The downloads begin after the last thumbnail and are 450 ms apart: 540 + 450 = 990 for p2,
    // then 1440 for p1. Page 0 gets its thumbnail but no preview, hence five thumbnails and four
    // files below.
    EXPECT_EQ(entries(catalog.log, "fetch"), (QStringList{"p3@0", "p4@0", "p2@990", "p1@1440"})) << "only the two nearest pages download";
    EXPECT_FALSE(store.hasDeferredPreloadTask());
    EXPECT_EQ(store.thumbnails().size(), 5u);
    EXPECT_EQ(store.previewURLs().size(), 4u);
}

TEST(HeroMediaStoreTest, WarmUpOrderAndWindowEdgeCases)
{
    // The thumbnails expected at once for the focused page and its neighbours, and those expected
    // later from the warm-up, both in order.
    struct Case {
        int count;
        int focused;
        QStringList window;
        QStringList warmed;
    };
    const Case cases[] = {
        {7, 2, {"t1", "t2", "t3"}, {"t0", "t4", "t5", "t6"}},
        {1, 0, {"t0"}, {}},
        {5, 0, {"t0", "t1"}, {"t2", "t3", "t4"}},
    };
    for (const Case& c : cases) {
        FakeHeroCatalog catalog;
        DiscoverHeroMediaStore store(catalog.services());
        const auto items = heroItems(c.count);
        store.prepareMedia(items, items[size_t(c.focused)].id);
        catalog.settle();
        QStringList window;
        for (const QString& e : entries(catalog.log, "thumb"))
            window << e.section('@', 0, 0);
        EXPECT_EQ(window, c.window) << c.count << " items, focus " << c.focused;
        // A single item leaves nothing outside its window, so no warm-up may be scheduled for it.
        EXPECT_EQ(store.hasDeferredPreloadTask(), !c.warmed.isEmpty());
        // Emptied so that the second list holds only what the warm-up asks for, without the
        // window's own thumbnails.
        catalog.log.clear();
        catalog.advance(3000ms);
        QStringList warmed;
        for (const QString& e : entries(catalog.log, "thumb"))
            warmed << e.section('@', 0, 0);
        EXPECT_EQ(warmed, c.warmed) << c.count << " items, focus " << c.focused;
    }
}

TEST(HeroMediaStoreTest, RepeatedWindowsLoadOnceAndScrollProgressPicksTheNearestPage)
{
    FakeHeroCatalog catalog;
    DiscoverHeroMediaStore store(catalog.services());
    const auto items = heroItems(5);
    // Page 1 of five has the window 0 to 2, so three thumbnails and three previews. The second
    // call wants the same ones and must add nothing to the log.
    store.loadMedia(items, 1);
    store.loadMedia(items, 1);
    catalog.settle();
    EXPECT_EQ(entries(catalog.log, "thumb").size(), 3);
    EXPECT_EQ(entries(catalog.log, "fetch").size(), 3);

    // Halves go away from zero; outside the list the nearest end.
    const QVariantList values = DiscoverHeroItem::toVariantList(items);
    // The first pair names its type so that the list's element type can be deduced; the plain
    // braces after it then convert to that type.
    for (const auto& [position, center] : {std::pair{2.5, 3}, {-0.4, 0}, {7.0, 4}}) {
        EXPECT_EQ(DiscoverHeroMediaStore::nearestPageIndex(position, 5), center) << position;
        store.scrollProgress(values, position);
        const auto window = heroWindowIndices(center, 5);
        std::vector<QString> keys;
        for (int i : window)
            keys.push_back(items[size_t(i)].mediaKey());
        // The store keeps the media keys of the window, not the item ids, in list order: position
        // 2.5 gives the keys of pages 2, 3 and 4.
        EXPECT_EQ(store.lastVisibleMediaIDs(), keys) << position;
    }
}

TEST(HeroMediaStoreTest, APreviewThatArrivesAfterTheUserMovedOnIsStoredNotPlayed)
{
    FakeHeroCatalog catalog;
    catalog.holdsFetches = true;
    DiscoverHeroMediaStore store(catalog.services());
    const auto items = heroItems(3);
    store.activatePlayback(items, QStringLiteral("i0"));
    catalog.settle();
    EXPECT_EQ(store.pendingPreviewAssetID(), "standard:p0");

    // The user now wants p2 while the fetch of p0 is still held, so p0 arrives after the wish has
    // changed.
    store.requestPreview(items[2].previewAsset);
    catalog.release(QStringLiteral("p0"));
    catalog.settle();
    EXPECT_TRUE(store.previewURLs().contains(QStringLiteral("standard:p0")));
    EXPECT_FALSE(store.previewPlaybackController()->currentAssetID()) << "the late file does not play";
    EXPECT_FALSE(store.activePreviewAssetID());

    // p2 is released before p1, so p1 arrives while p2 is the wanted one. It was loaded only as a
    // neighbour and must not take over the player.
    catalog.release(QStringLiteral("p2"));
    catalog.release(QStringLiteral("p1"));
    catalog.settle();
    EXPECT_EQ(store.previewPlaybackController()->currentAssetID(), "standard:p2");
    EXPECT_EQ(store.previewTaskCount(), 0u);
}

TEST(HeroMediaStoreTest, ThePreviewCoversTheThumbnailOnlyOnceItsFirstFrameIsDrawn)
{
    FakeHeroCatalog catalog;
    catalog.cachedPreviews = {"p0", "p1"};
    DiscoverHeroMediaStore store(catalog.services());
    DiscoverHeroPreviewPlaybackController& controller = *store.previewPlaybackController();
    const auto items = heroItems(2);

    // Both files are in the cache, so the controller has its asset before this call returns, with
    // no settle() needed. The file itself is loaded later, which leaves a gap in which an early
    // frame can be reported.
    store.activatePlayback(items, std::nullopt);
    EXPECT_EQ(controller.currentAssetID(), "standard:p0");
    EXPECT_FALSE(store.activePreviewAssetID());
    controller.noteFramePresented();
    EXPECT_FALSE(store.activePreviewAssetID()) << "a frame before the file has loaded counts for nothing";
    catalog.settle();
    controller.noteFramePresented();
    EXPECT_EQ(store.activePreviewAssetID(), "standard:p0");
    EXPECT_TRUE(store.isPreviewActive(items[0].previewAsset));

    // A file the engine cannot open is logged and never replaces the thumbnail.
    catalog.players.front()->loadFailure = QStringLiteral("Invalid data found");
    store.requestPreview(items[1].previewAsset);
    catalog.settle();
    controller.noteFramePresented();
    EXPECT_EQ(store.activePreviewAssetID(), "standard:p0") << "still the earlier one, which is no longer shown";
    // After a failed load the active id still names the earlier preview. Only when it equals the
    // controller's current id does the active preview belong to the asset now asked for.
    EXPECT_NE(controller.currentAssetIDText(), store.activePreviewAssetIDText());

    // Asking for the active preview again resumes it without loading anything.
    store.requestPreview(items[0].previewAsset);
    // The count is read after the first request, as going back from p1 to p0 may itself load. Only
    // the repeated request has to leave it alone.
    const int loads = controller.loadCount();
    store.requestPreview(items[0].previewAsset);
    EXPECT_EQ(controller.loadCount(), loads);
}

TEST(HeroMediaStoreTest, ResetCancelsEveryTaskAndEmptiesTheCaches)
{
    FakeHeroCatalog catalog;
    catalog.holdsFetches = true;
    DiscoverHeroMediaStore store(catalog.services());
    // Six items with focus on the first: pages 0 and 1 are held at their gates and pages 2 to 5
    // wait for the warm-up, so reset() meets both kinds of work.
    store.activatePlayback(heroItems(6), std::nullopt);
    catalog.settle();
    ASSERT_GT(store.previewTaskCount(), 0u);
    ASSERT_TRUE(store.hasDeferredPreloadTask());
    const int revision = store.imageRevision();

    store.reset();
    // Dropping several thumbnails at once raises the revision by one, not by one for each image.
    EXPECT_EQ(store.imageRevision(), revision + 1);
    EXPECT_EQ(store.previewTaskCount(), 0u);
    EXPECT_EQ(store.thumbnailTaskCount(), 0u);
    EXPECT_FALSE(store.hasDeferredPreloadTask());
    EXPECT_TRUE(store.thumbnails().empty());
    EXPECT_TRUE(store.previewURLs().empty());
    EXPECT_FALSE(store.isPlaybackVisible());
    EXPECT_FALSE(store.desiredItemID());

    // Cancelled work changes nothing later.
    for (auto& [id, gate] : catalog.gates)
        gate.finish(true);
    catalog.log.clear();
    // Long enough to expose a warm-up that survived: on the schedule for five pages the last fetch
    // came at 1440 ms, and one more thumbnail adds 180, making 1620.
    catalog.advance(2000ms);
    EXPECT_TRUE(store.previewURLs().empty());
    EXPECT_TRUE(catalog.log.isEmpty()) << catalog.log.join(' ').toStdString();
    EXPECT_EQ(store.imageRevision(), revision + 1);
}

TEST(HeroMediaStoreTest, FailedThumbnailsStopTheShimmerAndBumpTheRevisionOnce)
{
    FakeHeroCatalog catalog;
    catalog.missingThumbnails = {"t0"};
    DiscoverHeroMediaStore store(catalog.services());
    store.loadThumbnail(QStringLiteral("t0"), HeroTaskPriority::userInitiated);
    catalog.settle();
    // Completed means that the attempt is over, not that there is an image; this thumbnail failed
    // and still counts.
    EXPECT_TRUE(store.isThumbnailCompleted(QStringLiteral("t0")));
    EXPECT_EQ(store.imageRevision(), 1);
    // The second attempt fails like the first and changes nothing a view could show, so the log
    // grows to two entries while the revision stays at 1.
    store.loadThumbnail(QStringLiteral("t0"), HeroTaskPriority::utility);
    catalog.settle();
    EXPECT_EQ(entries(catalog.log, "thumb").size(), 2) << "a failed id is tried again";
    EXPECT_EQ(store.imageRevision(), 1);
    EXPECT_EQ(store.thumbnailTaskCount(), 0u);

    store.loadThumbnail(QStringLiteral("t1"), HeroTaskPriority::utility);
    catalog.settle();
    EXPECT_EQ(store.thumbnailURL(QStringLiteral("t1")), QUrl::fromLocalFile(QStringLiteral("/thumbs/t1.heic")).toString());
    EXPECT_EQ(store.imageRevision(), 2);
    EXPECT_TRUE(store.thumbnailURL(QString()).isEmpty());
}

TEST(HeroMediaStoreTest, TheStoresDesiredItemWinsOverTheInitialItem)
{
    FakeHeroCatalog catalog;
    catalog.cachedPreviews = {"p2", "p4"};
    DiscoverHeroMediaStore store(catalog.services());
    const auto items = heroItems(5);
    const QVariantList values = DiscoverHeroItem::toVariantList(items);
    // With no desired item in the store yet, the caller's initial item is used.
    EXPECT_EQ(store.focusedItemID(values, QStringLiteral("i2")), "i2");
    store.activate(values, QStringLiteral("i2"));
    EXPECT_EQ(store.pendingPreviewAssetID(), "standard:p2");

    // Settling moves the desired item to i4 and suspending does not clear it. The later activate()
    // with i2 therefore comes back to i4.
    store.settleOnItem(values, QStringLiteral("i4"));
    store.suspendPlayback();
    EXPECT_EQ(store.focusedItemID(values, QStringLiteral("i2")), "i4");
    store.activate(values, QStringLiteral("i2"));
    EXPECT_EQ(store.desiredItemID(), "i4");
    EXPECT_EQ(store.previewPlaybackController()->currentAssetID(), "standard:p4");

    // An empty list has no page to focus, so it ends playback and clears the controller's asset
    // instead of leaving the last preview on.
    store.activatePlayback({}, std::nullopt);
    EXPECT_FALSE(store.isPlaybackVisible());
    EXPECT_FALSE(store.previewPlaybackController()->currentAssetID());
}

// ---- the preview player

namespace {

// Members are destroyed in reverse order: the window first, then the controller, and last the list
// its factory writes to. Setting the parent item below is only a visual link and does not make the
// window own the preview view.
struct PlaybackFixture {
    std::vector<platform::PlayerBackendFake*> players;
    DiscoverHeroPreviewPlaybackController controller{[this] {
        auto backend = std::make_unique<platform::PlayerBackendFake>();
        backend->info.videoTrackCount = 1;
        backend->info.nominalFrameRate = 24;
        players.push_back(backend.get());
        return backend;
    }};
    QQuickWindow window;

    PlaybackFixture()
    {
        window.resize(160, 90);
        controller.previewView()->setParentItem(window.contentItem());
        window.show();
        // EXPECT is used because ASSERT returns from the function, which a constructor does not
        // allow. Both waits matter: a preview asked for before the view counts as visible would
        // stay paused.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(QTest::qWaitFor([&] { return controller.previewView()->visibility().isVisible(); }, 5000));
    }
    platform::PlayerBackendFake& player() { return *players.at(0); }
    // The controller makes its player through the factory, so the list can still be empty here,
    // and player() would then throw.
    bool playing() { return !players.empty() && player().playing; }
};

} // namespace

TEST(HeroPreviewPlaybackTest, TheSameFileKeepsItsLoadAndAnotherFileReloads)
{
    PlaybackFixture f;
    const QUrl a = QUrl::fromLocalFile(QStringLiteral("/cache/a-preview.mov"));
    const QUrl b = QUrl::fromLocalFile(QStringLiteral("/cache/b-preview.mov"));
    f.controller.play(QStringLiteral("standard:a"), a);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.playing(); }, 5000));
    EXPECT_EQ(f.players.size(), 1u);
    f.controller.play(QStringLiteral("standard:a"), a);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.player().loadCount, 1) << "the loop goes on where it is";
    EXPECT_TRUE(f.playing());

    // The id is the same and only the file differs, so the controller has to compare the URL as
    // well before it keeps a load.
    f.controller.play(QStringLiteral("standard:a"), b);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.player().loadCount == 2; }, 5000));
    EXPECT_EQ(f.player().loadedPath, b.toLocalFile());
    EXPECT_EQ(f.players.size(), 1u) << "one player serves every preview";

    // stop() forgets the asset, so resume() has nothing to start. suspend(), used in the next
    // test, keeps it, and there resume() plays again.
    f.controller.stop();
    EXPECT_FALSE(f.playing());
    EXPECT_FALSE(f.controller.currentAssetID());
    f.controller.resume();
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.playing()) << "nothing is loaded to resume";
}

TEST(HeroPreviewPlaybackTest, MinimisingPausesAndRestoringPlaysWithoutARequest)
{
    PlaybackFixture f;
    f.controller.play(QStringLiteral("standard:a"), QUrl::fromLocalFile(QStringLiteral("/cache/a-preview.mov")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.playing(); }, 5000));

    f.window.setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.playing(); }, 5000));
    f.window.setWindowState(Qt::WindowNoState);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.playing(); }, 5000));

    // No longer asked for: visibility changes start nothing.
    f.controller.suspend();
    EXPECT_FALSE(f.playing());
    f.window.setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    f.window.setWindowState(Qt::WindowNoState);
    // Waits until the view is visible again; otherwise the check below could pass merely because a
    // hidden view does not play.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.controller.previewView()->visibility().isVisible(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.playing());
    f.controller.resume();
    // Checked without waiting: the file is still loaded, so resume() starts it within the call.
    EXPECT_TRUE(f.playing());
}

TEST(HeroPreviewPlaybackTest, AHiddenViewKeepsARequestedPreviewPaused)
{
    PlaybackFixture f;
    f.controller.previewView()->setVisible(false);
    f.controller.play(QStringLiteral("standard:a"), QUrl::fromLocalFile(QStringLiteral("/cache/a-preview.mov")));
    // Hiding the view holds back only the playing. The file is loaded and the player attached all
    // the same, so showing the view starts the preview without a second play().
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.player().loadCount == 1 && f.controller.video()->hasPlayer(); }, 5000));
    EXPECT_FALSE(f.playing());
    f.controller.previewView()->setVisible(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.playing(); }, 5000));
}

// ---- the paging layout

TEST(HeroPagingLayoutTest, TravelAndBleedFollowTheWidthWithinBounds)
{
    // In proportion to 1000 giving 240, a width of 500 would give 120 and 2000 would give 480; the
    // bounds hold them at 180 and 360. A width of zero or less gets 240, so the travel never
    // collapses to nothing.
    for (const auto& [width, travel] : {std::pair{1000.0, 240.0}, {500.0, 180.0}, {2000.0, 360.0}, {0.0, 240.0}, {-5.0, 240.0}}) {
        EXPECT_DOUBLE_EQ(DiscoverHeroPagingGeometry::travel(width), travel) << width;
        EXPECT_DOUBLE_EQ(DiscoverHeroPagingGeometry::bleed(width), 2 * travel) << width;
    }
}

TEST(HeroPagingLayoutTest, LayersSlideAndCrossFadeBetweenPages)
{
    // Travel and bleed for the width 1000 used throughout this test; the bleed is twice the
    // travel.
    const double t = 240;
    const double b = 480;
    const auto between = DiscoverHeroPagingGeometry::make(1000, 2.25, 5);
    EXPECT_EQ(between.currentIndex, 2);
    // A quarter of the way on, the current layer stands at -480 - 60 = -540 and the next one at
    // 180 - 480 = -300. They stay one travel, 240, apart while sliding, and their opacities add up
    // to 1.
    EXPECT_DOUBLE_EQ(between.currentOffset, -b - 0.25 * t);
    EXPECT_DOUBLE_EQ(between.currentOpacity, 0.75);
    EXPECT_EQ(between.nextIndex, 3);
    EXPECT_DOUBLE_EQ(between.nextOffset, 0.75 * t - b);
    EXPECT_DOUBLE_EQ(between.nextOpacity, 0.25);

    const auto last = DiscoverHeroPagingGeometry::make(1000, 4.0, 5);
    EXPECT_EQ(last.currentIndex, 4);
    // On the last page there is no next layer, which -1 marks, and the current one rests at full
    // opacity.
    EXPECT_EQ(last.nextIndex, -1);
    EXPECT_DOUBLE_EQ(last.currentOffset, -b);
    EXPECT_DOUBLE_EQ(last.currentOpacity, 1);

    // Pulled back before the first page, the position is held at 0, so the layer neither slides
    // nor fades.
    const auto before = DiscoverHeroPagingGeometry::make(1000, -0.6, 5);
    EXPECT_EQ(before.currentIndex, 0);
    EXPECT_DOUBLE_EQ(before.currentOffset, -b);
    EXPECT_DOUBLE_EQ(before.nextOpacity, 0);
    EXPECT_EQ(DiscoverHeroPagingGeometry::make(1000, 9, 5).currentIndex, 4);
    EXPECT_EQ(DiscoverHeroPagingGeometry::make(1000, 0, 0).currentIndex, -1) << "no items, nothing drawn";

    DiscoverHeroPagingLayout layout;
    int changes = 0;
    QObject::connect(&layout, &DiscoverHeroPagingLayout::layoutChanged, [&] { ++changes; });
    layout.setWidth(1000);
    layout.setCount(5);
    layout.setFractionalPage(2.25);
    EXPECT_EQ(layout.nextIndex(), 3);
    // The count is taken after the first set, so the comparison shows that setting the same page
    // again emits no layoutChanged.
    const int before2 = changes;
    layout.setFractionalPage(2.25);
    EXPECT_EQ(changes, before2);
}
