/*
 * Loads small QML scenes into a window and checks the parts around the hero: a paging button, a
 * page with bleed, a split view and a vignette. Most checks read item geometry; the vignette is
 * checked by the pixels of a grab.
 */
#include "Testing/QuickTest.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QQuickItem>
#include <QTest>

using tovrani::QuickHarness;

TEST(PagingButtonView, MeasuresItsLabelAndTintsOnHover)
{
    QuickHarness harness;
    QObject* root = harness.loadData(R"(
import QtQuick
import Lumaveil.UI
Item {
    property int clicks: 0
    PagingButton { objectName: "button"; x: 50; y: 50; pointsRight: true; onClicked: parent.clicks++ }
}
)",
        {}, {200, 200});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    auto* button = harness.find<QQuickItem>("button");
    ASSERT_TRUE(button);
    // The width is the arrow's 10 plus 5 and 6 beside it. The 6 lies on the left here because the
    // button points right.
    EXPECT_EQ(button->width(), 21);
    EXPECT_EQ(button->height(), 44);
    auto* arrow = harness.find<QQuickItem>("pagingButtonArrow");
    EXPECT_EQ(arrow->x(), 6) << "5 points beside the arrow on the side it points to, 6 on the other";
    EXPECT_EQ(arrow->width(), 10);
    auto* tint = harness.find<QQuickItem>("pagingButtonTint");
    EXPECT_EQ(tint->opacity(), 0);
    // The button covers x 50 to 71 and y 50 to 94, so (60, 70) is inside it and (150, 150) below
    // is not. The tint is animated, hence the wait for its final opacity.
    QTest::mouseMove(harness.window(), QPoint(60, 70));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tint->opacity() == 1; }, 3000));
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(60, 70));
    EXPECT_EQ(root->property("clicks").toInt(), 1);
    QTest::mouseMove(harness.window(), QPoint(150, 150));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tint->opacity() == 0; }, 3000));
}

TEST(PageViewAndSplit, BleedAroundThePageAndNoDividerWidth)
{
    QuickHarness harness;
    QObject* root = harness.loadData(R"(
import QtQuick
import Lumaveil.UI
Item {
    PageView {
        objectName: "page"
        x: -horizontalBleed
        pageSize: Qt.size(400, 200)
        horizontalBleed: 30
        modelItem: ({ name: "a" })
        content: Component { Rectangle { objectName: "pageRect"; color: "teal"; property string name: parent.modelItem.name } }
    }
    DividerlessSplitView {
        objectName: "split"
        y: 220; width: 400; height: 100
        Rectangle { objectName: "leftPane"; implicitWidth: 150; color: "gray" }
        Rectangle { objectName: "rightPane"; color: "silver" }
    }
}
)",
        {}, {400, 320});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    auto* page = harness.find<QQuickItem>("page");
    // The page is 400 + 2 × 30 wide and starts at x = -30, so the bleed lies on both sides and the
    // content begins at 0 in the parent.
    EXPECT_EQ(page->width(), 460);
    auto* rect = harness.find<QQuickItem>("pageRect");
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->mapToItem(page->parentItem(), QPointF(0, 0)).x(), 0) << "the content covers the area exactly";
    EXPECT_EQ(rect->width(), 400);
    EXPECT_EQ(rect->property("name").toString(), "a");
    EXPECT_TRUE(page->clip());

    ASSERT_TRUE(harness.waitForFrame());
    auto* left = harness.find<QQuickItem>("leftPane");
    auto* right = harness.find<QQuickItem>("rightPane");
    EXPECT_EQ(left->width(), 150);
    EXPECT_EQ(right->x(), 150) << "the panes meet edge to edge";
    // The right pane has no width of its own and takes what is left, 400 - 150, with nothing set
    // aside for a divider.
    EXPECT_EQ(right->width(), 250);
}

// The vignette over white: the top shade darkens from 0.22 at the top to nothing at a third of the
// height and no lower; the side bands darken the edges all the way down and leave the middle clear.
TEST(HeroEdgeVignetteView, ShadesTheTopThirdAndTheSides)
{
    QuickHarness harness;
    QObject* root = harness.loadData(R"(
import QtQuick
import Lumaveil.UI
Rectangle {
    color: "white"
    HeroEdgeVignette { objectName: "vignette"; width: 1000; height: 400 }
}
)",
        {}, {1000, 400});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    auto* shade = harness.find<QQuickItem>("vignetteTopShade");
    ASSERT_TRUE(shade);
    EXPECT_DOUBLE_EQ(shade->height(), 400 * 0.34) << "no clear rows below the shade are drawn";
    const QImage image = harness.grab();
    ASSERT_FALSE(image.isNull());
    // Darkening (0–255) at the middle column, which no side band reaches (each is 42 % of the width).
    const auto darkening = [&](int x, int y) { return 255 - qRed(image.pixel(x, y)); };
    struct Row {
        int y;
        int expected;
    };
    // At the top 0.22 × 255 is 56. Row 68 is half-way down the shade of 136 rows and has half of
    // that, 28; from row 136 on nothing is left.
    for (const Row row : {Row{0, 56}, Row{68, 28}, Row{136, 0}, Row{200, 0}, Row{399, 0}})
        EXPECT_NEAR(darkening(500, row.y), row.expected, 3) << "row " << row.y;
    // Row 300 lies below the top shade, so the side bands are measured alone here. The leading
    // band is slightly stronger than the trailing one, 66 against 61.
    EXPECT_NEAR(darkening(0, 300), 66, 3) << "leading band at full strength at the edge";
    EXPECT_NEAR(darkening(999, 300), 61, 3) << "trailing band at the edge";
}
