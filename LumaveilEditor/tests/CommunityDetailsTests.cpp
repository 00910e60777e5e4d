#include "LumaveilEditor/Community/CommunityDetails.h"
#include "LumaveilEditor/Community/CommunityDetailsFields.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace lumaveil;
namespace P = lumaveil::PublishLumaveilView;

namespace {

struct TextCase {
    const char* input;
    const char* stored;
};

TEST(CommunityDetailsTags, FilterKeepsTwoToFiveDistinctLetterTags)
{
    const TextCase cases[] = {
        {"nature, calm", "nature,calm"},
        {"nature calm city", "nature,calm,city"},
        {"Calm,calm,CALM", "Calm,calm,CALM"},
        {"calm,calm,calm", "calm"},
        {"ab,a,x1,cd", "ab,cd"},
        {"sci-fi,rock'n,snake_case,ok", "ok"},
        {"caf\u00e9,\u65e5\u672c,\u0645\u0631\u062d\u0628\u0627", "caf\u00e9,\u65e5\u672c,\u0645\u0631\u062d\u0628\u0627"},
        {"one,two,three,four,five,six", "one,two,three,four,five"},
        {"abcdefghijklmnopqrstu,abcdefghijklmnopqrst", "abcdefghijklmnopqrst"},
        {",,calm,,night,", "calm,night"},
        {"calm\tnight,ok", "ok"},
        {"calm\nnight,ok", "ok"},
        {"\U0001F600\U0001F600,ok", "ok"},
        {"", ""},
        {"calm,n", "calm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(P::sanitizedTags(QString::fromUtf8(c.input)), QString::fromUtf8(c.stored)) << c.input;
}

TEST(CommunityDetailsTags, TextPastTheHundredthCharacterIsIgnored)
{
    // 98 letters of tags, then "zz" at characters 100 and 101: the cut leaves "z", which is dropped.
    QString text;
    for (int i = 0; i < 9; ++i)
        text += QStringLiteral("abcdefghij,");
    text = text.left(99) + QStringLiteral("zz");
    ASSERT_EQ(text.size(), 101);
    EXPECT_FALSE(P::sanitizedTags(text).contains(QLatin1Char('z')));
    // Emoji count as one character each toward the limit.
    QString emoji;
    for (int i = 0; i < 97; ++i)
        emoji += QString::fromUtf8("\U0001F469\u200D\U0001F469\u200D\U0001F467");
    EXPECT_EQ(P::sanitizedTags(emoji + QStringLiteral(",ab,cd")), QStringLiteral("ab"));
}

TEST(CommunityDetailsTags, CountRuleTrimsBlanksAndSkipsEmptyPieces)
{
    const std::pair<const char*, int> cases[] = {
        {"calm,,night", 2},
        {"  calm , night  ", 2},
        {"calm", 1},
        {"a,b,c,d,e,f", 6},
        {"", 0},
        {" , ,", 0},
        {"\tcalm\t,night", 2},
    };
    for (const auto& [tags, count] : cases)
        EXPECT_EQ(P::tagCount(QString::fromUtf8(tags)), count) << tags;
    EXPECT_TRUE(P::hasValidTagCount(QStringLiteral("calm,,night")));
    EXPECT_FALSE(P::hasValidTagCount(QStringLiteral("calm")));
    EXPECT_FALSE(P::hasValidTagCount(QStringLiteral("a,b,c,d,e,f")));
}

TEST(CommunityDetailsLink, AddressFilter)
{
    const TextCase cases[] = {
        {"", ""},
        {"example.com/artist", "https://example.com/artist"},
        {"https://example.com/a", "https://example.com/a"},
        // Only the leading scheme is upgraded; the address in the query stays as it was typed.
        {"http://example.com/?next=http://other.org", "https://example.com/?next=http://other.org"},
        {"://example.com", "https://example.com"},
        {"ftp://example.com", ""},
        {"https://", ""},
        {"   https://example.com/a  \n", "https://example.com/a"},
        {"HTTPS://Example.com", "HTTPS://Example.com"},
        // No "://": "https://" goes in front, and the result has a host.
        {"mailto:someone@example.com", "https://mailto:someone@example.com"},
        {"javascript://alert(1)", ""},
        {"   ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(P::normalizedLinkURL(QString::fromUtf8(c.input)), QString::fromUtf8(c.stored)) << c.input;
}

TEST(CommunityDetailsLink, CheckNeedsHttpOrHttpsWithAHost)
{
    EXPECT_TRUE(P::isValidLinkURL(QStringLiteral("https://example.com")));
    EXPECT_TRUE(P::isValidLinkURL(QStringLiteral("HTTP://example.com/x")));
    EXPECT_FALSE(P::isValidLinkURL(QStringLiteral("https://")));
    EXPECT_FALSE(P::isValidLinkURL(QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(P::isValidLinkURL(QStringLiteral("lumaveil://x")));
    EXPECT_FALSE(P::isValidLinkURL(QStringLiteral("example.com")));
    EXPECT_FALSE(P::isValidLinkURL(QString()));
}

TEST(CommunityDetailsCategory, VocabularyInMenuOrder)
{
    const QVariantList items = CommunityDetailsFields::categories();
    ASSERT_EQ(items.size(), 12);
    const char* expected[][3] = {
        {"abstract", "Abstract", "scribble.variable"},
        {"anime", "Anime", "a.square"},
        {"gaming", "Gaming", "gamecontroller"},
        {"fantasy", "Fantasy", "scroll"},
        {"movies-tv", "Movies & TV", "video"},
        {"music", "Music", "music.mic"},
        {"sci-fi", "Sci-Fi", "gyroscope"},
        {"animals", "Animals", "pawprint"},
        {"landscape", "Landscape", "mountain.2"},
        {"sports", "Sports", "car"},
        {"technology", "Technology", "applelogo"},
        {"other", "Other", "ellipsis.circle"},
    };
    for (int i = 0; i < 12; ++i) {
        const QVariantMap item = items[i].toMap();
        EXPECT_EQ(item[QStringLiteral("identifier")].toString(), QLatin1String(expected[i][0]));
        EXPECT_EQ(item[QStringLiteral("title")].toString(), QLatin1String(expected[i][1]));
        EXPECT_EQ(item[QStringLiteral("symbol")].toString(), QLatin1String(expected[i][2]));
        EXPECT_EQ(P::categoryForIdentifier(QLatin1String(expected[i][0])), allCases<LumaveilCategory>()[i]);
    }
    EXPECT_EQ(P::categoryForIdentifier(QStringLiteral("Sci-Fi")), std::nullopt);
}

TEST(CommunityDetailsCompleteness, PublishFormRule)
{
    const auto calm = QStringLiteral("calm,night");
    const auto category = std::optional(LumaveilCategory::landscape);
    EXPECT_TRUE(P::isPublishFormComplete(QStringLiteral("Dawn"), category, calm, QString()));
    EXPECT_TRUE(P::isPublishFormComplete(QStringLiteral("Dawn"), category, calm, QStringLiteral("https://example.com")));
    EXPECT_FALSE(P::isPublishFormComplete(QStringLiteral(" \n "), category, calm, QString()));
    EXPECT_FALSE(P::isPublishFormComplete(QStringLiteral("Dawn"), std::nullopt, calm, QString()));
    EXPECT_FALSE(P::isPublishFormComplete(QStringLiteral("Dawn"), category, QStringLiteral("calm"), QString()));
    // A prefilled address that is not valid blocks until it is edited or cleared.
    EXPECT_FALSE(P::isPublishFormComplete(QStringLiteral("Dawn"), category, calm, QStringLiteral("ftp://example.com")));
}

// Storage of a host, reached through the six bindings.
struct HostStorage {
    QString title;
    std::optional<LumaveilCategory> category;
    QString tags;
    QString details;
    QString linkTitle;
    QString linkURL;
    int writes = 0;

    CommunityDetailsFields::Bindings bindings()
    {
        CommunityDetailsFields::Bindings b;
        b.title = {[this] { return title; }, [this](const QString& v) { title = v, ++writes; }};
        b.category = {[this] { return category; }, [this](const std::optional<LumaveilCategory>& v) { category = v, ++writes; }};
        b.tags = {[this] { return tags; }, [this](const QString& v) { tags = v, ++writes; }};
        b.details = {[this] { return details; }, [this](const QString& v) { details = v, ++writes; }};
        b.linkTitle = {[this] { return linkTitle; }, [this](const QString& v) { linkTitle = v, ++writes; }};
        b.linkURL = {[this] { return linkURL; }, [this](const QString& v) { linkURL = v, ++writes; }};
        return b;
    }
};

TEST(CommunityDetailsFields, SettersStoreFilteredValuesInTheHost)
{
    HostStorage host;
    CommunityDetailsFields fields(host.bindings());
    QSignalSpy tagsChanged(&fields, &CommunityDetailsFields::tagsChanged);

    fields.setTitle(QStringLiteral("  Dawn  "));
    EXPECT_EQ(host.title, QStringLiteral("  Dawn  "));
    fields.setTags(QStringLiteral("calm,n"));
    EXPECT_EQ(host.tags, QStringLiteral("calm"));
    EXPECT_EQ(tagsChanged.count(), 1);
    // The same filtered value is not written again.
    fields.setTags(QStringLiteral("calm,ni"));
    fields.setTags(QStringLiteral("calm,n"));
    EXPECT_EQ(host.tags, QStringLiteral("calm"));

    const QString family = QString::fromUtf8("\U0001F469\u200D\U0001F469\u200D\U0001F467");
    fields.setDetails(QString(99, QLatin1Char('a')) + family + family);
    EXPECT_EQ(host.details, QString(99, QLatin1Char('a')) + family);
    fields.setDetails(QString(150, QLatin1Char('b')));
    EXPECT_EQ(host.details, QString(100, QLatin1Char('b')));
    fields.setLinkTitle(QStringLiteral("Artist Website of Mine"));
    EXPECT_EQ(host.linkTitle, QStringLiteral("Artist Website of Mi"));
    fields.setLinkTitle(QString(19, QLatin1Char('x')) + family + QStringLiteral("yz"));
    EXPECT_EQ(host.linkTitle, QString(19, QLatin1Char('x')) + family);
    fields.setLinkURL(QStringLiteral("example.com/me"));
    EXPECT_EQ(host.linkURL, QStringLiteral("https://example.com/me"));
    fields.setLinkURL(QStringLiteral("ftp://example.com"));
    EXPECT_EQ(host.linkURL, QString());
}

TEST(CommunityDetailsFields, CategoryMenuChoosesAndClears)
{
    HostStorage host;
    CommunityDetailsFields fields(host.bindings());
    EXPECT_FALSE(fields.hasCategory());
    EXPECT_EQ(fields.categoryTitle(), QString());

    fields.setCategoryIdentifier(QStringLiteral("sci-fi"));
    EXPECT_EQ(host.category, LumaveilCategory::scifi);
    EXPECT_EQ(fields.categoryTitle(), QStringLiteral("Sci-Fi"));
    EXPECT_EQ(fields.categorySymbol(), QStringLiteral("gyroscope"));
    EXPECT_EQ(fields.categoryIdentifier(), QStringLiteral("sci-fi"));

    fields.setCategoryIdentifier(QString());
    EXPECT_EQ(host.category, std::nullopt);
    EXPECT_FALSE(fields.hasCategory());
}

TEST(CommunityDetailsFields, WithoutBindingsTheFieldsKeepTheirOwnValues)
{
    CommunityDetailsFields fields;
    fields.setTags(QStringLiteral("sky sea"));
    fields.setLinkURL(QStringLiteral("http://example.com"));
    EXPECT_EQ(fields.tags(), QStringLiteral("sky,sea"));
    EXPECT_EQ(fields.linkURL(), QStringLiteral("https://example.com"));
}

} // namespace
