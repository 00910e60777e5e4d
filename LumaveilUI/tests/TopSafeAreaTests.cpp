// Scroll views under a window's title bar (a window with `topSafeArea`): the content rests below the bar,
// scrolls on under it, and offsets and the titlebar state count from that rest.
#include "TovraniCore/Theme/Theme.h"

#include "Testing/QuickTest.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

using tovrani::QuickHarness;

namespace {

// Two views, each 640 wide, fill the 1280-point window side by side and differ in
// `ignoresTopSafeArea`. Forty rows of 40 points make 1600 points of content, twice the 800-point
// height, so the offsets the tests set stay within what can be scrolled. The aliases let the C++
// side reach both views as window properties.
const char* scrollWindow = R"(
import QtQuick
import Lumaveil.UI
import Tovrani.Core
Window {
    property real topSafeArea: 52
    property alias inset: inset
    property alias extended: extended
    color: Theme.windowBackgroundColor
    Row {
        anchors.fill: parent
        NavigationScrollView {
            id: inset
            width: 640; height: parent.height
            title: "Settings"
            transparentTitlebarAtTop: true
            Repeater {
                model: 40
                Rectangle { objectName: "insetRow" + index; width: 640; height: 40; color: Qt.hsla(index / 40, 0.5, 0.5, 1) }
            }
        }
        NavigationScrollView {
            id: extended
            width: 640; height: parent.height
            title: "Hero"
            ignoresTopSafeArea: true
            transparentTitlebarAtTop: true
            Repeater {
                model: 40
                Rectangle { objectName: "extendedRow" + index; width: 640; height: 40; color: Qt.hsla(index / 40, 0.5, 0.5, 1) }
            }
        }
    }
}
)";

// Scene coordinates include the scroll offset of each ancestor, so the result falls as the content
// scrolls up. The item must not be null.
qreal sceneTop(QQuickItem* item)
{
    return item->mapToScene(QPointF(0, 0)).y();
}

} // namespace

TEST(TopSafeAreaTest, NavigationScrollViewRestsBelowTheBarAndScrollsUnderIt)
{
    QuickHarness harness;
    QObject* window = harness.loadData(scrollWindow, {}, {1280, 800});
    ASSERT_TRUE(window) << harness.errors().toStdString();
    ASSERT_TRUE(harness.waitForFrame());
    auto* inset = window->property("inset").value<QQuickItem*>();
    auto* extended = window->property("extended").value<QQuickItem*>();
    QQuickItem* first = harness.find<QQuickItem>("insetRow0");
    ASSERT_TRUE(inset && extended && first);

    EXPECT_EQ(sceneTop(inset), 0) << "the view spans the bar";
    EXPECT_EQ(sceneTop(first), 52) << "its content rests below it";
    EXPECT_EQ(sceneTop(harness.find<QQuickItem>("extendedRow0")), 0) << "a view that ignores the bar starts under it";
    EXPECT_TRUE(inset->property("titlebarTransparent").toBool());
    EXPECT_TRUE(extended->property("titlebarTransparent").toBool());

    // Offsets count from the rest: 46 points keep the title hidden, 47 show it.
    const qreal rest = inset->property("contentY").toReal();
    // The two thresholds are separate: the bar stops being transparent within the first point of
    // scrolling, while the title waits until past 46, so here it is opaque and still untitled.
    inset->setProperty("contentY", rest + 46);
    EXPECT_EQ(inset->property("navigationTitle").toString(), QString());
    EXPECT_FALSE(inset->property("titlebarTransparent").toBool());
    inset->setProperty("contentY", rest + 47);
    EXPECT_EQ(inset->property("navigationTitle").toString(), QStringLiteral("Settings"));
    // The row started at 52, so 47 points of scrolling put its top at 5 and its bottom at 45,
    // above the bar's lower edge.
    EXPECT_LT(sceneTop(first) + first->height(), 52) << "scrolled, the first row passes under the bar";
    EXPECT_TRUE(QuickHarness::isShown(first)) << "the view is not clipped at the bar";

    // Half a point from the rest is still at the top.
    inset->setProperty("contentY", rest + 0.5);
    // Coming back from 47 makes the bar transparent again, so the state follows the offset in both
    // directions.
    EXPECT_TRUE(inset->property("titlebarTransparent").toBool());
    inset->setProperty("contentY", rest + 0.6);
    EXPECT_FALSE(inset->property("titlebarTransparent").toBool());

    // This view rests with its first row at scene 0, so the plain offset 47 is enough to bring up
    // the title without adding a rest.
    extended->setProperty("contentY", 47);
    EXPECT_EQ(extended->property("navigationTitle").toString(), QStringLiteral("Hero"));
    EXPECT_FALSE(extended->property("titlebarTransparent").toBool());
}

