// The Discover page's gestures in a window: hero swipes, shelf arrows, restoration, pull-to-refresh,
// the real pointer over shelves and cards.
#include "DetailTestSupport.h"
#include "DiscoverTestSupport.h"

#include "Lumaveil/App/Root/BrowserDestination.h"
#include "LumaveilUI/Hero/HeroCarouselController.h"

#include "Testing/QuickTest.h"

#include <gtest/gtest.h>

#include <QQmlProperty>
#include <QQuickItem>
#include <QTest>

using namespace lumaveil;
using namespace discovertest;
using tovrani::QuickHarness;

namespace {

// These tests load the Discover page into a real QML window and drive it through its controllers,
// through synthetic mouse events, or both. A fixture owns the fake world, the page model, the hero
// media store and the window, and show() builds the last three anew over the same world, so what
// the page recorded for restoration outlives a window. Most effects arrive over several turns of
// the event loop, so the tests poll with a timeout before they check a value. Tests that hover
// with the real pointer must first make their window the active one.
const char* discoverPage = R"(
import QtQuick
import Lumaveil.App
DiscoverView {}
)";

struct DiscoverQuickFixture : ::testing::Test {
    DiscoverWorld world;
    std::unique_ptr<DiscoverPageModel> model;
    std::unique_ptr<DiscoverHeroMediaStore> mediaStore;
    // Declared last so that it is destroyed first: the page in the window holds plain pointers to
    // the model and the media store, which must outlive it.
    std::unique_ptr<QuickHarness> harness;

    // The empty mode leaves the diagnostics switched off. A test that needs them calls
    // makeDiagnostics again before show(), because the model takes the diagnostics by reference
    // when it is built.
    void SetUp() override
    {
        world.makeDiagnostics(QString());
        world.seed(catalog(standardPages()));
    }
    // Opens the page, and may be called again in one test to stand for leaving and coming back:
    // the model and store are new, while world.restoration keeps its contents. The returned root
    // is null when the QML did not load, and the checks in here do not stop the caller, so callers
    // assert on the result.
    QObject* show(const char* page = discoverPage)
    {
        // The old window must go before the next lines replace the model and store that its page
        // still points to.
        harness.reset();
        model = std::make_unique<DiscoverPageModel>(*world.diagnostics, world.restoration, world.clock);
        model->setViewModel(new DiscoverViewModel(world.services(), model.get()));
        mediaStore = std::make_unique<DiscoverHeroMediaStore>(world.heroServices());
        harness = std::make_unique<QuickHarness>();
        QObject* root = harness->loadData(
            page, {{"model", QVariant::fromValue(model.get())}, {"heroMediaStore", QVariant::fromValue(mediaStore.get())}}, {1280, 800});
        EXPECT_TRUE(root) << harness->errors().toStdString();
        // Waits for the hero's controller and for the calm shelf, so that a test may look up
        // either one right after show() without polling for it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return carousel() && section("identifier:discover_calm"); }, 10000));
        return root;
    }
    // Gives null while the hero view does not exist yet, which lets it serve as a polling
    // condition in show().
    HeroCarouselController* carousel() const
    {
        auto* view = harness->find<QQuickItem>("discoverHeroView");
        return view ? view->property("controller").value<HeroCarouselController*>() : nullptr;
    }
    QQuickItem* section(const QString& id) const { return harness->find<QQuickItem>("discoverSection_" + id); }
    DiscoverShelfState* shelfState(const QString& id) const
    {
        QQuickItem* item = section(id);
        return item ? item->property("shelfState").value<DiscoverShelfState*>() : nullptr;
    }
    // Hover goes to the active window; other tests' windows share the display, so ask again until this
    // one is.
    bool activate() const
    {
        // The activation request is asynchronous and may be lost to another window, so it is
        // repeated on each poll. The result is false when the window is still inactive after ten
        // seconds.
        return QTest::qWaitFor(
            [&] {
                if (!harness->window()->isActive())
                    harness->window()->requestActivate();
                return harness->window()->isActive();
            },
            10000);
    }
    // Reads the property from the root item, so a page that wraps DiscoverView has to expose
    // controlsState itself, as discoverWithDetail does with an alias.
    DiscoverShelfControlsState* controls() const { return harness->root()->property("controlsState").value<DiscoverShelfControlsState*>(); }
    // The first shelf whose row lies wholly inside the window and can move right, once reported.
    std::optional<std::pair<QString, QRectF>> shelfInWindow() const
    {
        std::optional<std::pair<QString, QRectF>> found;
        // Empty when none came in time.
        (void)QTest::qWaitFor(
            [&] {
                // The limits 0 and 800 are the top and bottom of the 1280 by 800 window that
                // show() opens. A row at 700 to 940 would be refused, since its centre at 820
                // could not be reached by the pointer. The id and frame are copied, so the result
                // stays valid when the shelves report again.
                for (const auto& [id, source] : controls()->sources())
                    if (source.showsRight && source.frame.top() >= 0 && source.frame.bottom() <= 800)
                        found = std::make_pair(id, source.frame);
                return found.has_value();
            },
            5000);
        return found;
    }
    QQuickItem* arrows(const QString& id) const { return harness->find<QQuickItem>("discoverShelfArrows_" + id); }
    void TearDown() override { harness.reset(); }
};

