/*
 * Tests a paging carousel through its controller, without a view: the tests play the scroller.
 * They feed positions with updateScrollMetrics(), mark dragging and animating, and read the answer
 * from scrollRequested, whose arguments are the target x and whether to animate. Time comes from a
 * FakeClock, because alignment, wheel snapping and settling each wait for a delay. The snap and
 * layer functions are also tested alone, as plain arithmetic, and a last test covers easing curves
 * and a gradient fade.
 */
#include "LumaveilUI/Hero/HeroCarouselController.h"
#include "LumaveilUI/Hero/HeroSnap.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace lumaveil;
using namespace std::chrono_literals;

namespace {

struct CarouselFixture : ::testing::Test {
    tovrani::FakeClock clock;
    HeroCarouselController carousel{clock};
    QSignalSpy scrolls{&carousel, &HeroCarouselController::scrollRequested};
    QSignalSpy settled{&carousel, &HeroCarouselController::currentItemChanged};
    QSignalSpy engagement{&carousel, &HeroCarouselController::scrollEngagementChanged};
    QSignalSpy progress{&carousel, &HeroCarouselController::scrollProgress};

    void SetUp() override { carousel.setItemIds({"a", "b", "c", "d", "e"}); }

    // Width 1000 with its alignment finished.
    void measure(double width = 1000)
    {
        carousel.setViewWidth(width);
        // An alignment waits 140 ms before it asks for a scroll and ends 60 ms later. Until then
        // scroll positions are ignored.
        clock.advance(200ms);
    }

    // A drag from where the scroller is to `x`, released there, animated to the snapped target.
    void drag(double from, double to)
    {
        carousel.updateScrollMetrics(from);
        carousel.setDragging(true);
        carousel.updateScrollMetrics(to);
        carousel.release(to);
        const double target = scrolls.last().at(0).toDouble();
        // Animating starts before dragging ends, so the controller does not see an idle scroller
        // between two pages. The page can settle only after the animation has stopped and the idle
        // delay has passed.
        carousel.setAnimating(true);
        carousel.setDragging(false);
        carousel.updateScrollMetrics(target);
        carousel.setAnimating(false);
        clock.advance(HeroCarouselController::idleDelay);
    }
};

} // namespace

TEST_F(CarouselFixture, GeometryFollowsTheWidth)
{
    struct Case {
        double width, page, inset, slide, bleed;
    };
    // A page is 0.7 of the width and each inset 0.15. The slide distance does not grow in
    // proportion, 180 at 500 but 240 at 1000, and the bleed is twice the slide distance.
    for (const Case& c : {Case{1000, 700, 150, 240, 480}, Case{500, 350, 75, 180, 360}, Case{2000, 1400, 300, 360, 720}}) {
        HeroCarouselController other(clock);
        other.setViewWidth(c.width);
        EXPECT_DOUBLE_EQ(other.pageWidth(), c.page);
        EXPECT_DOUBLE_EQ(other.sideInset(), c.inset);
        EXPECT_DOUBLE_EQ(other.trailingPadding(), 2 * c.inset);
        EXPECT_DOUBLE_EQ(other.slideDistance(), c.slide);
        EXPECT_DOUBLE_EQ(other.horizontalBleed(), c.bleed);
    }
    // Before a width is known the page width is 1 rather than 0, so a division by it stays
    // defined.
    EXPECT_DOUBLE_EQ(carousel.pageWidth(), 1);
    EXPECT_DOUBLE_EQ(carousel.slideDistance(), 240);
}

