/*
 * Checks the colour arithmetic against fixed numbers: easing curves, the gradient stops coloured
 * through them, and changes of hue, saturation and brightness. The parts build on each other, so
 * the curve's value at 0.25 comes back as the red of the second of five gradient stops. Results
 * that go through a solver or a colour conversion are compared with a tolerance.
 */
#include "TovraniCore/Color/ColorHelpers.h"
#include "TovraniCore/Color/CubicBezierCurve.h"
#include "TovraniCore/Color/GradientInterpolator.h"

#include <gtest/gtest.h>

using namespace tovrani;

TEST(CubicBezierCurveTest, ReadyMadeCurvesGiveTheStandardValues)
{
    struct Case {
        const CubicBezierCurve& curve;
        double x;
        double y;
    };
    // easeInOut is symmetric about its middle, so its values at 0.25 and 0.75 add up to 1. easeIn
    // and easeOut mirror each other, so their values at 0.5 do too.
    const Case cases[] = {
        {CubicBezierCurve::easeInOut(), 0.0, 0.0},
        {CubicBezierCurve::easeInOut(), 0.25, 0.129162},
        {CubicBezierCurve::easeInOut(), 0.5, 0.5},
        {CubicBezierCurve::easeInOut(), 0.75, 0.870838},
        {CubicBezierCurve::easeInOut(), 1.0, 1.0},
        {CubicBezierCurve::easeIn(), 0.5, 0.315357},
        {CubicBezierCurve::easeOut(), 0.5, 0.684643},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.curve.value(c.x), c.y, 1e-6) << "x " << c.x;
    // The slope at 0 is exactly 0: no Newton step, exactly 0.
    EXPECT_EQ(CubicBezierCurve::easeOut().value(0.0), 0.0);
    // These are the cubic and square coefficients of x for control points at 0.42 and 1: the
    // linear one is 3 * 0.42 = 1.26, b = 3 * (1 - 0.42) - 1.26 = 0.48 and a = 1 - 1.26 - 0.48 =
    // -0.74.
    EXPECT_DOUBLE_EQ(CubicBezierCurve::easeIn().a().x(), -0.7400000000000002);
    EXPECT_DOUBLE_EQ(CubicBezierCurve::easeIn().b().x(), 0.4800000000000002);
    // Equal control points: the identity.
    const CubicBezierCurve same({0.5, 0.9}, {0.5, 0.9});
    EXPECT_EQ(same.value(0.3), 0.3);
}

TEST(GradientTest, StopsAreEvenlySpacedAndColoursEased)
{
    // Five stops leave four gaps, so the spacing is (0.6 - 0.2) / 4 = 0.1. The easing changes the
    // colours and not the locations: stop 1 takes the curve's value at 1/4.
    const QGradientStops stops = interpolated(Qt::black, Qt::white, UnitCurve::easeInOut, 5, 0.2, 0.6);
    ASSERT_EQ(stops.size(), 5);
    const double locations[] = {0.2, 0.3, 0.4, 0.5, 0.6};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(stops[i].first, locations[i], 1e-12);
    EXPECT_NEAR(stops[1].second.redF(), 0.129162, 1e-3);
    EXPECT_TRUE(interpolated(Qt::black, Qt::white, UnitCurve::linear, 0).isEmpty());
    // One stop sits at the start with the start colour (0 / 0 would be NaN).
    const QGradientStops single = interpolated(Qt::red, Qt::blue, UnitCurve::linear, 1);
    ASSERT_EQ(single.size(), 1);
    EXPECT_EQ(single[0].first, 0.0);
    EXPECT_EQ(single[0].second, QColor(Qt::red));
    // Fractions of five stops.
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(stopFraction(i, 5), i * 0.25);
    // An invalid end counts as transparent black.
    const GradientInterpolator toInvalid{UnitCurve::linear, Qt::white, QColor()};
    // Colour and alpha are mixed separately, without premultiplying: halfway from white to
    // transparent black both red and alpha are 0.5.
    EXPECT_NEAR(toInvalid.color(0.5).alphaF(), 0.5, 1e-3);
    EXPECT_NEAR(toInvalid.color(0.5).redF(), 0.5, 1e-3);
}