// The page with the detail page of the route the router pushes over it, as the window stacks them.
const char* discoverWithDetail = R"(
import QtQuick
import Lumaveil.App
Item {
    id: root
    required property DiscoverPageModel model
    required property DiscoverHeroMediaStore heroMediaStore
    property BrowserDestination detailDestination: null
    readonly property alias controlsState: page.controlsState
    DiscoverView {
        id: page
        anchors.fill: parent
        model: root.model
        heroMediaStore: root.heroMediaStore
        visible: root.detailDestination === null
    }
    Loader {
        anchors.fill: parent
        active: root.detailDestination !== null
        sourceComponent: BrowserDestinationView { destination: root.detailDestination }
    }
}
)";

} // namespace

TEST_F(DiscoverQuickFixture, AHeroSwipeSettlesAndRequestsThatPagesPreview)
{
    ASSERT_TRUE(show());
    HeroCarouselController* hero = carousel();
    // The carousel first aligns itself to its starting page. Advancing before that has ended would
    // mix the two movements.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hero->isAligning(); }, 5000));
    EXPECT_EQ(mediaStore->pendingPreviewAssetID(), "standard:pv0");
    hero->advance(1);
    // Both conditions are polled together because settling and asking for the preview need not
    // happen in the same turn. Page 0 goes with pv0, so one step forward must end at pv1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hero->settledIndex() == 1 && mediaStore->pendingPreviewAssetID() == "standard:pv1"; }, 5000));
    EXPECT_EQ(mediaStore->previewPlaybackController()->currentAssetID(), "standard:pv1");
    // The settled page is also recorded for restoration, which is what a later window reads to
    // reopen at the same hero page.
    EXPECT_EQ(world.restoration.heroItemID, "lv1");
    // The player is hosted by that page's media, under its thumbnail until the first frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return harness->find<QQuickItem>("discoverHeroPreviewPlayer") != nullptr; }, 5000));
}

TEST_F(DiscoverQuickFixture, ArrowClicksMoveTheirShelfOneCardAtATime)
{
    ASSERT_TRUE(show());
    DiscoverShelfState* calm = shelfState("identifier:discover_calm");
    ASSERT_TRUE(calm);
    const QString id = QStringLiteral("identifier:discover_calm");
    auto* controls = harness->root()->property("controlsState").value<DiscoverShelfControlsState*>();
    ASSERT_TRUE(controls);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controls->sources().contains(id); }, 5000)) << "the shelf can move right";
    EXPECT_TRUE(controls->visibleSourcesValue().isEmpty()) << "no arrows without a pointer over the shelf";

    // The host's pointer over the shelf shows its arrows (the shelf sits below the 545-point hero and
    // the first shelf).
    ASSERT_TRUE(QTest::qWaitFor([&] { return controls->sources().at(id).frame.y() > 800; }, 5000));
    const QRectF frame = controls->sources().at(id).frame;
    // Shelf frames are in window coordinates, while the pointer location is relative to the host,
    // so the host's origin is subtracted. The state adds it again when it looks for the hovered
    // shelf.
    controls->setPointerLocation(frame.center() - controls->hostGlobalOrigin());
    ASSERT_TRUE(QTest::qWaitFor([&] { return harness->find<QQuickItem>("discoverShelfArrows_" + id) != nullptr; }, 5000));
    for (int click = 1; click <= 2; ++click) {
        // The arrows are drawn again when the left one appears.
        QQuickItem* arrows = nullptr;
        const bool found = QTest::qWaitFor([&] { return (arrows = harness->find<QQuickItem>("discoverShelfArrows_" + id)) != nullptr; }, 5000);
        // Prints the state of the controls before the assertion ends the test: whether the shelf
        // is still reported, whether it counts as hovered and whether a pointer is known.
        if (!found) {
            std::fprintf(stderr, "sources %d hovered %s pointer %d visible %d\n", int(controls->sources().size()),
                qPrintable(controls->hoveredSectionIDText()), controls->pointerLocation().has_value(), int(controls->visibleSourcesValue().size()));
            for (const auto& [k, v] : controls->sources())
                std::fprintf(stderr, " %s %f %f %f %f %d %d\n", qPrintable(k), v.frame.x(), v.frame.y(), v.frame.width(), v.frame.height(),
                    v.showsLeft, v.showsRight);
        }
        ASSERT_TRUE(found);
        auto* right = arrows->findChild<QQuickItem*>("discoverShelfRightArrow");
        ASSERT_TRUE(right);
        QMetaObject::invokeMethod(right, "clicked");
        ASSERT_TRUE(QTest::qWaitFor([&] { return calm->targetIndex() == click; }, 5000)) << click;
    }
    EXPECT_EQ(model->commandSequence(), 2);
    auto* row = section(id)->property("row").value<QQuickItem*>();
    // Cards are 240 wide and 12 apart, a stride of 252, and the row starts 30 points before its
    // first card. Card 2 at the leading edge therefore means 2 * 252 - 30 = 474, with a point of
    // tolerance for the end of the animation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(row->property("contentX").toDouble() - (2 * 252 - 30)) < 1; }, 5000));

    controls->setPointerLocation(std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return harness->find<QQuickItem>("discoverShelfArrows_" + id) == nullptr; }, 5000));
}

