/*
 * Checks how the hero's scroll state turns raw page sizes, scroll offsets and page positions into
 * the values the views use, and how showcase cards scale with the page. Each scroll test builds
 * its own state and feeds it a sequence of updates; the order matters, because small changes are
 * judged against the last published value. The expected numbers come from the default, discover
 * and detail configurations.
 */
#include "LumaveilUI/Hero/AtmosphericHeroScrollState.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace lumaveil;

TEST(AtmosphericHero, HeroHeightFollowsTheWidth)
{
    AtmosphericHeroScrollState discover(AtmosphericHeroScrollConfiguration::discover());
    EXPECT_DOUBLE_EQ(discover.heroHeight(), 470);
    // The height is the width divided by 2.35: 1200 gives 510.64. A width of 1000 would give 425.5
    // and is raised to 470, 2000 would give 851 and is cut to 700.
    discover.updateHeroHeight(1200, 900);
    EXPECT_NEAR(discover.heroHeight(), 510.64, 0.01);
    discover.updateHeroHeight(1000, 900);
    EXPECT_DOUBLE_EQ(discover.heroHeight(), 470);
    discover.updateHeroHeight(2000, 900);
    EXPECT_DOUBLE_EQ(discover.heroHeight(), 700);
    // A width of zero gives the minimum, not a hero without height.
    discover.updateHeroHeight(0, 900);
    EXPECT_DOUBLE_EQ(discover.heroHeight(), 470);
    AtmosphericHeroScrollState detail(AtmosphericHeroScrollConfiguration::detail());
    // The detail page fills the viewport: 900 + 52 = 952, above the 700 that limits discover.
    detail.updateHeroHeight(1200, 900, 52);
    EXPECT_DOUBLE_EQ(detail.heroHeight(), 952) << "the viewport rule comes after the maximum";
}

TEST(AtmosphericHero, OffsetsArePublishedInStepsAndReachTheEnds)
{
    AtmosphericHeroScrollState state;
    // Works the ratio backwards: the width is 510 × 2.35 = 1198.5, which makes the offset limits
    // below round numbers.
    state.updateHeroHeight(1200 * 510.0 / (1200 / 2.35), 900); // hero of 510
    ASSERT_NEAR(state.heroHeight(), 510, 1e-9);
    QSignalSpy published(&state, &AtmosphericHeroScrollState::scrollOffsetChanged);
    state.handleScrollOffsetChange(10);
    state.handleScrollOffsetChange(-40);
    EXPECT_EQ(published.count(), 2);
    EXPECT_DOUBLE_EQ(state.scrollOffset(), 0);
    // -40 was already clamped to 0, so -80 changes nothing and no third signal is sent.
    state.handleScrollOffsetChange(-80);
    EXPECT_EQ(published.count(), 2);
    // Offsets stop at 730, which is 220 past the hero's 510.
    state.handleScrollOffsetChange(900);
    EXPECT_DOUBLE_EQ(state.scrollOffset(), 730);
    state.handleScrollOffsetChange(1000);
    // 729.8 is only 0.2 from the published 730 and is dropped; 729.25 is 0.75 away and goes
    // through.
    state.handleScrollOffsetChange(729.8);
    EXPECT_DOUBLE_EQ(state.scrollOffset(), 730);
    state.handleScrollOffsetChange(729.25);
    EXPECT_DOUBLE_EQ(state.scrollOffset(), 729.25);
    state.handleScrollOffsetChange(100);
    // A change of exactly 0.5 is still too small, and the comparison stays with 100, so 100.75
    // counts as a step of 0.75.
    state.handleScrollOffsetChange(100.5);
    EXPECT_DOUBLE_EQ(state.scrollOffset(), 100);
    state.handleScrollOffsetChange(100.75);
    EXPECT_DOUBLE_EQ(state.scrollOffset(), 100.75);
}

