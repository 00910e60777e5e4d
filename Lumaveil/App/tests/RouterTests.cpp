/*
 * Checks how a BrowserRoute is built from a path and described, and how a Router keeps a base
 * route with a stack of further routes above it. The route tests compare what the factories and
 * accessors return and need no router. The router tests each build their own Router around a page
 * callback, drive it with navigate, push, replaceLast and similar calls, and read back the stack,
 * the reported names or the inspector width. Reported names are compared as whole lists, so their
 * order and repeats matter.
 */
#include "Lumaveil/App/Routing/Router.h"
#include "Lumaveil/App/tests/AppTestSupport.h"

#include "Platform/Cloud/CloudRecord.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace lumaveil;
using Kind = BrowserRoute::Kind;

namespace {

// Builds the model in memory around a fresh platform record whose id is the given name. Without a
// title setTitle is not called, so an unset title stays distinct from an empty one.
LumaveilRecord record(const QString& name, std::optional<QString> title = std::nullopt)
{
    LumaveilRecord model(std::make_shared<platform::Record>(LumaveilRecord::recordType, platform::RecordID(name)));
    if (title)
        model.setTitle(*title);
    return model;
}

struct Tracker {
    QStringList pages;
    Router::PageTracker function()
    {
        // The callback captures this tracker by pointer, so the tracker has to outlive the router.
        // The tests declare it before the Router, which makes it the later of the two to be
        // destroyed.
        return [this](const QString& page) { pages << page; };
    }
};

} // namespace

