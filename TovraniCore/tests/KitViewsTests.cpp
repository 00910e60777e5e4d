/*
 * Loads small QML scenes and checks the derived properties of the background, shadow and visual
 * effect views. Each scene puts variants side by side that differ in a few settings, and C++ finds
 * them by object name and reads the results as properties. The effect test also changes the shared
 * theme while the scene is alive and compares the view's colour before and after. That theme
 * outlives the test, so the override has to be removed at the end.
 */
#include "TovraniCore/Theme/Theme.h"

#include "Testing/QuickTest.h"

#include <QQuickItem>

#include <gtest/gtest.h>

using namespace tovrani;

TEST(KitViewsTest, BackgroundViewOpacityAndFillFollowTheirRules)
{
    QuickHarness harness;
    QObject* root = harness.loadData(R"(
import QtQuick
import Tovrani.Core
Item {
    BackgroundView { objectName: "plain"; width: 10; height: 10 }
    BackgroundView { objectName: "opaque"; width: 10; height: 10; backgroundColor: "red" }
    BackgroundView { objectName: "rounded"; width: 10; height: 10; backgroundColor: "red"; cornerRadius: 2 }
    BackgroundView { objectName: "almost"; width: 10; height: 10; backgroundColor: Qt.rgba(1, 0, 0, 0.999) }
    BackgroundView { objectName: "provided"; width: 10; height: 10; backgroundColor: "red"; backgroundColorProvider: () => "blue" }
}
)",
        {}, {50, 50});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    // The view is used as a plain item, so `isOpaque` is read through the property system by its
    // name.
    const auto opaque = [&](const char* name) { return harness.item(QString::fromLatin1(name))->property("isOpaque").toBool(); };
    QQuickItem* plain = harness.item(QStringLiteral("plain"));
    EXPECT_TRUE(plain->clip());
    EXPECT_EQ(plain->property("roundedCorners").toInt(), 0);
    EXPECT_FALSE(opaque("plain"));
    EXPECT_TRUE(opaque("opaque"));
    EXPECT_FALSE(opaque("rounded"));
    // An alpha of 0.999 would round to 255 in eight bits, so opacity has to be judged on the finer
    // value.
    EXPECT_FALSE(opaque("almost"));
    // The provider decides the fill; opacity still answers from backgroundColor.
    QQuickItem* provided = harness.item(QStringLiteral("provided"));
    EXPECT_EQ(provided->property("fillColor").value<QColor>(), QColor(Qt::blue));
    EXPECT_TRUE(opaque("provided"));
}

TEST(KitViewsTest, ShadowsWithNothingToDrawStayHidden)
{
    QuickHarness harness;
    QObject* root = harness.loadData(R"(
import QtQuick
import Tovrani.Core
Item {
    Rectangle { id: shape; width: 40; height: 40; radius: 8 }
    InnerShadow { objectName: "noInner"; anchors.fill: shape; shape: shape; thickness: 0; blur: 0 }
    InnerShadow { objectName: "inner"; anchors.fill: shape; shape: shape; offset: Qt.size(0, 4) }
    BoxShadow { objectName: "noBox"; width: 40; height: 40; radius: 0; offsetY: 4; shape: Component { Rectangle { radius: 8 } } }
    BoxShadow { objectName: "box"; width: 40; height: 40; radius: 6; shape: Component { Rectangle { radius: 8 } } }
}
)",
        {}, {80, 80});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    // `noInner` has neither thickness nor blur, whereas `inner` sets an offset and is shown.
    EXPECT_FALSE(harness.item(QStringLiteral("noInner"))->isVisible());
    EXPECT_TRUE(harness.item(QStringLiteral("inner"))->isVisible());
    // `noBox` has an `offsetY` of 4 but a radius of 0, so an offset alone does not make a box
    // shadow visible. `box` sets no offset and shows with its radius of 6.
    EXPECT_FALSE(harness.item(QStringLiteral("noBox"))->isVisible());
    EXPECT_TRUE(harness.item(QStringLiteral("box"))->isVisible());
}

TEST(KitViewsTest, VisualEffectViewTintsByMaterialAndIsNeverAnnounced)
{
    QuickHarness harness;
    QObject* root = harness.loadData(R"(
import QtQuick
import Tovrani.Core
Item {
    VisualEffectView { objectName: "bar"; width: 10; height: 10; material: VisualEffectView.Material.Material25
        blendingMode: VisualEffectView.BlendingMode.BehindWindow
        property bool isAnnounced: !Accessible.ignored }
    VisualEffectView { objectName: "selection"; width: 10; height: 10; material: VisualEffectView.Material.Selection
        activeState: VisualEffectView.ActiveState.Active }
}
)",
        {}, {40, 40});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    QQuickItem* bar = harness.item(QStringLiteral("bar"));
    // The material's numeric value matters: the same 25 is passed to `materialColor` further down.
    EXPECT_EQ(bar->property("material").toInt(), 25);
    EXPECT_EQ(bar->property("blendingMode").toInt(), 0);
    EXPECT_FALSE(bar->property("isAnnounced").toBool());
    const QColor tint = bar->property("color").value<QColor>();
    // The tint must be translucent: visible at all, yet letting what is behind it through.
    EXPECT_GT(tint.alpha(), 0);
    EXPECT_LT(tint.alpha(), 255);
    // Emphasis changes the same item's tint.
    QQuickItem* selection = harness.item(QStringLiteral("selection"));
    // The colour is kept before `emphasized` is set, since the binding updates the same item at
    // once. The scene fixes this view to the active state, so the accent colour expected below
    // does not depend on the window having focus.
    const QColor plain = selection->property("color").value<QColor>();
    selection->setProperty("emphasized", true);
    EXPECT_NE(selection->property("color").value<QColor>(), plain);
    EXPECT_EQ(selection->property("color").value<QColor>(), Theme::shared()->controlAccentColor());
    // A scheme change recolours the existing view.
    const bool wasDark = Theme::shared()->isDark();
    // Forcing the opposite of the current scheme guarantees a change whether the machine runs dark
    // or light.
    Theme::shared()->setForcedDark(!wasDark);
    EXPECT_NE(bar->property("color").value<QColor>(), tint);
    // The view's own `isActive` is passed in, because the test window may or may not be active at
    // this moment.
    EXPECT_EQ(bar->property("color").value<QColor>(), Theme::shared()->materialColor(25, false, bar->property("isActive").toBool()));
    // An empty optional lifts the override, so later tests in the same process do not inherit the
    // forced scheme.
    Theme::shared()->setForcedDark(std::nullopt);
}
