// The Browse page's toolbar search: debounced completions on the fake clock and submitted searches.
#include "Lumaveil/App/Browse/BrowserSearchModel.h"
#include "Lumaveil/App/Routing/Router.h"
#include "Lumaveil/App/tests/AppTestSupport.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumaveil;
using namespace std::chrono_literals;

namespace {

// Member order matters. The model holds a pointer to the router and uses the clock, so both are
// declared before it and destroyed after it. `tracked` comes before the router whose callback
// writes to it.
struct SearchWorld {
    tovrani::FakeClock clock;
    QStringList requests;
    bool fails = false;
    QStringList tracked;
    Router router{true, [this](const QString& page) { tracked << page; }};
    BrowserSearchModel model;

    SearchWorld()
    {
        model.setClock(clock);
        model.setRouter(&router);
        model.setSuggestionLoader([this](QString text, int limit) -> tovrani::Task<QStringList> {
            // Noted before the possible failure, so a failed request is counted too. Text and
            // limit are joined, as in "oce/10".
            requests << QStringLiteral("%1/%2").arg(text).arg(limit);
            if (fails)
                throw std::runtime_error("offline");
            QStringList found;
            // Gives 14 completions whatever the limit, so a list of ten shows that the model cuts
            // it itself.
            for (int i = 0; i < 14; ++i)
                found << text + QString::number(i);
            co_return found;
        });
    }
};

} // namespace

TEST(BrowseSearchFieldTest, CompletionsWaitForTheTextToRestAndAreAtMostTen)
{
    SearchWorld world;
    world.model.appear();
    world.model.setSearchText(QStringLiteral("oc"));
    world.clock.advance(200ms);
    world.model.setSearchText(QStringLiteral("oce"));
    // The second text restarts the wait. 449ms have passed since "oc" but only 249ms since "oce",
    // one short of the 250ms needed.
    world.clock.advance(249ms);
    EXPECT_TRUE(world.requests.isEmpty());
    world.clock.advance(1ms);
    // The fake clock only ends the wait. The request's result still arrives through the event
    // loop, so the test polls in real time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !world.model.searchSuggestions().isEmpty(); }, 2000));
    EXPECT_EQ(world.requests, QStringList({"oce/10"})) << "one request, for the text that rested";
    EXPECT_EQ(world.model.searchSuggestions().size(), 10);
    EXPECT_EQ(world.model.searchSuggestions().first(), QStringLiteral("oce0"));

    world.model.setSearchText(QStringLiteral("   "));
    EXPECT_TRUE(world.model.searchSuggestions().isEmpty()) << "typing clears the completions at once";
    world.clock.advance(500ms);
    EXPECT_EQ(world.requests.size(), 1) << "spaces send no request";

    world.fails = true;
    world.model.setSearchText(QStringLiteral("sea"));
    world.clock.advance(300ms);
    // The count reaches 2 as soon as the loader is entered. The event pass after it lets the
    // thrown error reach the model before the list is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.requests.size() == 2; }, 2000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(world.model.searchSuggestions().isEmpty()) << "a failed request empties the list";
}

TEST(BrowseSearchFieldTest, SubmittedTextsAreTrimmedAndGoToThePageOrTheResultsRoute)
{
    SearchWorld world;
    QSignalSpy searched(&world.model, &BrowserSearchModel::search);
    world.model.setSearchText(QStringLiteral("  ocean \n"));
    world.model.submit();
    ASSERT_EQ(searched.size(), 1);
    EXPECT_EQ(searched[0][0].toString(), QStringLiteral("ocean"));
    world.model.setSearchText(QStringLiteral("  "));
    world.model.submit();
    EXPECT_EQ(searched.last()[0].toString(), QString()) << "a spaces-only submit clears the search";

    world.model.setInSearchResults(true);
    // Typing "x" must not search by itself, so the two changes below may add only one signal
    // together.
    const int before = int(searched.size());
    world.model.setSearchText(QStringLiteral("x"));
    world.model.setSearchText(QString());
    EXPECT_EQ(searched.size(), before + 1) << "clearing the field on a results page searches at once";

    world.model.chooseSuggestion(QStringLiteral("ocean calm"));
    EXPECT_EQ(world.model.searchText(), QStringLiteral("ocean calm"));
    EXPECT_EQ(searched.last()[0].toString(), QStringLiteral("ocean calm")) << "choosing a completion searches it";

    SearchWorld routed;
    // Drops whatever the router reported while it was set up, so only the search page is left to
    // compare.
    routed.tracked.clear();
    // With no page handling the search, submit pushes a route onto the router instead.
    routed.model.setHandlesSearch(false);
    routed.model.setSearchText(QStringLiteral(" neon "));
    routed.model.submit();
    ASSERT_EQ(routed.router.browserRoute().size(), 1);
    EXPECT_EQ(routed.router.browserRoute().last(), BrowserRoute::search(QStringLiteral("neon")));
    EXPECT_EQ(routed.tracked, QStringList({"search"}));
    routed.model.setInSearchResults(true);
    routed.model.setSearchText(QStringLiteral("rain"));
    routed.model.submit();
    // "neon" was pushed as the first route. If "rain" were pushed as well the size would be 2, and
    // going back would step through old searches.
    ASSERT_EQ(routed.router.browserRoute().size(), 1) << "a results page replaces the top route";
    EXPECT_EQ(routed.router.browserRoute().last(), BrowserRoute::search(QStringLiteral("rain")));
}