TEST(AtmosphericHero, VisibleItemsAndEngagement)
{
    AtmosphericHeroScrollState state;
    state.setItemCount(3);
    struct Case {
        double page;
        QList<int> items;
    };
    // A position shows its page and the next one. 2.4 has no page after index 2, and -0.6 counts
    // as page 0.
    for (const Case& c : {Case{1.4, {1, 2}}, Case{2.4, {2}}, Case{-0.6, {0, 1}}}) {
        state.updateHeroPageProgress(c.page);
        EXPECT_EQ(state.visibleItems(), c.items) << c.page;
    }
    state.updateHeroScrollEngagement(true);
    EXPECT_TRUE(state.isHeroScrollEngaged());
    // No width was given, so the hero keeps its initial 470: 460 is still inside it, 470 is its
    // end.
    state.handleScrollOffsetChange(460);
    EXPECT_TRUE(state.isHeroScrollEngaged());
    state.handleScrollOffsetChange(470);
    EXPECT_FALSE(state.isHeroScrollEngaged()) << "the page scrolled below the hero";
    // Engagement cannot be switched back on while the offset is past the hero.
    state.updateHeroScrollEngagement(true);
    EXPECT_FALSE(state.isHeroScrollEngaged());
}

TEST(AtmosphericHero, DetailDiffersFromDiscoverInSixValues)
{
    const auto a = AtmosphericHeroScrollConfiguration::discover();
    const auto b = AtmosphericHeroScrollConfiguration::detail();
    int differences = 0;
    // Each comparison adds 0 or 1, so the sum counts the fields that differ.
    differences += a.atmosphericImageMaskVerticalOffset != b.atmosphericImageMaskVerticalOffset;
    differences += a.transitionMaterialVerticalOffset != b.transitionMaterialVerticalOffset;
    differences += a.fillsViewportHeight != b.fillsViewportHeight;
    differences += a.boundaryMaterialFadeAboveHeight != b.boundaryMaterialFadeAboveHeight;
    differences += a.boundaryMaterialFadeBelowHeight != b.boundaryMaterialFadeBelowHeight;
    differences += a.boundaryMaterialTintOpacity != b.boundaryMaterialTintOpacity;
    EXPECT_EQ(differences, 6);
    // Setting the six fields back to discover's values must make the two equal. A seventh
    // difference passes the count above but fails here.
    auto reverted = b;
    reverted.atmosphericImageMaskVerticalOffset = 20;
    reverted.transitionMaterialVerticalOffset = -70;
    reverted.fillsViewportHeight = false;
    reverted.boundaryMaterialFadeAboveHeight = 130;
    reverted.boundaryMaterialFadeBelowHeight = 420;
    reverted.boundaryMaterialTintOpacity = 0.16;
    EXPECT_EQ(reverted, a) << "and in nothing else";
}

#include "LumaveilUI/Showcase/ShowcaseLayout.h"

TEST(ShowcaseLayout, CardsScaleWithThePageWidth)
{
    using namespace lumaveil::showcase;
    struct Case {
        double width;
        QSizeF featured, collection, shelf, atmospheric;
    };
    // At 1200 the ratio of 1.33 meets both caps: featured cards stop at 1.25 (400 × 250), the
    // others at 1.1 (collection 286 × 429). At 720 both scales are 0.8.
    for (const Case& c : {Case{720, {256, 160}, {208, 312}, {192, 120}, {288, 180}}, Case{900, {320, 200}, {260, 390}, {240, 150}, {360, 225}},
             Case{1200, {400, 250}, {286, 429}, {264, 165}, {396, 247.5}}}) {
        auto near = [](QSizeF a, QSizeF b) { return std::abs(a.width() - b.width()) < 1e-9 && std::abs(a.height() - b.height()) < 1e-9; };
        EXPECT_TRUE(near(featuredCardSize(c.width), c.featured)) << c.width;
        EXPECT_TRUE(near(collectionCardSize(c.width), c.collection)) << c.width;
        EXPECT_TRUE(near(shelfCardSize(c.width), c.shelf)) << c.width;
        EXPECT_TRUE(near(atmosphericShelfCardSize(c.width), c.atmospheric)) << c.width;
    }
    // A page without width yet still gets cards at the smallest scale.
    EXPECT_DOUBLE_EQ(cardScale(0), 0.8);
}
