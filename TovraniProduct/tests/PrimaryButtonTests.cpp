/*
 * Holds the mouse down on a PrimaryButton and checks its scale and darkening, once enabled and
 * once disabled.
 */
#include "Testing/GTestWaits.h"

#include "Testing/QuickTest.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovrani;

TEST(PrimaryButton, PressedShrinksAndDarkensOnlyWhenEnabled)
{
    for (const bool enabled : {true, false}) {
        QuickHarness harness;
        // The outer item is the one disabled, so the button has to take the state from its parent.
        const QByteArray qml = "import QtQuick\nimport Tovrani.Product\nItem { Item { enabled: " + QByteArray(enabled ? "true" : "false")
                               + "\n PrimaryButton { objectName: \"button\"; x: 100; y: 100; width: 200; text: \"Continue\" } } }\n";
        ASSERT_NE(harness.loadData(qml, {}, {400, 300}), nullptr) << harness.errors().toStdString();
        ASSERT_TRUE(harness.waitForFrame());
        QQuickItem* button = harness.item(QStringLiteral("button"));
        ASSERT_NE(button, nullptr);
        QQuickItem* darkening = QuickHarness::findItem(button, QStringLiteral("primaryButtonDarkening"));
        ASSERT_NE(darkening, nullptr);
        EXPECT_EQ(button->opacity(), enabled ? 1.0 : 0.8);

        // The button spans x 100 to 300 from y 100, so this point is at its middle across and 20
        // below its top.
        QTest::mousePress(harness.window(), Qt::LeftButton, {}, QPoint(200, 120));
        if (enabled) {
            // The values are animated, so they are polled until they reach their targets.
            QTRY_COMPARE(button->scale(), 0.95);
            QTRY_COMPARE(darkening->opacity(), 0.2);
        } else {
            // The targets stay at rest (the animations would start from them).
            EXPECT_FALSE(button->property("pressedAndEnabled").toBool());
            EXPECT_EQ(button->scale(), 1.0);
            EXPECT_EQ(darkening->opacity(), 0.0);
        }
        QTest::mouseRelease(harness.window(), Qt::LeftButton, {}, QPoint(200, 120));
        // An enabled button has to grow back after the release; a disabled one is at 1.0 already.
        QTRY_COMPARE(button->scale(), 1.0);
    }
}
