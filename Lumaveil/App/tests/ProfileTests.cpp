// The profile pages headless: tiers, statistics, the paged sources, the cache, the page model, the
// editor, the profile navigation, the status badge and the tiered avatar's clock.
#include "ProfileTestSupport.h"

#include "Lumaveil/App/Profile/ProfileCache.h"
#include "Lumaveil/App/Profile/ProfileDataSources.h"
#include "Lumaveil/App/Profile/ProfileEditModel.h"
#include "Lumaveil/App/Profile/ProfileNavigationModel.h"
#include "Lumaveil/App/Profile/SubmissionStatusBadgeModel.h"
#include "Lumaveil/App/Profile/TieredAvatar.h"
#include "Lumaveil/App/Profile/UserProfileViewModel.h"
#include "Platform/Log/LogSink.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

using namespace lumaveil;
using namespace lumaveil::testing;
using tovrani::Milliseconds;

namespace {

// Despite the parameter's name, the text may stand anywhere in a message.
bool logged(const platform::ScopedLogCapture& capture, const QString& prefix)
{
    for (const auto& record : capture.records()) {
        if (record.message.contains(prefix))
            return true;
    }
    return false;
}

// Waits for the model's own loads and all three lists. A load delayed on the fake clock never ends
// by itself, so the test has to advance the clock before calling this.
bool settle(UserProfileViewModel& model)
{
    return QTest::qWaitFor(
        [&] {
            return model.loadsInFlight() == 0 && !model.dataSource()->isLoading() && !model.favoritesDataSource()->isLoading()
                   && !model.uploadsDataSource()->isLoading();
        },
        10000);
}

// Runs the given load to its end and then waits for the source's loading flag as well, so the
// counts read afterwards are final.
bool settle(PaginatedDataSource& source, tovrani::Task<>&& task)
{
    tovrani::waitFor(std::move(task));
    return QTest::qWaitFor([&] { return !source.isLoading(); }, 10000);
}

QStringList names(const std::vector<LumaveilRecord>& records)
{
    QStringList list;
    for (const auto& record : records)
        list << record.recordID().recordName;
    return list;
}

} // namespace

// MARK: - Tiers and statistics

TEST(ProfileTiers, ThresholdsNamesAndPalettes)
{
    // Each threshold is tested from both sides, such as 199 and 200, and a negative total falls to
    // the lowest tier.
    const std::pair<qint64, ProfileTier> table[] = {{0, ProfileTier::bronze}, {199, ProfileTier::bronze}, {200, ProfileTier::silver},
        {599, ProfileTier::silver}, {600, ProfileTier::gold}, {1199, ProfileTier::gold}, {1200, ProfileTier::platinum}, {2999, ProfileTier::platinum},
        {3000, ProfileTier::diamond}, {-1, ProfileTier::bronze}};
    for (const auto& [points, tier] : table)
        EXPECT_EQ(profileTier(points), tier) << points;
    // Raw values run from 0 to 4; one step beyond either end gives no tier instead of the nearest
    // one.
    EXPECT_EQ(profileTierFromRawValue(5), std::nullopt);
    EXPECT_EQ(profileTierFromRawValue(-1), std::nullopt);
    EXPECT_EQ(profileTierFromRawValue(4), ProfileTier::diamond);
    EXPECT_EQ(tierName(ProfileTier::platinum), "Platinum");
    EXPECT_EQ(pointsRangeText(ProfileTier::gold), "600 - 1,199");
    EXPECT_EQ(pointsRangeText(ProfileTier::diamond), "3,000+");

    // Diamond badges and aurora take three fixed colours; its ring its own five and the first again.
    const QList<QColor> diamond = badgeColors(ProfileTier::diamond);
    // The size is asserted before the list is indexed, so a shorter list fails the test rather
    // than reading past its end.
    ASSERT_EQ(diamond.size(), 3);
    EXPECT_EQ(diamond[0], QColor::fromRgbF(0.5f, 0.6f, 0.95f));
    EXPECT_EQ(auroraColors(ProfileTier::diamond), diamond);
    const QList<QColor> ring = ringColors(ProfileTier::diamond);
    // Five colours plus the repeated first make six. Ending on the starting colour closes the ring
    // without a visible seam.
    ASSERT_EQ(ring.size(), 6);
    EXPECT_EQ(ring.first(), ring.last());
    EXPECT_EQ(ring.first(), gradientColors(ProfileTier::diamond).first());
    // Bronze's aurora: its two colours and the first again.
    const QList<QColor> bronze = auroraColors(ProfileTier::bronze);
    ASSERT_EQ(bronze.size(), 3);
    EXPECT_EQ(bronze[2], bronze[0]);
}

// Checks the formula on plain values, without a database: 50 per submission, 5 per download, 10
// per like, 1 per library entry and 1 per favourite.
TEST(ProfileStats, PointsFromThePeriodAndWithoutIt)
{
    const UserProfileRecord user = makeProfile(QStringLiteral("u"), QStringLiteral("U"), true, 2, 1, {});
    // The third id has no entry in the period; it must add nothing and cause no failure.
    const std::vector<platform::RecordID> published{
        platform::RecordID(QStringLiteral("a")), platform::RecordID(QStringLiteral("b")), platform::RecordID(QStringLiteral("missing"))};
    const StatsMap period{{QStringLiteral("a"), {10, 3}}, {QStringLiteral("b"), {0, 1}}};
    // 50 × 2 + 5 × 10 + 10 × (3 + 1) + 1 = 191. The submissions come from the profile's count of
    // 2, not from the three ids. The order is points, likes, downloads, library, favourites.
    EXPECT_EQ(computeTotals(user, published, period), (ProfileTotals{191, 4, 10, 1, 0}));
    // Without a period what remains is 50 × 2 + 1 = 101, with likes and downloads at 0.
    EXPECT_EQ(fallbackTotals(user), (ProfileTotals{101, 0, 0, 1, 0}));
    // Nothing published: library + favourites only.
    const UserProfileRecord quiet = makeProfile(QStringLiteral("q"), QStringLiteral("Q"), true, 4, 3, {QStringLiteral("f1"), QStringLiteral("f2")});
    // The profile claims 4 submissions, yet with no published ids they earn nothing: 3 + 2 = 5.
    EXPECT_EQ(computeTotals(quiet, {}, period), (ProfileTotals{5, 0, 0, 3, 2}));
}