TEST(BrowserRouteTests, PathsParseByTheFirstRuleThatApplies)
{
    // An empty kind means the path must be rejected; the id of such a row is not compared.
    struct Case {
        const char* path;
        std::optional<Kind> kind;
        QString id;
    };
    // Matching is exact about case and a trailing slash. A search turns hyphens into spaces but
    // leaves percent escapes alone, so a%20b stays as it is. A category that is not matched as
    // written becomes a keyword query: sci-fi is a category, while Sci-Fi turns into the keyword
    // "Sci Fi", and Kawaii into the two keywords cute and kawaii.
    const Case cases[] = {
        {"/lumaveils/newest", Kind::newest, "newest"},
        {"/lumaveils/newest/", std::nullopt, {}},
        {"/Lumaveils/newest", std::nullopt, {}},
        {"/lumaveils/trending", Kind::trending, "trending"},
        {"/lumaveils/trending/", std::nullopt, {}},
        {"/search/neon-city", Kind::search, "search:neon city"},
        {"/search/a%20b", Kind::search, "search:a%20b"},
        {"/search/", std::nullopt, {}},
        {"/category/sci-fi", Kind::browseCategory, "browseCategory:sci-fi"},
        {"/category/Sci-Fi", Kind::browseSectionQuery, "browseQuery:/browse?keyword=Sci%20Fi"},
        {"/category/Kawaii", Kind::browseSectionQuery, "browseQuery:/browse?keyword=cute&keyword=kawaii"},
        {"/category/", std::nullopt, {}},
        {"/category/%20", std::nullopt, {}},
        {"/browse?category=abstract", Kind::browseSectionQuery, "browseQuery:/browse?category=abstract"},
        {"/browse?category=abstract&sort=mostRecent", Kind::browseSectionQuery, "browseQuery:/browse?category=abstract&sort=mostRecent"},
        {"/browse", std::nullopt, {}},
        {"/elsewhere", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto route = BrowserRoute::fromPath(QString::fromUtf8(c.path));
        // The fatal check leaves the test when only one side has a value, so c.kind is known to be
        // set wherever route is dereferenced below.
        ASSERT_EQ(route.has_value(), c.kind.has_value());
        if (route) {
            EXPECT_EQ(route->kind(), *c.kind);
            EXPECT_EQ(route->id(), c.id);
        }
    }
    // These paths were accepted in the table above, so the results are dereferenced directly. The
    // query hands back the keyword with a real space, although the route's id spells it with %20.
    EXPECT_EQ(BrowserRoute::fromPath("/category/sci-fi")->title(), "Sci-Fi");
    EXPECT_EQ(*BrowserRoute::fromPath("/search/neon-city")->text(), "neon city");
    EXPECT_EQ(BrowserRoute::fromPath("/category/Sci-Fi")->query()->keywords(), QStringList{"Sci Fi"});
}

TEST(BrowserRouteTests, EveryKindKeepsItsTitleSymbolIdAndAnalyticsName)
{
    // The id tells two routes of one kind apart, while the analytics name is shared by the kind:
    // search:neon reports as search, and a single detail and a detail sequence both report as
    // lumaveil_detail.
    const struct {
        BrowserRoute route;
        const char* title;
        const char* symbol;
        const char* id;
        const char* analyticsID;
    } cases[] = {
        {BrowserRoute::library(), "Library", "play.rectangle.on.rectangle", "library", "library"},
        {BrowserRoute::feedback(), "Feedback", "megaphone", "feedback", "feedback"},
        {BrowserRoute::settings(), "Settings", "gearshape", "settings", "settings"},
        {BrowserRoute::discover(), "Discover", "star", "discover", "discover"},
        {BrowserRoute::browse(), "Browse", "square.grid.2x2", "browse", "browse"},
        {*BrowserRoute::fromPath("/browse?category=abstract"), "Abstract", "square.grid.2x2", "browseQuery:/browse?category=abstract",
            "browse_section_query"},
        {BrowserRoute::newest(), "Newest", "clock", "newest", "newest"},
        {BrowserRoute::trending(), "Trending", "sparkles", "trending", "trending"},
        {BrowserRoute::browseCategory("bogus"), "Browse", "square.grid.2x2", "browseCategory:bogus", "browse_category"},
        {BrowserRoute::editor(), "Editor", "plus.rectangle", "editor", "editor"},
        {BrowserRoute::search("neon"), "neon", "magnifyingglass", "search:neon", "search"},
        {BrowserRoute::lumaveilDetail(record("r1", QString("Aurora"))), "Aurora", "photo", "lumaveil:r1", "lumaveil_detail"},
        {BrowserRoute::lumaveilDetailSequence(LumaveilDetailSequence({record("a", QString("A"))}, "a")), "A", "photo", "lumaveilSequence:a:1",
            "lumaveil_detail"},
        {BrowserRoute::userProfile("u1"), "User Profile", "person.circle", "profile:u1", "user_profile"},
        {BrowserRoute::playlists(), "Playlists", "rectangle.stack", "playlists", "playlists"},
        {BrowserRoute::playlistDetail(QUuid("{00000000-0000-0000-0000-000000000002}")), "Playlist", "rectangle.stack.badge.play",
            "playlistDetail:00000000-0000-0000-0000-000000000002", "playlist_detail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.route.title(), QString::fromUtf8(c.title));
        EXPECT_EQ(c.route.symbol(), QString::fromUtf8(c.symbol));
        EXPECT_EQ(c.route.id(), QString::fromUtf8(c.id));
        EXPECT_EQ(c.route.analyticsID(), QString::fromUtf8(c.analyticsID));
    }
}

TEST(BrowserRouteTests, TitlesSymbolsIdsAndAnalyticsNames)
{
    // A category name that is not known still makes a route. It keeps the name in its id and
    // borrows the title and symbol of the plain browse page.
    const auto unknownCategory = BrowserRoute::browseCategory("bogus");
    EXPECT_EQ(unknownCategory.title(), "Browse");
    EXPECT_EQ(unknownCategory.symbol(), "square.grid.2x2");
    EXPECT_EQ(unknownCategory.id(), "browseCategory:bogus");
    EXPECT_EQ(BrowserRoute::browseCategory("movies-tv").title(), "Movies & TV");
    EXPECT_EQ(BrowserRoute::browseCategory("movies-tv").symbol(), "video");

    const auto favorites = BrowserRoute::playlistDetail(QUuid("{00000000-0000-0000-0000-000000000001}"));
    EXPECT_EQ(favorites.id(), "playlistDetail:00000000-0000-0000-0000-000000000001");
    EXPECT_EQ(favorites.analyticsID(), "playlist_detail");

    // An unset title falls back to "Lumaveil", but an empty title is shown as it is.
    EXPECT_EQ(BrowserRoute::lumaveilDetail(record("r1")).title(), "Lumaveil");
    EXPECT_EQ(BrowserRoute::lumaveilDetail(record("r1", QString(""))).title(), "");
    EXPECT_EQ(BrowserRoute::lumaveilDetail(record("r1", QString("Aurora"))).id(), "lumaveil:r1");
    EXPECT_EQ(BrowserRoute::userProfile("u1").id(), "profile:u1");
    EXPECT_EQ(BrowserRoute::library().symbol(), "play.rectangle.on.rectangle");

    // A sequence keeps the first record of each name; the selected id need not name one of them.
    const LumaveilDetailSequence sequence({record("a", QString("A")), record("b", QString("B")), record("a", QString("A2"))}, "X");
    // Three records with the names a, b, a leave two. The selected id X matches neither, so the
    // selection falls back to the first record, which is A and not the dropped A2.
    ASSERT_EQ(sequence.lumaveils().size(), 2u);
    EXPECT_EQ(sequence.selectedLumaveil()->title(), "A");
    const auto sequenceRoute = BrowserRoute::lumaveilDetailSequence(sequence);
    // The id joins the selected id as given, even when it matches no record, and the count after
    // duplicates are dropped: X and 2.
    EXPECT_EQ(sequenceRoute.id(), "lumaveilSequence:X:2");
    EXPECT_EQ(sequenceRoute.analyticsID(), "lumaveil_detail");
    EXPECT_EQ(BrowserRoute::lumaveilDetailSequence(LumaveilDetailSequence({}, "X")).title(), "Lumaveil");
    const LumaveilDetailSequence three({record("a"), record("b"), record("c")}, "X");
    EXPECT_EQ(BrowserRoute::lumaveilDetailSequence(three).id(), "lumaveilSequence:X:3");

    // Equality takes in the kind as well as the text, so a search and a profile for x differ.
    // Equal routes must hash alike, or lookups in a QHash or QSet would miss them.
    EXPECT_EQ(BrowserRoute::search("x"), BrowserRoute::search("x"));
    EXPECT_FALSE(BrowserRoute::search("x") == BrowserRoute::userProfile("x"));
    EXPECT_EQ(qHash(BrowserRoute::search("x")), qHash(BrowserRoute::search("x")));
}

TEST(RouterTests, NavigationReportsEachChangeAndClearsTheStack)
{
    Tracker tracker;
    Router router(true, tracker.function());
    // With recording on, construction already reports the starting page, so every later list
    // begins with discover.
    EXPECT_EQ(tracker.pages, QStringList{"discover"});

    router.push(BrowserRoute::search("a"));
    router.push(BrowserRoute::search("b"));
    router.navigate(BrowserRoute::discover());
    EXPECT_TRUE(router.browserRoute().isEmpty());
    EXPECT_EQ(router.currentBaseRoute(), BrowserRoute::discover());
    // Navigating to the base route that is already current still reports, which gives the second
    // discover at the end of the list.
    router.navigate(BrowserRoute::discover());
    EXPECT_EQ(tracker.pages, (QStringList{"discover", "search", "search", "discover", "discover"}));

    // On an empty stack replaceLast adds the route; on a filled one it swaps the top, so the size
    // stays 1 both times.
    router.replaceLast(BrowserRoute::search("x"));
    ASSERT_EQ(router.browserRoute().size(), 1);
    router.replaceLast(BrowserRoute::search("y"));
    ASSERT_EQ(router.browserRoute().size(), 1);
    EXPECT_EQ(router.browserRoute().last(), BrowserRoute::search("y"));

    // Direct writes and removals report nothing.
    tracker.pages.clear();
    router.removeLast();
    router.setBrowserRoute({BrowserRoute::playlists()});
    EXPECT_TRUE(tracker.pages.isEmpty());

    // The path is parsed first and the resulting route is then pushed and reported under its
    // analytics name.
    router.pushRoute("/lumaveils/newest");
    EXPECT_EQ(tracker.pages, QStringList{"newest"});
}

TEST(RouterTests, UnsupportedPathPrintsOneLineAndChangesNothing)
{
    Tracker tracker;
    Router router(true, tracker.function());
    // One route is pushed beforehand so that a size of 1 afterwards shows the bad path neither
    // added a route nor cleared the stack.
    router.push(BrowserRoute::search("a"));
    tracker.pages.clear();
    const QString out = apptest::captureStdout([&] { router.pushRoute("/nowhere"); });
    EXPECT_EQ(out, "Unsupported browser detail route: /nowhere\n");
    EXPECT_EQ(router.browserRoute().size(), 1);
    EXPECT_TRUE(tracker.pages.isEmpty());
}

TEST(RouterTests, InspectorWidthFollowsBaseRouteAndStack)
{
    // The callback fails the test if it is ever called, which covers construction as well as each
    // later navigation.
    Router router(false, [](const QString&) { ADD_FAILURE() << "no analytics without recording"; });
    QSignalSpy widthChanged(&router, &Router::inspectorWidthChanged);
    EXPECT_EQ(router.inspectorWidth(), 0);
    router.navigate(BrowserRoute::library());
    EXPECT_EQ(router.inspectorWidth(), 270);
    // A pushed route hides the width of the library below it. Navigating to the editor then clears
    // the stack, and the width returns to 270.
    router.push(BrowserRoute::search("a"));
    EXPECT_EQ(router.inspectorWidth(), 0);
    router.navigate(BrowserRoute::editor());
    EXPECT_EQ(router.inspectorWidth(), 270);
    // The three signals are 0 to 270, 270 to 0 and 0 to 270. The count is read before the move to
    // settings, so that step has no part in it.
    EXPECT_EQ(widthChanged.count(), 3);
    EXPECT_TRUE(router.navigateToPage("settings"));
    // An id that names no base page is refused with false, and the base route stays at settings.
    EXPECT_FALSE(router.navigateToPage("search:x"));
    EXPECT_EQ(router.currentBaseRouteID(), "settings");
}
