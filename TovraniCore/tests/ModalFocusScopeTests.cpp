// The modal cards' focus scope in a window: it takes the focus, Tab and Shift+Tab wrap inside it, keys
// never reach the page behind, Escape and an untaken Return are reported, and inactive it lets go.
#include "Testing/QuickTest.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace tovrani;

TEST(ModalFocusScopeTest, TabStaysInsideAndNoKeyReachesThePageBehind)
{
    QuickHarness harness;
    QObject* root = harness.loadData(R"(
import QtQuick
import QtQuick.Controls
import Tovrani.Core
Item {
    property int behindKeys: 0
    property int behindClicks: 0
    Keys.onPressed: behindKeys++
    focus: true
    Button { objectName: "behind"; text: "Behind"; focus: true; onClicked: parent.behindClicks++ }
    ModalFocusScope {
        objectName: "scope"
        y: 60
        width: 300; height: 60
        Row {
            Button { objectName: "first"; text: "First" }
            Button { objectName: "disabled"; text: "Off"; enabled: false }
            Button { objectName: "last"; text: "Last" }
        }
    }
    Button { objectName: "after"; y: 140; text: "After" }
}
)",
        {}, {400, 220});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    QQuickWindow* window = harness.window();
    const auto key = [&](Qt::Key code, Qt::KeyboardModifiers modifiers = {}) { ASSERT_TRUE(harness.press(code, modifiers)); };
    const auto focused = [&] { return harness.focusedName(); };
    auto* scope = harness.item(QStringLiteral("scope"));
    QSignalSpy escapes(scope, SIGNAL(escapePressed()));
    QSignalSpy returns(scope, SIGNAL(returnPressed()));

    // The scope takes the focus from the page behind as soon as it shows.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (!window->isActive())
                window->requestActivate();
            return window->isActive() && focused() == QStringLiteral("scope");
        },
        10000))
        << focused().toStdString();
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* lands;
    };
    const Step steps[] = {
        {Qt::Key_Tab, {}, "first"},
        {Qt::Key_Tab, {}, "last"},  // past the disabled one
        {Qt::Key_Tab, {}, "first"}, // wraps, never to "after" or "behind"
        {Qt::Key_Backtab, Qt::ShiftModifier, "last"},
        {Qt::Key_Backtab, Qt::ShiftModifier, "first"},
    };
    for (const Step& step : steps) {
        key(step.key, step.modifiers);
        EXPECT_EQ(focused(), QString::fromLatin1(step.lands)) << step.lands;
        EXPECT_TRUE(window->activeFocusItem()->property("visualFocus").toBool()) << step.lands;
    }
    // Keys no control takes end at the scope; Escape and Return are reported.
    for (const Qt::Key code : {Qt::Key_A, Qt::Key_Left, Qt::Key_Escape, Qt::Key_Return})
        key(code);
    EXPECT_EQ(escapes.count(), 1);
    EXPECT_EQ(returns.count(), 1);
    EXPECT_EQ(root->property("behindKeys").toInt(), 0);
    EXPECT_EQ(root->property("behindClicks").toInt(), 0);

    // Inactive, it lets Tab and the other keys go on as usual.
    scope->setProperty("active", false);
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), QStringLiteral("last"));
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), QStringLiteral("after"));
    key(Qt::Key_Escape);
    EXPECT_EQ(escapes.count(), 1);
    EXPECT_EQ(root->property("behindKeys").toInt(), 1);
}

// A scope that returns the focus: once it lets go (made inactive or hidden), the item behind that had the
// focus has it again, with its ring when it showed one, so Tab goes on from there; an item that was
// disabled while the scope held the keys has it back once enabled; one that took the focus meanwhile
// keeps it.
TEST(ModalFocusScopeTest, OnceItLetsGoTheFocusIsBackWhereItWas)
{
    QuickHarness harness;
    QObject* root = harness.loadData(R"(
import QtQuick
import QtQuick.Controls
import Tovrani.Core
Item {
    property int behindClicks: 0
    Button { objectName: "first"; text: "First"; onClicked: parent.behindClicks++ }
    Button { objectName: "second"; x: 100; text: "Second"; onClicked: parent.behindClicks++ }
    Button { objectName: "third"; x: 200; text: "Third" }
    ModalFocusScope {
        objectName: "scope"
        y: 60
        width: 300; height: 60
        active: false
        returnsFocus: true
    }
}
)",
        {}, {400, 160});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    QQuickWindow* window = harness.window();
    const auto key = [&](Qt::Key code, Qt::KeyboardModifiers modifiers = {}) { ASSERT_TRUE(harness.press(code, modifiers)); };
    const auto focused = [&] { return harness.focusedName(); };
    auto* scope = harness.item(QStringLiteral("scope"));
    auto* first = harness.item(QStringLiteral("first"));
    harness.item(QStringLiteral("second"))->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focused(), QStringLiteral("first"));

    const struct {
        const char* name;
        std::function<void(bool)> hold;
    } ways[] = {
        {"made inactive", [&](bool holds) { scope->setProperty("active", holds); }},
        {"hidden",
            [&](bool holds) {
                scope->setProperty("active", true);
                scope->setVisible(holds);
            }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        way.hold(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == QStringLiteral("scope"); }, 5000)) << focused().toStdString();
        // Nothing inside takes Tab: it stays, and Space reaches nothing behind.
        key(Qt::Key_Tab);
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        key(Qt::Key_Space);
        EXPECT_EQ(focused(), QStringLiteral("scope"));
        EXPECT_EQ(root->property("behindClicks").toInt(), 0);
        way.hold(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == QStringLiteral("first"); }, 5000)) << focused().toStdString();
        EXPECT_TRUE(first->property("visualFocus").toBool());
        key(Qt::Key_Tab);
        EXPECT_EQ(focused(), QStringLiteral("second"));
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(focused(), QStringLiteral("first"));
    }
    scope->setProperty("active", false);
    scope->setVisible(true);

    // Disabled as the scope comes (the focus falls back to the scope around it): back once enabled again.
    first->setEnabled(false);
    ASSERT_NE(focused(), QStringLiteral("first"));
    scope->setProperty("active", true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == QStringLiteral("scope"); }, 5000));
    first->setEnabled(true);
    scope->setProperty("active", false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == QStringLiteral("first"); }, 5000)) << focused().toStdString();

    // An item that takes the focus meanwhile keeps it.
    scope->setProperty("active", true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == QStringLiteral("scope"); }, 5000));
    scope->setProperty("active", false);
    harness.item(QStringLiteral("third"))->forceActiveFocus(Qt::OtherFocusReason);
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return turned; }, 5000));
    EXPECT_EQ(focused(), QStringLiteral("third"));
}