// The fake clock stands in for the hour, and the counting database shows whether an answer came
// from the cache.
TEST(ProfileStats, ThePeriodIsQueriedOncePerHour)
{
    ProfileWorld world;
    world.savePeriod({{QStringLiteral("a"), {1, 1}}});
    // Taken after the period is saved, so that the differences below cover just the fetches.
    const int before = world.database->queries;
    const StatsPeriod first = tovrani::waitFor(fetchStatsPeriod(world.database, &world.clock));
    EXPECT_EQ(first.stats.at(QStringLiteral("a")).libraryCount, 1);
    world.clock.advance(Milliseconds(10 * 60 * 1000));
    tovrani::waitFor(fetchStatsPeriod(world.database, &world.clock));
    EXPECT_EQ(world.database->queries - before, 1);
    // 10 + 51 = 61 minutes after the first fetch, just past the hour. The repeated fetch at 10
    // minutes must not have extended the cached period's life.
    world.clock.advance(Milliseconds(51 * 60 * 1000));
    tovrani::waitFor(fetchStatsPeriod(world.database, &world.clock));
    EXPECT_EQ(world.database->queries - before, 2);
}

// MARK: - Sources

TEST(ProfileSources, PublishedLumaveilsComeInPagesOf60NewestFirst)
{
    ProfileWorld world;
    // 150 makes two full pages and a last one of 30, which exercises both the full and the short
    // page.
    world.publish(QStringLiteral("alice"), 150);
    // Three records by another author, newer than all of alice's: without the author filter they
    // would head the list.
    world.publish(QStringLiteral("bob"), 3, QStringLiteral("other"));
    UserProfileDataSource source(QStringLiteral("alice"), world.services);
    // The identifiers are fetched apart from the pages, so all 150 are known before the first page
    // is loaded.
    tovrani::waitFor(source.fetchTotalCount());
    EXPECT_TRUE(source.countLoaded());
    EXPECT_EQ(source.allLumaveilIDs().size(), 150u);
    ASSERT_TRUE(settle(source, source.loadFirstPage()));
    EXPECT_EQ(source.count(), 60);
    EXPECT_TRUE(source.hasMoreData());
    ASSERT_TRUE(settle(source, source.loadMore()));
    EXPECT_EQ(source.count(), 120);
    ASSERT_TRUE(settle(source, source.loadMore()));
    EXPECT_EQ(source.count(), 150);
    EXPECT_FALSE(source.hasMoreData());
    // Loading past the end must leave the list as it is, neither adding records again nor failing.
    ASSERT_TRUE(settle(source, source.loadMore()));
    EXPECT_EQ(source.count(), 150);
    const QStringList got = names(source.records());
    // Names put into a set lose their duplicates, so 150 proves that no page repeats a record of
    // another.
    EXPECT_EQ(QSet<QString>(got.begin(), got.end()).size(), 150);
    // Newest first: the last saved comes first.
    EXPECT_EQ(got.first(), "lv149");
    EXPECT_EQ(got.last(), "lv000");
    // A refresh reloads the pages and keeps the identifiers.
    ASSERT_TRUE(settle(source, source.refresh()));
    // Back to the first page of 60, while the separately fetched identifiers still number 150.
    EXPECT_EQ(source.count(), 60);
    EXPECT_EQ(source.allLumaveilIDs().size(), 150u);
}

TEST(ProfileSources, FavouritesInProfileOrderInBatchesOf60)
{
    ProfileWorld world;
    // Saves fav000 to fav061. The last one is in no favourites list, so it must not turn up in the
    // result.
    world.publish(QStringLiteral("bob"), 62, QStringLiteral("fav"));
    // 61 identifiers, one of them deleted (never saved), the order reversed.
    std::vector<QString> favorites;
    // Counting down puts fav060 first and fav000 last, against the order of saving, so a source
    // that sorted by age or name would be noticed. The place of number 30 goes to the id that does
    // not exist.
    for (int i = 60; i >= 0; --i)
        favorites.push_back(i == 30 ? QStringLiteral("gone") : QStringLiteral("fav%1").arg(i, 3, 10, QLatin1Char('0')));
    const UserProfileRecord profile = makeProfile(QStringLiteral("alice"), QStringLiteral("A"), true, 0, 0, favorites);
    UserFavoritesDataSource source(QStringLiteral("alice"), world.services);
    ASSERT_TRUE(settle(source, source.loadInitialData(profile.favorites())));
    // The first batch asks for 60 ids and one of them is gone, so 59 records arrive.
    EXPECT_EQ(source.count(), 59);
    // The index counts ids asked for and not records received. Going by the 59 records, the next
    // batch would ask for one id a second time.
    EXPECT_EQ(source.currentIndex(), 60);
    EXPECT_TRUE(source.hasMoreData());
    ASSERT_TRUE(settle(source, source.loadMore()));
    // The second batch is the one remaining id, fav000.
    EXPECT_EQ(source.count(), 60);
    EXPECT_FALSE(source.hasMoreData());
    const QStringList got = names(source.records());
    EXPECT_EQ(got.first(), "fav060");
    EXPECT_EQ(got.last(), "fav000");
    EXPECT_FALSE(got.contains("gone"));

    // An empty list fetches nothing.
    UserFavoritesDataSource empty(QStringLiteral("carol"), world.services);
    // The fetch counter is compared with this value, since the batches above have already raised
    // it.
    const int fetches = world.database->fetches;
    ASSERT_TRUE(settle(empty, empty.loadInitialData(ReferenceList())));
    EXPECT_EQ(empty.count(), 0);
    EXPECT_FALSE(empty.hasMoreData());
    EXPECT_EQ(world.database->fetches, fetches);
}

TEST(ProfileSources, UploadsOfEveryStatusAndTheirFailure)
{
    ProfileWorld world;
    // "odd" is no known status. It must be listed like the others and not be dropped.
    for (const char* status : {"pending", "rejected", "approved", "cancelled", "odd"}) {
        auto record = platform::makeRecord(SubmissionRecord::recordType, platform::RecordID(QString::fromLatin1(status)));
        record->setValue(QStringLiteral("status"), FieldValue(QString::fromLatin1(status)));
        world.submissions.emplace_back(record);
    }
    UserUploadsDataSource uploads(world.services);
    ASSERT_TRUE(settle(uploads, uploads.loadInitialData()));
    ASSERT_EQ(uploads.count(), 5);
    // The list keeps the order in which the service returned the submissions, so index 1 is the
    // second one made.
    EXPECT_EQ(uploads.items().at(1).toMap().value("status").toString(), "rejected");
    EXPECT_FALSE(uploads.hasMoreData());

    // The capture has to be in place before the failing load, or the message would be missed.
    platform::ScopedLogCapture capture;
    world.submissionsFailure = CloudKitError::Case::accountNotAvailable;
    UserUploadsDataSource failing(world.services);
    ASSERT_TRUE(settle(failing, failing.loadInitialData()));
    // A failed load ends normally with an empty list; the error shows up in the log alone, and
    // waiting for the task does not throw.
    EXPECT_EQ(failing.count(), 0);
    EXPECT_TRUE(logged(capture, QStringLiteral("Failed to load uploads: The community account is not available")));
}

// MARK: - Cache

