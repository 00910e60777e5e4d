#include "TovraniCore/Animation/ViewAnimation.h"
#include "TovraniCore/Geometry/Geometry.h"

#include "Testing/QuickTest.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace tovrani;

TEST(GeometryTest, PointAndSizeArithmetic)
{
    EXPECT_EQ(friendlyString({1.5, 2}), QStringLiteral("(1.50, 2.00)"));
    EXPECT_DOUBLE_EQ(distance({0, 0}, {3, 4}), 5.0);
    EXPECT_DOUBLE_EQ(length({-3, 4}), 5.0);
    EXPECT_EQ(midpoint({0, 0}, {2, 4}), QPointF(1, 2));
    EXPECT_EQ(quadBezier(0.5, QPointF(0, 0), QPointF(1, 2), QPointF(2, 0)), QPointF(1, 1));
    EXPECT_EQ(pointFromArray({3, 4, 5}), QPointF(3, 4));
    EXPECT_THROW(pointFromArray({1}), std::invalid_argument);
    EXPECT_EQ(rounded({1.5, -1.5}), QPointF(2, -2));
    EXPECT_EQ(rounded({2.5, -2.5}, RoundingRule::toNearestOrEven), QPointF(2, -2));
    EXPECT_EQ(rounded({1.2, -1.2}, RoundingRule::awayFromZero), QPointF(2, -2));
    EXPECT_EQ(constrained({10, 2}, {5, 5}), QSizeF(5, 2));
    EXPECT_EQ(divided({10, 6}, {2, 3}), QSizeF(5, 2));
    EXPECT_FALSE(isNonZero({0, 3}));
    EXPECT_EQ(qHash(QSizeF(-0.0, 1)), qHash(QSizeF(0.0, 1)));
}

TEST(GeometryTest, BoundingBoxOfRectangles)
{
    EXPECT_EQ(boundingBox({}), QRectF());
    const QRectF negative[] = {{-10, -10, 2, 2}, {-6, -8, 1, 1}};
    const QRectF box = boundingBox(negative);
    EXPECT_EQ(box, QRectF(-10, -10, 5, 3));
    EXPECT_LT(box.right(), 0);
}

TEST(ViewAnimationTest, ShowingAndHidingEndInAConsistentState)
{
    QuickHarness harness;
    QObject* root =
        harness.loadData("import QtQuick\nItem { Rectangle { objectName: \"r\"; width: 10; height: 10; visible: false } }\n", {}, {50, 50});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    QQuickItem* item = harness.item(QStringLiteral("r"));
    bool called = false;
    // Already hidden: nothing, not even the completion.
    animateShowing(item, false, 10, [&] { called = true; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);

    bool shown = false;
    animateShowing(item, true, 10, [&] { shown = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown; }, 5000));
    EXPECT_TRUE(item->isVisible());
    EXPECT_EQ(item->opacity(), 1.0);

    bool hidden = false;
    animateShowing(item, false, 10, [&] { hidden = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return hidden; }, 5000));
    EXPECT_FALSE(item->isVisible());
    EXPECT_EQ(item->opacity(), 0.0);
}

TEST(ViewAnimationTest, ReplaceFadesTheOldOutThenTheNewIn)
{
    QuickHarness harness;
    QObject* root = harness.loadData(R"(
import QtQuick
Item {
    Item { objectName: "container"; width: 100; height: 80
        Rectangle { objectName: "old"; width: 100; height: 80 } }
    Rectangle { objectName: "new"; width: 20; height: 10; parent: null }
}
)",
        {}, {100, 80});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    QQuickItem* container = harness.item(QStringLiteral("container"));
    QQuickItem* oldItem = harness.item(QStringLiteral("old"));
    auto* newItem = root->findChild<QQuickItem*>(QStringLiteral("new"));
    ASSERT_TRUE(container && oldItem && newItem);
    bool replaced = false;
    replaceAnimated(container, oldItem, newItem, 10, LayoutConstraint::center, true, [&] { replaced = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return replaced; }, 5000));
    EXPECT_EQ(oldItem->parentItem(), nullptr);
    EXPECT_EQ(oldItem->x(), -100.0);
    EXPECT_EQ(newItem->parentItem(), container);
    // Centred, keeping its own size.
    EXPECT_EQ(newItem->size(), QSizeF(20, 10));
    EXPECT_EQ(newItem->position(), QPointF(40, 35));
    ASSERT_TRUE(QTest::qWaitFor([&] { return newItem->opacity() == 1.0; }, 5000));
    EXPECT_FALSE(cursorNamed(QStringLiteral("noSuchCursor")).has_value());
    EXPECT_EQ(cursorNamed(QStringLiteral("_windowResizeEastWestCursor"))->shape(), Qt::SizeHorCursor);
}
