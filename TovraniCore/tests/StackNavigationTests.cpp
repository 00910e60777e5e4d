/*
 * Checks how a stack of pages follows its list of routes, with animation time moved by hand. A
 * change to the navigator's routes is published, the controller applies it under a new animation
 * ID, and the transition then advances when a test steps the driver. Tests therefore wait for the
 * ID first and step afterwards; the first list has ID 1, so the first change after make() is
 * waited for as 2. Wrappers are kept for the routes in the stack, but outside a transition just
 * the top one is attached.
 */
#include "NavigationTestSupport.h"

#include "TovraniCore/Navigation/StackNavigationController.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace tovrani;
using namespace navtest;

namespace {

// The threaded render loop installs an animation driver of its own for the whole process, which would
// take the stack's transitions out of the test's hands; the basic loop leaves animations to the driver
// installed. Set before the application object exists.
const bool basicRenderLoop = [] {
    // A render loop chosen from outside is kept.
    if (qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "basic");
    // The value has no meaning; the constant exists so that its initializer runs during static
    // initialization.
    return true;
}();

constexpr double pageWidth = 800;

// A stack of Page routes in a window; every page is a plain item titled by its route's name.
class StackNavigationTest : public ::testing::Test {
protected:
    // No wait is needed afterwards: the first list is applied without animation and can be checked
    // at once.
    void make(Routes routes)
    {
        coordinator = std::make_unique<StackNavigationCoordinator>(std::move(routes), [this](NavigationRouter& router) {
            router.navigationDestination<Page>([this](const Page& p) {
                auto* item = new QQuickItem;
                item->setProperty("title", p.name);
                item->setObjectName(p.name);
                // Counts builds per name, which tells a reused page from a rebuilt one.
                ++built[p.name];
                return item;
            });
        });
        controller()->setParentItem(window.contentItem());
        controller()->setSize(QSizeF(pageWidth, 600));
    }
    StackNavigationController* controller() const { return coordinator->controller(); }
    // Names in stacking order, the bottom page first.
    QStringList attachedPages() const
    {
        QStringList names;
        for (auto* wrapper : controller()->attachedWrappers())
            names << wrapper->viewController()->objectName();
        return names;
    }
    // Gives null for a page that is not attached, even if the stack still keeps a wrapper for it.
    StackWrapperViewController* attached(const QString& name) const
    {
        for (auto* wrapper : controller()->attachedWrappers())
            if (wrapper->viewController()->objectName() == name)
                return wrapper;
        return nullptr;
    }
    // Waits for the update of the latest publication.
    void waitForUpdate(int animationID) const { NAV_WAIT_EQ(controller()->animationID(), animationID, 2000); }

