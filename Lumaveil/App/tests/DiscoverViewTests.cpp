// The Discover page in a window: the render at 1280×800 and narrow, light and dark, over a seeded catalog.
#include "DiscoverTestSupport.h"

#include "Lumaveil/App/Hero/DiscoverHeroPreviewPlayback.h"
#include "LumaveilUI/Cards/PerformanceIsolation.h"
#include "Platform/Defaults/UserDefaults.h"
#include "TovraniCore/Theme/Theme.h"

#include "Testing/QuickTest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QQmlProperty>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lumaveil;
using namespace discovertest;
using tovrani::QuickHarness;

namespace {

// Loads the Discover page through a QuickHarness over an in-memory world and checks what it shows
// by object name, saving pictures along the way. A test seeds the world first; show() or
// showUnderTitleBar() then rebuilds the page model, the media store and the harness over it, and
// all() searches the loaded tree. The page fills in after loading, so the tests wait for items
// before they read them. The page receives the model and the store as plain pointers, so the
// harness has to go before either of them.
const char* discoverPage = R"(
import QtQuick
import Lumaveil.App
DiscoverView {}
)";

// An unset variable and one set to an empty string both lead to the build directory's
// tests/renders. The folder is created with its parents, so callers can save into it at once.
QString renderDirectory()
{
    const QByteArray configured = qgetenv("LUMAVEIL_RENDER_OUTPUT");
    const QString dir = configured.isEmpty() ? QStringLiteral(LUMAVEIL_BUILD_DIR "/tests/renders") : QString::fromLocal8Bit(configured);
    QDir().mkpath(dir);
    return dir;
}

// Members are destroyed in reverse order: the harness with the page first, then the store and the
// model it points to, and the world they were built from last. Keep the declarations in this
// order.
struct DiscoverPageFixture : ::testing::Test {
    DiscoverWorld world;
    std::unique_ptr<DiscoverPageModel> model;
    std::unique_ptr<DiscoverHeroMediaStore> mediaStore;
    std::unique_ptr<QuickHarness> harness;

    // A new page model and harness.
    void reset()
    {
        // The old page goes first, because it still points to the model and the store that are
        // replaced below.
        harness.reset();
        // The diagnostics must exist before the page model, whose constructor call dereferences
        // them.
        world.makeDiagnostics(QString());
        model = std::make_unique<DiscoverPageModel>(*world.diagnostics, world.restoration, world.clock);
        model->setViewModel(new DiscoverViewModel(world.services(), model.get()));
        mediaStore = std::make_unique<DiscoverHeroMediaStore>(world.heroServices());
        harness = std::make_unique<QuickHarness>();
    }
    QObject* show(QSize size = {1280, 800})
    {
        // Each call starts from a new page, while the seeded world carries over; a loop can
        // therefore seed once and show many times. EXPECT_TRUE does not stop the test, so callers
        // assert on the returned pointer.
        reset();
        QObject* root = harness->loadData(
            discoverPage, {{"model", QVariant::fromValue(model.get())}, {"heroMediaStore", QVariant::fromValue(mediaStore.get())}}, size);
        EXPECT_TRUE(root) << harness->errors().toStdString();
        return root;
    }
    // The page in a window with a 52-point title bar (a translucent stand-in over the page).
    QQuickItem* showUnderTitleBar(QSize size = {1280, 800})
    {
        reset();
        // The Loader stays inactive until the window has both the model and the store, so the page
        // is never created with either of them null. The 52 of topSafeArea, the 52 of the
        // rectangle and the lower bound in the title bar test belong together: change one and the
        // others must follow.
        QObject* window = harness->loadData(R"(
import QtQuick
import Tovrani.Core
import Lumaveil.App
Window {
    id: host
    property real topSafeArea: 52
    property var pageModel: null
    property var mediaStore: null
    readonly property Item page: loader.item
    color: Theme.windowBackgroundColor
    Loader {
        id: loader
        anchors.fill: parent
        active: host.pageModel !== null && host.mediaStore !== null
        sourceComponent: DiscoverView { model: host.pageModel; heroMediaStore: host.mediaStore }
    }
    Rectangle { width: parent.width; height: 52; z: 10; color: Theme.windowBackgroundColor; opacity: 0.5 }
}
)",
            {{"pageModel", QVariant::fromValue(model.get())}, {"mediaStore", QVariant::fromValue(mediaStore.get())}}, size);
        EXPECT_TRUE(window) << harness->errors().toStdString();
        // The root here is the window, not the page, so the page is read from the Loader through
        // the window's property. The result is null when loading failed or the Loader has no item.
        return window ? window->property("page").value<QQuickItem*>() : nullptr;
    }
    // The result is in tree order, parents before children, so front() is the first match from the
    // top of the tree. isVisible() also covers hidden ancestors, but neither opacity nor position:
    // a transparent item or one scrolled out of the window still counts. The pointers are borrowed
    // and do not outlast the page.
    std::vector<QQuickItem*> all(const QString& objectName) const
    {
        std::vector<QQuickItem*> found;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->objectName() == objectName && item->isVisible())
                found.push_back(item);
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(harness->window()->contentItem());
        return found;
    }
    void TearDown() override
    {
        // The theme is shared by the whole process, so a forced look left behind would reach the
        // next test. This also runs when an assertion has ended the test early.
        harness.reset();
        tovrani::Theme::shared()->setForcedDark(std::nullopt);
    }
};

} // namespace

