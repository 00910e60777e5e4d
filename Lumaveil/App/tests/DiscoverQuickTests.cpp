// The Discover page's gestures in a window: hero swipes, shelf arrows, restoration, pull-to-refresh.
#include "DiscoverTestSupport.h"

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

const char* discoverPage = R"(
import QtQuick
import Lumaveil.App
DiscoverView {}
)";

struct DiscoverQuickFixture : ::testing::Test {
    DiscoverWorld world;
    std::unique_ptr<DiscoverPageModel> model;
    std::unique_ptr<DiscoverHeroMediaStore> mediaStore;
    std::unique_ptr<QuickHarness> harness;

    void SetUp() override
    {
        world.makeDiagnostics(QString());
        world.seed(catalog(standardPages()));
    }
    QObject* show()
    {
        harness.reset();
        model = std::make_unique<DiscoverPageModel>(*world.diagnostics, world.restoration, world.clock);
        model->setViewModel(new DiscoverViewModel(world.services(), model.get()));
        mediaStore = std::make_unique<DiscoverHeroMediaStore>(world.heroServices());
        harness = std::make_unique<QuickHarness>();
        QObject* root = harness->loadData(
            discoverPage, {{"model", QVariant::fromValue(model.get())}, {"heroMediaStore", QVariant::fromValue(mediaStore.get())}}, {1280, 800});
        EXPECT_TRUE(root) << harness->errors().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return carousel() && section("identifier:discover_calm"); }, 10000));
        return root;
    }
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
    void TearDown() override { harness.reset(); }
};

} // namespace

TEST_F(DiscoverQuickFixture, AHeroSwipeSettlesAndRequestsThatPagesPreview)
{
    ASSERT_TRUE(show());
    HeroCarouselController* hero = carousel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hero->isAligning(); }, 5000));
    EXPECT_EQ(mediaStore->pendingPreviewAssetID(), "standard:pv0");
    hero->advance(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hero->settledIndex() == 1 && mediaStore->pendingPreviewAssetID() == "standard:pv1"; }, 5000));
    EXPECT_EQ(mediaStore->previewPlaybackController()->currentAssetID(), "standard:pv1");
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
    controls->setPointerLocation(frame.center() - controls->hostGlobalOrigin());
    ASSERT_TRUE(QTest::qWaitFor([&] { return harness->find<QQuickItem>("discoverShelfArrows_" + id) != nullptr; }, 5000));
    for (int click = 1; click <= 2; ++click) {
        // The arrows are drawn again when the left one appears.
        QQuickItem* arrows = nullptr;
        const bool found = QTest::qWaitFor([&] { return (arrows = harness->find<QQuickItem>("discoverShelfArrows_" + id)) != nullptr; }, 5000);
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

    EXPECT_EQ(world.restoration.shelfScrolledIDs.at(QStringLiteral("route:/search/calm")), "lv22");
    ASSERT_TRUE(show());
    EXPECT_EQ(carousel()->currentIndex(), 2);
    DiscoverShelfState* calm = shelfState("identifier:discover_calm");
    EXPECT_EQ(calm->targetIndex(), 2);
    auto* row = section("identifier:discover_calm")->property("row").value<QQuickItem*>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(row->property("contentX").toDouble() - (2 * 252 - 30)) < 1; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calm->isRestoringInitialScroll(); }, 5000));
}

TEST_F(DiscoverQuickFixture, APullPastTheTopRefreshesTheCatalog)
{
    ASSERT_TRUE(show());
    QQuickWindow* window = harness->window();
    const QPoint start(640, 620);
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    for (int dy = 10; dy <= 300; dy += 10)
        QTest::mouseMove(window, start + QPoint(0, dy), 5);
    QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(0, 300), 5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.requests.contains("synchronizeCatalog(force: true)@0"); }, 5000))
        << world.requests.join(' ').toStdString();
}
