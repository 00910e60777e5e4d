/*
 * Checks that a PreferenceCollector gathers what the items below it report through the attached
 * Preference object and reduces it to one value. Bounds are joined into a list in tree order,
 * while the dimension key keeps the last report. Reports are reduced in a later turn of the event
 * loop, so the tests wait for valueChanged before they read a new value, and run extra turns where
 * no signal should come.
 */
#include "NavigationTestSupport.h"
#include "Testing/QuickTest.h"
#include "TovraniCore/Navigation/PreferenceKeys.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovrani;

namespace {

// Items a and b share an id to show that duplicates are kept, b sits one level deeper, and one
// item reports nothing. The bounds of a are bound to the collector's own property, so a test can
// change that report from C++.
const QByteArray collectorQml = R"(
import QtQuick
import Tovrani.Core
PreferenceCollector {
    objectName: "collector"
    property rect first: Qt.rect(0, 0, 100, 50)
    Item { objectName: "a"; Preference.bounds: [{ id: "6f1c6a52-1111-4f43-9d3e-000000000001", bounds: parent.first }] }
    Item { objectName: "silent" }
    Item {
        Item { objectName: "b"; Preference.bounds: [{ id: "6f1c6a52-1111-4f43-9d3e-000000000001", bounds: Qt.rect(5, 5, 10, 10) }] }
    }
    Item { objectName: "c"; Preference.bounds: [{ id: "6f1c6a52-1111-4f43-9d3e-000000000002", bounds: Qt.rect(1, 2, 3, 4) }] }
}
)";

// These two must match the ids written in the QML text above.
const QUuid first = QUuid::fromString(QStringLiteral("6f1c6a52-1111-4f43-9d3e-000000000001"));
const QUuid second = QUuid::fromString(QStringLiteral("6f1c6a52-1111-4f43-9d3e-000000000002"));

TEST(PreferenceCollectorTest, ReportsReduceInTreeOrderKeepingDuplicatesAndOnlyChangesSignal)
{
    QuickHarness harness;
    auto* collector = qobject_cast<PreferenceCollector*>(harness.loadData(collectorQml, {}, QSize(200, 200)));
    ASSERT_TRUE(collector) << harness.errors().toStdString();
    const IdentifiableBoundsPreferenceKey::Value expected{
        {first, QRectF(0, 0, 100, 50)}, {first, QRectF(5, 5, 10, 10)}, {second, QRectF(1, 2, 3, 4)}};
    NAV_WAIT_EQ(collector->boundsValue(), expected, 2000);
    EXPECT_EQ(collector->value().toList().size(), 3);

    QSignalSpy changed(collector, &PreferenceCollector::valueChanged);
    // An equal report changes nothing.
    collector->setProperty("first", QRectF(0, 0, 100, 50));
    Preference::of(harness.item(QStringLiteral("c")))->setBounds({{second, QRectF(1, 2, 3, 4)}});
    // A reduction would come in a later turn, so queued work gets two chances to run before the
    // count is read.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.size(), 0);

    // Two changes in one turn give one reduction; a fraction of a point counts.
    collector->setProperty("first", QRectF(0.5, 0, 100, 50));
    Preference::of(harness.item(QStringLiteral("c")))->setBounds({});
    ASSERT_TRUE(changed.wait(2000));
    // The wait ends at the first signal; this extra turn lets a second one show up before the
    // count.
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(collector->boundsValue(), (IdentifiableBoundsPreferenceKey::Value{{first, QRectF(0.5, 0, 100, 50)}, {first, QRectF(5, 5, 10, 10)}}));

    // A reporter that leaves takes its records along.
    delete harness.item(QStringLiteral("b"));
    // The wait needs a signal that comes after it begins, so the reduction has to follow the
    // deletion in a later turn, not happen inside it.
    ASSERT_TRUE(changed.wait(2000));
    EXPECT_EQ(collector->boundsValue(), (IdentifiableBoundsPreferenceKey::Value{{first, QRectF(0.5, 0, 100, 50)}}));
}

TEST(PreferenceCollectorTest, SingleValueKeysTakeTheLastReportAndTheSettableDefault)
{
    // The default is static and shared by the whole process, so the old value is kept here and put
    // back after the checks. The new one is set before loading, so the collector shows 10 while no
    // item has reported.
    const double savedDefault = DimensionPreferenceKey::defaultValue;
    DimensionPreferenceKey::defaultValue = 10;
    QuickHarness harness;
    auto* collector = qobject_cast<PreferenceCollector*>(harness.loadData(R"(
import QtQuick
import Tovrani.Core
PreferenceCollector {
    key: PreferenceCollector.Dimension
    Item { objectName: "late" }
}
)",
        {}, QSize(100, 100)));
    ASSERT_TRUE(collector) << harness.errors().toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(collector->dimensionValue(), 10);
    QSignalSpy changed(collector, &PreferenceCollector::valueChanged);
    // Passing the collector as parent places the items in its tree, after the silent one from the
    // QML, and leaves their deletion to it. The second item is last in the tree, so its 7 wins
    // over 3.
    auto* first = new QQuickItem(collector);
    auto* second = new QQuickItem(collector);
    Preference::of(first)->setDimension(3);
    Preference::of(second)->setDimension(7);
    ASSERT_TRUE(changed.wait(2000));
    EXPECT_EQ(collector->dimensionValue(), 7);
    DimensionPreferenceKey::defaultValue = savedDefault;
}

TEST(PreferenceRecordsTest, IdentifiersCompareByTypeAndValue)
{
    // Both records hold the dimension 4, so the identifiers alone make them differ: the int 1 is
    // not the string "1".
    EXPECT_NE((IdentifiableDimensionPreferenceData{Route(1), 4}), (IdentifiableDimensionPreferenceData{Route(QStringLiteral("1")), 4}));
    EXPECT_EQ((IdentifiableSizePreferenceData{Route(1), QSizeF(1, 2)}), (IdentifiableSizePreferenceData{Route(1), QSizeF(1, 2)}));
    EXPECT_NE((IdentifiableSizePreferenceData{Route(1), QSizeF(1, 2)}), (IdentifiableSizePreferenceData{Route(1), QSizeF(2, 1)}));
}

} // namespace
