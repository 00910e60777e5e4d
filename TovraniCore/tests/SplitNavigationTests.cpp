/*
 * Checks the toolbar, split panes and stack navigation together in QML windows. A coordinator owns
 * the routes and its controller turns them into panes or stacked pages; placed in a ToolbarWindow,
 * the controller also drives the toolbar model, such as its leading position, title and back
 * button. Updates arrive through the event loop, so most checks poll with a time limit instead of
 * reading at once.
 */
#include "NavigationTestSupport.h"

#include "Testing/QuickTest.h"
#include "TovraniCore/Navigation/SplitViewController.h"
#include "TovraniCore/Navigation/StackNavigationController.h"
#include "TovraniCore/Navigation/Toolbar.h"
#include "TovraniCore/Navigation/ViewControllerWrapper.h"

#include <QQmlComponent>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace tovrani;
using namespace navtest;

namespace {

// The host fills the window's content area, so its position in the scene shows where the content
// starts below the toolbar.
const QByteArray toolbarWindowQml = R"(
import QtQuick
import Tovrani.Core
ToolbarWindow {
    Item { objectName: "host"; anchors.fill: parent }
}
)";

// A ToolbarWindow whose content is one controller, placed with a filling ViewControllerWrapper.
class ToolbarWindowTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can use `host`
    // unchecked.
    void SetUp() override
    {
        ASSERT_TRUE(harness.loadData(toolbarWindowQml, {}, QSize(1000, 700))) << harness.errors().toStdString();
        host = harness.item(QStringLiteral("host"));
        ASSERT_TRUE(host);
    }
    // Takes the host's size once, without a binding, so a later resize of the host would not reach
    // the wrapper. A second call replaces the earlier wrapper.
    void place(QQuickItem* controller)
    {
        wrapper = std::make_unique<ViewControllerWrapper>();
        wrapper->setParentItem(host);
        wrapper->setSize(host->size());
        wrapper->setFill(true);
        wrapper->setViewController(controller);
    }
    Toolbar* toolbar() const { return customToolbar(harness.window()); }
    static QQuickItem* titledPage(const Page& p)
    {
        auto* item = new QQuickItem;
        item->setObjectName(QStringLiteral("page-") + p.name);
        // QQuickItem has no title of its own, so this makes a dynamic property. The stack's
        // toolbar title is taken from it, while the split tests identify pages by object name.
        item->setProperty("title", p.name);
        return item;
    }

    // Declared before the wrapper and so destroyed after it: the wrapper goes while its window
    // still exists.
    QuickHarness harness;
    QQuickItem* host = nullptr;
    std::unique_ptr<ViewControllerWrapper> wrapper;
};

