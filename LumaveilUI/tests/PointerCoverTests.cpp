// What takes the pointer at a point of a window, and how the rule holds for Qt Quick's own delivery: a
// bar over a page keeps its wheels and every button's presses, a page scrolls under a label over its
// rows' background, a decoration or a marker takes nothing, a press on a popup goes no further than the
// popup, the press that closes a menu goes no further while a tool tip or a press on a popup's parent does.
#include "LumaveilUI/Cards/PointerCover.h"

#include "Testing/QuickTest.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace lumaveil;
using tovrani::QuickHarness;

namespace {

const QByteArray scene = R"(
import QtQuick
import QtQuick.Controls
import Lumaveil.UI
Item {
    Flickable {
        objectName: "page"
        anchors.fill: parent
        contentWidth: width
        contentHeight: 3000
        ScrollBar.vertical: ScrollBar { objectName: "scrollBar"; policy: ScrollBar.AlwaysOn; width: 14 }
        MouseArea {
            objectName: "pageButton"
            property int clicks: 0
            property int doubleClicks: 0
            x: 20; y: 150; width: 120; height: 40
            onClicked: clicks++
            onDoubleClicked: doubleClicks++
        }
        // A row that hears every button through handlers, half under the bar.
        Item {
            id: row
            objectName: "pageRow"
            property int leftTaps: 0
            property int rightTaps: 0
            property int middleTaps: 0
            x: 20; y: 10; width: 300; height: 60
            TapHandler { onTapped: row.leftTaps++ }
            TapHandler { acceptedButtons: Qt.RightButton; onTapped: row.rightTaps++ }
            TapHandler { acceptedButtons: Qt.MiddleButton; onTapped: row.middleTaps++ }
            // Hears the wheel: under the bar it must not.
            property int wheels: 0
            WheelHandler { target: null; onWheel: row.wheels++ }
        }
        // A group of rows: a label (which takes the pointer) over the group's background.
        Item {
            x: 20; y: 220; width: 300; height: 60
            Rectangle { anchors.fill: parent; color: "#20000000" }
            Text { objectName: "rowLabel"; x: 10; y: 20; text: "A row's label" }
        }
    }
    // A marker over the page: it takes no input.
    CardPromotionInteractionExclusion { objectName: "marker"; x: 200; y: 320; width: 200; height: 60 }
    // A decoration over the page's button: it takes nothing.
    Rectangle { objectName: "shade"; x: 0; y: 140; width: 200; height: 20; color: "#40000000" }
    // A bar over the page's top.
    Rectangle {
        objectName: "bar"
        width: parent.width - 20; height: 40
        MouseArea { objectName: "barArea"; anchors.fill: parent; hoverEnabled: true }
    }
    Button {
        objectName: "opener"
        x: 20; y: 300; width: 120; height: 40
        property int clicks: 0
        onClicked: clicks++
        // Closes on a press outside it and its parent (a completion list of a field).
        Popup { objectName: "besideParent"; y: 50; width: 100; height: 40; closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent }
    }
    Menu { objectName: "menu"; x: 300; y: 150; MenuItem { text: "Entry" } }
    // A panel over the row whose own handler takes a tap without grabbing the press (as a popover's rows).
    Popup {
        objectName: "panel"
        x: 200; y: 45; width: 100; height: 40; padding: 0
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        contentItem: Item {
            id: panelRow
            objectName: "panelRow"
            property int leftTaps: 0
            TapHandler { onTapped: panelRow.leftTaps++ }
        }
    }
    ToolTip { objectName: "tip"; x: 300; y: 60; text: "A tip"; timeout: -1 }
}
)";

