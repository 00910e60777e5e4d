/*
 * Sends synthetic mouse, wheel and pinch events to a window and checks what the interaction views
 * report through their signals. Most tests load a view with chosen options and a drag threshold,
 * attach signal spies before sending anything, and then compare argument values. Reported
 * locations have their origin at the bottom left, while window positions count down from the top,
 * so the expected y values are flipped. The last test covers the tapping view, whose handlers
 * write into properties of the root item that C++ reads back.
 */
#include "TovraniCore/Pointer/InteractionView.h"

#include "Testing/QuickTest.h"

#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovrani;

namespace {

// A 200 x 100 interaction view at the window's origin.
InteractionView* loadView(QuickHarness& harness, const QByteArray& options, qreal threshold)
{
    // `options` is pasted in as QML source, so it must be a valid expression there. The view is
    // smaller than the 400 × 300 window, which leaves room for releases outside it. A null result
    // means loading failed, and callers then print the harness errors.
    const QByteArray qml = "import QtQuick\nimport Tovrani.Core\nItem {\n InteractionView { objectName: \"view\"; width: 200; height: 100; options: "
                           + options + "; dragThreshold: " + QByteArray::number(threshold) + " }\n}\n";
    if (!harness.loadData(qml, {}, {400, 300}))
        return nullptr;
    return harness.find<InteractionView>(QStringLiteral("view"));
}

} // namespace

TEST(InteractionViewTest, DragReportsStartOnceTheThresholdIsTravelled)
{
    QuickHarness harness;
    InteractionView* view = loadView(harness, "InteractionView.MouseDown | InteractionView.MouseDragged", 5);
    ASSERT_TRUE(view) << harness.errors().toStdString();
    QSignalSpy drags(view, &InteractionView::mouseDragged);
    QSignalSpy presses(view, &InteractionView::mouseDown);
    QQuickWindow* window = harness.window();
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(10, 10));
    // This step alone stays under the threshold of 5. After the next one the straight distance
    // from the press is still only about 4.47, but the horizontal and vertical steps add up to 2 +
    // 2 + 2 = 6, and one drag is expected.
    QTest::mouseMove(window, QPoint(12, 10));
    QTest::mouseMove(window, QPoint(14, 12));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(14, 12));
    ASSERT_EQ(presses.count(), 1);
    // Press at (10, 10) in a 100-point-high view: bottom-left origin.
    EXPECT_EQ(presses.at(0).at(0).toPointF(), QPointF(10, 90));
    ASSERT_EQ(drags.count(), 1);
    // Both values hold only the move that crossed the threshold, from (12, 10) to (14, 12), not
    // the (4, 2) since the press. They keep y growing downwards, while the location is flipped:
    // 100 − 12 = 88.
    EXPECT_EQ(drags.at(0).at(1).toPointF(), QPointF(2, 2));
    EXPECT_EQ(drags.at(0).at(2).toPointF(), QPointF(2, 2));
    EXPECT_EQ(drags.at(0).at(0).toPointF(), QPointF(14, 88));
    EXPECT_TRUE(view->isDragging());
    // No mouse-up option: the release is not reported, and the next press ends the dragging state.
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(view->isDragging());
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(20, 20));
}

TEST(InteractionViewTest, ZeroThresholdReportsEveryDragFromItsOwnDelta)
{
    QuickHarness harness;
    InteractionView* view = loadView(harness, "InteractionView.MouseDown | InteractionView.MouseDragged | InteractionView.MouseUp", 0);
    ASSERT_TRUE(view) << harness.errors().toStdString();
    QSignalSpy drags(view, &InteractionView::mouseDragged);
    QSignalSpy releases(view, &InteractionView::mouseUp);
    QQuickWindow* window = harness.window();
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(window, QPoint(53, 50));
    QTest::mouseMove(window, QPoint(53, 54));
    // The release outside the view (after a drag there) is still reported.
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(300, 250));
    // Two moves plus the jump to (300, 250) that comes with the release.
    ASSERT_EQ(drags.count(), 3);
    EXPECT_EQ(drags.at(0).at(2).toPointF(), QPointF(3, 0));
    // This argument adds up the moves: (3, 0) followed by (0, 4) gives (3, 4).
    EXPECT_EQ(drags.at(1).at(2).toPointF(), QPointF(3, 4));
    EXPECT_EQ(releases.count(), 1);
}