TEST_F(ToolbarWindowTest, TheWindowsToolbarIsItsOwnAndStartsTheContentAsA52PointBar)
{
    ASSERT_TRUE(toolbar());
    auto* bar = harness.item(QStringLiteral("toolbarView"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->height(), 52);
    EXPECT_EQ(bar->width(), 1000);
    EXPECT_EQ(host->mapToScene(QPointF(0, 0)).y(), 52);
    // The inset survives reset(): the leading position goes back to 80, not to 0.
    toolbar()->setLeadingInset(80);
    toolbar()->reset();
    EXPECT_EQ(toolbar()->model()->leading(), 80);
    EXPECT_FALSE(toolbar()->model()->hasLeadingContent());
    EXPECT_FALSE(toolbar()->model()->isHidden());
    EXPECT_EQ(customToolbar(nullptr), nullptr);
}

TEST_F(ToolbarWindowTest, HidingFadesOnlyTheBackgroundAndGroupsComeAndGo)
{
    auto* background = harness.item(QStringLiteral("toolbarBackground"));
    auto* leading = qobject_cast<ViewHost*>(harness.item(QStringLiteral("toolbarLeading")));
    ASSERT_TRUE(background && leading);
    QQmlComponent label(&harness.engine());
    // An inline component has no file, hence the empty URL; the object name is what the wait below
    // looks for.
    label.setData("import QtQuick\nText { objectName: \"leadingLabel\"; text: \"Library\" }", QUrl());
    toolbar()->setLeadingContent(View::fromComponent(&label));
    NAV_WAIT_TRUE(leading->contentItem() && leading->contentItem()->objectName() == QStringLiteral("leadingLabel"), 5000);

    toolbar()->setHidden(true);
    NAV_WAIT_TRUE(background->opacity() == 0, 5000);
    // The groups keep their opacity and content while the background fades, so a hidden toolbar
    // still shows its label.
    EXPECT_EQ(leading->opacity(), 1);
    EXPECT_TRUE(leading->contentItem());
    toolbar()->setHidden(false);
    NAV_WAIT_TRUE(background->opacity() == 1, 5000);
    toolbar()->reset();
    NAV_WAIT_TRUE(!leading->contentItem(), 5000);
}

TEST(ToolbarTest, TheWindowHoldsItsToolbarWeakly)
{
    QQuickWindow window;
    auto toolbar = std::make_unique<Toolbar>();
    setCustomToolbar(&window, toolbar.get());
    EXPECT_EQ(customToolbar(&window), toolbar.get());
    // The window must answer null after this, not a pointer to the deleted toolbar.
    toolbar.reset();
    EXPECT_EQ(customToolbar(&window), nullptr);
    Toolbar other;
    setCustomToolbar(&window, &other);
    // Clears the entry while `other` is still alive, so null here comes from the call and not from
    // a destroyed toolbar.
    setCustomToolbar(&window, nullptr);
    EXPECT_EQ(customToolbar(&window), nullptr);
}

TEST_F(ToolbarWindowTest, SplitPanesAreAFixedFirstPaneAndTheToolbarLinesUpWithTheSecond)
{
    SplitViewCoordinator coordinator(
        pages({"A", "B"}), [](NavigationRouter& router) { router.navigationDestination<Page>([](const Page& p) { return titledPage(p); }); });
    place(coordinator.controller());
    auto* controller = coordinator.controller();
    NAV_WAIT_EQ(controller->panes().size(), 2, 5000);
    // A copy of the list in its first order, against which the reordering below is compared.
    const auto panes = controller->panes();
    NAV_WAIT_EQ(panes[0]->width(), 200.0, 5000);
    EXPECT_GE(panes[1]->width(), 200);
    EXPECT_EQ(controller->pageOf(page("A"))->objectName(), QStringLiteral("page-A"));
    NAV_WAIT_TRUE(panes[1]->x() >= 200, 5000);
    // The toolbar's leading content starts at the second pane's left edge, past the 200 wide first
    // pane.
    NAV_WAIT_EQ(toolbar()->model()->leading(), std::optional<double>(panes[1]->x()), 5000);

    // A pane keeps its limits when it moves; a new list of the same panes reorders them.
    QQuickItem* paneOfA = panes[0];
    coordinator.setRoutes(pages({"B", "A"}));
    NAV_WAIT_EQ(controller->panes().first(), panes[1], 5000);
    EXPECT_EQ(controller->panes().last(), paneOfA);
    EXPECT_EQ(paneOfA->property("maximumThickness").toDouble(), 200);

    // An equal list changes nothing; an empty one removes every pane.
    coordinator.remove(page("Z"));
    // Z is not in the list, so there is no change to wait for; processing events gives a wrong
    // update the chance to show before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(controller->panes().size(), 2);
    coordinator.removeAll();
    NAV_WAIT_EQ(controller->panes().size(), 0, 5000);
}

TEST_F(ToolbarWindowTest, MovingAPaneBuildsANewPageForIt)
{
    // Three builds for A, B and C, then one more for the moved A, makes 4. B and C keep their
    // pages although their positions shift.
    int builds = 0;
    SplitViewCoordinator coordinator(pages({"A", "B", "C"}), [&](NavigationRouter& router) {
        router.navigationDestination<Page>([&](const Page& p) {
            ++builds;
            return titledPage(p);
        });
    });
    place(coordinator.controller());
    NAV_WAIT_EQ(coordinator.controller()->panes().size(), 3, 5000);
    QQuickItem* oldA = coordinator.controller()->pageOf(page("A"));
    // Takes A from index 0 to index 2, which gives B, C, A.
    coordinator.move(0, 2);
    NAV_WAIT_EQ(coordinator.controller()->currentRoutes(), pages({"B", "C", "A"}), 5000);
    EXPECT_EQ(builds, 4);
    EXPECT_NE(coordinator.controller()->pageOf(page("A")), oldA);
    EXPECT_EQ(coordinator.controller()->panes().size(), 3);
}

TEST_F(ToolbarWindowTest, AStackShowsItsTitleAndABackButtonInTheToolbarThatPops)
{
    StackNavigationCoordinator coordinator(
        pages({"R"}), [](NavigationRouter& router) { router.navigationDestination<Page>([](const Page& p) { return titledPage(p); }); });
    place(coordinator.controller());
    NAV_WAIT_TRUE(harness.item(QStringLiteral("navigationItemView")), 5000);
    auto* title = harness.find<QQuickItem>(QStringLiteral("navigationTitle"));
    ASSERT_TRUE(title);
    NAV_WAIT_EQ(title->property("text").toString(), QStringLiteral("R"), 5000);
    auto* back = harness.find<QQuickItem>(QStringLiteral("navigationBackButton"));
    ASSERT_TRUE(back);
    // R is the root, so there is nothing to go back to.
    NAV_WAIT_TRUE(!back->isVisible(), 5000);

    coordinator.push(page("A"));
    NAV_WAIT_EQ(title->property("text").toString(), QStringLiteral("A"), 5000);
    // Waits until the button has faded in completely, so that the click below meets its final
    // state.
    NAV_WAIT_TRUE(back->isVisible() && back->opacity() == 1, 5000);
    // A rendered frame makes sure the layout has settled before the button's centre is mapped to
    // window coordinates.
    ASSERT_TRUE(harness.waitForFrame());
    const QPointF centre = back->mapToScene(QPointF(back->width() / 2, back->height() / 2));
    // A real mouse click, so the path from the button through the navigation item to the navigator
    // is covered, not just the pop itself.
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
    NAV_WAIT_EQ(coordinator.navigator()->routes(), pages({"R"}), 5000);
    NAV_WAIT_EQ(title->property("text").toString(), QStringLiteral("R"), 5000);
}

} // namespace