TEST(ProfileCache, SnapshotCodingIsStrictAndIdsAreChecked)
{
    // Works on the cache store directly and looks into the defaults and the avatar folder behind
    // it.
    ProfileWorld world;
    ProfileCacheStore cache(world.defaults.get(), world.services->avatarFolder);
    CachedProfileData data;
    data.displayName = QStringLiteral("Alice");
    data.points = 42;
    cache.saveCachedProfile(data, QStringLiteral("alice"));
    // The stored bytes are compared literally, which fixes the key names and their order. The
    // texts that were never set are left out entirely, not written as null or empty.
    EXPECT_EQ(world.defaults->value(QStringLiteral("ProfileCache.alice")).toByteArray(),
        R"({"displayName":"Alice","isPublic":true,"submissionCount":0,"points":42,"totalLikes":0,"totalDownloads":0,"libraryCount":0,"favoritesCount":0})");
    EXPECT_EQ(cache.loadCachedProfile(QStringLiteral("alice")), data);

    // A snapshot lacking "points" is ignored; one without the texts is used.
    world.defaults->setValue(QStringLiteral("ProfileCache.bob"),
        QByteArray(R"({"isPublic":true,"submissionCount":0,"totalLikes":0,"totalDownloads":0,"libraryCount":0,"favoritesCount":0})"));
    // One missing number voids the whole snapshot, so a page never shows a total that was merely
    // assumed.
    EXPECT_EQ(cache.loadCachedProfile(QStringLiteral("bob")), std::nullopt);
    world.defaults->setValue(QStringLiteral("ProfileCache.carol"),
        QByteArray(R"({"isPublic":false,"submissionCount":1,"points":3,"totalLikes":0,"totalDownloads":0,"libraryCount":0,"favoritesCount":0})"));
    const auto carol = cache.loadCachedProfile(QStringLiteral("carol"));
    ASSERT_TRUE(carol);
    const UserProfileRecord rebuilt = carol->makeRecord(QStringLiteral("carol"));
    EXPECT_EQ(rebuilt.userId(), "carol");
    EXPECT_FALSE(rebuilt.isPublic());
    // The missing texts stay missing: the rebuilt record holds two fields, and no empty strings
    // for what the snapshot lacked.
    EXPECT_EQ(rebuilt.record()->allKeys().size(), 2);

    // Ids outside [A-Za-z0-9_-]{1,128} read and write neither store.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The cases are a parent path, a separator, an empty id, and one of 129 characters, a single
    // one over the limit. The id becomes both a defaults key and a file name, so it is checked
    // before either is formed.
    for (const QString& id : {QStringLiteral("../x"), QStringLiteral("a/b"), QString(), QString(129, QLatin1Char('a'))}) {
        cache.saveCachedProfile(data, id);
        cache.saveAvatar(picture, id);
        EXPECT_FALSE(cache.avatarCacheURL(id)) << id.toStdString();
        EXPECT_FALSE(world.defaults->value(QStringLiteral("ProfileCache.") + id).isValid());
    }
    // The file "../x" would name, one level above the avatar folder.
    EXPECT_FALSE(QFile::exists(QDir(world.services->avatarFolder).filePath(QStringLiteral("../x.jpg"))));
    cache.saveAvatar(picture, QStringLiteral("alice"));
    EXPECT_TRUE(QFile::exists(QDir(world.services->avatarFolder).filePath(QStringLiteral("alice.jpg"))));
    ASSERT_TRUE(cache.loadAvatar(QStringLiteral("alice")));
    // The size is compared and not the pixels, because JPEG does not keep colours exactly.
    EXPECT_EQ(cache.loadAvatar(QStringLiteral("alice"))->size(), QSize(8, 8));
}

// MARK: - Page

TEST(ProfilePage, FirstVisitLoadsThenARevisitShowsTheSnapshotAtOnce)
{
    ProfileWorld world;
    world.publish(QStringLiteral("alice"), 2);
    world.savePeriod({{QStringLiteral("lv000"), {10, 3}}, {QStringLiteral("lv001"), {0, 1}}});
    world.profiles.emplace(QStringLiteral("alice"), makeProfile(QStringLiteral("alice"), QStringLiteral("Alice"), true, 2, 1));
    world.avatar = QImage(4, 4, QImage::Format_RGB32);
    // Without the delay the load could finish before the loading flags are looked at. It waits
    // until the clock is advanced.
    world.profileDelays[QStringLiteral("alice")] = Milliseconds(100);
    {
        // The scope ends the first model, so what the revisit shows at once must come from the
        // stored snapshot and avatar file.
        UserProfileViewModel model(QStringLiteral("alice"), world.services);
        model.loadProfile();
        EXPECT_TRUE(model.isLoading());
        EXPECT_TRUE(model.isLoadingStats());
        world.clock.advance(Milliseconds(100));
        ASSERT_TRUE(settle(model));
        EXPECT_FALSE(model.isLoading());
        EXPECT_FALSE(model.isLoadingStats());
        // 50 × 2 + 5 × 10 + 10 × 4 + 1 = 191, with the downloads and likes summed over both
        // lumaveils.
        EXPECT_EQ(model.points(), 191);
        // The order is submissions, downloads, likes, library, favourites.
        EXPECT_EQ(model.statValues(), (QStringList{"2", "10", "4", "1", "0"}));
        EXPECT_EQ(model.dataSource()->count(), 2);
        EXPECT_TRUE(model.countsUp());
        EXPECT_EQ(model.headerDisplayName(), "Alice");
        EXPECT_EQ(world.storedPoints, std::nullopt); // not the signed-in user's page
    }
    // The revisit: content and totals at once, no count-up, the avatar from its file.
    world.avatar.reset();
    UserProfileViewModel again(QStringLiteral("alice"), world.services);
    again.loadProfile();
    // The clock has not moved since loadProfile(), so the new fetch is still waiting and none of
    // these values can come from it.
    EXPECT_FALSE(again.isLoading());
    EXPECT_FALSE(again.isLoadingStats());
    EXPECT_EQ(again.points(), 191);
    // The shown number starts at the stored total, in line with countsUp() being false.
    EXPECT_EQ(again.displayPoints(), 191);
    EXPECT_FALSE(again.countsUp());
    EXPECT_TRUE(again.hasAvatar());
    // Lets the fetch behind the snapshot finish, so that its answer replaces what was shown.
    world.clock.advance(Milliseconds(100));
    ASSERT_TRUE(settle(again));
    // The profile has no avatar now: the cached one is cleared after the fetch.
    EXPECT_FALSE(again.hasAvatar());
}

