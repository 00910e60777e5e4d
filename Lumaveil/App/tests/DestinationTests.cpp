/*
 * Checks how a browser route is turned into a page: the categories an identifier stands for, the
 * kind of page, the identity string and the filters it starts with. Most of these checks call
 * BrowserDestination directly with a route and compare the result. The filter test goes further
 * and runs a page model over its own settings for each route, first reading what was restored and
 * then changing filters to see what is written back. The gradient test at the end is independent
 * of routes.
 */
#include "WindowTestSupport.h"

#include "Lumaveil/App/Browse/BrowsePageModel.h"
#include "Lumaveil/App/Root/BrowserDestination.h"

#include "TovraniCore/Color/GradientInterpolator.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lumaveil;

namespace {

// A record with nothing but its type and name, which is enough for the detail routes here, as
// their identity is built from the name.
LumaveilRecord record(const QString& name)
{
    return LumaveilRecord(platform::makeRecord(LumaveilRecord::recordType, platform::RecordID(name)));
}

} // namespace

TEST(DestinationCategories, IdentifiersMatchExactly)
{
    EXPECT_EQ(BrowserDestination::categories(QStringLiteral("sci-fi")), std::set<LumaveilCategory>{LumaveilCategory::scifi});
    // Another letter case gives an empty set rather than the nearest category.
    EXPECT_TRUE(BrowserDestination::categories(QStringLiteral("Sci-Fi")).empty());
    EXPECT_EQ(BrowserDestination::categories(QStringLiteral("movies-tv")), std::set<LumaveilCategory>{LumaveilCategory::moviesTv});
    QStringList identifiers;
    // The list follows the order of allCases, so adding, removing or moving a category has to be
    // matched in the expected strings.
    for (const LumaveilCategory category : allCases<LumaveilCategory>())
        identifiers.append(BrowserDestination::categoryIdentifier(category));
    EXPECT_EQ(identifiers, QStringList({"abstract", "anime", "gaming", "fantasy", "movies-tv", "music", "sci-fi", "animals", "landscape", "sports",
                               "technology", "other"}));
}

