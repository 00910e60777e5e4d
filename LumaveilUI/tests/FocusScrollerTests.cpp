// The focused item kept in view inside a scroll view: the offset that reveals an item between the bars,
// the offsets the scroll keys lead to, and a page under a title bar and a bottom bar in a window.
#include "LumaveilUI/Navigation/FocusScroller.h"

#include "Testing/QuickTest.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

using lumaveil::FocusScroller;
using tovrani::QuickHarness;

namespace {

TEST(FocusScrollerTest, AnItemIsRevealedBetweenTheBandsByTheLeastMove)
{
    // A 600-point view with 50 points covered at the top and 60 at the bottom: [50, 540] shows.
    struct Case {
        const char* what;
        QRectF item;
        double offset;
        double expected;
    };
    const double room = FocusScroller::ringRoom;
    const Case cases[] = {
        {"already shown", QRectF(0, 200, 100, 40), 300, 300},
        {"below: its bottom comes up to the band", QRectF(0, 560, 100, 40), 300, 300 + 600 + room - 540},
        {"under the bottom band", QRectF(0, 520, 100, 40), 300, 300 + 560 + room - 540},
        {"above: its top comes down to the band", QRectF(0, -100, 100, 40), 300, 300 - 100 - room - 50},
        {"under the title bar", QRectF(0, 30, 100, 40), 300, 300 + 30 - room - 50},
        {"taller than the space: its top shows", QRectF(0, 560, 100, 800), 300, 300 + 560 - room - 50},
        {"past the end: held at the end", QRectF(0, 2000, 100, 40), 300, 1000},
        {"before the start: held at the start", QRectF(0, -2000, 100, 40), 300, -50},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(FocusScroller::revealedOffset(c.offset, c.item, 50, 540, -50, 1000), c.expected) << c.what;
}

TEST(FocusScrollerTest, ScrollKeysStepByALineAPageOrToTheEnds)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool withArrows;
        std::optional<double> expected;
    };
    const double line = FocusScroller::lineStep;
    const Case cases[] = {
        {Qt::Key_Down, Qt::NoModifier, true, 300 + line},
        {Qt::Key_Up, Qt::NoModifier, true, 300 - line},
        {Qt::Key_Down, Qt::NoModifier, false, std::nullopt},
        {Qt::Key_Down, Qt::ShiftModifier, true, std::nullopt},
        {Qt::Key_PageDown, Qt::NoModifier, false, 800},
        {Qt::Key_PageUp, Qt::NoModifier, false, -50},
        {Qt::Key_PageDown, Qt::KeypadModifier, false, 800},
        {Qt::Key_Home, Qt::NoModifier, false, -50},
        {Qt::Key_End, Qt::ControlModifier, false, 1000},
        {Qt::Key_End, Qt::AltModifier, false, std::nullopt},
        {Qt::Key_Left, Qt::NoModifier, true, std::nullopt},
        {Qt::Key_Space, Qt::NoModifier, true, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FocusScroller::keyOffset(c.key, c.modifiers, c.withArrows, 300, 500, -50, 1000), c.expected) << "key " << std::hex << c.key;
    EXPECT_EQ(FocusScroller::keyOffset(Qt::Key_End, {}, false, 0, 500, -50, -80), -50) << "content shorter than the view stays at its start";
}

// A page under a 52-point title bar and a 64-point bar at the bottom: Tab to a row below the fold
// scrolls it above the bottom bar, Shift+Tab back to the first scrolls it below the title bar, and End
// shows the last row above the bottom bar.
TEST(FocusScrollerTest, APageScrollsItsFocusedRowBetweenTheWindowsBars)
{
    QuickHarness harness;
    QObject* window = harness.loadData(R"(
import QtQuick
import Lumaveil.UI
import Tovrani.Core
Window {
    property real topSafeArea: 52
    property real bottomSafeArea: 64
    property alias page: page
    color: Theme.windowBackgroundColor
    NavigationScrollView {
        id: page
        anchors.fill: parent
        Repeater {
            model: 30
            Rectangle {
                required property int index
                objectName: "row" + index
                width: 640; height: 40
                activeFocusOnTab: true
                color: activeFocus ? "orange" : Qt.hsla(index / 30, 0.5, 0.5, 1)
            }
        }
    }
}
)",
        {}, {640, 480});
    ASSERT_TRUE(window) << harness.errors().toStdString();
    ASSERT_TRUE(harness.waitForFrame());
    auto* page = window->property("page").value<QQuickItem*>();
    const auto frame = [&](int row) {
        QQuickItem* item = harness.find<QQuickItem>(QStringLiteral("row%1").arg(row));
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    };
    const auto between = [&](int row) { return frame(row).top() >= 52 && frame(row).bottom() <= 480 - 64; };
    // Keys reach the active window only; other tests' windows share the display.
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (!harness.window()->isActive())
                    harness.window()->requestActivate();
                return harness.window()->isActive();
            },
            10000));
        QTest::keyClick(harness.window(), Qt::Key(key), modifiers);
    };

    press(Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return harness.find<QQuickItem>(QStringLiteral("row0"))->hasActiveFocus(); }, 2000));
    // Rows 0–8 show between the bars; row 9 reaches under the bottom one.
    for (int row = 1; row <= 12; ++row) {
        press(Qt::Key_Tab);
        EXPECT_TRUE(QTest::qWaitFor([&] { return between(row); }, 2000)) << "row " << row << " at " << frame(row).top();
    }
    for (int row = 11; row >= 0; --row) {
        press(Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return between(row); }, 2000)) << "row " << row << " at " << frame(row).top();
    }
    press(Qt::Key_End);
    EXPECT_EQ(frame(29).bottom(), 480 - 64) << "the last row ends at the bottom bar";
    press(Qt::Key_Home);
    EXPECT_EQ(frame(0).top(), 52);
    press(Qt::Key_PageDown);
    EXPECT_GT(page->property("contentY").toReal(), -52 + 200);

    // A view that shrinks keeps the focused row it showed in view; a row scrolled away stays away.
    press(Qt::Key_Home);
    for (int row = 1; row <= 8; ++row)
        press(Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return between(8); }, 2000));
    harness.window()->resize(640, 400);
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame(8).top() >= 52 && frame(8).bottom() <= 400 - 64; }, 2000)) << frame(8).bottom();
    press(Qt::Key_PageDown);
    press(Qt::Key_PageDown);
    const qreal away = page->property("contentY").toReal();
    ASSERT_LT(frame(8).bottom(), 52);
    harness.window()->resize(640, 360);
    QTest::qWait(100);
    EXPECT_EQ(page->property("contentY").toReal(), away);
}

} // namespace