TEST(ProfilePage, PrivateProfilesShowNothingOfTheUserAndStoreZeroTotals)
{
    // The world holds data that must stay hidden: a name, a picture, a lumaveil, five submissions
    // and two library entries.
    ProfileWorld world;
    world.publish(QStringLiteral("alice"), 1);
    world.profiles.emplace(QStringLiteral("alice"), makeProfile(QStringLiteral("alice"), QStringLiteral("Alice"), false, 5, 2));
    world.avatar = QImage(4, 4, QImage::Format_RGB32);
    UserProfileViewModel model(QStringLiteral("alice"), world.services);
    model.loadProfile();
    ASSERT_TRUE(settle(model));
    EXPECT_FALSE(model.isPublicProfile());
    // A private page must not stay in the loading state, even though it has no statistics to show.
    EXPECT_FALSE(model.isLoadingStats());
    EXPECT_EQ(model.headerDisplayName(), "Lumaveil User");
    EXPECT_EQ(model.shownBio(), "");
    EXPECT_EQ(model.pointsText(), "-");
    // Dashes and not zeros, since a zero would be a statement about the user.
    EXPECT_EQ(model.statValues(), (QStringList{"-", "-", "-", "-", "-"}));
    EXPECT_FALSE(model.hasAvatar());
    // One lumaveil by alice is in the database, so an empty list shows that the page does not list
    // it.
    EXPECT_EQ(model.dataSource()->count(), 0);
    const auto stored = ProfileCacheStore(world.defaults.get(), world.services->avatarFolder).loadCachedProfile(QStringLiteral("alice"));
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->isPublic);
    // The snapshot keeps the submission count from the profile itself, while the totals below are
    // stored as zeros.
    EXPECT_EQ(stored->submissionCount, 5);
    EXPECT_EQ(stored->points + stored->totalLikes + stored->totalDownloads + stored->libraryCount + stored->favoritesCount, 0);
}

TEST(ProfilePage, FailuresWithAndWithoutAShownProfile)
{
    // Three loads on one model: a failure with nothing to show, a retry that succeeds, and a
    // failure with a profile already on the page.
    ProfileWorld world;
    world.profileFailure = CloudKitError::Case::recordNotFound;
    UserProfileViewModel model(QStringLiteral("alice"), world.services);
    model.loadProfile();
    ASSERT_TRUE(settle(model));
    EXPECT_TRUE(model.hasError());
    EXPECT_EQ(model.errorText(), "Record not found");
    EXPECT_FALSE(model.isLoadingStats());
    // "Try Again" shows the spinner again and succeeds.
    world.profileFailure.reset();
    world.profiles.emplace(QStringLiteral("alice"), makeProfile(QStringLiteral("alice")));
    // Holds the retry back long enough to see the spinner return and the old error vanish before
    // the answer comes.
    world.profileDelays[QStringLiteral("alice")] = Milliseconds(50);
    model.loadProfile();
    EXPECT_TRUE(model.isLoading());
    EXPECT_FALSE(model.hasError());
    world.clock.advance(Milliseconds(50));
    ASSERT_TRUE(settle(model));
    EXPECT_TRUE(model.hasProfile());
    // A later failure keeps the profile and shows no message.
    world.profileFailure = CloudKitError::Case::networkUnavailable;
    // The delay from above still applies, so the clock must be advanced for this failure to
    // arrive.
    model.loadProfile();
    world.clock.advance(Milliseconds(50));
    ASSERT_TRUE(settle(model));
    // The profile from the earlier load is worth more than an error page, so the failure stays
    // silent.
    EXPECT_FALSE(model.hasError());
    EXPECT_TRUE(model.hasProfile());
}

// The first load is due at 500 ms. The second starts at 1 ms with a delay of 100 ms and answers at
// 101 ms, so the loads finish in the reverse of their starting order.
TEST(ProfilePage, OnlyTheNewestLoadIsApplied)
{
    ProfileWorld world;
    world.profiles.emplace(QStringLiteral("alice"), makeProfile(QStringLiteral("alice"), QStringLiteral("Old")));
    world.profileDelays[QStringLiteral("alice")] = Milliseconds(500);
    UserProfileViewModel model(QStringLiteral("alice"), world.services);
    model.loadProfile();
    // The second load answers first with the newer record; the first one, answering later, changes nothing.
    world.profileDelays[QStringLiteral("alice")] = Milliseconds(100);
    world.clock.advance(Milliseconds(1));
    world.profiles.insert_or_assign(QStringLiteral("alice"), makeProfile(QStringLiteral("alice"), QStringLiteral("New")));
    model.loadProfile();
    world.clock.advance(Milliseconds(100));
    // Waits for a profile and not for settle(), because the first load is still in flight and
    // settle() would time out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.hasProfile(); }, 5000));
    EXPECT_EQ(model.headerDisplayName(), "New");
    // lookUp() reads the map after its delay, so the first load now brings "Stale". If it were
    // applied, the name would change.
    world.profiles.insert_or_assign(QStringLiteral("alice"), makeProfile(QStringLiteral("alice"), QStringLiteral("Stale")));
    world.clock.advance(Milliseconds(500));
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(model.headerDisplayName(), "New");
}

TEST(ProfilePage, OwnPageNeedsTheSignedInIdentityAndStoresItsPoints)
{
    ProfileWorld world;
    world.profiles.emplace(QStringLiteral("alice"), makeProfile(QStringLiteral("alice"), QStringLiteral("Alice"), true, 0, 3));
    UserProfileViewModel model(QStringLiteral("alice"), world.services);
    // Nobody is signed in yet, so the uploads tab is not offered.
    EXPECT_EQ(model.availableTabs(), (QStringList{"Submissions", "Favorites"}));
    // A held profile of this user without the identity (another account is signed in) is not enough.
    world.held = world.profiles.at(QStringLiteral("alice"));
    // Ownership needs the identity to name this user; the held profile alone does not decide it.
    world.identity = UserProfileIdentity{QString(), QString(), QStringLiteral("bob")};
    EXPECT_FALSE(model.isOwnProfile());
    world.signInAs(QStringLiteral("alice"));
    EXPECT_TRUE(model.isOwnProfile());
    // The tabs follow the sign-in at once, without the model being made again or loaded.
    EXPECT_EQ(model.availableTabs(), (QStringList{"Submissions", "Favorites", "My Uploads"}));
    model.loadProfile();
    ASSERT_TRUE(settle(model));
    // No submissions and no favourites leave the three library entries: 3 points, stored because
    // this is the signed-in user's page.
    EXPECT_EQ(world.storedPoints, 3);

    // Edit Profile with absent bio and website opens with empty fields.
    model.beginEditing();
    // The sheet opens with the profile's values, and fields that the record lacks become empty
    // texts.
    EXPECT_TRUE(model.editor()->isEditingProfile());
    EXPECT_EQ(model.editor()->editDisplayName(), "Alice");
    EXPECT_EQ(model.editor()->editBio(), "");
    EXPECT_EQ(model.editor()->editWebsite(), "");
    EXPECT_TRUE(model.editor()->editIsPublic());
}