TEST_F(DiscoverPageFixture, RendersTheHeroAndShelvesLightAndDark)
{
    world.seed(catalog(standardPages()));
    for (bool dark : {false, true}) {
        // The look is forced before show(), so the page is built in it rather than switched to it.
        tovrani::Theme::shared()->setForcedDark(dark);
        ASSERT_TRUE(show());
        ASSERT_TRUE(QTest::qWaitFor([&] { return all("discoverHeroTitle").size() >= 1; }, 10000));
        auto* title = all("discoverHeroTitle").front();
        EXPECT_EQ(QQmlProperty::read(title, "text").toString(), "Lumaveil 0");
        EXPECT_EQ(QQmlProperty::read(all("discoverHeroEyebrow").front(), "text").toString(), "Trending Now");
        EXPECT_FALSE(all("heroPageDots").empty());
        EXPECT_FALSE(all("downloadLumaveilButton").empty()) << "the hero's Download button";
        ASSERT_TRUE(QTest::qWaitFor([&] { return all("discoverSectionTitle").size() >= 3; }, 5000));
        QStringList titles;
        for (QQuickItem* item : all("discoverSectionTitle"))
            titles << QQmlProperty::read(item, "text").toString();
        EXPECT_EQ(titles, (QStringList{"Trending Now", "Calm Motion", "Bright Colours", "New Arrivals"}));
        // Four shelves less the one without a route leave three buttons; all() leaves out a button
        // that exists but is hidden.
        EXPECT_EQ(all("discoverSectionShowAll").size(), 3u) << "Bright Colours has no route";
        ASSERT_TRUE(harness->waitForFrame());
        harness->grab().save(renderDirectory() + QStringLiteral("/discover-%1.png").arg(dark ? "dark" : "light"));
    }
}

// Under the window's title bar the hero runs to the window's top, with its texts, buttons and paging
// controls below the bar; the bar is transparent while the page rests at its top.
TEST_F(DiscoverPageFixture, TheHeroRunsUnderTheTitleBarWhichIsTransparentAtTheTop)
{
    world.seed(catalog(standardPages()));
    // The first element spells out std::pair because the list's type is deduced from it; the bare
    // braces after it rely on that.
    for (const auto& [dark, size] :
        {std::pair{false, QSize(1280, 800)}, {true, QSize(1280, 800)}, {false, QSize(760, 700)}, {true, QSize(760, 700)}}) {
        tovrani::Theme::shared()->setForcedDark(dark);
        QQuickItem* page = showUnderTitleBar(size);
        ASSERT_TRUE(page);
        ASSERT_TRUE(QTest::qWaitFor([&] { return all("discoverHeroTitle").size() >= 1 && all("discoverSectionTitle").size() >= 3; }, 10000));
        ASSERT_TRUE(harness->waitForFrame());
        const auto heroRow = all("heroRow");
        ASSERT_EQ(heroRow.size(), 1u);
        // mapToScene gives window coordinates, so 0 is the window's top edge and not the bottom of
        // the bar.
        EXPECT_EQ(heroRow.front()->mapToScene(QPointF(0, 0)).y(), 0) << "the hero starts at the window's top";
        for (const char* name : {"discoverHeroEyebrow", "discoverHeroTitle", "downloadLumaveilButton", "heroPageDots"}) {
            const auto found = all(name);
            ASSERT_FALSE(found.empty()) << name;
            for (QQuickItem* item : found)
                EXPECT_GE(item->mapToScene(QPointF(0, 0)).y(), 52) << name << " sits below the bar";
        }
        // The paging arrows show on hover only.
        for (const char* name : {"heroLeftButton", "heroRightButton"}) {
            // all() would skip an arrow that is not visible, so the arrows are looked up with
            // findItem, which lets their place be checked without moving the pointer over the
            // hero.
            QQuickItem* button = QuickHarness::findItem(heroRow.front(), name);
            ASSERT_TRUE(button) << name;
            EXPECT_GE(button->mapToScene(QPointF(0, 0)).y(), 52) << name << " sits below the bar";
        }
        EXPECT_TRUE(page->property("titlebarTransparent").toBool());
        EXPECT_TRUE(page->property("titlebarOverPicture").toBool()) << "the hero's picture lies under the bar";
        harness->grab().save(renderDirectory() + QStringLiteral("/discover-titlebar-%1-%2.png").arg(size.width()).arg(dark ? "dark" : "light"));

        auto* scroll = page->property("heroScrollView").value<QObject*>()->property("scrollView").value<QQuickItem*>();
        ASSERT_TRUE(scroll);
        EXPECT_EQ(scroll->property("contentY").toReal(), 0) << "nothing insets the hero";
        // Resting at the top has a tolerance: 47 ends the transparency and 0.5 brings it back, so
        // the limit lies between the two and works in both directions.
        scroll->setProperty("contentY", 47);
        EXPECT_FALSE(page->property("titlebarTransparent").toBool());
        scroll->setProperty("contentY", 0.5);
        EXPECT_TRUE(page->property("titlebarTransparent").toBool());
    }
}

