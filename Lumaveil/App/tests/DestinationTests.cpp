#include "WindowTestSupport.h"

#include "Lumaveil/App/Root/BrowserDestination.h"

#include "TovraniCore/Color/GradientInterpolator.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lumaveil;

namespace {

LumaveilRecord record(const QString& name)
{
    return LumaveilRecord(platform::makeRecord(LumaveilRecord::recordType, platform::RecordID(name)));
}

} // namespace

TEST(DestinationCategories, IdentifiersMatchExactly)
{
    EXPECT_EQ(BrowserDestination::categories(QStringLiteral("sci-fi")), std::set<LumaveilCategory>{LumaveilCategory::scifi});
    EXPECT_TRUE(BrowserDestination::categories(QStringLiteral("Sci-Fi")).empty());
    EXPECT_EQ(BrowserDestination::categories(QStringLiteral("movies-tv")), std::set<LumaveilCategory>{LumaveilCategory::moviesTv});
    QStringList identifiers;
    for (const LumaveilCategory category : allCases<LumaveilCategory>())
        identifiers.append(BrowserDestination::categoryIdentifier(category));
    EXPECT_EQ(identifiers, QStringList({"abstract", "anime", "gaming", "fantasy", "movies-tv", "music", "sci-fi", "animals", "landscape", "sports",
                               "technology", "other"}));
}

TEST(DestinationPages, EachRouteHasItsPageAndBrowseOptions)
{
    windowtest::AppWorld world;
    world.settings->browseSelectedCategories().set({LumaveilCategory::anime});
    world.settings->browseSortOption().set(BrowseSortOption::mostPopular);

    const auto browse = BrowserDestination::browseOptions(BrowserRoute::browse(), *world.settings);
    ASSERT_TRUE(browse);
    EXPECT_TRUE(browse->persistsFilters);
    EXPECT_EQ(browse->selectedCategories, std::set<LumaveilCategory>{LumaveilCategory::anime});
    EXPECT_EQ(browse->sortOption, BrowseSortOption::mostPopular);

    const auto newest = BrowserDestination::browseOptions(BrowserRoute::newest(), *world.settings);
    EXPECT_EQ(newest, (BrowseOptions{.sortOption = BrowseSortOption::mostRecent}));
    const auto search = BrowserDestination::browseOptions(BrowserRoute::search(QStringLiteral("neon")), *world.settings);
    EXPECT_EQ(search, (BrowseOptions{.searchQuery = QStringLiteral("neon"), .sortOption = BrowseSortOption::mostRecent}));
    const auto category = BrowserDestination::browseOptions(BrowserRoute::browseCategory(QStringLiteral("Sci-Fi")), *world.settings);
    EXPECT_EQ(category, (BrowseOptions{.sortOption = BrowseSortOption::mostRecent}));
    const BrowseSectionQuery query({QStringLiteral("anime")}, {QStringLiteral("city")});
    const auto section = BrowserDestination::browseOptions(BrowserRoute::browseSectionQuery(query), *world.settings);
    EXPECT_EQ(section, (BrowseOptions{.sectionQuery = query}));
    EXPECT_FALSE(BrowserDestination::browseOptions(BrowserRoute::library(), *world.settings));

    EXPECT_EQ(BrowserDestination::pageKind(BrowserRoute::search(QStringLiteral("x"))), QStringLiteral("browse"));
    EXPECT_EQ(BrowserDestination::pageKind(BrowserRoute::editor()), QStringLiteral("editor"));
    EXPECT_EQ(BrowserDestination::pageKind(BrowserRoute::lumaveilDetail(record("A"))), QStringLiteral("lumaveilDetail"));
}

TEST(DestinationIdentity, DetailPagesNameTheirRecords)
{
    const QString a = QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001");
    const QString b = QStringLiteral("BBBBBBBB-0000-4000-8000-000000000002");
    EXPECT_EQ(BrowserDestination::identity(BrowserRoute::lumaveilDetail(record(a))), QStringLiteral("lumaveil:") + a);
    const LumaveilDetailSequence sequence({record(a), record(b), record(a)}, QStringLiteral("missing"));
    EXPECT_EQ(
        BrowserDestination::identity(BrowserRoute::lumaveilDetailSequence(sequence)), QStringLiteral("lumaveilSequence:missing:") + a + "," + b);
    EXPECT_EQ(BrowserDestination::identity(BrowserRoute::settings()), QStringLiteral("settings"));
}

TEST(DestinationGradient, EasedStopsSitEvenlyAndASingleStopIsTheStart)
{
    EXPECT_NEAR(tovrani::CubicBezierCurve::easeInOut().value(0.5), 0.5, 1e-9);
    const tovrani::Curve easeIn = tovrani::CubicBezierCurve::easeIn();
    const QGradientStops stops = tovrani::interpolated(Qt::red, Qt::blue, easeIn, 5);
    ASSERT_EQ(stops.size(), 5);
    const double locations[] = {0, 0.25, 0.5, 0.75, 1};
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(stops[i].first, locations[i]);
    EXPECT_GT(stops[2].second.redF(), stops[2].second.blueF());
    const QGradientStops single = tovrani::interpolated(Qt::red, Qt::blue, easeIn, 1);
    ASSERT_EQ(single.size(), 1);
    EXPECT_FALSE(std::isnan(single[0].first));
    EXPECT_EQ(single[0].first, 0.0);
    EXPECT_EQ(single[0].second, QColor(Qt::red));
}