// The Submissions tab lists published lumaveils: on the user's own page with submissions still under
// review it says nothing is published yet instead of that none were submitted.
TEST(ProfilePage, TheSubmissionsEmptyStateAgreesWithTheUploads)
{
    // One row per situation. The title follows from two conditions together: the page is the
    // user's own and its submission count is above zero.
    struct Case {
        const char* what;
        bool own;
        std::int64_t submissions;
        const char* title;
    };
    const Case cases[] = {
        {"own page, two submissions", true, 2, "Nothing Published Yet"},
        {"own page, none", true, 0, "No Submissions Yet"},
        {"another user's page with submissions", false, 2, "No Submissions Yet"},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since all rows share the same checks.
        SCOPED_TRACE(c.what);
        ProfileWorld world;
        world.profiles.emplace(QStringLiteral("alice"), makeProfile(QStringLiteral("alice"), QStringLiteral("Alice"), true, c.submissions));
        world.held = world.profiles.at(QStringLiteral("alice"));
        // For bob signInAs() makes a default profile, as the map holds alice alone, and her page
        // becomes another user's.
        world.signInAs(c.own ? QStringLiteral("alice") : QStringLiteral("bob"));
        UserProfileViewModel model(QStringLiteral("alice"), world.services);
        model.loadProfile();
        ASSERT_TRUE(settle(model));
        // The counter comes from the profile's own count. No lumaveil is published in this world,
        // so the grid is empty in every row.
        EXPECT_EQ(model.statValues().value(0), QString::number(c.submissions));
        EXPECT_EQ(model.submissionsEmptyTitle(), QLatin1String(c.title));
        // The message may point to My Uploads exactly where that tab can hold something; on
        // another user's page the tab does not exist.
        EXPECT_EQ(
            model.submissionsEmptyMessage().contains(QLatin1String("My Uploads")), QLatin1String(c.title) == QLatin1String("Nothing Published Yet"));
    }
}

// Stores a snapshot that differs from anything this world could compute, which tells whether a
// later value was kept or written anew.
TEST(ProfilePage, FailedStatisticsKeepTheStoredTotalsAndWriteNoPoints)
{
    ProfileWorld world;
    world.publish(QStringLiteral("alice"), 2);
    world.profiles.emplace(QStringLiteral("alice"), makeProfile(QStringLiteral("alice"), QStringLiteral("Alice"), true, 2, 1));
    world.signInAs(QStringLiteral("alice"));
    CachedProfileData earlier;
    earlier.displayName = QStringLiteral("Alice");
    // Far from the 101 of the fallback, so the two cannot be confused below.
    earlier.points = 900;
    earlier.totalLikes = 40;
    ProfileCacheStore(world.defaults.get(), world.services->avatarFolder).saveCachedProfile(earlier, QStringLiteral("alice"));

    platform::ScopedLogCapture capture;
    // The identifier query fails: the fallback points, likes and downloads 0 (not the nothing-published path).
    world.profileDelays[QStringLiteral("alice")] = Milliseconds(50);
    // Fails one database operation. Profile lookups are answered from the map and do not use it
    // up, so it meets the query for the published identifiers.
    world.embedded->faultInjector().failNextOperations(platform::CloudError::Code::networkUnavailable, 1);
    UserProfileViewModel model(QStringLiteral("alice"), world.services);
    model.loadProfile();
    // Read before the clock moves: the stored total is shown while the fetch waits.
    EXPECT_EQ(model.points(), 900);
    world.clock.advance(Milliseconds(50));
    ASSERT_TRUE(settle(model));
    EXPECT_TRUE(logged(capture, QStringLiteral("Failed to fetch total count: ")));
    EXPECT_TRUE(logged(capture, QStringLiteral("Failed to calculate stats: ")));
    // The page falls back to 50 × 2 + 1 = 101, which needs no database.
    EXPECT_EQ(model.points(), 101);
    EXPECT_EQ(model.displayLikes(), 0);
    // It is the user's own page, yet a total from a failed calculation must not be passed on as
    // the points.
    EXPECT_EQ(world.storedPoints, std::nullopt);
    const auto stored = ProfileCacheStore(world.defaults.get(), world.services->avatarFolder).loadCachedProfile(QStringLiteral("alice"));
    ASSERT_TRUE(stored);
    // The snapshot also stays as it was, so the next visit starts from the last good totals and
    // not from the fallback.
    EXPECT_EQ(stored->points, 900);
    EXPECT_EQ(stored->totalLikes, 40);
}

// No period is saved here, so the numbers have to be counted from the profiles in the database.
// Those are separate from world.profiles, which answers the page's lookups.
TEST(ProfilePage, WithoutAStatisticsPeriodTheCountersComeFromTheStoresProfiles)
{
    ProfileWorld world;
    world.publish(QStringLiteral("alice"), 2); // lv000, lv001
    world.profiles.emplace(QStringLiteral("alice"), makeProfile(QStringLiteral("alice"), QStringLiteral("Alice"), true, 2, 1));
    world.signInAs(QStringLiteral("alice"));
    // Who holds alice's lumaveils: a profile counts once per lumaveil, however often its list names it.
    const auto stored = [&](const QString& user, std::vector<QString> library, std::vector<QString> favorites) {
        // Saves a profile with real library and favourite references, as makeProfile() can fill a
        // library with numbered entries alone.
        UserProfileRecord profile = makeProfile(user, user, true, 0, 0, std::move(favorites));
        ReferenceList references;
        for (const QString& name : library)
            references.push_back(Reference{platform::RecordID(name), Reference::Action::none});
        profile.setLibrary(references);
        world.save(profile.record());
    };
    // The author's own library counts as a download like anyone else's.
    stored(QStringLiteral("alice"), {QStringLiteral("lv001")}, {});
    stored(QStringLiteral("bob"), {QStringLiteral("lv000"), QStringLiteral("other")}, {QStringLiteral("lv000"), QStringLiteral("lv001")});
    // lv000 stands twice in carol's library and must count once.
    stored(QStringLiteral("carol"), {QStringLiteral("lv000"), QStringLiteral("lv000")}, {QStringLiteral("lv001")});
    // A profile that holds nothing of alice's adds nothing.
    stored(QStringLiteral("dave"), {QStringLiteral("other")}, {});

    platform::ScopedLogCapture capture;
    UserProfileViewModel model(QStringLiteral("alice"), world.services);
    model.loadProfile();
    ASSERT_TRUE(settle(model));
    // A missing period is an ordinary case and not an error, so the failure message must not
    // appear.
    EXPECT_FALSE(logged(capture, QStringLiteral("Failed to calculate stats")));
    // Downloads: lv000 by bob and carol, lv001 by alice; likes: lv000 by bob, lv001 by bob and carol.
    // "Library" is the profile's own count, the one the points add, however many the Library page holds.
    EXPECT_EQ(model.statValues(), (QStringList{"2", "3", "3", "1", "0"}));
    // 50 × 2 + 5 × 3 + 10 × 3 + the profile's library 1.
    EXPECT_EQ(model.points(), 146);
    // Counting from profiles is a full result, unlike the fallback after a failure, so the points
    // are passed on.
    EXPECT_EQ(world.storedPoints, 146);

    // Someone else's page keeps the profile's own library count.
    world.profiles.emplace(QStringLiteral("bob"), makeProfile(QStringLiteral("bob"), QStringLiteral("Bob"), true, 0, 5));
    // Bob's saved profile lists two library entries while the one in the map has five. The
    // counter, at index 3, must follow the map's.
    UserProfileViewModel other(QStringLiteral("bob"), world.services);
    other.loadProfile();
    ASSERT_TRUE(settle(other));
    EXPECT_EQ(other.statValues().at(3), QStringLiteral("5"));
}