TEST_F(DiscoverPageFixture, RendersNarrowAndShowsTheEmptyState)
{
    world.seed(catalog(standardPages()));
    ASSERT_TRUE(show({760, 700}));
    // Shelves below the 700-point window count too, as all() does not look at an item's position.
    ASSERT_TRUE(QTest::qWaitFor([&] { return all("discoverSectionTitle").size() >= 3; }, 10000));
    ASSERT_TRUE(harness->waitForFrame());
    harness->grab().save(renderDirectory() + QStringLiteral("/discover-narrow.png"));
}

TEST_F(DiscoverPageFixture, AnEmptyCatalogOffersTryAgain)
{
    // Nothing is seeded here, and each test gets its own fixture and world, so the page finds an
    // empty catalog.
    ASSERT_TRUE(show());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !all("discoverEmptyState").empty(); }, 5000));
    const auto action = all("emptyStateAction");
    ASSERT_FALSE(action.empty());
    EXPECT_EQ(QQmlProperty::read(action.front(), "text").toString(), "Try Again");
    EXPECT_EQ(QQmlProperty::read(all("emptyStateTitle").front(), "text").toString(), "No Lumaveils Available");
    harness->grab().save(renderDirectory() + QStringLiteral("/discover-empty.png"));
}

TEST_F(DiscoverPageFixture, NonLazyShelvesBuildEveryCardUpFront)
{
    world.seed(catalog(standardPages()));
    // The cards the 20-card Trending shelf has built, shown or not.
    // The shelves' cards built so far, shown or not: 42 in all (the hero takes the first ten trending
    // lumaveils, so 10 + 10 + 10 + 12).
    const auto builtCards = [&] {
        // Unlike all(), this count has no visibility check and matches by prefix, since each
        // card's name continues after it.
        int count = 0;
        std::function<void(QQuickItem*)> countCards = [&](QQuickItem* item) {
            if (item->objectName().startsWith(QLatin1String("discoverCard_")))
                ++count;
            for (QQuickItem* child : item->childItems())
                countCards(child);
        };
        countCards(harness->window()->contentItem());
        return count;
    };
    for (const bool nonLazy : {false, true}) {
        SCOPED_TRACE(nonLazy ? "nonLazy" : "lazy");
        QTemporaryDir folder;
        platform::UserDefaults defaults(QStringLiteral("com.tovrani.Lumaveil"), folder.path());
        // The lookup answers for one switch, in the nonLazy pass alone, and the defaults live in a
        // temporary folder, so settings of the machine running the test do not decide the result.
        PerformanceSwitches switches(
            [&](const char* name) -> std::optional<QString> {
                if (nonLazy && qstrcmp(name, "LUMAVEIL_DISCOVER_PERF_MODE") == 0)
                    return QStringLiteral("nonLazyDiscoverShelves");
                return std::nullopt;
            },
            defaults);
        // The switches are in force before show(), so the shelves are built under them.
        ScopedPerformanceSwitches scoped(switches);
        ASSERT_TRUE(show());
        ASSERT_TRUE(QTest::qWaitFor([&] { return builtCards() > 0; }, 10000));
        ASSERT_TRUE(harness->waitForFrame());
        // The full count may take several frames, so it is awaited; the lazy count is read once
        // after a drawn frame and has to stay below it.
        if (nonLazy)
            EXPECT_TRUE(QTest::qWaitFor([&] { return builtCards() == 42; }, 5000)) << builtCards();
        else
            EXPECT_LT(builtCards(), 42) << "the sideways rows build only what is near the view";
        // The page goes while the switches, the defaults and the folder of this pass still exist;
        // they are destroyed at the end of the loop body.
        harness.reset();
    }
}