TEST(TopSafeAreaTest, ABarThatComesOrGoesKeepsRestingContentAtItsTop)
{
    QuickHarness harness;
    QObject* window = harness.loadData(scrollWindow, {}, {1280, 800});
    ASSERT_TRUE(window) << harness.errors().toStdString();
    auto* inset = window->property("inset").value<QQuickItem*>();
    QQuickItem* first = harness.find<QQuickItem>("insetRow0");
    ASSERT_TRUE(inset && first);

    // Positions are read right after the property is set, with no frame between, so resting
    // content has to move in step with the bar. It goes from 52 to 0 and back, and must still
    // count as being at the top each time.
    window->setProperty("topSafeArea", 0);
    EXPECT_EQ(sceneTop(first), 0);
    EXPECT_TRUE(inset->property("titlebarTransparent").toBool());
    window->setProperty("topSafeArea", 52);
    EXPECT_EQ(sceneTop(first), 52);
    EXPECT_TRUE(inset->property("titlebarTransparent").toBool());
    EXPECT_EQ(inset->property("navigationTitle").toString(), QString());

    // Scrolled content stays where it is on screen.
    inset->setProperty("contentY", 200);
    // Shrinking the bar from 52 to 30 moves the rest by 22 points. A view that kept its distance
    // from the rest would shift the row by as much, so the position is recorded first.
    const qreal scrolled = sceneTop(first);
    window->setProperty("topSafeArea", 30);
    EXPECT_EQ(sceneTop(first), scrolled);
}

TEST(TopSafeAreaTest, UnifiedGridHeaderRestsBelowTheBarAndCellsScrollUnderIt)
{
    // The round without a bar checks that the same title and cell offsets hold when the rest is
    // the window's own top.
    for (const qreal bar : {0.0, 52.0}) {
        QuickHarness harness;
        // The bar height is spliced into the QML text, so `topSafeArea` has its value from the
        // start of loading instead of changing afterwards as in the test above.
        QObject* window = harness.loadData(QByteArray(R"(
import QtQuick
import Lumaveil.UI
import Tovrani.Core
Window {
    property real topSafeArea: )") + QByteArray::number(bar)
                                               + R"(
    property alias page: page
    color: Theme.windowBackgroundColor
    UnifiedGridView {
        id: page
        anchors.fill: parent
        title: "Library"
        items: Array.from({length: 60}, (_, i) => ({ id: "item" + i }))
        itemView: Component {
            Rectangle {
                required property var modelData
                required property int index
                objectName: "cell" + index
                width: page.cellWidth; height: page.cellHeight
                color: Theme.controlBackgroundColor
            }
        }
    }
}
)",
            {}, {1280, 800});
        ASSERT_TRUE(window) << harness.errors().toStdString();
        ASSERT_TRUE(harness.waitForFrame());
        auto* page = window->property("page").value<QQuickItem*>();
        auto* grid = page->property("grid").value<QQuickItem*>();
        QQuickItem* title = harness.find<QQuickItem>("pageTitle");
        QQuickItem* cell = harness.find<QQuickItem>("cell0");
        ASSERT_TRUE(grid && title && cell);
        EXPECT_EQ(sceneTop(title), bar) << bar;
        // The title row, then the grid's top padding (20 less the cells' own inset).
        EXPECT_EQ(sceneTop(cell), bar + 46 + 15) << bar;

        const qreal rest = grid->property("contentY").toReal();
        grid->setProperty("contentY", rest + 46);
        EXPECT_EQ(page->property("navigationTitle").toString(), QString()) << bar;
        // The title must appear somewhere past 46 and by 80 points; the exact step is not pinned
        // here.
        grid->setProperty("contentY", rest + 80);
        EXPECT_EQ(page->property("navigationTitle").toString(), QStringLiteral("Library")) << bar;
        if (bar > 0) {
            // Eighty points of scrolling take the cell from 113 to 33, which is under the bar but
            // still inside the window, so it must still be shown.
            EXPECT_LT(sceneTop(cell), bar) << "the cells pass under the bar";
            EXPECT_TRUE(QuickHarness::isShown(cell));
        }
    }
}