TEST_F(CarouselFixture, OffsetFollowsTheScrollPosition)
{
    measure();
    // Page i rests at x = 150 + 700 i and counts as 180 units of offset. Here (500 - 150) / 700 =
    // 0.5 page, which makes 90 units.
    carousel.updateScrollMetrics(500);
    EXPECT_DOUBLE_EQ(carousel.scrollOffset(), 90);
    EXPECT_EQ(carousel.currentIndex(), 1) << "half-way rounds away from zero";
    EXPECT_DOUBLE_EQ(progress.last().at(0).toDouble(), 0.5);
    carousel.updateScrollMetrics(2950);
    EXPECT_DOUBLE_EQ(carousel.scrollOffset(), 720);
    EXPECT_EQ(carousel.currentIndex(), 4);
    carousel.updateScrollMetrics(3400);
    EXPECT_EQ(carousel.currentIndex(), 4);
    EXPECT_DOUBLE_EQ(progress.last().at(0).toDouble(), 4);
    // A leading inset of 20 at offset -20 is the start.
    carousel.updateScrollMetrics(-20, 20);
    EXPECT_DOUBLE_EQ(carousel.scrollOffset(), 0);
    // A move under a quarter unit on the same page is dropped; one that crosses pages is not.
    const int published = progress.count();
    // The factor 700 / 180 turns offset units into scroll distance. A step of 0.2 units from page
    // 0 is dropped. The later step of 0.1 goes from 89.97 to 90.07 units and crosses the half-way
    // point, so it must be published although it is smaller.
    carousel.updateScrollMetrics(150 + 0.2 / 180 * 700);
    EXPECT_EQ(progress.count(), published);
    carousel.updateScrollMetrics(150 + 349.9);
    const double before = carousel.scrollOffset();
    carousel.updateScrollMetrics(150 + 349.9 + 0.1 / 180 * 700);
    EXPECT_EQ(carousel.currentIndex(), 1);
    EXPECT_GT(carousel.scrollOffset(), before);
}

TEST(HeroSnap, OneGestureMovesAtMostOnePage)
{
    const HeroSnapBehavior snap{300, 5, 0, 1.0 / 3.0};
    struct Case {
        double origin, proposed, expected;
    };
    // Pages are 300 wide and a gesture must pass a third of that, 100, to turn the page. From 600,
    // a proposal of 690 returns to 600, 701 goes to 900, and 2100 also stops at 900. An origin
    // between pages is rounded first: 750 counts as page 3 at 900, so 1001 is 101 further and
    // reaches 1200.
    for (const Case& c : {Case{600, 690, 600}, Case{600, 701, 900}, Case{600, 600 + 1500, 900}, Case{600, 499, 300}, Case{1200, 1500, 1200},
             Case{0, -200, 0}, Case{750, 900, 900}, Case{750, 1001, 1200}}) {
        EXPECT_DOUBLE_EQ(snap.targetX(c.origin, c.proposed), c.expected) << c.origin << " → " << c.proposed;
    }
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces. A single page snaps to the content start; without a page width or pages the proposal
    // is returned unchanged.
    EXPECT_DOUBLE_EQ((HeroSnapBehavior{300, 1, 40, 1.0 / 3.0}.targetX(0, 500)), 40);
    EXPECT_DOUBLE_EQ((HeroSnapBehavior{0, 5, 40, 1.0 / 3.0}.targetX(0, 500)), 500);
    EXPECT_DOUBLE_EQ((HeroSnapBehavior{300, 0, 40, 1.0 / 3.0}.targetX(0, 500)), 500);
    // A proposal before the content start counts as offset 0.
    EXPECT_DOUBLE_EQ((HeroSnapBehavior{300, 5, 40, 1.0 / 3.0}.targetX(340, 10)), 40);
}

TEST(HeroSnap, PagingLayersWindow)
{
    const double D = 240, B = 480;
    auto rest = pagingLayerPages(5, 2, 2, 360, 180, D, B);
    ASSERT_EQ(rest.size(), 1);
    EXPECT_DOUBLE_EQ(rest[0].xOffset, -B);
    EXPECT_DOUBLE_EQ(rest[0].opacity, 1);
    EXPECT_DOUBLE_EQ(rest[0].z, 1);

    // At 2.4 pages the next page lies below at full opacity, while page 2 above it fades to 0.6.
    // Its x is 0.6 × 240 - 480 = -336, the bleed being taken off each offset.
    auto ahead = pagingLayerPages(5, 2, 2, 360 + 0.4 * 180, 180, D, B);
    ASSERT_EQ(ahead.size(), 2);
    EXPECT_EQ(ahead[0].slot, PagingSlot::next);
    EXPECT_NEAR(ahead[0].xOffset, 0.6 * D - B, 1e-9);
    EXPECT_DOUBLE_EQ(ahead[0].opacity, 1);
    EXPECT_NEAR(ahead[1].xOffset, -0.4 * D - B, 1e-9);
    EXPECT_NEAR(ahead[1].opacity, 0.6, 1e-9);
    EXPECT_DOUBLE_EQ(ahead[1].z, 1);

    // At 2.6 pages, with page 3 already current, the lower-numbered page is still the one on top
    // that fades, now at 0.4. The picture therefore does not jump when the current index changes
    // half-way.
    auto behind = pagingLayerPages(5, 3, 2, 540 - 0.4 * 180, 180, D, B);
    ASSERT_EQ(behind.size(), 2);
    EXPECT_EQ(behind[0].index, 2);
    EXPECT_NEAR(behind[0].xOffset, -0.6 * D - B, 1e-9);
    EXPECT_NEAR(behind[0].opacity, 0.4, 1e-9);
    EXPECT_DOUBLE_EQ(behind[0].z, 1);
    EXPECT_NEAR(behind[1].xOffset, 0.4 * D - B, 1e-9);
    EXPECT_DOUBLE_EQ(behind[1].opacity, 1);

    EXPECT_EQ(pagingLayerPages(5, 2, 2, 360.1, 180, D, B).size(), 1);
    // A quarter page from rest both overlays are already at opacity 0, unlike the page layers,
    // which cross-fade.
    auto overlay = overlayLayerPages(5, 2, 360 + 45, 180);
    ASSERT_EQ(overlay.size(), 2);
    EXPECT_DOUBLE_EQ(overlay[0].opacity, 0);
    EXPECT_DOUBLE_EQ(overlay[1].opacity, 0);
    EXPECT_TRUE(overlayLayerPages(0, 0, 0, 180).isEmpty());
}

