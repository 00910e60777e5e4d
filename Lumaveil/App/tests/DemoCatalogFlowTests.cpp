// The demo catalog as the first start writes it, through the application: every shelf's "Show All"
// route lists what the shelf shows, every completion it indexes finds lumaveils, one blocked tag leaves
// every shelf on Discover; and in the real window under a window manager the "Show All" buttons open
// their listings by a click and by Return.
#include "AppFlowSupport.h"

#include "Lumaveil/App/Browse/BrowseDataSource.h"
#include "Lumaveil/App/Browse/BrowsePageModel.h"
#include "Lumaveil/App/Discover/DiscoverViewModel.h"
#include "Lumaveil/App/Routing/BrowserRoute.h"
#include "Lumaveil/App/Routing/Router.h"
#include "Lumaveil/App/Services/AppServices.h"
#include "Lumaveil/Store/DataStore.h"
#include "Lumaveil/Store/Library.h"
#include "LumaveilKit/Catalog/CatalogTrendingService.h"
#include "LumaveilKit/Catalog/DemoCatalog.h"
#include "LumaveilKit/Cloud/CloudKitManager.h"
#include "LumaveilKit/Cloud/CloudKitRequestPolicy.h"
#include "LumaveilKit/Records/CatalogStructureRecords.h"
#include "Testing/QuickTest.h"
#include "Testing/WindowManagerTest.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <QFileInfo>
#include <QQmlProperty>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace lumaveil;
using tovrani::QuickHarness;
using tovrani::wmtest::WindowManager;

namespace {

// The seeded shelves by section identifier, in page order. The length doubles as the readiness
// test of the waits below, so a shelf added to or dropped from the demo catalog must change here
// too, or those waits run out.
const QStringList demoShelves{QStringLiteral("discover_trending"), QStringLiteral("discover_calm"), QStringLiteral("discover_new")};

// Launches the application on the seeded catalog and gives the tests two ways in: the view model
// of the page on screen, and listings loaded for a route without opening its page.
struct DemoCatalogFlow : appflow::AppFlow {
    void SetUp() override
    {
        // Set ahead of the base set-up, so that the flag already holds while that runs.
        seedsDemoCatalog = true;
        AppFlow::SetUp();
    }

    // Launches and waits until the page's view model shows the seeded shelves.
    void launchWithCatalog()
    {
        // A fatal assertion only leaves the function it stands in; the wrapper makes a failed
        // launch end this function as well. Callers wrap launchWithCatalog for the same reason.
        ASSERT_NO_FATAL_FAILURE(launch());
        QQuickItem* page = waitForShown(QStringLiteral("discoverView"), 30000);
        ASSERT_NE(page, nullptr);
        // The model is borrowed from the page's QML property. A missing property or an object of
        // another type gives null here, which the next assertion stops.
        pageModel = qobject_cast<DiscoverViewModel*>(QQmlProperty::read(page, QStringLiteral("viewModel")).value<QObject*>());
        ASSERT_NE(pageModel, nullptr);
        // The count has to match exactly, so one shelf too many runs into the time limit just as
        // one too few does.
        ASSERT_TRUE(QTest::qWaitFor([&] { return pageModel->sections().size() == size_t(demoShelves.size()); }, 60000))
            << pageModel->sections().size() << " shelves";
    }

    // The stored catalog records that a separate view model can build its shelves from, without
    // another launch.
    std::vector<Catalog> catalogs() const { return services->library().dataStore().catalogs({DiscoverViewModel::catalogRecordID}); }

    // The record names a listing of `route` finds, in its order, every page of it loaded.
    QStringList listedInOrder(const BrowserRoute& route) const
    {
        const auto configuration = BrowsePageConfiguration::forRoute(route);
        // Not a fatal assertion, because those need a function returning void; the early return
        // after it keeps the empty configuration from being dereferenced.
        EXPECT_TRUE(configuration.has_value()) << route.id().toStdString();
        if (!configuration)
            return {};
        BrowsePageModel model;
        model.configure(*configuration);
        BrowseDataSource* source = model.dataSource();
        tovrani::waitFor(source->loadInitial());
        // The first load plus at most 20 more. The bound ends the loop even if the source keeps
        // reporting more data, and a load error ends it early, to be reported by the check below.
        for (int page = 0; page < 20 && source->hasMoreData() && !source->hasLoadError(); ++page)
            tovrani::waitFor(source->loadMore());
        EXPECT_FALSE(source->hasLoadError()) << route.id().toStdString() << ": " << source->loadErrorText().toStdString();
        QStringList names;
        for (const LumaveilRecord& record : source->items())
            names << record.recordID().recordName;
        return names;
    }
    // The same listing for questions of membership or emptiness, where the order does not matter.
    std::set<QString> listed(const BrowserRoute& route) const
    {
        const QStringList names = listedInOrder(route);
        return std::set<QString>(names.begin(), names.end());
    }

