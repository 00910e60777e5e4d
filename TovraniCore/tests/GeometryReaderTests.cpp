/*
 * Checks how GeometryReader items report the frame of the item they sit in to the
 * PreferenceCollector around them, and how the collector combines the reports according to its
 * key. Geometry keeps the largest number, Size the last report in tree order, and Bounds a map
 * from identifier to rectangle. The tests load a tree, then resize, move or delete items and wait
 * with NAV_WAIT_EQ for the collected value to follow, since a report need not arrive together with
 * the change behind it.
 */
#include "NavigationTestSupport.h"
#include "Testing/QuickTest.h"
#include "TovraniCore/Navigation/GeometryReader.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace tovrani;

namespace {

TEST(GeometryReaderTest, GeometryReportsKeepTheLargestAndFollowResizes)
{
    QuickHarness harness;
    auto* collector = qobject_cast<PreferenceCollector*>(harness.loadData(R"(
import QtQuick
import Tovrani.Core
PreferenceCollector {
    key: PreferenceCollector.Geometry
    Column {
        Rectangle { objectName: "narrow"; width: 30; height: 10; GeometryReader { value: frame.width } }
        Rectangle { objectName: "wide"; width: 80; height: 10; GeometryReader { value: frame.width } }
        Row { Rectangle { objectName: "nested"; width: 50; height: 10; GeometryReader { value: frame.width } } }
    }
}
)",
        {}, QSize(200, 200)));
    ASSERT_TRUE(collector) << harness.errors().toStdString();
    // The largest of 30, 80 and 50. The 50 comes from inside a Row, so readers need not be at the
    // same depth.
    NAV_WAIT_EQ(collector->geometryValue(), 80.0, 2000);
    EXPECT_EQ(collector->value().toDouble(), 80.0);

    harness.item(QStringLiteral("wide"))->setWidth(20);
    // The widths are now 30, 20 and 50. A maximum that was only ever raised would stay at 80, so
    // the collector has to work it out again from the current reports.
    NAV_WAIT_EQ(collector->geometryValue(), 50.0, 2000);
    harness.item(QStringLiteral("narrow"))->setWidth(120);
    NAV_WAIT_EQ(collector->geometryValue(), 120.0, 2000);
    // The readers take no room in the positioners they sit in.
    EXPECT_EQ(harness.item(QStringLiteral("wide"))->y(), 10.0);

    // Deleting the item takes its reader and the report of 120 along, which leaves 20 and 50.
    delete harness.item(QStringLiteral("narrow"));
    NAV_WAIT_EQ(collector->geometryValue(), 50.0, 2000);
}

TEST(GeometryReaderTest, SizeReportsKeepTheLastInTreeOrder)
{
    QuickHarness harness;
    auto* collector = qobject_cast<PreferenceCollector*>(harness.loadData(R"(
import QtQuick
import Tovrani.Core
PreferenceCollector {
    key: PreferenceCollector.Size
    Item { objectName: "first"; width: 10; height: 20; GeometryReader { key: PreferenceCollector.Size } }
    Item { objectName: "last"; width: 120; height: 60; GeometryReader { key: PreferenceCollector.Size } }
}
)",
        {}, QSize(200, 200)));
    ASSERT_TRUE(collector) << harness.errors().toStdString();
    NAV_WAIT_EQ(collector->sizeValue(), QSizeF(120, 60), 2000);
    harness.item(QStringLiteral("last"))->setSize({90, 45});
    NAV_WAIT_EQ(collector->sizeValue(), QSizeF(90, 45), 2000);
    harness.item(QStringLiteral("first"))->setSize({5, 5});
    // No change is expected, so there is nothing to wait for. The events are run once, and the
    // value must still be that of the last item although the first one reported more recently.
    QCoreApplication::processEvents();
    EXPECT_EQ(collector->sizeValue(), QSizeF(90, 45));
}