namespace {

TEST(SplitNavigationViewTest, QmlRegistersItsDestinationsAndShowsAPanePerRoute)
{
    // Declared before the harness, so it outlives the QML objects that refer to it. The routes are
    // plain strings, which is why the page component is registered below under the type name
    // "QString".
    SplitViewCoordinator coordinator({Route(QStringLiteral("one")), Route(QStringLiteral("two"))});
    QuickHarness harness;
    ASSERT_TRUE(harness.loadData(R"(
import QtQuick
import Tovrani.Core
ToolbarWindow {
    id: window
    required property SplitViewCoordinator splitCoordinator
    Component { id: page; Item { required property var route; objectName: "pane-" + route } }
    SplitNavigationView {
        anchors.fill: parent
        coordinator: window.splitCoordinator
        registerRoutes: function(router) { router.registerComponent("QString", page) }
    }
}
)",
        {{QStringLiteral("splitCoordinator"), QVariant::fromValue<QObject*>(&coordinator)}}, QSize(900, 600)))
        << harness.errors().toStdString();
    auto* controller = coordinator.controller();
    NAV_WAIT_EQ(controller->panes().size(), 2, 5000);
    // The component builds its object name from the route it is given, so "pane-one" shows that
    // the right route reached the page.
    EXPECT_EQ(controller->pageOf(Route(QStringLiteral("one")))->objectName(), QStringLiteral("pane-one"));
    EXPECT_EQ(controller->pageOf(Route(QStringLiteral("two")))->objectName(), QStringLiteral("pane-two"));
    NAV_WAIT_EQ(controller->panes().first()->width(), 200.0, 5000);
}

} // namespace
