/*
 * Checks items that act on the window or the scrolling around them. The first test moves a
 * WindowConfigurator and a WindowAccessor between two windows by changing their parent item, and
 * compares the windows each callback received. The second sends wheel events through a window to a
 * ScrollGestureView lying on a Flickable, and checks that its callback and signal see them while
 * the Flickable stays put.
 */
#include "TovraniCore/Views/WindowAccessor.h"

#include "Testing/QuickTest.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovrani;

TEST(WindowBridgeTest, ConfiguratorRunsOnceAndAccessorFollowsEveryMove)
{
    QuickHarness harness;
    QObject* root = harness.loadData("import QtQuick\nItem {}\n", {}, {100, 100});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    QQuickWindow other;

    WindowConfigurator configurator;
    WindowAccessor accessor;
    QList<QQuickWindow*> configured;
    QList<QQuickWindow*> bound;
    configurator.setConfigurator([&](QQuickWindow* window) { configured.append(window); });
    accessor.setWindowBinding([&](QQuickWindow* window) { bound.append(window); });
    // Not in a window yet: nothing.
    EXPECT_TRUE(configured.isEmpty());

    configurator.setParentItem(harness.rootItem());
    accessor.setParentItem(harness.rootItem());
    configurator.setParentItem(nullptr);
    accessor.setParentItem(nullptr);
    configurator.setParentItem(other.contentItem());
    accessor.setParentItem(other.contentItem());
    // Both items went through the harness window, no window and then other. The configurator's
    // callback ran for the first window and stayed silent for the second, while the accessor's
    // also reported the stretch without a window as nullptr.
    EXPECT_EQ(configured, QList<QQuickWindow*>({harness.window()}));
    EXPECT_TRUE(configurator.didRun());
    EXPECT_EQ(bound, QList<QQuickWindow*>({harness.window(), nullptr, &other}));
    EXPECT_EQ(accessor.hostWindow(), &other);
    // The callbacks write to lists declared after the items, so the lists are destroyed first.
    // Detaching here lets a last report arrive while they still exist.
    accessor.setParentItem(nullptr);
    configurator.setParentItem(nullptr);
}

TEST(WindowBridgeTest, ScrollGestureViewSwallowsEveryScroll)
{
    QuickHarness harness;
    QObject* root = harness.loadData(R"(
import QtQuick
import Tovrani.Core
Flickable {
    objectName: "behind"
    contentWidth: 100; contentHeight: 1000
    ScrollGestureView { objectName: "gesture"; width: 100; height: 100 }
}
)",
        {}, {100, 100});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    auto* gesture = harness.find<ScrollGestureView>(QStringLiteral("gesture"));
    ASSERT_TRUE(gesture);
    int actions = 0;
    gesture->setScrollAction([&](const QWheelEvent&) { ++actions; });
    QSignalSpy scrolled(gesture, &ScrollGestureView::scrolled);
    for (Qt::ScrollPhase phase : {Qt::ScrollBegin, Qt::ScrollUpdate, Qt::ScrollMomentum}) {
        QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(0, -30), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, phase, false);
        QCoreApplication::sendEvent(harness.window(), &wheel);
    }
    EXPECT_EQ(actions, 3);
    EXPECT_EQ(scrolled.count(), 3);
    // The content is 1000 high in a window of 100, so there was room to scroll; contentY still at
    // 0 shows that no event got through.
    EXPECT_EQ(root->property("contentY").toReal(), 0.0);
    EXPECT_TRUE(gesture->activeFocusOnTab());
}