TEST(InteractionViewTest, ScrollIsNormalisedAndDisabledViewsStaySilent)
{
    QuickHarness harness;
    InteractionView* view = loadView(harness, "InteractionView.MouseDown | InteractionView.ScrollWheel", 0);
    ASSERT_TRUE(view) << harness.errors().toStdString();
    // Neither hover nor movement asked for: no tracking.
    EXPECT_FALSE(view->isTracking());
    QSignalSpy scrolls(view, &InteractionView::scroll);
    QSignalSpy presses(view, &InteractionView::mouseDown);
    // Only the pixel delta is set, as a touchpad would send it. The expected value is a share of
    // the view's size: 50 / 200 = 0.25.
    QWheelEvent wheel(QPointF(100, 50), QPointF(100, 50), QPoint(50, 0), QPoint(0, 0), Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false);
    QCoreApplication::sendEvent(harness.window(), &wheel);
    ASSERT_EQ(scrolls.count(), 1);
    EXPECT_EQ(scrolls.at(0).at(0).toPointF(), QPointF(0.25, 0));
    EXPECT_EQ(scrolls.at(0).at(1).toInt(), int(InteractionView::Changed));

    view->setInteractionEnabled(false);
    QCoreApplication::sendEvent(harness.window(), &wheel);
    // The click lands inside the view and `MouseDown` is among its options, so only the disabled
    // state can keep it silent.
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(scrolls.count(), 1);
    EXPECT_EQ(presses.count(), 0);
}

TEST(InteractionViewTest, MagnifyReportsALocationNormalisedToTheView)
{
    QuickHarness harness;
    InteractionView* view = loadView(harness, "InteractionView.Magnify", 0);
    ASSERT_TRUE(view) << harness.errors().toStdString();
    QSignalSpy magnifications(view, &InteractionView::magnify);
    const auto pinch = [&](QPointF at) {
        // The same point serves as local and scene position, which holds because the event goes to
        // the window itself. The value 0.25 is the magnification expected as the signal's first
        // argument.
        QNativeGestureEvent event(
            Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, at, at, harness.window()->mapToGlobal(at), 0.25, QPointF(), 1);
        QCoreApplication::sendEvent(harness.window(), &event);
    };
    pinch(QPointF(100, 50));
    pinch(QPointF(199, 1));
    ASSERT_EQ(magnifications.count(), 2);
    EXPECT_EQ(magnifications.at(0).at(0).toReal(), 0.25);
    EXPECT_EQ(magnifications.at(0).at(2).toPointF(), QPointF(0, 0));
    const QPointF corner = magnifications.at(1).at(2).toPointF();
    // The centre is (0, 0) and the edges are ±1 with y pointing up: (199 − 100) / 100 = 0.99 and
    // (50 − 1) / 50 = 0.98, hence the small tolerances.
    EXPECT_NEAR(corner.x(), 1.0, 0.02);
    EXPECT_NEAR(corner.y(), 1.0, 0.03);
}

TEST(InteractionViewTest, InteractiveViewTapsOnRelease)
{
    QuickHarness harness;
    QObject* root = harness.loadData(R"(
import QtQuick
import Tovrani.Core
Item {
    property int taps: 0
    property var pressedStates: []
    InteractiveView {
        objectName: "interactive"
        width: 100; height: 40
        Rectangle { anchors.fill: parent; color: "red" }
        onTapped: taps += 1
        onPressedChanged: (isPressed) => pressedStates.push(isPressed)
    }
}
)",
        {}, {200, 100});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    QTest::mousePress(harness.window(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(harness.window(), QPoint(150, 80));
    QTest::mouseRelease(harness.window(), Qt::LeftButton, {}, QPoint(150, 80));
    // The release at (150, 80) is outside the 100 × 40 view and still counts as a tap, and the
    // pressed state goes back to false exactly once.
    EXPECT_EQ(root->property("taps").toInt(), 1);
    EXPECT_EQ(root->property("pressedStates").toList(), QVariantList({true, false}));
}