struct PointerCover : ::testing::Test {
    void SetUp() override
    {
        PointerRule::install();
        ASSERT_NE(harness.loadData(scene, {}, QSize(480, 400)), nullptr) << harness.errors().toStdString();
        window = harness.window();
        ASSERT_TRUE(harness.waitForFrame());
    }
    QQuickItem* item(const char* name) const { return harness.find<QQuickItem>(QLatin1String(name)); }
    QObject* popup(const char* name) const { return harness.find<QObject>(QLatin1String(name)); }
    QPointF centre(const char* name) const
    {
        const QQuickItem* it = item(name);
        return it->mapToScene(QPointF(it->width() / 2, it->height() / 2));
    }
    bool open(const char* name) const
    {
        QMetaObject::invokeMethod(popup(name), "open");
        return QTest::qWaitFor([&] { return popup(name)->property("opened").toBool(); }, 5000);
    }
    void wheelAt(QPointF point) const
    {
        QWheelEvent wheel(point, window->mapToGlobal(point), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // A second apart, as a hand turns it (a view takes wheels of one instant for one turn).
        wheel.setTimestamp(ulong(++wheels) * 1000);
        QCoreApplication::sendEvent(window, &wheel);
    }
    qreal contentY() const { return item("page")->property("contentY").toReal(); }
    int clicks(const char* name, const char* counter = "clicks") const { return item(name)->property(counter).toInt(); }

    QuickHarness harness;
    QQuickWindow* window = nullptr;
    mutable int wheels = 0;
};

} // namespace

TEST_F(PointerCover, TheTopmostItemThatTakesThePointerTakesIt)
{
    struct Case {
        const char* name;
        QPointF point;
        const char* taker;
        const char* reachesPage; // whether an event there reaches this item of the page
        bool reaches;
    };
    const QPointF buttonUnderShade(40, 150);
    const Case cases[] = {
        {"the bar over the page", QPointF(100, 20), "barArea", "page", false},
        {"a decoration over the page's button", buttonUnderShade, "pageButton", "pageButton", true},
        {"the page where nothing lies over it", QPointF(250, 250), "page", "pageButton", true},
        {"the scroll bar", QPointF(472, 200), "scrollBar", "page", true},
        {"a marker over the page", QPointF(300, 350), "page", "pageButton", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QQuickItem* taker = pointerTakerAt(window, c.point);
        ASSERT_NE(taker, nullptr);
        EXPECT_EQ(taker->objectName(), QLatin1String(c.taker));
        EXPECT_EQ(pointerReaches(item(c.reachesPage), taker), c.reaches);
    }
    // An open menu takes every point of the window but its own; a tool tip only its own.
    ASSERT_TRUE(open("tip"));
    EXPECT_EQ(pointerTakerAt(window, buttonUnderShade), item("pageButton"));
    ASSERT_TRUE(open("menu"));
    EXPECT_FALSE(pointerReachesAt(item("pageButton"), buttonUnderShade));
    EXPECT_FALSE(pointerReachesAt(item("page"), QPointF(250, 250)));
}

TEST_F(PointerCover, AWheelGoesOnlyToWhatTakesThePointerAndWhatHoldsIt)
{
    // Over the bar the page under it does not scroll (once a frame has gone by, a flick would show).
    wheelAt(QPointF(100, 20));
    ASSERT_TRUE(harness.waitForFrame());
    ASSERT_TRUE(harness.waitForFrame());
    EXPECT_EQ(contentY(), 0);
    EXPECT_FALSE(item("page")->property("moving").toBool());
    // Over the page's button (which takes no wheel) it does, and under a marker.
    wheelAt(QPointF(40, 170));
    EXPECT_TRUE(QTest::qWaitFor([&] { return contentY() > 0 && !item("page")->property("moving").toBool(); }, 5000));
    const qreal scrolled = contentY();
    wheelAt(QPointF(300, 350));
    EXPECT_TRUE(QTest::qWaitFor([&] { return contentY() > scrolled && !item("page")->property("moving").toBool(); }, 5000));
    // Over a label that lies over its group's background, the page holding both scrolls.
    const qreal beforeLabel = contentY();
    ASSERT_EQ(pointerTakerAt(window, centre("rowLabel")), item("rowLabel"));
    wheelAt(centre("rowLabel"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return contentY() > beforeLabel && !item("page")->property("moving").toBool(); }, 5000))
        << "the wheel over the label scrolled nothing";
    // Over the bar, a wheel handler of the row under it hears nothing either.
    item("page")->setProperty("contentY", 0);
    wheelAt(QPointF(100, 20));
    ASSERT_TRUE(harness.waitForFrame());
    EXPECT_EQ(item("pageRow")->property("wheels").toInt(), 0) << "the row under the bar heard the wheel";
    EXPECT_EQ(contentY(), 0);
}

