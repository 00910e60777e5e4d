#include "TovraniCore/Animation/Transitions.h"

#include <gtest/gtest.h>

using namespace tovrani;

TEST(TransitionsTest, FadeSlidesAndDirectionSlides)
{
    const QSizeF size(100, 50);
    // Asymmetric from the top: in from the top, out to the bottom; from leading: out to trailing.
    EXPECT_EQ(Transitions::fadeSlideOffset(Transitions::Top, true, true, size), QPointF(0, -50));
    EXPECT_EQ(Transitions::fadeSlideOffset(Transitions::Top, false, true, size), QPointF(0, 50));
    EXPECT_EQ(Transitions::fadeSlideOffset(Transitions::Leading, false, true, size), QPointF(100, 0));
    // The plain fade-slide leaves by the edge it came from.
    EXPECT_EQ(Transitions::fadeSlideOffset(Transitions::Leading, false, false, size), QPointF(-100, 0));
    // Backward: in from 400 points to the left, out to 400 points to the right.
    EXPECT_EQ(Transitions::dynamicSlideOffset(false, true), -400);
    EXPECT_EQ(Transitions::dynamicSlideOffset(false, false), 400);
    EXPECT_EQ(Transitions::dynamicSlideOffset(true, true), 400);
    EXPECT_EQ(Transitions::defaultBlurRadius(), 10);
}
