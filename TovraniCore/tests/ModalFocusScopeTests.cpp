// The modal cards' focus scope in a window: it takes the focus, Tab and Shift+Tab wrap inside it, keys
// never reach the page behind, Escape and an untaken Return are reported, and inactive it lets go.
#include "Testing/QuickTest.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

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
    // Keys go to the active window; other tests' windows share the display: each key waits for it.
    const auto key = [&](Qt::Key code, Qt::KeyboardModifiers modifiers = {}) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (!window->isActive())
                    window->requestActivate();
                return window->isActive();
            },
            10000));
        QTest::keyClick(window, code, modifiers);
    };
    const auto focused = [&] { return window->activeFocusItem() ? window->activeFocusItem()->objectName() : QString(); };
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
