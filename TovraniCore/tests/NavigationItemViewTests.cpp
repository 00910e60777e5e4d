/*
 * Shows a NavigationItem in the NavigationItemView component and checks the title and back button
 * while the item is changed from C++. The fixture loads the view and finds both controls by object
 * name before a test body runs. Changes reach the controls through the event loop, so the checks
 * wait up to two seconds, except in the last test, which moves animation time by hand.
 */
#include "NavigationTestSupport.h"

#include "Testing/QuickTest.h"
#include "TovraniCore/Navigation/NavigationItem.h"

#include <gtest/gtest.h>

using namespace tovrani;

namespace {

class NavigationItemViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(harness.loadModule(QStringLiteral("Tovrani.Core"), QStringLiteral("NavigationItemView"),
            {{QStringLiteral("item"), QVariant::fromValue<QObject*>(&item)}}, QSize(400, 52)))
            << harness.errors().toStdString();
        title = harness.find<QQuickItem>(QStringLiteral("navigationTitle"));
        back = harness.find<QQuickItem>(QStringLiteral("navigationBackButton"));
        ASSERT_TRUE(title && back);
    }
    QString shownTitle() const { return title->property("text").toString(); }

    // Declared before the harness and so destroyed after it, because the harness is given a raw
    // pointer to this item.
    NavigationItem item;
    QuickHarness harness;
    QQuickItem* title = nullptr;
    QQuickItem* back = nullptr;
};

TEST_F(NavigationItemViewTest, ATitleShowsOneTurnAfterItWasSetAndABackActionBringsTheButton)
{
    EXPECT_FALSE(back->isVisible());
    item.setTitle(QStringLiteral("Library"));
    item.setIndex(0);
    EXPECT_EQ(shownTitle(), QString()); // not yet: the label follows one turn later
    NAV_WAIT_EQ(shownTitle(), QStringLiteral("Library"), 2000);
    NAV_WAIT_TRUE(title->opacity() == 1, 2000);

    int backs = 0;
    item.setBackAction([&] { ++backs; });
    NAV_WAIT_TRUE(back->isVisible() && back->opacity() == 1, 2000);
    QMetaObject::invokeMethod(back, "clicked");
    EXPECT_EQ(backs, 1);

    // Hidden titles keep the back button.
    item.setHidden(true);
    NAV_WAIT_TRUE(title->opacity() == 0, 2000);
    EXPECT_TRUE(back->isVisible());
}

TEST_F(NavigationItemViewTest, TheSameTitleAtANewIndexStillRunsTheTransition)
{
    item.setTitle(QStringLiteral("Wallpaper"));
    item.setIndex(1);
    NAV_WAIT_TRUE(shownTitle() == QStringLiteral("Wallpaper") && title->opacity() == 1, 2000);
    // Installed only once the first title has settled: from here on time stands still between
    // steps, and the wait above needs it to run.
    navtest::ManualAnimationDriver animations;
    item.setTransitionDirection(NavigationItem::Edge::trailing);
    item.setIndex(2);
    // The title comes in again: it starts transparent and right of its place.
    animations.step(0);
    // Steps of 0 ms run queued work without moving time, so the transition is caught at its start.
    animations.step(0);
    EXPECT_LT(title->opacity(), 1);
    EXPECT_GT(title->x(), 8);
    const int took = animations.stepUntil([&] { return title->opacity() == 1 && title->x() == 8; });
    // Time is counted in steps of 10 ms, so 220 allows 22 steps. A transition that never ended
    // would give 1000 and fail here.
    EXPECT_LE(took, 220);
    EXPECT_EQ(shownTitle(), QStringLiteral("Wallpaper"));
}

} // namespace