    // Not owned, and null until launchWithCatalog has found the page.
    DiscoverViewModel* pageModel = nullptr;
};

// A section without an identifier becomes an empty string rather than being left out, so it keeps
// its place and the comparison with demoShelves fails on it.
QStringList identifiers(const std::vector<LumaveilSection>& sections)
{
    QStringList list;
    for (const LumaveilSection& section : sections)
        list << section.identifier.value_or(QString());
    return list;
}

} // namespace

TEST_F(DemoCatalogFlow, EveryRouteCompletionAndTagOfTheDemoCatalogLeadsToWhatItNames)
{
    if (!QFileInfo::exists(DemoCatalog::defaultMediaFolder()))
        GTEST_SKIP() << "the demo media are not built";
    ASSERT_NO_FATAL_FAILURE(launchWithCatalog());
    EXPECT_EQ(identifiers(pageModel->sections()), demoShelves);

    // Each shelf's "Show All": a route the router takes, whose listing holds every lumaveil the shelf shows.
    std::set<QString> keywords;
    for (const LumaveilSection& section : pageModel->sections()) {
        SCOPED_TRACE(section.title.toStdString());
        // The map is keyed by the section's id, not by the identifier that demoShelves holds, and
        // its value is a path that still has to parse back into a route.
        const auto found = pageModel->sectionToRouteMap().find(section.id);
        ASSERT_NE(found, pageModel->sectionToRouteMap().end());
        const std::optional<BrowserRoute> route = BrowserRoute::fromPath(found->second);
        ASSERT_TRUE(route.has_value()) << found->second.toStdString();
        const std::set<QString> names = listed(*route);
        for (const LumaveilCatalogItem& item : section.items) {
            // Only one direction is checked: the listing may hold more than the shelf, but nothing
            // the shelf shows may be absent from it.
            EXPECT_TRUE(names.contains(item.lumaveilId)) << found->second.toStdString() << " does not list " << item.title.toStdString();
            if (const auto record = pageModel->record(item))
                for (const QString& keyword : record->keywords())
                    keywords.insert(keyword.toLower());
        }
    }

    // Trending's "Show All" lists the catalog as it trends this week, not as New Arrivals' does.
    std::map<QString, QStringList> byShelf;
    // The lookups and the parsed routes are used unchecked here because the loop above has already
    // asserted both for these sections.
    for (const LumaveilSection& section : pageModel->sections())
        byShelf[section.identifier.value_or(QString())] = listedInOrder(*BrowserRoute::fromPath(pageModel->sectionToRouteMap().at(section.id)));
    CatalogTrendingService trends; // outlives the task, which runs on it
    auto trending = trends.fetchTrending();
    const QStringList trendOrder = tovrani::waitFor(trending);
    // Two empty lists would compare equal, so an empty trend order must stop the test before the
    // comparison.
    ASSERT_FALSE(trendOrder.isEmpty());
    EXPECT_EQ(byShelf["discover_trending"], trendOrder);
    // If trending happened to give the same order as New Arrivals, the equality above could not
    // tell which of the two the route lists.
    EXPECT_NE(byShelf["discover_trending"], byShelf["discover_new"]);

    // Each completion of the search field, searched, finds lumaveils.
    const platform::Query index(SearchIndexRecord::recordType);
    auto querying =
        CloudKitRequests::records(CloudKitManager::shared().database(), index, std::nullopt, std::nullopt, 500, CloudKitRequestPolicy::metadata());
    const platform::QueryResult completions = tovrani::waitFor(querying);
    // Without a match the loop below would pass having checked nothing.
    ASSERT_FALSE(completions.matchResults.empty());
    for (const auto& [id, match] : completions.matchResults) {
        ASSERT_TRUE(match.record) << id.recordName.toStdString();
        const QString keyword = SearchIndexRecord(match.record).keyword();
        EXPECT_FALSE(listed(BrowserRoute::search(keyword)).empty()) << "the completion " << keyword.toStdString() << " finds nothing";
    }

    // Any one tag of the shelves' lumaveils blocked: every shelf still shows.
    ASSERT_GT(keywords.size(), 20u);
    for (const QString& tag : keywords) {
        // Each round starts from the live services and replaces just the two answers about
        // blocking, then builds a view model of its own, so the page's model stays as it is.
        DiscoverViewModelServices blocking = DiscoverViewModelServices::live();
        blocking.isTagBlockingEnabled = [] { return true; };
        blocking.blockedTags = [tag] { return std::set<QString>{tag}; };
        DiscoverViewModel model(blocking);
        model.rebuildSections(catalogs());
        EXPECT_EQ(identifiers(model.sections()), demoShelves) << "with " << tag.toStdString() << " blocked";
        // The hero must still be full: blocking one tag may not leave fewer items than its limit.
        EXPECT_EQ(model.heroItems().size(), size_t(DiscoverViewModel::heroItemLimit)) << "with " << tag.toStdString() << " blocked";
    }
}