// Calls the model directly, so the scroll rule, the tabs and the navigation are checked without a
// window.
TEST(ProfilePage, ScrollThresholdTabsAndDetailPages)
{
    ProfileWorld world;
    world.publish(QStringLiteral("alice"), 1);
    world.profiles.emplace(QStringLiteral("alice"), makeProfile(QStringLiteral("alice"), QStringLiteral("Alice"), true, 12345));
    UserProfileViewModel model(QStringLiteral("alice"), world.services);
    model.loadProfile();
    ASSERT_TRUE(settle(model));
    // Large counts are given as plain digits, without a thousands separator.
    EXPECT_EQ(model.statValues().first(), "12345");
    // The limit is exclusive, and fractions count: 120 is not past it, 120.5 is.
    model.handleScrollOffset(120);
    EXPECT_FALSE(model.showToolbarProfile());
    model.handleScrollOffset(120.5);
    EXPECT_TRUE(model.showToolbarProfile());
    EXPECT_TRUE(model.showsCompactHeader());
    model.setSelectedTab(QStringLiteral("Favorites"));
    EXPECT_FALSE(model.showToolbarProfile());
    // My Uploads is not offered on another user's page.
    model.setSelectedTab(QStringLiteral("My Uploads"));
    // The request for a tab that is not offered is ignored and the current one stays selected.
    EXPECT_EQ(model.selectedTab(), "Favorites");
    // A card opens its detail page.
    model.openLumaveilDetail(QStringLiteral("lv000"));
    ASSERT_EQ(world.pushed.size(), 1u);
    EXPECT_EQ(world.pushed.front().analyticsID(), "lumaveil_detail");
    model.openLumaveilDetail(QStringLiteral("unknown"));
    // An id that is not among the page's lumaveils opens nothing, so the list of routes keeps its
    // one entry.
    EXPECT_EQ(world.pushed.size(), 1u);

    // Without a display name the compact header never shows.
    world.profiles.insert_or_assign(QStringLiteral("bob"), makeProfile(QStringLiteral("bob"), QStringLiteral("")));
    UserProfileViewModel nameless(QStringLiteral("bob"), world.services);
    nameless.loadProfile();
    ASSERT_TRUE(settle(nameless));
    // Far past the limit, so the empty name is the one reason left for the header to stay away.
    nameless.handleScrollOffset(500);
    EXPECT_FALSE(nameless.showsCompactHeader());
    // The large header still needs a text and uses the general name when the profile's is empty.
    EXPECT_EQ(nameless.headerDisplayName(), "Lumaveil User");
}

// The same explanation can be opened from two places; opening it from one closes it at the other,
// and toggling again closes it. Nothing has to be loaded for this.
TEST(ProfilePage, PointsPopoversCloseEachOther)
{
    ProfileWorld world;
    UserProfileViewModel model(QStringLiteral("alice"), world.services);
    model.toggleButtonPointsInfo();
    model.toggleTierPointsInfo();
    EXPECT_TRUE(model.showPointsInfoFromTier());
    EXPECT_FALSE(model.showPointsInfoFromButton());
    model.toggleTierPointsInfo();
    EXPECT_FALSE(model.showPointsInfoFromTier());
}

// Follows a page that is left while its load is still waiting: the model outlives the page until
// the load is done and then deletes itself.
TEST(ProfilePage, ADetachedPageEndsItsLoadAndThenGoes)
{
    ProfileWorld world;
    world.profiles.emplace(QStringLiteral("alice"), makeProfile(QStringLiteral("alice"), QStringLiteral("Alice"), false));
    world.profileDelays[QStringLiteral("alice")] = Milliseconds(100);
    // The model has no parent and is not deleted by the test. The QPointer turns null when the
    // object goes, which is what the test watches.
    QPointer<UserProfileViewModel> model = new UserProfileViewModel(QStringLiteral("alice"), world.services);
    model->loadProfile();
    model->detach();
    QCoreApplication::processEvents();
    // Events have run, but the fetch still waits on the fake clock, so the model must still exist.
    ASSERT_TRUE(model);
    world.clock.advance(Milliseconds(100));
    // The advanced clock lets the load finish, and the model is expected to be gone shortly after.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.isNull(); }, 5000));
    // Its load ran to its end: the snapshot was written.
    EXPECT_TRUE(ProfileCacheStore(world.defaults.get(), world.services->avatarFolder).loadCachedProfile(QStringLiteral("alice")));
}

// MARK: - Editing

