/*
 * Checks the shimmer in three steps: the band geometry as plain numbers, the mask as rendered
 * pixels, and the running sweep. The pixel test sets the phase on the ShimmerState it takes from
 * the QML item, so the geometry proved first explains the grey levels read later. The last test
 * leaves the phase to the animation and watches it through geometryChanged.
 */
#include "LumaveilUI/Effects/Shimmer.h"

#include "Testing/QuickTest.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

using namespace lumaveil;
using tovrani::QuickHarness;

TEST(ShimmerGeometry, BandAndPointsFollowTheLayoutDirection)
{
    ShimmerState state;
    // The range reaches one band width past both ends of the unit square: 0.75 gives -0.75 to 1 +
    // 0.75 = 1.75, and a width of 0 leaves exactly 0 to 1.
    state.setBandWidth(0.75);
    EXPECT_DOUBLE_EQ(state.min(), -0.75);
    EXPECT_DOUBLE_EQ(state.max(), 1.75);
    state.setBandWidth(0);
    EXPECT_DOUBLE_EQ(state.min(), 0);
    EXPECT_DOUBLE_EQ(state.max(), 1);

    struct Case {
        bool rtl;
        bool initial;
        ShimmerPoints expected;
    };
    // Left to right, the band moves from just before (0, 0) to just past (1, 1). Right to left, x
    // is mirrored as 1 - x while y stays: -0.75 becomes 1.75 and 0 becomes 1.
    const Case cases[] = {
        {false, true, {{-0.75, -0.75}, {0, 0}}},
        {false, false, {{1, 1}, {1.75, 1.75}}},
        {true, true, {{1.75, -0.75}, {1, 0}}},
        {true, false, {{0, 1}, {-0.75, 1.75}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShimmerState::points(0.75, c.rtl, c.initial), c.expected) << c.rtl << c.initial;
        EXPECT_EQ(ShimmerState::pointsAt(0.75, c.rtl, c.initial ? 0 : 1), c.expected);
    }
    // Halfway is the mean of the two end positions: start goes from -0.3 to 1, so 0.35; end goes
    // from 0 to 1.3, so 0.65.
    const ShimmerPoints half = ShimmerState::pointsAt(0.3, false, 0.5);
    EXPECT_NEAR(half.start.x(), 0.35, 1e-12);
    EXPECT_NEAR(half.end.y(), 0.65, 1e-12);

    const QGradientStops& stops = ShimmerState::defaultGradient();
    ASSERT_EQ(stops.size(), 3);
    EXPECT_NEAR(stops[0].second.alphaF(), 0.3, 1e-3);
    EXPECT_EQ(stops[1].second, QColor(Qt::black));
    EXPECT_DOUBLE_EQ(stops[2].first, 1.0);
    // Compares addresses, not contents: the function must return a reference to the same object on
    // both calls.
    EXPECT_EQ(&stops, &ShimmerState::defaultGradient()) << "one gradient for every shimmer";
}

namespace {

// White content under a masking shimmer on black; the sweep's pause is long enough that the test sets
// the phase itself.
const char* maskPage = R"(
import QtQuick
import Lumaveil.UI
Rectangle {
    color: "black"
    property alias shimmer: shimmer
    property bool rtl: false
    Shimmer {
        id: shimmer
        objectName: "shimmer"
        LayoutMirroring.enabled: parent.rtl
        width: 200; height: 200
        delay: 1000000
        Rectangle { anchors.fill: parent; color: "white" }
    }
}
)";

// One channel is enough because the page is white on black, so red equals green and blue.
int grey(const QImage& image, int x, int y)
{
    return qRed(image.pixel(x, y));
}

} // namespace

TEST(ShimmerView, MasksTheContentWithTheBandAndMirrorsRightToLeft)
{
    QuickHarness harness;
    QObject* root = harness.loadData(maskPage, {}, {200, 200});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    auto* shimmer = root->property("shimmer").value<QQuickItem*>();
    auto* state = shimmer->property("shimmerState").value<ShimmerState*>();
    ASSERT_TRUE(state);

    // Initially the gradient lies beyond the top-left corner: the content shows at 30 % everywhere.
    QImage image = harness.grab();
    // A mask alpha of 0.3 over black leaves 0.3 × 255 = 76.5 of the white, hence 77.
    EXPECT_NEAR(grey(image, 100, 100), 77, 6);
    EXPECT_NEAR(grey(image, 5, 195), 77, 6);

    // Halfway the band's centre runs through the middle: full there, 30 % at the top-left corner.
    state->setPhase(0.5);
    image = harness.grab();
    EXPECT_GT(grey(image, 100, 100), 240);
    EXPECT_NEAR(grey(image, 2, 2), 77, 8);
    // This corner lies on the line x + y = 200 through the centre, across the sweep's direction,
    // so it has the same mask value as the middle.
    EXPECT_GT(grey(image, 197, 2), 230) << "the band runs from top-right to bottom-left";

    // Only the mirroring changes and the phase stays at 0.5, so the band still crosses the centre
    // while the dim and bright top corners swap.
    root->setProperty("rtl", true);
    ASSERT_TRUE(state->rightToLeft());
    image = harness.grab();
    EXPECT_GT(grey(image, 100, 100), 240);
    EXPECT_NEAR(grey(image, 197, 2), 77, 8) << "mirrored: the sweep starts at the top-right";
    EXPECT_GT(grey(image, 2, 2), 230);

    // Inactive: the content as it is; active again: a new sweep from the initial geometry.
    shimmer->setProperty("active", false);
    image = harness.grab();
    EXPECT_EQ(grey(image, 2, 2), 255);
    EXPECT_EQ(grey(image, 197, 197), 255);
    EXPECT_FALSE(harness.find<QObject>("shimmerMask"));
    shimmer->setProperty("active", true);
    // The phase was 0.5 before the pause, so 0 here shows that reactivating restarts the sweep
    // instead of resuming it.
    EXPECT_DOUBLE_EQ(state->phase(), 0);
    image = harness.grab();
    EXPECT_NEAR(grey(image, 100, 100), 77, 6);
}

TEST(ShimmerView, SweepsOnTheTurnAfterItIsShownAndBouncesBack)
{
    QuickHarness harness;
    // The handler records the highest phase and then looks for a clear drop. With a highest of
    // 0.95, a phase between 0.05 and 0.75 counts as the return; a phase of exactly 0 does not.
    QObject* root = harness.loadData(R"(
import QtQuick
import Lumaveil.UI
Shimmer {
    width: 100; height: 100
    duration: 200; delay: 0
    property real highest: 0
    property bool sawReturn: false
    Connections {
        target: shimmerState
        function onGeometryChanged() {
            if (shimmerState.phase > highest) highest = shimmerState.phase
            else if (highest > 0.9 && shimmerState.phase < highest - 0.2 && shimmerState.phase > 0.05) sawReturn = true
        }
    }
    Rectangle { anchors.fill: parent; color: "gray" }
}
)",
        {{"bounce", true}}, {100, 100});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    auto* state = root->property("shimmerState").value<ShimmerState*>();
    EXPECT_DOUBLE_EQ(state->phase(), 0) << "not within the appearance itself";
    // Wait for the top first: sawReturn can only be set once highest has passed 0.9.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->property("highest").toDouble() > 0.9; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->property("sawReturn").toBool(); }, 5000)) << "runs backwards";
}