TEST_F(CarouselFixture, WidthChangesAlignAndTheLaterOneWins)
{
    measure();
    const int before = scrolls.count();
    carousel.setViewWidth(1000.4);
    EXPECT_FALSE(carousel.isAligning());
    // The change is measured from 1000, the last accepted width, not from the ignored 1000.4;
    // otherwise this step of 0.2 would be too small as well.
    carousel.setViewWidth(1000.6);
    EXPECT_TRUE(carousel.isAligning());
    clock.advance(100ms);
    carousel.setViewWidth(1200);
    clock.advance(60ms); // the first alignment's wait ends: superseded, no scroll
    EXPECT_EQ(scrolls.count(), before);
    clock.advance(80ms);
    ASSERT_EQ(scrolls.count(), before + 1);
    EXPECT_DOUBLE_EQ(scrolls.last().at(0).toDouble(), carousel.contentXForIndex(0));
    EXPECT_FALSE(scrolls.last().at(1).toBool());
    EXPECT_TRUE(carousel.isAligning());
    clock.advance(60ms);
    EXPECT_FALSE(carousel.isAligning());
}

TEST_F(CarouselFixture, GeometryIsIgnoredWhileAligningAndAfterTeardownItFollowsAgain)
{
    carousel.setViewWidth(1000);
    carousel.updateScrollMetrics(850);
    EXPECT_EQ(carousel.currentIndex(), 0);
    EXPECT_DOUBLE_EQ(carousel.scrollOffset(), 0);
    carousel.setDragging(true);
    carousel.teardown();
    EXPECT_FALSE(carousel.isAligning());
    // One report for the start of the drag and one for teardown(), which ends the engagement
    // although the drag was never released.
    EXPECT_EQ(engagement.count(), 2);
    EXPECT_FALSE(engagement.last().at(0).toBool());
    clock.advance(1s);
    carousel.updateScrollMetrics(850);
    EXPECT_EQ(carousel.currentIndex(), 1);
}

TEST_F(CarouselFixture, InitialItemIsBroughtIntoPlace)
{
    HeroCarouselController other(clock);
    other.setItemIds({"a", "b", "c", "d", "e"});
    other.setInitialItemId("c");
    QSignalSpy otherScrolls(&other, &HeroCarouselController::scrollRequested);
    EXPECT_EQ(other.currentIndex(), 2);
    EXPECT_EQ(other.settledIndex(), 2);
    other.setViewWidth(1000);
    // The offset is right as soon as the width is known, 2 × 180, while the request to move the
    // scroller waits for the alignment delay.
    EXPECT_DOUBLE_EQ(other.scrollOffset(), 360);
    clock.advance(140ms);
    ASSERT_EQ(otherScrolls.count(), 1);
    EXPECT_DOUBLE_EQ(otherScrolls.last().at(0).toDouble(), 150 + 2 * 700);
    other.setInitialItemId("zzz");
    EXPECT_EQ(other.currentIndex(), 0);
}