TEST(ProfileEdit, LimitsCountGraphemesAndWebsitesAreNormalised)
{
    ProfileWorld world;
    ProfileEditModel editor(world.services);
    // 17 letters, one more than fits; the surplus is cut off and the counter shows the limit
    // reached.
    editor.setEditDisplayName(QStringLiteral("abcdefghijklmnopq"));
    EXPECT_EQ(editor.editDisplayName(), "abcdefghijklmnop");
    EXPECT_EQ(editor.displayNameCounter(), "16/16");
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    // The emoji consists of several code points but is a single grapheme. It takes one of the 16
    // places, which leaves room for 15 letters, and it must never be cut in the middle.
    editor.setEditDisplayName(family + QStringLiteral("abcdefghijklmnopq"));
    EXPECT_EQ(editor.editDisplayName(), family + QStringLiteral("abcdefghijklmno"));
    editor.setEditBio(QString(60, QLatin1Char('b')));
    // The bio is limited to 48 graphemes; for plain letters size() gives the same number.
    EXPECT_EQ(editor.editBio().size(), 48);

    const std::pair<const char*, const char*> websites[] = {
        {"a.example", "https://a.example"},
        {"  http://a.example/x  ", "https://a.example/x"},
        {"http://a.example/?u=http://b", "https://a.example/?u=http://b"},
        {"https://a.example", "https://a.example"},
        {"://a.example", "https://a.example"},
        {"ftp://files.example", "ftp://files.example"},
        {"   ", ""},
    };
    for (const auto& [in, out] : websites)
        EXPECT_EQ(ProfileEditModel::normalizedWebsite(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

// The world records each write as text, so one comparison checks the values, their order and where
// a save stopped.
TEST(ProfileEdit, SaveWritesEveryValueInOrderAndStopsAtAFailure)
{
    ProfileWorld world;
    ProfileEditModel editor(world.services);
    int saved = 0;
    editor.onSaved = [&] { ++saved; };
    QImage picture(6, 4, QImage::Format_RGB32);
    // The editor starts from the profile and the current picture, so a save without any change
    // still writes them all.
    editor.begin(makeProfile(QStringLiteral("alice"), QStringLiteral("Alice")), picture);
    editor.setEditWebsite(QStringLiteral("   "));
    tovrani::waitFor(editor.save());
    // An absent bio and a website of blanks are both written as empty texts, which is how a value
    // gets removed. The public flag comes last.
    EXPECT_EQ(world.edits, (QStringList{"displayName=Alice", "bio=", "website=", "avatar=6x4", "public=1"}));
    EXPECT_EQ(world.tracked, QStringList{"profile_edited"});
    EXPECT_FALSE(editor.isEditingProfile());
    EXPECT_EQ(saved, 1);

    // Removing the picture clears the avatar; a failing bio write stops the save with the sheet open.
    world.edits.clear();
    world.tracked.clear();
    editor.begin(makeProfile(QStringLiteral("alice"), QStringLiteral("Alice")), picture);
    // Marks the picture for removal; nothing is written until the save.
    editor.removeEditAvatar();
    world.failingEdit = QStringLiteral("bio=");
    platform::ScopedLogCapture capture;
    tovrani::waitFor(editor.save());
    // The name went through before the bio failed and stays written: the save stops where it is
    // and does not undo earlier steps.
    EXPECT_EQ(world.edits, QStringList{"displayName=Alice"});
    EXPECT_TRUE(world.tracked.isEmpty());
    EXPECT_TRUE(editor.isEditingProfile());
    // Saving has ended although the sheet is still open, so the user can try again.
    EXPECT_FALSE(editor.isSavingProfile());
    EXPECT_TRUE(logged(capture, QStringLiteral("Failed to save profile: Network connection is unavailable")));
    world.failingEdit.clear();
    // The sheet kept its state through the failure: the retry still knows that the picture is to
    // be removed and now gets as far as clearing it.
    tovrani::waitFor(editor.save());
    EXPECT_TRUE(world.edits.contains("clearAvatar"));
}

// MARK: - Navigation

TEST(ProfileNavigation, OpensHeldProfilesAtOnceAndDropsStaleRequests)
{
    ProfileWorld world;
    ProfileNavigationModel navigation(world.services);
    QStringList opened;
    // Collects what was opened, in order, so an answer that should have been dropped would show up
    // as an extra entry.
    navigation.onOpen = [&](const UserProfileRecord& record) { opened << record.userId(); };
    navigation.setNavigationID(QStringLiteral("one"));

    // A held profile of the signed-in identity opens with no cloud call.
    world.signInAs(QStringLiteral("alice"));
    // signInAs() set a held profile and an identity that agree, so the callback runs before open()
    // returns.
    navigation.open();
    EXPECT_EQ(opened, QStringList{"alice"});
    EXPECT_EQ(world.currentProfileCalls, 0);

    // A double press starts one request.
    world.identity->userRecordName = QStringLiteral("bob");
    world.held = makeProfile(QStringLiteral("bob"));
    // The held profile is now bob's and the identity carol's. They disagree, so the held one is
    // not used and the cloud is asked.
    world.identity->userRecordName = QStringLiteral("carol");
    world.currentProfileDelay = Milliseconds(100);
    navigation.open();
    navigation.open();
    EXPECT_TRUE(navigation.isOpening());
    // The second press found a request already running and was ignored.
    EXPECT_EQ(world.currentProfileCalls, 1);
    world.clock.advance(Milliseconds(100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !navigation.isOpening(); }, 5000));
    // The fake service answers with the held profile, which is bob's, and the control opens what
    // it is given.
    EXPECT_EQ(opened, (QStringList{"alice", "bob"}));

    // A new navigation id: neither the success nor a failure reaches the control.
    navigation.open();
    // The request above is still waiting when the id changes. The control goes idle at once and
    // does not wait for the old answer.
    navigation.setNavigationID(QStringLiteral("two"));
    EXPECT_FALSE(navigation.isOpening());
    // current() reads the failure after its delay, so it is the abandoned request that fails here.
    // It must not raise an alert under the new id.
    world.currentProfileFailure = CloudKitError::Case::accountNotAvailable;
    world.clock.advance(Milliseconds(100));
    // Lets pending events run, so the old request's end is delivered before the checks.
    QTest::qWait(0);
    EXPECT_EQ(opened.size(), 2);
    EXPECT_FALSE(navigation.hasNavigationError());

    // The account is unavailable: the alert's message; "Try Again" asks again; "Cancel" leaves it idle.
    navigation.open();
    // The failure set above still applies, but this request belongs to the current id, so its
    // error is shown.
    world.clock.advance(Milliseconds(100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return navigation.hasNavigationError(); }, 5000));
    EXPECT_EQ(navigation.alertMessage(), "The community account is not available");
    // The retry clears the old error as it starts and not when it is answered.
    navigation.retry();
    EXPECT_TRUE(navigation.isOpening());
    EXPECT_FALSE(navigation.hasNavigationError());
    // Set while the retry is waiting, so it ends as cancelled.
    world.currentProfileFailure = CloudKitError::Case::cancelled;
    world.clock.advance(Milliseconds(100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !navigation.isOpening(); }, 5000));
    // A cancellation shows no alert.
    EXPECT_FALSE(navigation.hasNavigationError());
    navigation.dismissError();
    // With no error left, the message falls back to a general text.
    EXPECT_EQ(navigation.alertMessage(), "Please try again.");
}

// MARK: - Badge and avatar

// Every status reads at 4.5:1 or better against its badge in both appearances, in its own hue.
TEST(ProfileBadge, LabelsReadAgainstTheirBadgeInLightAndDark)
{
    for (const SubmissionStatus status :
        {SubmissionStatus::pending, SubmissionStatus::rejected, SubmissionStatus::approved, SubmissionStatus::cancelled}) {
        for (const bool dark : {false, true}) {
            // Names the status and the appearance in a failure, since eight combinations share the
            // same checks.
            SCOPED_TRACE(submissionStatusLabel(status).toStdString() + (dark ? " dark" : " light"));
            const QColor label = submissionStatusLabelColor(status, dark);
            EXPECT_GE(contrastRatio(label, submissionStatusBackground(status, dark)), 4.5);
            // Hues are compared in degrees. The label may be darker or lighter than the status
            // colour to reach the contrast, but it has to keep within 3 degrees of its hue.
            EXPECT_NEAR(label.hslHue(), submissionStatusColor(status).hslHue(), 3);
        }
    }
    EXPECT_LT(contrastRatio(submissionStatusColor(SubmissionStatus::pending), submissionStatusBackground(SubmissionStatus::pending, false)), 4.5)
        << "the status colour itself is too light on the light badge";
}

