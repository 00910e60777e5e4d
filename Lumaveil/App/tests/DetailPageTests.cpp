/*
 * Checks the logic behind the detail page without loading a view: which records become pages, what
 * is reported as viewed, and what the hero overlay says about a record. The models are built from
 * records and a DetailServices value whose functions come from a DetailWorld, which keeps the
 * events, pushed routes and opened links for the assertions. The overlay tests swap in their own
 * database, profile and avatar sources, call appear(), and then wait for the author or record
 * fetch to end.
 */
#include "Lumaveil/App/tests/DetailTestSupport.h"

#include "Lumaveil/App/Detail/DetailHeroOverlayModel.h"
#include "Lumaveil/App/Detail/LumaveilDetailModel.h"
#include "Lumaveil/App/Detail/RelatedLumaveilsViewModel.h"
#include "Lumaveil/App/tests/AppTestSupport.h"
#include "TovraniFoundation/Formatters.h"

#include <gtest/gtest.h>

#include <limits>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lumaveil;
using namespace lumaveil::detailtest;

namespace {

struct DetailPageTest : ::testing::Test {
    // GoogleTest builds a new fixture for each test, so the recorded events start out empty and
    // can be counted exactly.
    DetailWorld world;
};

TEST_F(DetailPageTest, DistinctRecordsMakeThePagesAndTheFirstOfANameWins)
{
    // Three records hold two distinct names. The repeated A must neither add a third page nor
    // replace the title of the first A.
    LumaveilDetailModel page(
        {makeRecord("A", QString("First A")), makeRecord("B", QString("Bee")), makeRecord("A", QString("Second A"))}, QString("B"), world.services());
    // An assertion that stops the test, because the next lines index into the pages.
    ASSERT_EQ(page.pages().size(), 2u);
    EXPECT_EQ(page.pages()[0].id, "A");
    EXPECT_EQ(page.pages()[1].id, "B");
    EXPECT_EQ(page.record("A")->title(), QString("First A"));
    EXPECT_EQ(page.initialLumaveilID(), QString("B"));
    EXPECT_EQ(page.pageTitle(), "Bee");
    // The related section gets the other pages' items and belongs to the current record.
    ASSERT_NE(page.relatedModel(), nullptr);
    EXPECT_EQ(page.relatedModel()->lumaveil().recordID().recordName, "B");
    ASSERT_EQ(page.relatedInitialItems().size(), 1u);
    EXPECT_EQ(page.relatedInitialItems()[0].lumaveilId, "A");
    EXPECT_EQ(page.relatedInitialItems()[0].thumbnailId, "A-thumb");
    ASSERT_TRUE(page.relatedInitialItems()[0].lumaveilRecord().has_value());
}

TEST_F(DetailPageTest, AnUnknownSelectionOpensOnTheFirstRecordAndAnUntitledOneIsCalledLumaveil)
{
    // "missing" matches neither name, so the first page opens. That record has no title, which
    // lets the same setup check the fallback page title.
    LumaveilDetailModel page({makeRecord("A"), makeRecord("B", QString("Bee"))}, QString("missing"), world.services());
    EXPECT_EQ(page.currentLumaveilID(), QString("A"));
    EXPECT_EQ(page.pageTitle(), "Lumaveil");
}

TEST_F(DetailPageTest, EachLumaveilShownIsReportedOnce)
{
    LumaveilRecord a = makeRecord("A", QString("A"));
    // Only A gets a category, so one event carries a real value and B's falls back to "unknown".
    a.setCategoryIdentifier(QString("anime"));
    LumaveilDetailModel page({a, makeRecord("B")}, QString("A"), world.services());
    page.appear();
    page.appear();
    // Kept only to compare addresses: the related model belongs to one record, so a page change
    // has to supply another. The old pointer is not used after the switch.
    QObject* firstRelated = page.relatedModel();
    page.setCurrentLumaveilID("B");
    EXPECT_NE(page.relatedModel(), firstRelated);
    // Coming back to A, then hiding and showing the page, revisits a record already reported. The
    // total stays at two: A at the first appear(), B at the switch.
    page.setCurrentLumaveilID("A");
    page.disappear();
    page.appear();

    ASSERT_EQ(world.events.size(), 2u);
    EXPECT_EQ(world.events[0].name, "lumaveil_viewed");
    EXPECT_EQ(world.events[0].properties, (QVariantMap{{"lumaveil_id", "A"}, {"category", "anime"}, {"content_type", "video"}}));
    EXPECT_EQ(world.events[1].properties, (QVariantMap{{"lumaveil_id", "B"}, {"category", "unknown"}, {"content_type", "video"}}));
}

TEST_F(DetailPageTest, NoRecordsShowTheUnavailableStateAndReportNothing)
{
    // The selection names A although there are no records, so there is no page for it to match.
    LumaveilDetailModel page({}, QString("A"), world.services());
    page.appear();
    EXPECT_TRUE(page.isEmpty());
    EXPECT_EQ(page.relatedModel(), nullptr);
    EXPECT_EQ(page.pageTitle(), "Lumaveil");
    EXPECT_TRUE(world.events.empty());
}

struct OverlayTest : ::testing::Test {
    DetailWorld world;
    // Declared before the database, because members are initialised in declaration order and the
    // database is built from this folder's path.
    QTemporaryDir dir;
    CountingDatabase database{dir.path()};
    // Must be set before a fetch that is meant to succeed, since the fetch dereferences it. With
    // profileFails set, the fetch throws first.
    std::optional<UserProfileRecord> profile;
    bool profileFails = false;
    int profileFetches = 0;
    std::optional<QImage> avatar;