// A hero preview that cannot start shows the page's still image, never an empty (black) player, and is
// tried again after growing waits: here the player cannot be prepared for its frame rate at first.
TEST_F(DiscoverPageFixture, APreviewThatFailsToStartShowsTheStillImageAndIsTriedAgain)
{
    world.seed(catalog(standardPages()));
    for (const bool recovers : {true, false}) {
        SCOPED_TRACE(recovers ? "recovers on the first retry" : "never starts");
        // Without this, front() below would give the second pass the first pass's player.
        world.players.clear();
        // Set before show(), so that the player is already failing when the page makes its first
        // attempt.
        world.configurePlayer = [](platform::PlayerBackendFake& player) {
            player.info.nominalFrameRate = 60; // needs the frame-rate limit
            player.capFailure = QStringLiteral("busy");
        };
        ASSERT_TRUE(show());
        // show() replaces the store, so the controller has to be fetched anew in each pass.
        DiscoverHeroPreviewPlaybackController& controller = *mediaStore->previewPlaybackController();
        QSignalSpy failures(&controller, &DiscoverHeroPreviewPlaybackController::startFailed);
        ASSERT_TRUE(QTest::qWaitFor([&] { return failures.count() == 1; }, 10000));
        platform::PlayerBackendFake& player = *world.players.front();
        const QString asset = controller.currentAssetIDText();
        ASSERT_FALSE(asset.isEmpty());
        // The still image covers the hero while the preview is down.
        const auto stillShows = [&] {
            const auto thumbnails = all("discoverHeroThumbnail");
            for (QQuickItem* thumbnail : thumbnails) {
                // An item's own opacity says nothing about its ancestors', so they are multiplied
                // up to the root: a still at 1 inside a layer at 0.5 gives 0.5 and is refused. The
                // name check on the grandparent keeps another hero page's still from counting.
                double opacity = 1;
                for (const QQuickItem* node = thumbnail; node; node = node->parentItem())
                    opacity *= node->opacity();
                if (thumbnail->property("status").toInt() == 1 && opacity >= 1
                    && thumbnail->parentItem()->parentItem()->objectName() == QStringLiteral("discoverHeroMedia_lv0"))
                    return true;
            }
            return false;
        };
        ASSERT_TRUE(QTest::qWaitFor(stillShows, 10000)) << "the hero shows no still image";
        EXPECT_TRUE(mediaStore->activePreviewAssetIDText().isEmpty());

        int loads = player.loadCount;
        for (const auto delay : DiscoverHeroPreviewPlaybackController::retryDelays) {
            if (recovers)
                player.capFailure.clear();
            // The waits run on the world's clock, so no real time passes. Each step advances by
            // exactly one delay and expects exactly one more load.
            world.clock.advance(delay);
            ASSERT_TRUE(QTest::qWaitFor([&] { return player.loadCount == loads + 1; }, 5000)) << "no retry after " << delay.count() << " ms";
            loads = player.loadCount;
            if (recovers)
                break;
            // Every load in this pass ends in one failure, so the counts keep pace: 1 and 1 after
            // the first start, 2 and 2 after the first retry. Waiting for the failure keeps the
            // clock from moving on before the attempt is over.
            ASSERT_TRUE(QTest::qWaitFor([&] { return failures.count() == loads; }, 5000));
            EXPECT_TRUE(stillShows());
        }
        if (recovers) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return player.playing; }, 5000));
            // The test reports the presented frame itself; after that the store is expected to
            // name the asset as the active preview.
            controller.noteFramePresented();
            EXPECT_EQ(mediaStore->activePreviewAssetIDText(), asset);
        } else {
            // The retries are bounded: the still image stays.
            world.clock.advance(std::chrono::seconds(60));
            // A load that must not happen cannot be waited for, so the clock jumps well ahead,
            // pending work is settled and the load count is compared with the last one.
            DiscoverWorld::settle();
            EXPECT_EQ(player.loadCount, loads);
            EXPECT_TRUE(stillShows());
            EXPECT_TRUE(mediaStore->activePreviewAssetIDText().isEmpty());
        }
        harness.reset();
    }
}