TEST(ProfileBadge, LabelsColoursAndReasons)
{
    // One badge is used throughout, so each new text has to replace all that the one before it
    // set.
    SubmissionStatusBadgeModel badge;
    const std::pair<const char*, const char*> labels[] = {
        {"pending", "Pending"}, {"rejected", "Rejected"}, {"approved", "Approved"}, {"cancelled", "Cancelled"}, {"weird", "Pending"}};
    for (const auto& [raw, label] : labels) {
        // A status that is not known, such as "weird", reads as pending and never leaves the label
        // empty.
        badge.setStatusText(QString::fromLatin1(raw));
        EXPECT_EQ(badge.label(), QString::fromLatin1(label)) << raw;
    }
    badge.setStatusText(QStringLiteral("cancelled"));
    EXPECT_EQ(badge.color(), submissionStatusColor(SubmissionStatus::cancelled));
    badge.setStatusText(QStringLiteral("rejected"));
    // Being rejected is not enough for a reason; the raw reason has to be set as well.
    EXPECT_FALSE(badge.hasReason());
    badge.setReasonRawText(QStringLiteral("copyright"));
    EXPECT_TRUE(badge.hasReason());
    EXPECT_TRUE(badge.reasonText().startsWith(QStringLiteral("Reason: Copyright\n\nThe submission may contain copyrighted")));
    badge.setReasonRawText(QStringLiteral("other"));
    // The badge is still rejected, but "other" has no explanation to show, so it counts as having
    // no reason.
    EXPECT_FALSE(badge.hasReason());
}

// The first half checks the formulas at fixed times, the second a state driven by the shared
// clock, where the tick count shows whether any work is done while hidden.
TEST(TieredAvatar, AnglesPulseAndDotsFromTheClock)
{
    // 25 s after the reference date.
    EXPECT_NEAR(avatarRotation(25, ProfileTier::bronze), 300, 1e-9);
    // 25 s make two and a half turns, one turn in 10 s. The angle is not reduced to a single turn,
    // so 900 is expected and not 180.
    EXPECT_NEAR(avatarRotation(25, ProfileTier::diamond), 360 * 2.5, 1e-9);
    // 45 s is 5 s into the second period of 40 s, which gives half a turn.
    EXPECT_NEAR(avatarRotation(45, ProfileTier::diamond), 360 * 0.5, 1e-9); // falls back every 40 s
    // The lowest tier does not pulse, so its scale stays at exactly 1.
    EXPECT_DOUBLE_EQ(avatarPulse(25, ProfileTier::bronze), 1.0);
    // The scale swings by 0.025 around 1, and its phase is 0.7 × 25 = 17.5 radians.
    EXPECT_NEAR(avatarPulse(25, ProfileTier::diamond), 1 + 0.025 * std::sin(17.5), 1e-12);

    const auto bronze = orbitDots(0, 80, ProfileTier::bronze);
    ASSERT_EQ(bronze.size(), 2u);
    // Two dots on one circle start at angle 0 and stand opposite each other, hence 52 and -52.
    EXPECT_NEAR(bronze[0].x, 52, 1e-9);
    EXPECT_NEAR(bronze[1].x, -52, 1e-9);
    EXPECT_NEAR(bronze[0].opacity, 0.3, 1e-9);
    const auto diamond = orbitDots(90, 80, ProfileTier::diamond);
    // 4 dots of ring 2 at indexes 0 to 3 and 5 of ring 1 from index 10 leave 6 in between, which
    // makes 15.
    ASSERT_EQ(diamond.size(), 15u);
    // Ring 2 first: 4 dots at radius 42, phase 1.25 × 90°.
    EXPECT_EQ(diamond[0].ring, 2);
    EXPECT_NEAR(diamond[0].x, 42 * std::cos(1.25 * M_PI / 2), 1e-9);
    EXPECT_NEAR(diamond[0].diameter, 2, 1e-9);
    // Ring 1 last: 5 dots at radius 62, phase -0.75 × 90°, 0.7 of the diameter.
    EXPECT_EQ(diamond[10].ring, 1);
    EXPECT_NEAR(diamond[10].y, 62 * std::sin(-0.75 * M_PI / 2), 1e-9);
    // 0.7 of a full diameter of 4 is 2.8.
    EXPECT_NEAR(diamond[10].diameter, 2.8, 1e-9);
    // The sine of pi is zero, so the opacity is its middle value of 0.7.
    EXPECT_NEAR(diamond[4].opacity, 0.7 + 0.2 * std::sin(M_PI), 1e-9);

    // Angles are measured from the start of 2001 in UTC, so this clock begins at the 25 s used in
    // the formulas above.
    tovrani::FakeClock clock(QDateTime(QDate(2001, 1, 1), QTime(0, 0, 25), Qt::UTC));
    TieredAvatarClock::shared().setClock(clock);
    {
        TieredAvatarState state;
        state.setTierValue(int(ProfileTier::diamond));
        // update() computes the state once from the clock, so a state that is not active can still
        // have correct values.
        state.update();
        EXPECT_NEAR(state.rotation(), 900, 1e-6);
        // The counter rotation runs backwards at half the speed: 360 - 900 / 2 = -90.
        EXPECT_NEAR(state.counterRotation(), 360 - 450, 1e-6);
        // Hidden: no tick is asked for.
        const int ticks = TieredAvatarClock::shared().tickCount();
        // A full second passes without a tick, and the angle stays where update() left it. The
        // clock now stands at 26 s.
        clock.advance(Milliseconds(1000));
        EXPECT_EQ(TieredAvatarClock::shared().tickCount(), ticks);
        EXPECT_NEAR(state.rotation(), 900, 1e-6);
        // Shown: at most 30 ticks a second, each from the clock.
        state.setActive(true);
        clock.advance(Milliseconds(1000));
        // Ticks come 34 ms apart, so a second holds 29 whole ones, just under the limit of 30.
        const int shown = TieredAvatarClock::shared().tickCount() - ticks;
        EXPECT_GE(shown, 29);
        EXPECT_LE(shown, 30);
        // The angle belongs to the last tick and not to the present time: 29 ticks end at 26 +
        // 0.986 = 26.986 s, which gives about 971.5 degrees.
        EXPECT_NEAR(state.rotation(), avatarRotation(26.0 + shown * 0.034, ProfileTier::diamond), 1e-6);
        state.setActive(false);
        clock.advance(Milliseconds(1000));
        // Once inactive, another second adds no ticks.
        EXPECT_EQ(TieredAvatarClock::shared().tickCount() - ticks, shown);
    }
    // The avatar clock is shared by the process and the fake one is a local variable, so the
    // system clock must be put back before the test returns.
    TieredAvatarClock::shared().setClock(tovrani::Clock::system());
}