TEST_F(PointerCover, APressGoesOnlyToWhatTakesThePointerThere)
{
    const QPoint underBar(100, 20);
    const QPoint besideBar(100, 60);
    struct Case {
        const char* name;
        Qt::MouseButton button;
        const char* counter;
    };
    const Case cases[] = {
        {"left", Qt::LeftButton, "leftTaps"},
        {"right", Qt::RightButton, "rightTaps"},
        {"middle", Qt::MiddleButton, "middleTaps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = clicks("pageRow", c.counter);
        // The bar takes only the left button, yet no press over it reaches the row beneath.
        QTest::mouseClick(window, c.button, {}, underBar);
        ASSERT_TRUE(harness.waitForFrame());
        EXPECT_EQ(clicks("pageRow", c.counter), before);
        // Where nothing lies over the row it hears the button.
        QTest::mouseClick(window, c.button, {}, besideBar);
        EXPECT_TRUE(QTest::qWaitFor([&] { return clicks("pageRow", c.counter) == before + 1; }, 5000));
    }
    // A tap on a panel over the row is the panel's alone; the row still hears its own.
    ASSERT_TRUE(open("panel"));
    const int rowTaps = clicks("pageRow", "leftTaps");
    QTest::mouseClick(window, Qt::LeftButton, {}, centre("panelRow").toPoint());
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks("panelRow", "leftTaps") == 1; }, 5000));
    EXPECT_EQ(clicks("pageRow", "leftTaps"), rowTaps);
    EXPECT_TRUE(popup("panel")->property("opened").toBool());
    QTest::mouseClick(window, Qt::LeftButton, {}, besideBar);
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks("pageRow", "leftTaps") == rowTaps + 1; }, 5000));
}

TEST_F(PointerCover, ThePressThatClosesAPopupGoesNoFurther)
{
    const QPoint button = centre("pageButton").toPoint();
    // A menu: the click outside it closes it and clicks nothing; the next click is the button's, and so is
    // the second click of a double-click whose first closed the menu (its double-click goes nowhere).
    ASSERT_TRUE(open("menu"));
    QTest::mouseClick(window, Qt::LeftButton, {}, button);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popup("menu")->property("visible").toBool(); }, 5000));
    EXPECT_EQ(clicks("pageButton"), 0);
    QTest::mouseClick(window, Qt::LeftButton, {}, button);
    EXPECT_EQ(clicks("pageButton"), 1);
    ASSERT_TRUE(open("menu"));
    QTest::mouseDClick(window, Qt::LeftButton, {}, button);
    EXPECT_FALSE(popup("menu")->property("opened").toBool());
    EXPECT_EQ(clicks("pageButton"), 2);
    EXPECT_EQ(clicks("pageButton", "doubleClicks"), 0);
    // A tool tip holds no press.
    ASSERT_TRUE(open("tip"));
    QTest::mouseClick(window, Qt::LeftButton, {}, button);
    EXPECT_EQ(clicks("pageButton"), 3);
    // A popup that stays open over presses on its parent lets its parent have them, and a press elsewhere
    // only closes it.
    ASSERT_TRUE(open("besideParent"));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre("opener").toPoint());
    EXPECT_EQ(clicks("opener"), 1);
    EXPECT_TRUE(popup("besideParent")->property("opened").toBool());
    QTest::mouseClick(window, Qt::LeftButton, {}, button);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popup("besideParent")->property("visible").toBool(); }, 5000));
    EXPECT_EQ(clicks("pageButton"), 3);
}