TEST(GeometryReaderTest, BoundsReportsFollowMovesInTheirCoordinateSpace)
{
    QuickHarness harness;
    auto* collector = qobject_cast<PreferenceCollector*>(harness.loadData(R"(
import QtQuick
import Tovrani.Core
PreferenceCollector {
    id: page
    key: PreferenceCollector.Bounds
    Item {
        objectName: "strip"
        x: 10; y: 20
        Item {
            objectName: "card"
            x: 5; y: 5; width: 40; height: 30
            GeometryReader { objectName: "outer"; key: PreferenceCollector.Bounds; identifier: "6f1c6a52-1111-4f43-9d3e-000000000001"; coordinateSpace: page }
            Item {
                objectName: "badge"
                x: 2; y: 3; width: 8; height: 8
                GeometryReader { key: PreferenceCollector.Bounds; identifier: "6f1c6a52-1111-4f43-9d3e-000000000002" }
            }
        }
    }
}
)",
        {}, QSize(200, 200)));
    ASSERT_TRUE(collector) << harness.errors().toStdString();
    const QString card = QStringLiteral("6f1c6a52-1111-4f43-9d3e-000000000001");
    const QString badge = QStringLiteral("6f1c6a52-1111-4f43-9d3e-000000000002");
    // Waits for both entries first, because a lookup of a missing one would just give an empty
    // rectangle.
    NAV_WAIT_EQ(collector->boundsById().size(), 2, 2000);
    // The card's own position plus that of the strip: 10 + 5 = 15 and 20 + 5 = 25.
    EXPECT_EQ(collector->boundsById().value(card).toRectF(), QRectF(15, 25, 40, 30));
    // Without a space: the item's own bounds.
    EXPECT_EQ(collector->boundsById().value(badge).toRectF(), QRectF(0, 0, 8, 8));

    // A move of an item between the card and the space moves the card's frame.
    harness.item(QStringLiteral("strip"))->setX(100);
    // Only the strip moved, and the card's x within it is still 5, so the reader must watch the
    // ancestors up to its coordinate space. The new x is 100 + 5 = 105.
    NAV_WAIT_EQ(collector->boundsById().value(card).toRectF(), QRectF(105, 25, 40, 30), 2000);
    harness.item(QStringLiteral("card"))->setHeight(50);
    NAV_WAIT_EQ(collector->boundsById().value(card).toRectF(), QRectF(105, 25, 40, 50), 2000);

    // A reader that leaves takes its entry along.
    delete harness.item(QStringLiteral("badge"));
    NAV_WAIT_EQ(collector->boundsById().size(), 1, 2000);
    auto* outer = qobject_cast<GeometryReader*>(harness.item(QStringLiteral("outer")));
    ASSERT_TRUE(outer);
    // The frame read directly from the reader agrees with the last entry collected for it.
    EXPECT_EQ(outer->frame(), QRectF(105, 25, 40, 50));
}

TEST(GeometryReaderTest, ReadersHaveTheirOwnIdentifiersAndNoneWithoutAParent)
{
    GeometryReader first;
    GeometryReader second;
    // A reader that was given no identifier has a UUID of its own, so two such readers do not
    // overwrite each other's entry in a map keyed by identifier.
    EXPECT_FALSE(QUuid::fromString(first.identifier()).isNull());
    EXPECT_NE(first.identifier(), second.identifier());
    EXPECT_EQ(first.frame(), QRectF());

    QQuickItem measured;
    measured.setSize({30, 40});
    first.setParentItem(&measured);
    // Available at once, without a collector or an event loop. With no coordinate space set, the
    // frame is the parent's own bounds, starting at the origin.
    EXPECT_EQ(first.frame(), QRectF(0, 0, 30, 40));
    // Leaving the parent must clear the frame and not keep the last one measured.
    first.setParentItem(nullptr);
    EXPECT_EQ(first.frame(), QRectF());
}

} // namespace