TEST_F(DiscoverQuickFixture, LeavingAndReturningRestoresTheHeroPageAndLeadingCards)
{
    ASSERT_TRUE(show());
    HeroCarouselController* hero = carousel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hero->isAligning(); }, 5000));
    hero->advance(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hero->settledIndex() == 2; }, 5000));
    model->navigateShelf(QStringLiteral("identifier:discover_calm"), 1);
    model->navigateShelf(QStringLiteral("identifier:discover_calm"), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shelfState("identifier:discover_calm")->targetIndex() == 2; }, 5000));

    // The position is kept under the shelf's route, not its section identifier, and names the
    // leading card, not an index: index 2 of this shelf is lv22.
    EXPECT_EQ(world.restoration.shelfScrolledIDs.at(QStringLiteral("route:/search/calm")), "lv22");
    // The second window gets a new model, so the values below can come only from
    // world.restoration.
    ASSERT_TRUE(show());
    EXPECT_EQ(carousel()->currentIndex(), 2);
    DiscoverShelfState* calm = shelfState("identifier:discover_calm");
    EXPECT_EQ(calm->targetIndex(), 2);
    auto* row = section("identifier:discover_calm")->property("row").value<QQuickItem*>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(row->property("contentX").toDouble() - (2 * 252 - 30)) < 1; }, 5000));
    // While the restoring scroll runs, the shelf ignores reports of visible cards. It has to end,
    // or later scrolling would not be recorded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calm->isRestoringInitialScroll(); }, 5000));
}

TEST_F(DiscoverQuickFixture, APullPastTheTopRefreshesTheCatalog)
{
    ASSERT_TRUE(show());
    QQuickWindow* window = harness->window();
    const QPoint start(640, 620);
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    // Thirty moves of 10 points, 5 ms apart, make a gradual drag down of 300 points. It ends at y
    // 920, below the window, which works because the events are sent straight to the window.
    for (int dy = 10; dy <= 300; dy += 10)
        QTest::mouseMove(window, start + QPoint(0, dy), 5);
    QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(0, 300), 5);
    // The list is searched for this exact entry, so other requests recorded earlier do not matter;
    // force: true is part of what must match.
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.requests.contains("synchronizeCatalog(force: true)@0"); }, 5000))
        << world.requests.join(' ').toStdString();
}

TEST_F(DiscoverQuickFixture, ArrowsShowOnlyWhileThePointerIsOverTheirShelf)
{
    ASSERT_TRUE(show());
    ASSERT_TRUE(activate());
    const auto shelf = shelfInWindow();
    ASSERT_TRUE(shelf) << "a shelf that can move right is laid out inside the window";
    const auto& [id, frame] = *shelf;
    QQuickWindow* window = harness->window();

    // Moves the pointer to a point until the arrows' presence equals the wanted state, so one
    // helper covers both entering and leaving.
    const auto hoverUntil = [&](QPoint at, bool shown) {
        return tovrani::QuickHarness::hoverUntil(window, at, [&] { return (arrows(id) != nullptr) == shown; });
    };
    // The hero is 545 points high, so y 200 lies well inside it and gives the test a start with no
    // shelf hovered.
    QTest::mouseMove(window, QPoint(640, 200));
    QCoreApplication::processEvents();
    EXPECT_FALSE(arrows(id)) << "the pointer over the hero shows no arrows";

    // In: the hovered shelf's arrows, the right one only at the start.
    ASSERT_TRUE(hoverUntil(frame.center().toPoint(), true));
    EXPECT_EQ(controls()->visibleSourcesValue().size(), 1);
    auto* right = arrows(id)->findChild<QQuickItem*>("discoverShelfRightArrow");
    auto* left = arrows(id)->findChild<QQuickItem*>("discoverShelfLeftArrow");
    ASSERT_TRUE(right && left);
    EXPECT_TRUE(right->isVisible());
    // The left arrow exists as an item even at the row's start; what changes is its visibility, so
    // finding it proves nothing.
    EXPECT_FALSE(left->isVisible());

    // Out again, above the row (the shelf's own title) and then over the hero: none.
    ASSERT_TRUE(hoverUntil(QPoint(int(frame.center().x()), int(frame.top()) - 30), false));
    ASSERT_TRUE(hoverUntil(frame.center().toPoint(), true)) << "back in";
    ASSERT_TRUE(hoverUntil(QPoint(640, 200), false));
    EXPECT_TRUE(controls()->visibleSourcesValue().isEmpty());
}

