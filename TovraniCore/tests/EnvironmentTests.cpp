/*
 * Checks that a value set on one item's Environment is found by the items below it, from C++ and
 * from QML bindings, and that the answer follows an item when it or an ancestor changes parent.
 * The tests load a QML tree into a QuickHarness, set values on an ancestor through Environment::of
 * and read them further down. The destination test uses the same lookup from the other side: a
 * NavigationDestination that becomes visible finds the router set on the root and registers its
 * component there.
 */
#include "NavigationTestSupport.h"

#include "Testing/QuickTest.h"
#include "TovraniCore/Navigation/Environment.h"
#include "TovraniCore/Navigation/SplitViewController.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tovrani;
using navtest::linesFrom;

namespace {

// A value set on provider has to pass middle to reach reader, while elsewhere is a sibling of
// provider and sees none of it. The router property is a binding, so it shows whether changes are
// signalled to QML, which a direct C++ lookup would not.
const QByteArray treeQml = R"(
import QtQuick
import Tovrani.Core
Item {
    property var toolbarCalls: 0
    Item {
        objectName: "provider"
        Item {
            objectName: "middle"
            Item {
                objectName: "reader"
                property var router: Environment.navigationRouter
                function callSetter() { Environment.setToolbarContent(null); Environment.setToolbarContent(Qt.createComponent("QtQuick", "Item")) }
            }
        }
    }
    Item { objectName: "elsewhere" }
}
)";

TEST(EnvironmentTest, ValuesResolveUpTheTreeAndAgainOnReparenting)
{
    QuickHarness harness;
    ASSERT_TRUE(harness.loadData(treeQml, {}, QSize(100, 100))) << harness.errors().toStdString();
    QQuickItem* reader = harness.item(QStringLiteral("reader"));
    QQuickItem* provider = harness.item(QStringLiteral("provider"));
    QQuickItem* middle = harness.item(QStringLiteral("middle"));
    ASSERT_TRUE(reader && provider && middle);

    // Fetched once and queried after every later change, so the object must stay usable while
    // values are set and items are moved.
    Environment* env = Environment::of(reader);
    // Nothing set anywhere: no router, coordinator, item or dismiss action; a setter that ignores calls.
    EXPECT_EQ(env->navigationRouter(), nullptr);
    EXPECT_EQ(env->splitViewCoordinator(), nullptr);
    EXPECT_EQ(env->navigationItem(), nullptr);
    EXPECT_FALSE(env->canDismiss());
    EXPECT_TRUE(env->setToolbarContent().isCallable());
    QMetaObject::invokeMethod(reader, "callSetter");
    env->dismiss();

    NavigationRouter router;
    SplitViewCoordinator split({});
    // The binding in reader has already evaluated to null by now. Its check below passes only if
    // setting a value on an ancestor notifies the descendants.
    Environment::of(provider)->setNavigationRouter(&router);
    Environment::of(provider)->setSplitViewCoordinator(&split);
    EXPECT_EQ(env->navigationRouter(), &router);
    EXPECT_EQ(reader->property("router").value<NavigationRouter*>(), &router);
    EXPECT_EQ(env->splitViewCoordinator(), &split);

    // The nearest setting wins; moving out of the provider's subtree loses its values.
    NavigationRouter nearer;
    Environment::of(middle)->setNavigationRouter(&nearer);
    EXPECT_EQ(reader->property("router").value<NavigationRouter*>(), &nearer);
    // The spy starts after middle got its router, so it counts the signals of the move alone. How
    // many signals one move emits is left open; there must be at least one.
    QSignalSpy changed(env, &Environment::environmentChanged);
    reader->setParentItem(harness.item(QStringLiteral("elsewhere")));
    EXPECT_GE(changed.size(), 1);
    EXPECT_EQ(reader->property("router").value<NavigationRouter*>(), nullptr);
    reader->setParentItem(middle);
    EXPECT_EQ(reader->property("router").value<NavigationRouter*>(), &nearer);
    // A grandparent moving is followed too.
    middle->setParentItem(harness.item(QStringLiteral("elsewhere")));
    // With middle under elsewhere, its own router is the last one reader can reach, so the reset
    // leaves null. Had middle still been under provider, the lookup would have fallen back to the
    // router set there.
    Environment::of(middle)->reset(Environment::Key::navigationRouter);
    EXPECT_EQ(reader->property("router").value<NavigationRouter*>(), nullptr);
}

TEST(EnvironmentTest, ADismissActionReachesTheSubtreeFromCppAndQml)
{
    QuickHarness harness;
    ASSERT_TRUE(harness.loadData(treeQml, {}, QSize(100, 100))) << harness.errors().toStdString();
    QQuickItem* reader = harness.item(QStringLiteral("reader"));
    int dismissals = 0;
    // Calling the QJSValue and calling dismiss() must both end in this lambda; one run each gives
    // the count of 2.
    Environment::of(harness.item(QStringLiteral("provider")))->setDismissAction(std::function<void()>([&] { ++dismissals; }));
    Environment* env = Environment::of(reader);
    EXPECT_TRUE(env->canDismiss());
    QJSValue action = env->dismissAction();
    ASSERT_TRUE(action.isCallable());
    action.call();
    env->dismiss();
    EXPECT_EQ(dismissals, 2);
}

} // namespace

#include "TovraniCore/Navigation/NavigationDestination.h"

namespace {

TEST(NavigationDestinationTest, RegistersWithTheRouterInTheEnvironmentEachTimeItAppears)
{
    platform::ScopedLogCapture capture;
    QuickHarness harness;
    auto* root = qobject_cast<QQuickItem*>(harness.loadData(R"(
import QtQuick
import Tovrani.Core
Item {
    NavigationDestination {
        objectName: "destination"
        visible: false
        routeType: "QString"
        component: Component { Item { property var route } }
    }
}
)",
        {}, QSize(100, 100)));
    ASSERT_TRUE(root) << harness.errors().toStdString();
    auto* destination = qobject_cast<NavigationDestination*>(harness.item(QStringLiteral("destination")));
    ASSERT_TRUE(destination);
    // No router above: appearing registers nothing.
    destination->setVisible(true);
    // Hidden again so that the next setVisible(true) is a real change of visibility, which is what
    // triggers a registration.
    destination->setVisible(false);

    NavigationRouter router;
    Environment::of(root)->setNavigationRouter(&router);
    // Setting a router above a hidden destination registers nothing yet; the router learns of the
    // type only when the destination appears.
    EXPECT_TRUE(router.view(Route(QStringLiteral("x"))).isEmpty());
    destination->setVisible(true);
    destination->setVisible(false);
    destination->setVisible(true);
    const View view = router.view(Route(QStringLiteral("x")));
    EXPECT_EQ(view.component, destination->component());
    // The route travels to the component as an initial property named route, which the component
    // in the QML declares for it.
    EXPECT_EQ(view.properties.value(QStringLiteral("route")).toString(), QStringLiteral("x"));
    EXPECT_EQ(view.identity, Route(QStringLiteral("x")));
    // One line for each of the two appearances since the router was set. The earlier appearance
    // without a router adds none.
    EXPECT_EQ(linesFrom(capture, QStringLiteral("NavigationRouter.cpp")).filter(QStringLiteral("Registered View destination for QString")).size(), 2);
}

} // namespace