TEST(DestinationPages, OnlyThePlainBrowsePageRestoresAndWritesTheSixFilterSettings)
{
    const BrowseSectionQuery query({QStringLiteral("anime")}, {QStringLiteral("city")});
    // One route with what its page must hold right after configuring; `persists` also decides
    // whether later changes reach the settings.
    struct Case {
        const char* name;
        BrowserRoute route;
        bool persists;
        std::set<LumaveilCategory> categories;
        BrowseSortOption sort;
    };
    // The saved settings below hold anime and most popular, and only the browse row expects to get
    // them from there. The section row has anime too, but from its own query, which its sort of
    // most recent confirms.
    const Case cases[] = {
        {"browse", BrowserRoute::browse(), true, {LumaveilCategory::anime}, BrowseSortOption::mostPopular},
        {"newest", BrowserRoute::newest(), false, {}, BrowseSortOption::mostRecent},
        {"trending", BrowserRoute::trending(), false, {}, BrowseSortOption::popularThisWeek},
        {"search", BrowserRoute::search(QStringLiteral("neon")), false, {}, BrowseSortOption::mostRecent},
        {"category", BrowserRoute::browseCategory(QStringLiteral("sci-fi")), false, {LumaveilCategory::scifi}, BrowseSortOption::mostRecent},
        {"section", BrowserRoute::browseSectionQuery(query), false, {LumaveilCategory::anime}, BrowseSortOption::mostRecent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each row, because the plain page writes to its settings and the next row
        // would start from them.
        windowtest::AppWorld world;
        MainSettings& settings = *world.settings;
        settings.browseSelectedCategories().set({LumaveilCategory::anime});
        settings.browseSelectedResolutions().set({LumaveilResolution::fourK});
        settings.browseSelectedFormats().set({LumaveilFormat::ultrawide});
        settings.browseSelectedColors().set({FilterColor::blue});
        settings.browseSelectedMotionLevels().set({MotionLevel::slow});
        settings.browseSortOption().set(BrowseSortOption::mostPopular);

        BrowsePageModel page;
        page.setSettings(&settings);
        BrowseDataSource::Services services;
        // Answers every request with an empty page, so the test depends on filters and settings
        // alone and not on a catalog.
        services.pageLoader = [](BrowsePageRequest) -> tovrani::Task<LumaveilPage> { co_return LumaveilPage{}; };
        services.settings = &settings;
        services.track = [](LumaveilEvent, LumaveilEventProperties) {};
        page.setDataSourceServices(services);
        const auto configuration = BrowsePageConfiguration::forRoute(c.route);
        ASSERT_TRUE(configuration);
        page.configure(*configuration);
        EXPECT_EQ(page.persistsFilters(), c.persists);
        EXPECT_EQ(page.selectedFilters().categories, c.categories);
        EXPECT_EQ(page.sortOption(), c.sort);
        // No route in the table names a resolution, so fourK on a page can only have come from the
        // settings.
        const std::set<LumaveilResolution> restoredResolutions =
            c.persists ? std::set<LumaveilResolution>{LumaveilResolution::fourK} : std::set<LumaveilResolution>{};
        EXPECT_EQ(page.selectedFilters().resolutions, restoredResolutions);

        // One change writes all six on the plain page, none elsewhere.
        page.setCategories({LumaveilCategory::music});
        const bool writes = c.persists;
        EXPECT_EQ(settings.browseSelectedCategories().value(),
            writes ? std::set<LumaveilCategory>{LumaveilCategory::music} : std::set<LumaveilCategory>{LumaveilCategory::anime});
        // Holds for both kinds of page: the plain one writes back the value it restored, the
        // others write nothing.
        EXPECT_EQ(settings.browseSelectedResolutions().value(), std::set<LumaveilResolution>{LumaveilResolution::fourK});
        EXPECT_EQ(settings.browseSelectedColors().value(), std::set<FilterColor>{FilterColor::blue});
        EXPECT_EQ(settings.browseSortOption().value(), BrowseSortOption::mostPopular);
        page.setResolutions({});
        // Clearing a filter is saved as an empty set on the plain page; elsewhere fourK is still
        // stored, so being empty must equal `writes`.
        EXPECT_EQ(settings.browseSelectedResolutions().value().empty(), writes);
        page.setSortOption(BrowseSortOption::mostRecent);
        EXPECT_EQ(settings.browseSortOption().value(), writes ? BrowseSortOption::mostRecent : BrowseSortOption::mostPopular);
        // Never changed by this test, yet written along with the rest on the plain page. Had they
        // not been restored first, that write would have replaced them with empty sets.
        EXPECT_EQ(settings.browseSelectedFormats().value(), std::set<LumaveilFormat>{LumaveilFormat::ultrawide});
        EXPECT_EQ(settings.browseSelectedMotionLevels().value(), std::set<MotionLevel>{MotionLevel::slow});
    }
    // A route that is not a browse listing has no configuration, so callers must check before
    // using it.
    EXPECT_FALSE(BrowsePageConfiguration::forRoute(BrowserRoute::library()));
}

TEST(DestinationPages, EachRouteHasItsPage)
{
    EXPECT_EQ(BrowserDestination::pageKind(BrowserRoute::search(QStringLiteral("x"))), QStringLiteral("browse"));
    EXPECT_EQ(BrowserDestination::pageKind(BrowserRoute::editor()), QStringLiteral("editor"));
    EXPECT_EQ(BrowserDestination::pageKind(BrowserRoute::lumaveilDetail(record("A"))), QStringLiteral("lumaveilDetail"));
}

TEST(DestinationIdentity, DetailPagesNameTheirRecords)
{
    const QString a = QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001");
    const QString b = QStringLiteral("BBBBBBBB-0000-4000-8000-000000000002");
    EXPECT_EQ(BrowserDestination::identity(BrowserRoute::lumaveilDetail(record(a))), QStringLiteral("lumaveil:") + a);
    // The sequence a, b, a gives "a,b": a repeated record is named once, at its first place. The
    // selected name goes in as given, even though no record of the sequence has it.
    const LumaveilDetailSequence sequence({record(a), record(b), record(a)}, QStringLiteral("missing"));
    EXPECT_EQ(
        BrowserDestination::identity(BrowserRoute::lumaveilDetailSequence(sequence)), QStringLiteral("lumaveilSequence:missing:") + a + "," + b);
    EXPECT_EQ(BrowserDestination::identity(BrowserRoute::settings()), QStringLiteral("settings"));
}

TEST(DestinationGradient, EasedStopsSitEvenlyAndASingleStopIsTheStart)
{
    // Ease-in-out is symmetric about its middle, so half way in gives half way out; the tolerance
    // allows for rounding in the curve.
    EXPECT_NEAR(tovrani::CubicBezierCurve::easeInOut().value(0.5), 0.5, 1e-9);
    const tovrani::Curve easeIn = tovrani::CubicBezierCurve::easeIn();
    const QGradientStops stops = tovrani::interpolated(Qt::red, Qt::blue, easeIn, 5);
    ASSERT_EQ(stops.size(), 5);
    // Five stops lie at i / 4. The curve changes the colours and not the positions.
    const double locations[] = {0, 0.25, 0.5, 0.75, 1};
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(stops[i].first, locations[i]);
    // Ease-in is still below one half at the middle, so that stop holds more of the red start than
    // of the blue end.
    EXPECT_GT(stops[2].second.redF(), stops[2].second.blueF());
    const QGradientStops single = tovrani::interpolated(Qt::red, Qt::blue, easeIn, 1);
    ASSERT_EQ(single.size(), 1);
    // Even spacing as i / (count - 1) would be 0 / 0 for a single stop, which is not a number; the
    // result has to be position 0 with the start colour.
    EXPECT_FALSE(std::isnan(single[0].first));
    EXPECT_EQ(single[0].first, 0.0);
    EXPECT_EQ(single[0].second, QColor(Qt::red));
}
