// The Browse vocabularies and the client-side search: parsing, matching, ranking and ordering.
#include "Lumaveil/App/Browse/BrowseSearch.h"
#include "Lumaveil/App/tests/AppTestSupport.h"
#include "Lumaveil/App/tests/BrowseTestSupport.h"

#include <gtest/gtest.h>

using namespace lumaveil;
using namespace lumaveil::browsetest;

TEST(BrowseVocabularyTest, FilterSummariesLabelsAndRawValues)
{
    struct Case {
        BrowseFilters filters;
        QString summary;
    };
    // A group with one choice shows that choice's label, and a group with several shows their
    // number and a plural. Sci-Fi with two resolutions therefore reads "Sci-Fi, 2 Resolutions".
    // Groups without a choice are left out, and no choice at all gives "All Lumaveils".
    const std::vector<Case> cases{
        {{}, "All Lumaveils"},
        {{.categories = {LumaveilCategory::scifi}, .resolutions = {LumaveilResolution::hd, LumaveilResolution::fourK}}, "Sci-Fi, 2 Resolutions"},
        {{.colors = {FilterColor::red, FilterColor::blue, FilterColor::teal}, .motionLevels = {MotionLevel::dynamic}}, "3 Colors, Dynamic"},
        {{.colors = {FilterColor::teal}}, "Teal"},
        {{.categories = {LumaveilCategory::moviesTv}, .formats = {LumaveilFormat::standard, LumaveilFormat::ultrawide}}, "Movies & TV, 2 Formats"},
        {{.categories = {LumaveilCategory::abstract, LumaveilCategory::anime}, .motionLevels = {MotionLevel::slow, MotionLevel::static_}},
            "2 Categories, 2 Motion Levels"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filterSummary(c.filters), c.summary);

    EXPECT_EQ(fromRawValue<BrowseSortOption>(QStringLiteral("Most Popular (All Time)")), BrowseSortOption::mostPopular);
    // Stored values use the long form with "(All Time)", so a label shown in the toolbar must not
    // be written to the settings as a raw value.
    EXPECT_EQ(fromRawValue<BrowseSortOption>(QStringLiteral("Most Popular")), std::nullopt) << "the toolbar label is no raw value";
    EXPECT_EQ(toolbarLabel(BrowseSortOption::popularThisWeek), QStringLiteral("Popular This Week"));
    EXPECT_EQ(sortDescriptor(BrowseSortOption::mostRecent), (platform::SortDescriptor{QStringLiteral("creationDate"), false}));
    EXPECT_EQ(sortDescriptor(BrowseSortOption::mostPopular), (platform::SortDescriptor{QStringLiteral("popularityScore"), false}));
    EXPECT_TRUE(usesPeriodStats(BrowseSortOption::popularThisMonth));
    EXPECT_FALSE(usesTrendingDelta(BrowseSortOption::mostPopular));

    EXPECT_EQ(rawValue(FilterColor::red), QStringLiteral("red"));
    EXPECT_EQ(name(FilterColor::red), QStringLiteral("Red"));
    // Raw values are lower case and matched exactly; the display name does not read back.
    EXPECT_EQ(fromRawValue<FilterColor>(QStringLiteral("Red")), std::nullopt);
    EXPECT_EQ(tooltip(FilterColor::white), QStringLiteral("Filter by white tones"));
    EXPECT_EQ(swatchColor(FilterColor::white), QColor::fromRgbF(0.9f, 0.9f, 0.9f)) << "white is drawn light grey";
    EXPECT_EQ(sortedColors({FilterColor::white, FilterColor::black, FilterColor::red}),
        (std::vector<FilterColor>{FilterColor::black, FilterColor::red, FilterColor::white}));
    EXPECT_EQ(chipTooltip(LumaveilResolution::qhd), QString::fromUtf8("1440p Quad HD (2560×1440)"));
    EXPECT_EQ(chipTitle(LumaveilCategory::landscape), QStringLiteral("Landscape"));
}

TEST(BrowseVocabularyTest, ColourSelectionsAreStoredByRawValue)
{
    TestSettings store;
    store.settings.browseSelectedColors().set({FilterColor::blue, FilterColor::red});
    EXPECT_EQ(store.settings.browseSelectedColors().value(), (std::set<FilterColor>{FilterColor::red, FilterColor::blue}));
    // The selection was given as blue, red but is stored as red, blue. The stored order comes from
    // the sorted set, not from the order of choosing.
    EXPECT_EQ(store.suite.value(QStringLiteral("browseSelectedColors")).toStringList(), QStringList({"red", "blue"}));
}

TEST(BrowseSearchTest, SearchTextsParseIntoQueriesAndKeywords)
{
    struct Case {
        std::optional<QString> text;
        std::optional<BrowseSearchTerms> terms;
    };
    // Case and accents are folded and hyphens become spaces, while "c++" keeps its plus signs.
    // Common words such as "the" are dropped from the keywords unless nothing else would remain,
    // so "the and" keeps both. Single letters never become keywords, though the query text keeps
    // them, and a repeated word is listed once. With no keyword left the result is nullopt.
    const std::vector<Case> cases{
        {QString::fromUtf8("*  Café-Lounge!  *"), BrowseSearchTerms{"cafe lounge", {"cafe", "lounge"}}},
        {QStringLiteral("sci-fi"), BrowseSearchTerms{"sci fi", {"sci", "fi"}}},
        {QStringLiteral("The Sea"), BrowseSearchTerms{"the sea", {"sea"}}},
        {QStringLiteral("the and"), BrowseSearchTerms{"the and", {"the", "and"}}},
        {QStringLiteral("a b"), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
        {QStringLiteral("ocean Ocean"), BrowseSearchTerms{"ocean ocean", {"ocean"}}},
        {QStringLiteral("C++ x"), BrowseSearchTerms{"c++ x", {"c++"}}},
        {QString::fromUtf8("ÉTÉ  ño"), BrowseSearchTerms{"ete no", {"ete", "no"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseSearchQuery(c.text), c.terms) << c.text.value_or(QStringLiteral("<none>")).toStdString();
    EXPECT_EQ(normalizedSearchText(QString::fromUtf8("*  Café-Lounge!  *")), QStringLiteral("cafe lounge"));
}

TEST(BrowseSearchTest, RecordsMatchKeywordPrefixesFiltersAndBlockedTags)
{
    const LumaveilRecord neon = makeRecord({.name = "neon", .title = "Neon City", .keywords = {"night"}, .category = "sci-fi"});
    // Tokens come from the title first, then the category split at its hyphen, then the keywords.
    EXPECT_EQ(searchTokens(neon), QStringList({"neon", "city", "sci", "fi", "night"}));
    // Keywords match the start of a token: "neo" begins "neon" and "ci" begins "city".
    EXPECT_TRUE(matchesAllKeywords(neon, {"neo", "ci"}));
    EXPECT_FALSE(matchesAllKeywords(neon, {"neo", "cy"})) << "every keyword must begin a token";
    EXPECT_FALSE(matchesAllKeywords(neon, {"neo", "day"}));

    // Passes no search terms, so only the rules decide in the checks below.
    const auto matches = [](const LumaveilRecord& record, BrowseMatchRules rules) { return browseRecordMatches(record, std::nullopt, rules); };
    // The rule holds the tag in lower case, and the record's "Anime Girl" still matches it. The
    // whole tag has to be equal, so a record tagged just "anime" passes.
    const BrowseMatchRules blocked{.blockedTags = lowercasedStrings({QStringLiteral("Anime Girl")})};
    EXPECT_FALSE(matches(makeRecord({.name = "a", .keywords = {"Anime Girl"}}), blocked));
    EXPECT_TRUE(matches(makeRecord({.name = "b", .keywords = {"anime"}}), blocked));

    const BrowseMatchRules standard{.filters = {.formats = {LumaveilFormat::standard}}};
    const BrowseMatchRules ultrawide{.filters = {.formats = {LumaveilFormat::ultrawide}}};
    EXPECT_TRUE(matches(makeRecord({.name = "r"}), standard)) << "no aspect ratio counts as standard";
    EXPECT_FALSE(matches(makeRecord({.name = "r"}), ultrawide));
    EXPECT_TRUE(matches(makeRecord({.name = "w", .aspectRatio = 2.2}), ultrawide)) << "2.2 is ultrawide";
    EXPECT_FALSE(matches(makeRecord({.name = "w", .aspectRatio = 2.2}), standard));

    const BrowseMatchRules scifi{.filters = {.categories = {LumaveilCategory::scifi}}};
    EXPECT_TRUE(matches(makeRecord({.name = "s", .category = "sci-fi"}), scifi));
    EXPECT_FALSE(matches(makeRecord({.name = "s", .category = "Sci-Fi"}), scifi)) << "the comparison is exact";
    // A record without a category cannot satisfy a category filter, whereas a missing aspect ratio
    // has a default.
    EXPECT_FALSE(matches(makeRecord({.name = "s"}), scifi));

    // Both groups have to match, but within a group one value is enough: green and blue passes a
    // filter for blue.
    const BrowseMatchRules colorsAndMotion{.filters = {.colors = {FilterColor::blue}, .motionLevels = {MotionLevel::static_}}};
    EXPECT_TRUE(matches(makeRecord({.name = "c", .colors = {"green", "blue"}, .motionLevel = "static"}), colorsAndMotion));
    EXPECT_FALSE(matches(makeRecord({.name = "c", .colors = {"Blue"}, .motionLevel = "static"}), colorsAndMotion));
    // The colour fits, but the missing motion level fails the second group.
    EXPECT_FALSE(matches(makeRecord({.name = "c", .colors = {"blue"}}), colorsAndMotion));

    const BrowseMatchRules tiers{.filters = {.resolutions = {LumaveilResolution::fourK}}};
    EXPECT_TRUE(matches(makeRecord({.name = "t", .resolutionTier = "4K"}), tiers));
    EXPECT_FALSE(matches(makeRecord({.name = "t", .resolutionTier = "4k"}), tiers));

    const BrowseMatchRules base{.baseKeywords = {"Ocean"}};
    // Base keywords ignore case and match by prefix, so "Ocean" accepts "OCEANIC".
    EXPECT_TRUE(matches(makeRecord({.name = "k", .keywords = {"OCEANIC"}}), base));
    EXPECT_FALSE(matches(makeRecord({.name = "k", .title = "Ocean", .keywords = {"sea"}}), base)) << "base keywords test the keywords only";
}

TEST(BrowseSearchTest, MultiKeywordResultsRankByRelevanceThenPopularityDateAndName)
{
    const auto terms = parseSearchQuery(QStringLiteral("blue ocean"));
    ASSERT_TRUE(terms);
    // The scores step down from the whole phrase in the title (300), in a tag (250) or in a
    // keyword (200), to both words apart in the title (150). Then come both words spread over the
    // tags (100), where "oceanic" counts for "ocean". The last record has no word beginning with
    // "ocean" and gets 0.
    const std::vector<std::pair<LumaveilRecord, int>> expected{
        {makeRecord({.name = "s300", .title = "Deep Blue Ocean"}), 300},
        {makeRecord({.name = "s250", .title = "Calm Sea", .tags = {"Blue Ocean View"}}), 250},
        {makeRecord({.name = "s200", .title = "Calm Sea", .keywords = {"blue ocean"}}), 200},
        {makeRecord({.name = "s150", .title = "Ocean of Blue"}), 150},
        {makeRecord({.name = "s100", .title = "Calm Sea", .tags = {"blue hour", "oceanic"}}), 100},
        {makeRecord({.name = "s0", .title = "Calm Sea", .tags = {"blue hour"}}), 0},
    };
    std::vector<LumaveilRecord> shuffled;
    for (const auto& [record, score] : expected) {
        EXPECT_EQ(relevanceScore(record, terms->query, terms->keywords), score) << record.recordID().recordName.toStdString();
        // Inserting at the front reverses the list, so s0 comes first and the ranking has to turn
        // the whole order round.
        shuffled.insert(shuffled.begin(), record);
    }
    const auto ranked = browseRankedResults(shuffled, terms, BrowseSortOption::mostRecent);
    QStringList names;
    for (const auto& record : ranked)
        names << record.recordID().recordName;
    // s0 is still present: ranking only orders the records and does not drop those that score 0.
    EXPECT_EQ(names, QStringList({"s300", "s250", "s200", "s150", "s100", "s0"}));
    // The input began with s0, so finding it in front again shows that nothing was moved, even
    // though other records have "ocean" in their title.
    EXPECT_EQ(browseRankedResults(shuffled, parseSearchQuery(QStringLiteral("ocean")), BrowseSortOption::mostRecent).front().recordID().recordName,
        QStringLiteral("s0"))
        << "one keyword leaves the order alone";

    const QDateTime day(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    const auto older = makeRecord({.name = "b-older", .popularity = 5, .created = day});
    const auto newer = makeRecord({.name = "z-newer", .popularity = 5, .created = day.addDays(1)});
    const auto sameDay = makeRecord({.name = "a-same", .popularity = 5, .created = day});
    const auto popular = makeRecord({.name = "y", .popularity = 9});
    const auto undated = makeRecord({.name = "a-undated", .popularity = 5});
    // The more popular record has no date at all, so popularity must be compared before dates.
    EXPECT_TRUE(browseIsOrderedBefore(popular, newer, BrowseSortOption::mostPopular));
    EXPECT_TRUE(browseIsOrderedBefore(newer, older, BrowseSortOption::mostPopular)) << "equal popularity: newest first";
    EXPECT_TRUE(browseIsOrderedBefore(sameDay, older, BrowseSortOption::mostPopular)) << "equal dates: smaller record name first";
    // A record must not come before itself. Standard sorting needs such a strict order, and its
    // behaviour is undefined without it.
    EXPECT_FALSE(browseIsOrderedBefore(older, older, BrowseSortOption::mostPopular));
    // By name "a-undated" would come before "b-older", so the missing date has to decide before
    // the name does.
    EXPECT_TRUE(browseIsOrderedBefore(older, undated, BrowseSortOption::mostPopular)) << "no date counts as the distant past";
    // The undated record loses here although its popularity is 9 against 5.
    EXPECT_TRUE(browseIsOrderedBefore(newer, popular, BrowseSortOption::mostRecent)) << "mostRecent ignores popularity";
}