TEST_F(CarouselFixture, SettleReportsOncePerRestOnAnotherPage)
{
    measure();
    // 400 of 700 is more than a third of a page, so the drag ends on "b" at 850. The drag of 100
    // further down is below a third and returns.
    drag(150, 150 + 400);
    ASSERT_EQ(settled.count(), 1);
    EXPECT_EQ(settled.last().at(1).toString(), "b");
    EXPECT_DOUBLE_EQ(carousel.scrollOffset(), 180);
    EXPECT_EQ(engagement.count(), 2);
    // Dragging far still moves one page.
    drag(850, 850 + 2000);
    EXPECT_EQ(carousel.currentIndex(), 2);
    EXPECT_EQ(settled.count(), 2);
    // A short drag comes back: no report.
    drag(1550, 1550 + 100);
    EXPECT_EQ(carousel.currentIndex(), 2);
    EXPECT_EQ(settled.count(), 2);
    EXPECT_FALSE(carousel.isScrollEngaged());
}

TEST_F(CarouselFixture, WheelQuietSnapsOneStep)
{
    measure();
    carousel.updateScrollMetrics(150);
    for (double x : {200.0, 300.0, 420.0}) {
        // Each wheel step restarts the quiet time, so steps 50 ms apart remain one gesture. It
        // snaps 120 ms after the last step: 420 is 0.39 pages from the start, past the third, and
        // the target is 850 although page 0 is nearer.
        carousel.noteWheel();
        carousel.updateScrollMetrics(x);
        clock.advance(50ms);
    }
    EXPECT_TRUE(carousel.isScrollEngaged());
    clock.advance(70ms);
    ASSERT_GE(scrolls.count(), 1);
    EXPECT_DOUBLE_EQ(scrolls.last().at(0).toDouble(), 850);
    carousel.setAnimating(true);
    carousel.updateScrollMetrics(850);
    carousel.setAnimating(false);
    clock.advance(120ms);
    EXPECT_EQ(settled.count(), 1);
    EXPECT_FALSE(carousel.isScrollEngaged());
}

TEST_F(CarouselFixture, ArrowsAndDots)
{
    measure();
    carousel.advance(-1);
    EXPECT_EQ(scrolls.count(), 1) << "only the initial alignment";
    carousel.advance(1);
    ASSERT_EQ(scrolls.count(), 2);
    EXPECT_DOUBLE_EQ(scrolls.last().at(0).toDouble(), 850);
    EXPECT_TRUE(scrolls.last().at(1).toBool());
    carousel.updateScrollMetrics(1550);
    EXPECT_EQ(carousel.currentIndex(), 2);
    QList<double> widths, opacities;
    for (int i = 0; i < 5; ++i)
        widths.append(carousel.dotWidth(i)), opacities.append(carousel.dotOpacity(i));
    EXPECT_EQ(widths, (QList<double>{6, 6, 14, 6, 6}));
    EXPECT_EQ(opacities, (QList<double>{0.35, 0.35, 1, 0.35, 0.35}));

    HeroCarouselController single(clock);
    single.setItemIds({"only"});
    QSignalSpy singleScrolls(&single, &HeroCarouselController::scrollRequested);
    single.advance(1);
    EXPECT_EQ(singleScrolls.count(), 0);
    EXPECT_FALSE(single.canGoBack());
    EXPECT_FALSE(single.canGoForward());
    HeroCarouselController empty(clock);
    EXPECT_FALSE(empty.currentId().has_value());
}

#include "TovraniCore/Color/GradientInterpolator.h"

TEST(GradientInterpolator, EasingValuesAndTheEasedFade)
{
    using tovrani::CubicBezierCurve;
    EXPECT_NEAR(CubicBezierCurve::easeInOut().value(0.25), 0.129162, 5e-7);
    EXPECT_NEAR(CubicBezierCurve::easeOut().value(0.5), 0.684643, 5e-7);
    EXPECT_NEAR(CubicBezierCurve::easeIn().value(0.5), 0.315357, 5e-7);
    // Stop 31 is fully transparent but keeps red's RGB, so the fade does not drift towards another
    // hue. Stop 32 has the same position, 0.85, which makes blue begin at a hard edge.
    const QGradientStops fade = tovrani::easedFade(Qt::red, Qt::blue);
    ASSERT_EQ(fade.size(), 33);
    EXPECT_DOUBLE_EQ(fade[0].first, 0);
    EXPECT_NEAR(fade[0].second.alphaF(), 1, 1e-6);
    EXPECT_DOUBLE_EQ(fade[31].first, 0.85);
    EXPECT_NEAR(fade[31].second.alphaF(), 0, 1e-6);
    EXPECT_EQ(fade[31].second.rgb(), QColor(Qt::red).rgb());
    EXPECT_DOUBLE_EQ(fade[32].first, 0.85);
    EXPECT_EQ(fade[32].second, QColor(Qt::blue));
}