namespace {

// Adds a window manager and real input to the catalog flow. The manager is started by the test,
// once it knows that one is available.
struct DemoCatalogWindow : DemoCatalogFlow {
    WindowManager manager;

    // The shelves' "Show All" buttons, in page order.
    std::vector<QQuickItem*> showAllButtons() const
    {
        std::vector<QQuickItem*> buttons;
        // Goes depth first and takes a parent before its children, so the buttons come in the
        // order of the item tree. The test relies on this when it uses one index for buttons,
        // sections and demoShelves. It is a std::function because it calls itself.
        std::function<void(QQuickItem*)> visit = [&](QQuickItem* at) {
            if (at->objectName() == QLatin1String("discoverSectionShowAll") && at->isVisible())
                buttons.push_back(at);
            for (QQuickItem* child : at->childItems())
                visit(child);
        };
        visit(item(QStringLiteral("discoverShelves")));
        return buttons;
    }
    // Scrolls the page as the wheel would until `target` is in the window's middle.
    void scrollTo(QQuickItem* target) const
    {
        QQuickItem* page = item(QStringLiteral("discoverHeroScrollView"));
        auto* flickable = page->property("scrollView").value<QQuickItem*>();
        ASSERT_NE(flickable, nullptr);
        // Measured in the flickable's content, so the value does not depend on how far the page is
        // scrolled now.
        const double y = target->mapToItem(flickable->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y();
        // In a window 800 high, a target at 1000 gives 600, which puts its top at the middle; one
        // at 250 would give -150 and is held at 0.
        const double top = std::max(0.0, y - window->height() / 2.0);
        flickable->setProperty("contentY", top);
        // Being exactly in the middle is not required, since a target near the page's top cannot
        // get there. At a height of 800 the centre may lie between 60 and 740, clear of the
        // window's upper and lower edges.
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(centre(target).y() - window->height() / 2) < window->height() / 2 - 60; }, 5000));
    }
};

} // namespace

TEST_F(DemoCatalogWindow, ShowAllOpensEachShelfsListingByAClickAndByReturn)
{
    if (!WindowManager::available())
        GTEST_SKIP() << "needs icewm (scripts/install-deps) and an X server";
    if (!QFileInfo::exists(DemoCatalog::defaultMediaFolder()))
        GTEST_SKIP() << "the demo media are not built";
    ASSERT_TRUE(manager.start()) << "icewm did not start";
    ASSERT_NO_FATAL_FAILURE(launchWithCatalog());
    Router& router = services->router();
    ASSERT_TRUE(QTest::qWaitFor([&] { return showAllButtons().size() == size_t(demoShelves.size()); }, 20000));

    for (const bool byKey : {false, true}) {
        for (size_t shelf = 0; shelf < size_t(demoShelves.size()); ++shelf) {
            SCOPED_TRACE((byKey ? "Return on " : "a click on ") + demoShelves[qsizetype(shelf)].toStdString());
            const LumaveilSection& section = pageModel->sections()[shelf];
            // Taken from the page's map before anything opens, to compare with the route the
            // router then holds.
            const std::optional<BrowserRoute> expected = BrowserRoute::fromPath(pageModel->sectionToRouteMap().at(section.id));
            ASSERT_TRUE(expected.has_value());
            // Looked up anew in each round, as the page has been left and shown again since the
            // last one.
            QQuickItem* button = showAllButtons()[shelf];
            if (byKey) {
                bool reached = false;
                // Focus starts wherever the round before left it, so the number of Tab presses
                // varies; 150 only bounds a walk that never meets the button.
                for (int i = 0; i < 150 && !reached; ++i) {
                    key(Qt::Key_Tab);
                    reached = focused() == button;
                }
                ASSERT_TRUE(reached) << "Tab never reached the button";
                key(Qt::Key_Return);
            } else {
                ASSERT_NO_FATAL_FAILURE(scrollTo(button));
                click(button);
            }
            // An empty route stack stands for Discover, so this wait means something only if each
            // round starts empty, which removeLast at the end of the loop sees to.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !router.browserRoute().isEmpty(); }, 10000)) << "nothing opened";
            EXPECT_EQ(router.browserRoute().last().id(), expected->id());
            ASSERT_NE(waitForShown(QStringLiteral("browseView"), 20000), nullptr);
            // Back on Discover once the listing has left.
            router.removeLast();
            // The outgoing listing must be gone first, or the next round's wait for browseView
            // could be met by this one.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !QuickHarness::isShown(item(QStringLiteral("browseView"))); }, 20000));
            ASSERT_NE(waitForShown(QStringLiteral("discoverView"), 20000), nullptr);
            ASSERT_TRUE(QTest::qWaitFor([&] { return showAllButtons().size() == size_t(demoShelves.size()); }, 20000));
        }
    }
}