    // The window first: the render loop it makes installs an animation driver of its own.
    QQuickWindow window;
    ManualAnimationDriver animations;
    // Destroyed before the driver and the window, so the controller does not outlive what it runs
    // in.
    std::unique_ptr<StackNavigationCoordinator> coordinator;
    QHash<QString, int> built;
};

TEST_F(StackNavigationTest, TheFirstListIsShownWithoutAnimation)
{
    make(pages({"R", "A"}));
    EXPECT_EQ(attachedPages(), QStringList{QStringLiteral("A")});
    EXPECT_EQ(attached(QStringLiteral("A"))->x(), 0);
    EXPECT_FALSE(attached(QStringLiteral("A"))->shadeView()->parentItem());
    // Both routes have wrappers although A alone is attached. The index counts from 0, so A, the
    // second route, has index 1.
    EXPECT_EQ(controller()->wrappers().size(), 2u);
    auto* item = controller()->navigationItem();
    EXPECT_EQ(item->title(), QStringLiteral("A"));
    EXPECT_EQ(item->index(), 1);
    EXPECT_TRUE(item->hasBackAction());
}

TEST_F(StackNavigationTest, PushSlidesTheNewPageOverAShadedPageAndLeavesOnlyItsPageWithABackActionThatPops)
{
    make(pages({"R"}));
    auto* item = controller()->navigationItem();
    EXPECT_FALSE(item->hasBackAction());
    EXPECT_EQ(item->index(), 0);

    // The signal's first argument is the animation ID, the second tells whether this completion
    // ended the transition.
    QSignalSpy completed(controller(), &StackNavigationController::transitionCompleted);
    coordinator->push(page("A"));
    waitForUpdate(2);
    auto* a = attached(QStringLiteral("A"));
    auto* r = attached(QStringLiteral("R"));
    ASSERT_TRUE(a && r);
    EXPECT_EQ(attachedPages(), (QStringList{QStringLiteral("R"), QStringLiteral("A")})); // A above R
    // Hardly any animation time has passed, so A is still in the right half, beyond 400 of 800.
    EXPECT_GT(a->x(), 0.5 * pageWidth);
    EXPECT_EQ(r->shadeView()->parentItem(), r);
    EXPECT_EQ(item->transitionDirection(), NavigationItem::Edge::trailing);
    EXPECT_EQ(item->title(), QStringLiteral("A"));
    EXPECT_EQ(item->index(), 1);
    EXPECT_TRUE(item->hasBackAction());

    const int took = animations.stepUntil([&] { return !completed.isEmpty(); });
    EXPECT_GT(took, 0);
    EXPECT_LE(took, 360);
    ASSERT_EQ(completed.size(), 1);
    EXPECT_EQ(completed.first().at(1).toBool(), true);
    EXPECT_EQ(attachedPages(), QStringList{QStringLiteral("A")});
    EXPECT_EQ(a->x(), 0);
    // R is detached but its wrapper is kept, parked a quarter of the width to the left: -0.25 *
    // 800 = -200. The pop below starts from there.
    EXPECT_DOUBLE_EQ(r->x(), -0.25 * pageWidth);
    EXPECT_FALSE(r->shadeView()->parentItem());

    // Goes through the navigation item, as the toolbar's button does, and must take A off the
    // navigator's routes.
    item->goBack();
    waitForUpdate(3);
    EXPECT_EQ(attachedPages(), (QStringList{QStringLiteral("R"), QStringLiteral("A")})); // R below A
    // R comes back from -0.25 w under its shade, which fades out; A leaves towards w.
    EXPECT_DOUBLE_EQ(r->x(), -0.25 * pageWidth);
    EXPECT_EQ(r->shadeView()->parentItem(), r);
    // Passes no time, so the shade can be checked at its full starting opacity before the next
    // step fades it.
    animations.step(0);
    EXPECT_EQ(r->shadeView()->opacity(), 1);
    animations.step(100);
    EXPECT_GT(a->x(), 0);
    EXPECT_LT(r->shadeView()->opacity(), 1);
    EXPECT_EQ(item->transitionDirection(), NavigationItem::Edge::leading);
    EXPECT_FALSE(item->hasBackAction());
    EXPECT_EQ(item->index(), 0);
    EXPECT_EQ(coordinator->navigator()->routes(), pages({"R"}));
    EXPECT_LE(animations.stepUntil([&] { return completed.size() == 2; }), 360);
    EXPECT_EQ(attachedPages(), QStringList{QStringLiteral("R")});
    EXPECT_EQ(attached(QStringLiteral("R"))->x(), 0);
    EXPECT_EQ(controller()->wrappers().size(), 1u);
    // R was reused for the pop: its page was built once in the whole test.
    EXPECT_EQ(built.value(QStringLiteral("R")), 1);
}

TEST_F(StackNavigationTest, APushMidTransitionStartsFromOnScreenPositionsAndTheFirstCompletionDoesNothing)
{
    make(pages({"R"}));
    QSignalSpy completed(controller(), &StackNavigationController::transitionCompleted);
    coordinator->push(page("A"));
    waitForUpdate(2);
    auto* a = attached(QStringLiteral("A"));
    ASSERT_TRUE(a);
    // Stops once A is left of 720, clearly inside the window and still moving.
    animations.stepUntil([&] { return a->x() < 0.9 * pageWidth; });
    const double midway = a->x();
    ASSERT_GT(midway, 0);
    ASSERT_LT(midway, pageWidth);
    ASSERT_TRUE(completed.isEmpty());

    coordinator->push(page("B"));
    waitForUpdate(3);
    // Exact equality is meant: the new transition takes A's current x as its start, so A neither
    // jumps to 0 nor back to 800.
    EXPECT_EQ(a->x(), midway) << "A jumped instead of going on from where it was";
    auto* b = attached(QStringLiteral("B"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->x(), pageWidth);
    animations.step(10);
    EXPECT_LT(a->x(), midway); // on its way to -0.25 w
    EXPECT_GT(a->x(), -0.25 * pageWidth);

    // The first transaction ends first: nothing happens.
    animations.stepUntil([&] { return !completed.isEmpty(); });
    ASSERT_EQ(completed.size(), 1);
    // This is the completion of push 2, overtaken by push 3. It reports false and must not detach
    // anything, since R and A are still part of the running transition.
    EXPECT_EQ(completed.first().at(0).toInt(), 2);
    EXPECT_FALSE(completed.first().at(1).toBool());
    EXPECT_EQ(attachedPages(), (QStringList{QStringLiteral("R"), QStringLiteral("A"), QStringLiteral("B")}));

    // The completion of the latest transition does the cleanup and leaves B alone attached.
    animations.stepUntil([&] { return completed.size() == 2; });
    ASSERT_EQ(completed.size(), 2);
    EXPECT_TRUE(completed.last().at(1).toBool());
    EXPECT_EQ(attachedPages(), QStringList{QStringLiteral("B")});
    EXPECT_EQ(b->x(), 0);
    EXPECT_DOUBLE_EQ(a->x(), -0.25 * pageWidth);
    EXPECT_EQ(controller()->navigationItem()->index(), 2);
}

TEST_F(StackNavigationTest, ARouteAtAnotherPositionGetsANewPageAndAPopTransition)
{
    make(pages({"R", "A", "B"}));
    auto* oldB = attached(QStringLiteral("B"));
    ASSERT_TRUE(oldB);
    QSignalSpy completed(controller(), &StackNavigationController::transitionCompleted);

    // B moves from index 2 to index 1. A page belongs to a route at a position, so B is built a
    // second time instead of being moved.
    coordinator->navigator()->setRoutes(pages({"R", "B"}));
    waitForUpdate(2);
    EXPECT_EQ(built.value(QStringLiteral("B")), 2);
    const auto wrappers = controller()->wrappers();
    ASSERT_EQ(wrappers.size(), 2u);
    EXPECT_NE(wrappers[1], oldB);
    // The new page of B comes in below the old one from -0.25 w.
    const auto attachedNow = controller()->attachedWrappers();
    // Two wrappers for the same route are attached at once, the new one at the bottom. The shorter
    // list makes this a pop, so the old page leaves above the new one.
    ASSERT_EQ(attachedNow.size(), 2u);
    EXPECT_EQ(attachedNow[0], wrappers[1]);
    EXPECT_EQ(attachedNow[1], oldB);
    EXPECT_LT(wrappers[1]->x(), 0);
    EXPECT_EQ(controller()->navigationItem()->transitionDirection(), NavigationItem::Edge::leading);

    animations.stepUntil([&] { return !completed.isEmpty(); });
    ASSERT_EQ(completed.size(), 1);
    EXPECT_EQ(controller()->attachedWrappers(), std::vector<StackWrapperViewController*>{wrappers[1]});
    EXPECT_EQ(wrappers[1]->x(), 0);
}

TEST_F(StackNavigationTest, AnEmptyListDetachesEveryPageAndClearsTheItem)
{
    make(pages({"R", "A"}));
    coordinator->navigator()->assignRoutes({});
    // No animation step follows: with no page to move to, everything is detached by the update
    // itself.
    waitForUpdate(2);
    EXPECT_TRUE(controller()->attachedWrappers().empty());
    auto* item = controller()->navigationItem();
    EXPECT_FALSE(item->hasTitle());
    EXPECT_FALSE(item->index());
    EXPECT_FALSE(item->hasBackAction());
}

TEST_F(StackNavigationTest, PagesReachTheirStacksNavigator)
{
    make(pages({"R"}));
    auto* r = attached(QStringLiteral("R"));
    ASSERT_TRUE(r);
    EXPECT_EQ(stackNavigator(r->viewController()), coordinator->navigator());
    QQuickItem loose;
    // An item outside any stack has no navigator, so callers get null.
    EXPECT_EQ(stackNavigator(&loose), nullptr);
}

} // namespace
