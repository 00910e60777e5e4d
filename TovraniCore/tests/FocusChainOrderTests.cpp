// The window's Tab order with a page's bar items moved right before the page: Tab and Shift+Tab from
// every stop, from the page given the focus itself, with the bar items all disabled, inside a modal
// scope in the page, which keeps its own order, past a page on its way out, and from a focused item that
// is no stop where no bar item moves.
#include "Testing/QuickTest.h"
#include "TovraniCore/Views/FocusChainOrder.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovrani;

TEST(FocusChainOrderTest, TheBarItemsComeRightBeforeThePageBothWays)
{
    QuickHarness harness;
    QObject* root = harness.loadData(R"(
import QtQuick
import QtQuick.Controls
import Tovrani.Core
Item {
    Button { objectName: "side"; text: "Side" }
    Item {
        id: region
        objectName: "region"
        y: 40
        width: 400; height: 100
        Row {
            Button { objectName: "first"; text: "First" }
            Button { objectName: "second"; text: "Second" }
        }
        Row {
            objectName: "leaving"
            x: 250
            Button { objectName: "going"; text: "Going" }
        }
        ModalFocusScope {
            objectName: "scope"
            y: 50
            width: 300; height: 40
            active: false
            visible: active
            Row {
                Button { objectName: "inner"; text: "Inner" }
                Button { objectName: "innerLast"; text: "Inner Last" }
            }
        }
    }
    Row {
        y: 150
        Button { objectName: "back"; text: "Back" }
        Row {
            id: items
            objectName: "items"
            Button { objectName: "search"; text: "Search" }
            Button { objectName: "filter"; text: "Filter" }
        }
        Button { objectName: "toggle"; text: "Toggle" }
    }
    Button { objectName: "after"; y: 190; text: "After" }
    FocusChainOrder {
        region: region
        leadingItems: items
    }
}
)",
        {}, {500, 240});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    // A page on its way out from the start: Tab passes over its stop.
    FocusChainOrder::setPassedOver(harness.item(QStringLiteral("leaving")), true);
    const auto key = [&](Qt::Key code, Qt::KeyboardModifiers modifiers = {}) { ASSERT_TRUE(harness.press(code, modifiers)); };
    const auto focused = [&] { return harness.focusedName(); };
    // Tab round from `start` and Shift+Tab back: the stops met, in order.
    const auto round = [&](const QString& start, bool backwards) {
        harness.item(start)->forceActiveFocus(Qt::TabFocusReason);
        QStringList met{focused()};
        for (int i = 0; i < 12; ++i) {
            if (backwards)
                key(Qt::Key_Backtab, Qt::ShiftModifier);
            else
                key(Qt::Key_Tab);
            if (focused() == met.front())
                break;
            met << focused();
        }
        return met;
    };
    const QStringList order{"side", "search", "filter", "first", "second", "back", "toggle", "after"};
    EXPECT_EQ(round(QStringLiteral("side"), false), order);
    QStringList reversed{"side"};
    for (qsizetype i = order.size() - 1; i > 0; --i)
        reversed << order[i];
    EXPECT_EQ(round(QStringLiteral("side"), true), reversed);
    // Shift+Tab also as a Tab with Shift.
    harness.item(QStringLiteral("first"))->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), QStringLiteral("filter"));

    // The page itself holding the focus (a page just shown): Tab goes to its bar items first, Shift+Tab
    // to what lies before them.
    harness.item(QStringLiteral("region"))->forceActiveFocus(Qt::OtherFocusReason);
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), QStringLiteral("search"));
    harness.item(QStringLiteral("region"))->forceActiveFocus(Qt::OtherFocusReason);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), QStringLiteral("side"));

    // A modal scope in the page keeps Tab inside it.
    harness.item(QStringLiteral("scope"))->setProperty("active", true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == QLatin1String("scope"); }, 5000)) << focused().toStdString();
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), QStringLiteral("inner"));
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), QStringLiteral("innerLast"));
    harness.item(QStringLiteral("scope"))->setProperty("active", false);

    // With no bar item to reach, the item tree's order holds, still passing over the page on its way out.
    harness.item(QStringLiteral("items"))->setEnabled(false);
    EXPECT_EQ(round(QStringLiteral("side"), false), (QStringList{"side", "first", "second", "back", "toggle", "after"}));
    EXPECT_EQ(round(QStringLiteral("after"), true), (QStringList{"after", "toggle", "back", "second", "first", "side"}));
    // Back again, it is reached where the item tree puts it.
    FocusChainOrder::setPassedOver(harness.item(QStringLiteral("leaving")), false);
    EXPECT_EQ(round(QStringLiteral("side"), false), (QStringList{"side", "first", "second", "going", "back", "toggle", "after"}));
    harness.item(QStringLiteral("items"))->setEnabled(true);
    EXPECT_EQ(round(QStringLiteral("side"), false), (QStringList{"side", "search", "filter", "first", "second", "going", "back", "toggle", "after"}));
}

// From a focused item that is no stop, with no bar item to reach: from the page itself Tab goes into the
// page and Shift+Tab to what lies before it (Qt Quick would go to the window's first or last stop); from a
// list's current cell, inside a stop, both go past the list as Qt Quick moves them.
TEST(FocusChainOrderTest, TabGoesOnFromAFocusedItemThatIsNoStop)
{
    QuickHarness harness;
    QObject* root = harness.loadData(R"(
import QtQuick
import QtQuick.Controls
import Tovrani.Core
Item {
    Button { objectName: "side"; text: "Side" }
    Item {
        id: region
        objectName: "region"
        y: 40
        width: 400; height: 100
        Row {
            Button { objectName: "first"; text: "First" }
            FocusScope {
                objectName: "list"
                activeFocusOnTab: true
                width: 40; height: 20
                Item { objectName: "cell"; focus: true; width: 20; height: 20 }
            }
            Button { objectName: "last"; text: "Last" }
        }
    }
    Item { id: items; y: 150 }
    Button { objectName: "after"; y: 190; text: "After" }
    FocusChainOrder {
        region: region
        leadingItems: items
    }
}
)",
        {}, {500, 240});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    const struct {
        const char* from;
        bool forward;
        const char* expected;
    } cases[] = {
        {"region", true, "first"},
        {"region", false, "side"},
        {"cell", true, "last"},
        {"cell", false, "first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + (c.forward ? " Tab" : " Shift+Tab"));
        harness.item(QString::fromLatin1(c.from))->forceActiveFocus(Qt::OtherFocusReason);
        ASSERT_EQ(harness.focusedName(), QString::fromLatin1(c.from));
        ASSERT_TRUE(c.forward ? harness.press(Qt::Key_Tab) : harness.press(Qt::Key_Backtab, Qt::ShiftModifier));
        EXPECT_EQ(harness.focusedName(), QString::fromLatin1(c.expected));
    }
}