TEST(ColorHelpersTest, HueOffsetsWrapTheKitsWay)
{
    // Past 1 the hue turns back by the excess, so 1.2 gives 0.8 where a plain modulo would give
    // 0.2. Below 0 it wraps round: -0.2 gives 0.8.
    EXPECT_NEAR(wrappedHue(0.9 + 0.3), 0.8, 1e-12);
    EXPECT_NEAR(wrappedHue(0.1 - 0.3), 0.8, 1e-12);
    EXPECT_NEAR(wrappedHue(0.5), 0.5, 1e-12);

    // Through a real colour in Display P3.
    const QColor p3 = QColor::fromHsvF(0.9f, 0.4f, 0.8f);
    const QColor color = fromDisplayP3(p3);
    const QColor moved = adjust(color, 0.3, 0.0, 0.0);
    EXPECT_NEAR(hsba(*displayP3(moved)).hue, 0.8, 2e-3);
    EXPECT_NEAR(hsba(*displayP3(adjust(fromDisplayP3(QColor::fromHsvF(0.1f, 0.4f, 0.8f)), -0.3, 0, 0))).hue, 0.8, 2e-3);
    EXPECT_EQ(adjust(QColor(), 0.1, 0, 0), QColor(Qt::black));
}

TEST(ColorHelpersTest, AdjacentColoursSpreadTheHue)
{
    const QColor base = fromDisplayP3(QColor::fromHsvF(0.5f, 0.5f, 0.5f));
    const QList<QColor> four = generateAdjacentColors(base, 4);
    ASSERT_EQ(four.size(), 4);
    // The step is 0.15 from -0.3 upwards. Four colours therefore end at 0.15, with the unshifted
    // hue third; five reach 0.3 and are even on both sides.
    const double hueOffsets[] = {-0.3, -0.15, 0.0, 0.15};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(four[i], adjust(base, hueOffsets[i], 0.0, 1.0)) << i;
    const QList<QColor> five = generateAdjacentColors(base, 5);
    ASSERT_EQ(five.size(), 5);
    EXPECT_EQ(five.front(), adjust(base, -0.3, 0.0, 1.0));
    EXPECT_EQ(five.back(), adjust(base, 0.3, 0.0, 1.0));
    EXPECT_TRUE(generateAdjacentColors(base, -1).isEmpty());
    // An invalid base is passed through for each colour asked for, unlike adjust(), which turns it
    // into black.
    EXPECT_EQ(generateAdjacentColors(QColor(), 2), QList<QColor>({QColor(), QColor()}));
}

TEST(ColorHelpersTest, DesaturationCapsAndGrey)
{
    const QColor vivid = QColor::fromHsvF(0.3f, 0.9f, 0.9f);
    // The saturation of 0.9 is cut to 0.5 and the brightness of 0.9 to 0.4. The brighter variant
    // below lifts a brightness of 0.2 to 0.7 and keeps the hue.
    const HSBA darker = hsba(darkerDesaturated(vivid, 0.5, 0.4));
    EXPECT_NEAR(darker.saturation, 0.5, 1e-3);
    EXPECT_NEAR(darker.brightness, 0.4, 1e-3);
    const HSBA brighter = hsba(brighterDesaturated(QColor::fromHsvF(0.3f, 0.9f, 0.2f), 0.5, 0.7));
    EXPECT_NEAR(brighter.brightness, 0.7, 1e-3);
    EXPECT_NEAR(brighter.hue, 0.3, 1e-3);
    EXPECT_EQ(rgbGray(0.5, 0.25), QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.25f));
}