TEST_F(DiscoverQuickFixture, TheStallMonitorStartsOnceThePageIsOnScreen)
{
    // The main thread waits for the whole first frame of a new window: that is the launch, not a stall.
    world.makeDiagnostics(QStringLiteral("diagnoseDiscover"));
    // This model has appeared but has no window, which separates the two conditions: appear()
    // alone must not start the monitor.
    DiscoverPageModel offScreen(*world.diagnostics, world.restoration, world.clock);
    offScreen.setViewModel(new DiscoverViewModel(world.services(), &offScreen));
    offScreen.appear();
    DiscoverWorld::settle();
    EXPECT_FALSE(world.diagnostics->isMonitorStarted());

    show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->isOnScreen(); }, 10000));
    EXPECT_TRUE(world.diagnostics->isMonitorStarted());
    // value(0) yields an empty string when nothing was logged, so a missing line fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(world.diagnosticsLines.value(0), "[DiscoverPerfDiagnostics] started mode=diagnoseDiscover");
}

TEST_F(DiscoverQuickFixture, ACardClickOpensItsDetailPage)
{
    // The detail services are installed before the click, because the destination created by the
    // route change needs them to load its page.
    detailtest::DetailWorld detail;
    DetailServices::install(detail.services());
    QObject* root = show(discoverWithDetail);
    ASSERT_TRUE(root);
    std::unique_ptr<BrowserDestination> destination;
    // Plays the window's part: a pushed route becomes a destination, and setting it hides the
    // Discover page and activates the loader. With root as the context object, the connection ends
    // when the window's items are destroyed.
    QObject::connect(&world.router, &Router::browserRouteChanged, root, [&] {
        if (world.router.browserRoute().isEmpty())
            return;
        destination = std::make_unique<BrowserDestination>(world.router.browserRoute().last());
        root->setProperty("detailDestination", QVariant::fromValue(destination.get()));
    });
    ASSERT_TRUE(activate());
    const auto shelf = shelfInWindow();
    ASSERT_TRUE(shelf);
    const QString sectionID = shelf->first;
    // The shelf's second card, clicked with the real pointer (which first promotes it).
    DiscoverShelfState* state = shelfState(sectionID);
    // The second card is used below, so a shelf with a single card would make at(1) invalid.
    ASSERT_TRUE(state && state->itemIDs().size() > 1);
    const QString lumaveilID = state->itemIDs().at(1);
    QQuickItem* card = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (card = harness->find<QQuickItem>("discoverCard_" + lumaveilID)) != nullptr; }, 5000));
    const QPoint centre = card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint();
    QTest::mouseMove(harness->window(), centre);
    QTest::mouseClick(harness->window(), Qt::LeftButton, {}, centre);

    ASSERT_TRUE(QTest::qWaitFor([&] { return world.router.depth() == 1; }, 5000));
    const BrowserRoute route = world.router.browserRoute().last();
    EXPECT_EQ(BrowserDestination::pageKind(route), "lumaveilDetail");
    const LumaveilDetailSequence* sequence = route.sequence();
    ASSERT_TRUE(sequence) << "the shelf's cards as a sequence";
    EXPECT_EQ(sequence->selectedLumaveilID(), lumaveilID);
    // The sequence carries the whole shelf, not just the clicked card, so the detail page can step
    // through its neighbours.
    EXPECT_EQ(int(sequence->lumaveils().size()), state->itemIDs().size());

    // The detail page shows that record.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QuickHarness::isShown(harness->find<QQuickItem>("detailHeroTitle")); }, 10000));
    // The title is built from the digits after the two-letter prefix: lv5 is shown as "Lumaveil
    // 5".
    EXPECT_EQ(QQmlProperty::read(harness->find<QQuickItem>("detailHeroTitle"), "text").toString(), "Lumaveil " + lumaveilID.mid(2));
    EXPECT_FALSE(QuickHarness::isShown(harness->find<QQuickItem>("discoverView")));
    // The window still points to the destination, a local that dies at the end of this body and so
    // before TearDown runs. Closing it here also lets the detail services be removed after their
    // page is gone.
    harness.reset();
    DetailServices::install(std::nullopt);
}