    // Starts from the world's services and replaces three of them. The lambdas read the fixture's
    // fields when called, so a test can change them between overlays, but the services must not
    // outlive the fixture.
    DetailServices services()
    {
        DetailServices s = world.services();
        s.database = [this]() -> platform::CloudDatabase* { return &database; };
        s.fetchProfile = [this](platform::Reference) -> tovrani::Task<UserProfileRecord> {
            // Counted before the possible throw, so a failed fetch counts as well.
            ++profileFetches;
            if (profileFails)
                throw tovrani::Error(QStringLiteral("Record not found"));
            co_return *profile;
        };
        s.loadAvatar = [this](const UserProfileRecord&) { return avatar; };
        return s;
    }
    static UserProfileRecord makeProfile(std::optional<QString> name, bool isPublic)
    {
        // Without a name the field stays unset, which is not the same as storing an empty string.
        UserProfileRecord record(platform::makeRecord(UserProfileRecord::recordType, platform::RecordID("profile-user1")));
        if (name)
            record.setDisplayName(*name);
        record.setIsPublic(isPublic);
        return record;
    }
};

TEST_F(OverlayTest, TheFactsLineShowsTheKnownFacts)
{
    struct Case {
        std::int64_t width, height, size;
        double duration;
        QStringList facts;
    };
    // The expected size text comes from the formatter itself, so the rows do not depend on how it
    // words units.
    const QString size = tovrani::ByteCountFormatter::fileBytes().string(123'456'789);
    // Width and height count only as a pair, so 0 × 2160 gives nothing. Some sizes get a name
    // before the numbers, 1000 × 700 does not. A zero file size or duration is left out, yet 0.4
    // seconds shows as 0:00. 1e308 and infinity are both "Unknown duration", while NaN is dropped.
    const std::vector<Case> cases = {
        {3840, 2160, 123'456'789, 65, {"4K (3840 × 2160)", size, "1:05"}},
        {1000, 700, 0, 0, {"1000 × 700"}},
        {0, 2160, 0, 0, {}},
        {2560, 1440, 0, 0.4, {"QHD (2560 × 1440)", "0:00"}},
        {0, 0, 0, 1e308, {"Unknown duration"}},
        {0, 0, 0, std::numeric_limits<double>::infinity(), {"Unknown duration"}},
        {0, 0, 0, std::numeric_limits<double>::quiet_NaN(), {}},
    };
    for (const auto& c : cases) {
        LumaveilRecord record = makeRecord("A");
        record.setWidth(c.width);
        record.setHeight(c.height);
        record.setFileSize(c.size);
        record.setDuration(c.duration);
        EXPECT_EQ(DetailHeroOverlayModel::metadataItems(record), c.facts);
    }
    // The first row again, this time through an overlay, to check that the facts are joined with "
    // · " in the same order.
    LumaveilRecord record = makeRecord("A");
    record.setWidth(3840);
    record.setHeight(2160);
    record.setFileSize(123'456'789);
    record.setDuration(65);
    DetailHeroOverlayModel overlay(record, services());
    EXPECT_EQ(overlay.metadataText(), "4K (3840 × 2160) · " + size + " · 1:05");
    EXPECT_EQ(overlay.title(), "Untitled");
}

TEST_F(OverlayTest, TheLinkButtonShowsOnlyForAWebAddressAndOpensItTrimmed)
{
    struct Case {
        std::optional<QString> link;
        std::optional<QString> opened;
    };
    // Refused are a file address, a custom scheme, blank text, an https address without a host,
    // and no link. The accepted one loses its surrounding spaces and line break.
    const std::vector<Case> cases = {
        {QString("  https://example.com/a\n"), QString("https://example.com/a")},
        {QString("file:///etc/passwd"), std::nullopt},
        {QString("lumaveil://x"), std::nullopt},
        {QString("   \n"), std::nullopt},
        {QString("https://"), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link.value_or("none").toStdString());
        // The world is shared by all rows, so links opened by an earlier row must go before
        // counting.
        world.openedLinks.clear();
        LumaveilRecord record = makeRecord("A");
        if (c.link)
            record.setLinkURL(*c.link);
        DetailHeroOverlayModel overlay(record, services());
        EXPECT_EQ(overlay.showsLink(), c.opened.has_value());
        // Called even when the button is hidden: the model itself has to refuse the address.
        overlay.openLink();
        if (c.opened) {
            ASSERT_EQ(world.openedLinks.size(), 1u);
            EXPECT_EQ(world.openedLinks[0].toString(), *c.opened);
        } else {
            EXPECT_TRUE(world.openedLinks.empty());
        }
        EXPECT_EQ(overlay.linkTitle(), "Link");
    }
}

TEST_F(OverlayTest, TheAuthorChipShowsPublicNamesAndAvatarsOnly)
{
    struct Case {
        const char* name;
        std::optional<QString> displayName;
        bool isPublic;
        QString shown;
        bool showsAvatar;
    };
    // Every row is given an avatar, so a missing one can only come from the profile being private.
    // An empty public name falls back to "Lumaveil User" but keeps its avatar.
    const std::vector<Case> cases = {
        {"public", QString("Mira"), true, "Mira", true},
        {"private", QString("Mira"), false, "Lumaveil User", false},
        {"public, empty name", QString(""), true, "Lumaveil User", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        profile = makeProfile(c.displayName, c.isPublic);
        avatar = QImage(8, 8, QImage::Format_ARGB32);
        avatar->fill(Qt::red);
        LumaveilRecord record = makeRecord("A");
        record.setAuthor(platform::Reference{platform::RecordID("user1")});
        DetailHeroOverlayModel overlay(record, services());
        EXPECT_EQ(overlay.authorLoadState(), DetailHeroOverlayModel::AuthorLoadState::loading);
        overlay.appear();
        ASSERT_TRUE(QTest::qWaitFor([&] { return overlay.authorLoadState() == DetailHeroOverlayModel::AuthorLoadState::loaded; }, 5000));
        EXPECT_EQ(overlay.authorName(), c.shown);
        EXPECT_EQ(overlay.showsAuthorAvatar(), c.showsAvatar);
        EXPECT_EQ(overlay.authorAvatarUrl().startsWith("data:image/png;base64,"), c.showsAvatar);
        overlay.openAuthorProfile();
    }
    // One push for each row: the private author's profile opens too, and index 1 is that row.
    ASSERT_EQ(world.pushed.size(), 3u);
    EXPECT_EQ(world.pushed[1].kind(), BrowserRoute::Kind::userProfile);
    EXPECT_EQ(world.pushed[1].id(), BrowserRoute::userProfile("user1").id());
}

TEST_F(OverlayTest, AFailedProfileFetchSaysCreatorUnavailableAndNoAuthorAsksNothing)
{
    profileFails = true;
    LumaveilRecord record = makeRecord("A");
    record.setAuthor(platform::Reference{platform::RecordID("user1")});
    DetailHeroOverlayModel overlay(record, services());
    // Connected before appear(), because the fetch may end inside that call.
    QSignalSpy finished(&overlay, &DetailHeroOverlayModel::authorLoadFinished);
    const QString output = apptest::captureStdout([&] {
        overlay.appear();
        // wait() notices only signals sent after it starts, so the count is checked first. The
        // wait sits inside the capture because the failure message is printed when the fetch ends.
        ASSERT_TRUE(finished.count() == 1 || finished.wait(5000));
    });
    EXPECT_EQ(overlay.authorLoadState(), DetailHeroOverlayModel::AuthorLoadState::unavailable);
    EXPECT_TRUE(output.contains("Failed to load author profile: Record not found")) << output.toStdString();

    // Reset after the first overlay's fetch, so the final count belongs to the anonymous overlay
    // alone.
    profileFetches = 0;
    DetailHeroOverlayModel anonymous(makeRecord("B"), services());
    anonymous.appear();
    // No wait is needed here: without an author the state is settled as soon as appear() returns.
    EXPECT_EQ(anonymous.authorLoadState(), DetailHeroOverlayModel::AuthorLoadState::unavailable);
    EXPECT_FALSE(anonymous.hasAuthor());
    EXPECT_EQ(profileFetches, 0);
}

TEST_F(OverlayTest, TheFullRecordReplacesTheCatalogCopyAndAFailureKeepsIt)
{
    LumaveilRecord stored = makeRecord("A", QString("Fresh title"));
    stored.setVersion(4);
    // Saved under the same record name as the catalog copy, but with another title and a version,
    // so the swap is visible.
    database.save({stored.record()});

    DetailHeroOverlayModel overlay(makeRecord("A", QString("Catalog title")), services());
    EXPECT_EQ(overlay.title(), "Catalog title");
    QSignalSpy refreshed(&overlay, &DetailHeroOverlayModel::refreshFinished);
    overlay.appear();
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() == 1, 5000);
    EXPECT_EQ(overlay.title(), "Fresh title");
    EXPECT_EQ(overlay.version(), 4);

    // B was never saved, so its fetch finds no record. refreshFinished still has to arrive, and
    // the catalog title stays.
    DetailHeroOverlayModel missing(makeRecord("B", QString("Kept")), services());
    QSignalSpy ended(&missing, &DetailHeroOverlayModel::refreshFinished);
    missing.appear();
    // A fast fetch can end inside appear(), before any wait begins.
    QTRY_VERIFY_WITH_TIMEOUT(ended.count() == 1, 5000);
    EXPECT_EQ(missing.title(), "Kept");
    EXPECT_FALSE(missing.freshLumaveil().has_value());
}

} // namespace
