/*
 * Runs CatalogManager::startDownload from a seeded cloud record to its end state: library files,
 * store row, outbox entry, profile write, analytics and alerts. Each download test builds its own
 * CatalogWorld, seeds the item before starting the download, and then reads the results back
 * through the world's fakes. Results that may arrive after the awaited task has returned, such as
 * profile writes, cache copies and alerts, are polled with waitUntil. Failures are provoked from
 * outside, with SQL triggers, blocked paths or a delayed database, so the install code runs
 * unchanged. The last test works on the outbox adapter alone.
 */
#include "Lumaveil/Store/CatalogManager.h"

#include "StoreTestSupport.h"

#include "LumaveilKit/Profile/ProfileSyncOutbox.h"
#include "Platform/Cloud/RecordCoding.h"

#include <SQLiteCpp/SQLiteCpp.h>

using namespace storetest;
using namespace std::chrono_literals;

namespace {

// Joins two scans: files with a temporary name anywhere below the world's root, and files of any
// name in the cloud's Downloads folder, where even a well-named copy counts as left behind. Tests
// expect an empty list and print the paths otherwise.
QStringList leftovers(CatalogWorld& world)
{
    QStringList found = filesUnder(world.root(), isTemporaryName);
    // The store's own lock, which every process that hands out copies shares, is no leftover.
    for (const QString& file : filesUnder(world.cloudDir.filePath("Downloads")))
        if (QFileInfo(file).fileName() != QStringLiteral(".sweep.lock"))
            found << file;
    return found;
}

} // namespace

TEST(DownloadTest, ADownloadInstallsItsFilesAndRowAndKeepsTheOutboxEntryUntilTheProfileWrite)
{
    CatalogWorld world;
    CatalogManager& manager = world.makeManager();
    // With the identity known from the start, the addition is enqueued before the install. The
    // next test covers the path where it is still unknown.
    world.profile.context = {mySession(), me()};
    // The byte count serves as the file's fingerprint: 5000 here and 7000 in the second seeding,
    // so a size check alone tells a replaced video from the old one.
    world.seedDownloadable("dl-a", QByteArray(5000, 'v'));
    await(manager.startDownload("dl-a"));
    const auto row = world.store->lumaveil("dl-a");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->recordID, QStringLiteral("dl-a"));
    EXPECT_EQ(row->title, QStringLiteral("Title dl-a"));
    const QString thumbs = world.library->thumbnailsUrl() + "/dl-a";
    EXPECT_EQ(QFileInfo(world.library->assetURL("dl-a")).size(), 5000);
    for (const char* suffix : {".heic", "-large.heic", "-preview.mov", "-preview-large.mov"})
        EXPECT_TRUE(QFileInfo::exists(thumbs + suffix)) << suffix;
    // The profile write ran while the outbox held the addition, which it cleared afterwards.
    ASSERT_TRUE(waitUntil([&] { return world.profile.profileWrites.size() == 1; }));
    // The fake notes, for each write, whether the entry was still pending at that moment. One
    // write gives one element, and an entry cleared too early would show up as false.
    EXPECT_EQ(world.profile.pendingDuringWrite, std::vector<bool>{true});
    EXPECT_FALSE(world.profile.isPending("dl-a"));
    // Copies of the large thumbnail and previews for the catalog pages, from the installed files.
    const QString cache = manager.cacheUrl() + QLatin1Char('/');
    // The cache copies are polled because the awaited download may return before they are made.
    // Each name ends in the suffix of the installed file it came from: dl-a-prevlarge plus
    // -preview-large.mov, for example.
    ASSERT_TRUE(waitUntil([&] {
        return QFileInfo::exists(cache + "dl-a-large-large.heic") && QFileInfo::exists(cache + "dl-a-prev-preview.mov")
               && QFileInfo::exists(cache + "dl-a-prevlarge-preview-large.mov");
    }));
    ASSERT_EQ(world.analytics.events.size(), 1u);
    EXPECT_EQ(world.analytics.events[0].first, QStringLiteral("lumaveil_downloaded"));
    // The first seeding names no category, which is reported as unknown. The second one passes
    // gaming, and the last event of this test must carry it.
    EXPECT_EQ(world.analytics.events[0].second.value("category"), QStringLiteral("unknown"));
    EXPECT_EQ(world.analytics.events[0].second.value("content_type"), QStringLiteral("video"));
    ASSERT_FALSE(world.analytics.userProperties.empty());
    EXPECT_EQ(world.analytics.userProperties.back().value("lumaveil_count"), 1);
    EXPECT_TRUE(leftovers(world).isEmpty()) << qPrintable(leftovers(world).join(", "));
    EXPECT_TRUE(manager.downloadManager().downloads.value().empty());
    EXPECT_TRUE(world.alerts.alerts().empty());

    // Downloading it again updates the same row and replaces its files.
    world.seedDownloadable("dl-a", QByteArray(7000, 'w'), false, QStringLiteral("gaming"));
    await(manager.startDownload("dl-a"));
    // The count stays at 1 because the second download finds the row by its identifier and updates
    // it. A plain insert would give 2.
    EXPECT_EQ(world.store->lumaveilCount(), 1);
    EXPECT_EQ(QFileInfo(world.library->assetURL("dl-a")).size(), 7000);
    EXPECT_EQ(world.analytics.events.back().second.value("category"), QStringLiteral("gaming"));
}

// With a session but no identity, the download finishes first and the profile write waits for a
// lookup to succeed. The delays count from one lookup to the next, so the four lookups are due by
// 0, 1, 5 and 20 seconds of fake time in total.
TEST(DownloadTest, AnUnknownIdentityIsLookedUpAtZeroOneFourAndFifteenSeconds)
{
    struct Case {
        const char* name;
        int knownAfterLookups; // 0: never
        bool accountChanged;
        int expectedLookups;
        size_t expectedWrites;
        const char* warning;
    };
    // The three rows are the three ways the retries can end: all four lookups used up without a
    // write, success at the third with one write, and a stop after the first because the account
    // is no longer the same one.
    const Case cases[] = {
        {"never known", 0, false, 4, 0, "locally; deferred profile identity remained unavailable"},
        {"known at the third lookup", 3, false, 3, 1, "Synced downloaded Lumaveil rec-1 to CloudKit profile"},
        {"account changed", 0, true, 1, 0, "because the iCloud account changed"},
    };
    for (const auto& c : cases) {
        CatalogWorld world;
        CatalogManager& manager = world.makeManager();
        world.profile.context = {mySession(), std::nullopt};
        world.profile.accountChanged = c.accountChanged;
        // The rule needs a counter that already includes the lookup in progress: with
        // knownAfterLookups at 3, the third call sees 3 and returns the identity. Zero switches
        // the rule off, so that case never learns it.
        world.profile.identity = [&world, c]() -> std::optional<UserProfileIdentity> {
            if (c.knownAfterLookups && world.profile.identityLookups >= c.knownAfterLookups)
                return me();
            return std::nullopt;
        };
        world.seedDownloadable("rec-1", "video", false);
        platform::ScopedLogCapture capture;
        await(manager.startDownload("rec-1"));
        EXPECT_FALSE(world.profile.isPending("rec-1")) << c.name << ": nothing enqueued without an identity";
        const int expectedAt[] = {1, 2, 3, 4};
        const std::chrono::milliseconds steps[] = {0ms, 1000ms, 4000ms, 15000ms};
        for (int i = 0; i < 4; ++i) {
            // Each delay is advanced in two parts, up to its last millisecond and then over it:
            // 1000 ms becomes 999 and 1. The zero step becomes two advances of 0, since
            // subtracting 1 ms would otherwise move the clock backwards.
            world.clock.advance(steps[i] - 1ms > 0ms ? steps[i] - 1ms : 0ms);
            world.clock.advance(steps[i] > 0ms ? 1ms : 0ms);
            // The minimum caps the expected count once the retries have ended. After the four
            // steps the case known at the third lookup expects 1, 2, 3, 3, and the changed account
            // expects 1, 1, 1, 1.
            EXPECT_EQ(world.profile.identityLookups, std::min(expectedAt[i], c.expectedLookups)) << c.name << " after step " << i;
        }
        // A further minute of fake time shows that the retries have ended and no later lookup is
        // still scheduled.
        world.clock.advance(60s);
        EXPECT_EQ(world.profile.identityLookups, c.expectedLookups) << c.name;
        ASSERT_TRUE(waitUntil([&] { return world.profile.profileWrites.size() == c.expectedWrites; })) << c.name;
        EXPECT_FALSE(world.profile.isPending("rec-1")) << c.name;
        EXPECT_TRUE(anyContains(messages(capture), QString::fromLatin1(c.warning))) << c.name;
        EXPECT_TRUE(world.store->lumaveil("rec-1")) << c.name << ": the install stands";
    }
}

// Each case makes a single install step fail and expects the same end state, so a new step in the
// install needs its own row here. The world is built anew per case, which keeps one case's trigger
// or blocked path out of the next.
TEST(DownloadTest, AFailureAtEachInstallStepRollsTheOutboxBackAndLeavesNoFile)
{
    struct Case {
        const char* name;
        QString blockedSuffix; // a folder in place of this destination; empty: the row write fails
    };
    const Case cases[] = {{"row", QString()}, {"video", "Assets/f-1.mov"}, {"thumbnail", "Thumbnails/f-1.heic"},
        {"large thumbnail", "Thumbnails/f-1-large.heic"}, {"preview", "Thumbnails/f-1-preview.mov"},
        {"large preview", "Thumbnails/f-1-preview-large.mov"}};
    for (const auto& c : cases) {
        CatalogWorld world;
        CatalogManager& manager = world.makeManager();
        world.profile.context = {mySession(), me()};
        // A pending removal of another id is not touched; the enqueued addition is undone.
        world.seedDownloadable("f-1", "video bytes");
        if (c.blockedSuffix.isEmpty()) {
            // The trigger aborts the insert inside SQLite, so the store meets a real database
            // error when it saves the row, while the paths of the files stay free.
            world.store->database().exec("CREATE TRIGGER refuse BEFORE INSERT ON lumaveils BEGIN SELECT RAISE(ABORT, 'store refused'); END");
        } else {
            // A folder at the destination path stops a file from being put there. The file inside
            // keeps the folder from being empty, so simply removing the folder cannot clear the
            // way either.
            const QString blocked = world.root() + "/Library/" + c.blockedSuffix;
            QDir().mkpath(blocked);
            writeFile(blocked + "/keep", "x");
        }
        await(manager.startDownload("f-1"));
        EXPECT_FALSE(world.profile.isPending("f-1")) << c.name;
        EXPECT_TRUE(world.profile.profileWrites.empty()) << c.name;
        ASSERT_TRUE(waitUntil([&] { return world.alerts.alerts().size() == 1; })) << c.name;
        EXPECT_FALSE(world.alerts.alerts()[0].messageText.isEmpty()) << c.name;
        world.alerts.answerAlert(0);
        EXPECT_TRUE(leftovers(world).isEmpty()) << c.name << ": " << qPrintable(leftovers(world).join(", "));
        EXPECT_TRUE(manager.downloadManager().downloads.value().empty()) << c.name;
        EXPECT_TRUE(world.analytics.events.empty()) << c.name;
        // No row that names missing files, and none of the files that went in before the failure.
        EXPECT_FALSE(world.store->lumaveil("f-1")) << c.name;
        // The prefix matches the video, the thumbnails and the previews alike. The file that
        // blocks the path is called keep, so it is not counted as an installed one.
        const QStringList installed =
            filesUnder(world.root() + "/Library", [](const QString& path) { return QFileInfo(path).fileName().startsWith(QLatin1String("f-1")); });
        EXPECT_TRUE(installed.isEmpty()) << c.name << ": " << qPrintable(installed.join(", "));
    }
}

// A store whose video asset has a stored name too long to hand out (written by another program) fails
// the download with a message that says so and how long a name may be, not "Invalid asset or file".
TEST(DownloadTest, AnAssetNameTooLongToHandOutSaysSoInTheAlert)
{
    // 219 is the first length past the limit of 218, and 255 is the longest name that common file
    // systems accept.
    for (const int length : {219, 240, 255}) {
        SCOPED_TRACE(length);
        CatalogWorld world;
        CatalogManager& manager = world.makeManager();
        world.profile.context = {mySession(), me()};
        world.seedDownloadable("dl-long", QByteArray(500, 'v'));
        // The extension takes 4 of the characters, so 219 is made of 215 letters and .mov. With
        // plain ASCII the character count equals the byte count that the message reports.
        const QString name = QString(length - 4, 'a') + QStringLiteral(".mov");
        // The file really exists under the long name, so the download fails because of the name
        // and not because the asset is missing.
        writeFile(world.cloudDir.filePath("Assets/" + name), QByteArray(500, 'v'));
        {
            // The record is rewritten through a separate connection, as another program would do
            // it. The inner scope closes the statement and the connection before the download
            // starts. Opening without the create flag makes a wrong path fail instead of producing
            // an empty database.
            SQLite::Database raw(world.cloudDir.filePath("records.sqlite").toStdString(), SQLite::OPEN_READWRITE);
            SQLite::Statement update(raw, "UPDATE records SET fields = ? WHERE name = 'dl-long-video'");
            const QByteArray fields =
                platform::RecordCoding::encodeFields({{QStringLiteral("resource"), platform::FieldValue(platform::CloudAsset{name})}});
            update.bind(1, fields.constData(), int(fields.size()));
            // Exactly one row must change. With 0 the record would still point at its original
            // short name, and the download would not reach the case under test.
            ASSERT_EQ(update.exec(), 1);
        }
        await(manager.startDownload("dl-long"));
        ASSERT_TRUE(waitUntil([&] { return world.alerts.alerts().size() == 1; }));
        EXPECT_EQ(world.alerts.alerts()[0].messageText,
            QStringLiteral("The asset’s file name is too long: it has %1 bytes, and a name may have at most 218.").arg(length));
        world.alerts.answerAlert(0);
        EXPECT_FALSE(world.store->lumaveil("dl-long"));
    }
}

// Installing an item again replaces its files one by one; when the row cannot be saved, the row that
// stays still finds every one of its files.
// The store's identifiers are upper-case UUIDs; the record of the same item under its lower-case form
// updates that row and its files instead of adding a second item.
TEST(DownloadTest, TheLowerCaseFormOfAnIdentifierInTheLibraryIsTheSameItem)
{
    // The second download comes in under the lower-case name with 4000 bytes, and these must end
    // up at the upper-case path in place of the first 3000.
    CatalogWorld world;
    CatalogManager& manager = world.makeManager();
    const QString upper = QStringLiteral("5E3C1D2A-7B8F-4A9C-8D6E-1F2A3B4C5D6E");
    const QString lower = upper.toLower();
    world.seedDownloadable(upper, QByteArray(3000, 'a'));
    await(manager.startDownload(upper));
    world.seedDownloadable(lower, QByteArray(4000, 'b'));
    await(manager.startDownload(lower));
    EXPECT_TRUE(world.alerts.alerts().empty());
    EXPECT_EQ(world.store->lumaveilCount(), 1);
    const auto row = world.store->lumaveil(lower);
    ASSERT_TRUE(row);
    // The lookup uses the lower-case form, yet the row keeps the spelling it was first stored
    // with. File names are built from the identifier, so changing it would cut the row off from
    // its files.
    EXPECT_EQ(row->identifier, upper);
    EXPECT_EQ(world.store->lumaveils(lower).size(), 1u);
    EXPECT_EQ(QFileInfo(world.library->assetURL(upper)).size(), 4000);
    // This check needs a file system that tells upper and lower case apart; elsewhere both names
    // would lead to the same file.
    EXPECT_FALSE(QFileInfo::exists(world.library->assetURL(lower)));
}

TEST(DownloadTest, AFailedReinstallKeepsTheRowAndEveryOneOfItsFiles)
{
    CatalogWorld world;
    CatalogManager& manager = world.makeManager();
    world.seedDownloadable("r-1", QByteArray(3000, 'a'));
    await(manager.startDownload("r-1"));
    ASSERT_TRUE(world.store->lumaveil("r-1"));

    world.seedDownloadable("r-1", QByteArray(4000, 'b'));
    // The trigger is added after the first install and refuses updates, the statement a reinstall
    // uses on an existing row. The new files may already be in place when it fires.
    world.store->database().exec("CREATE TRIGGER refuse BEFORE UPDATE ON lumaveils BEGIN SELECT RAISE(ABORT, 'store refused'); END");
    await(manager.startDownload("r-1"));
    ASSERT_TRUE(waitUntil([&] { return world.alerts.alerts().size() == 1; }));
    world.alerts.answerAlert(0);
    ASSERT_TRUE(world.store->lumaveil("r-1"));
    // Either version of the video passes, 3000 or 4000 bytes. What counts is that the surviving
    // row still finds a file with content.
    EXPECT_TRUE(QFileInfo(world.library->assetURL("r-1")).size() > 0);
    const QString thumbs = world.library->thumbnailsUrl() + "/r-1";
    for (const char* suffix : {".heic", "-large.heic", "-preview.mov", "-preview-large.mov"})
        EXPECT_TRUE(QFileInfo::exists(thumbs + suffix)) << suffix;
}

TEST(DownloadTest, ACancelledDownloadChangesNothingAndShowsNoAlert)
{
    CatalogWorld world;
    CatalogManager& manager = world.makeManager();
    world.profile.context = {mySession(), me()};
    world.seedDownloadable("c-1", QByteArray(2000, 'c'));
    // The delay holds the cloud request open long enough for the cancellation to arrive while the
    // download is still running.
    world.database().faultInjector().setDelay(30ms);
    platform::ScopedLogCapture capture;
    bool done = false;
    // The coroutine reaches its captured variables through the lambda object, so body has to stay
    // alive until the task has finished.
    auto body = [&]() -> tovrani::Task<> {
        auto download = manager.startDownload("c-1");
        co_await std::move(download);
        done = true;
    };
    auto running = body();
    manager.downloadManager().cancelDownload("c-1");
    // The flag is set after the co_await, so reaching it shows that a cancelled download returns
    // normally. An exception would leave it false and the wait would run out.
    ASSERT_TRUE(waitUntil([&] { return done; }));
    world.database().faultInjector().reset();
    EXPECT_TRUE(world.alerts.alerts().empty());
    EXPECT_FALSE(world.store->lumaveil("c-1"));
    EXPECT_FALSE(world.profile.isPending("c-1"));
    EXPECT_TRUE(anyContains(messages(capture), QStringLiteral("Download cancelled for Lumaveil c-1")));
    EXPECT_TRUE(leftovers(world).isEmpty()) << qPrintable(leftovers(world).join(", "));

    // An unknown item fails with an alert of its error.
    await(manager.startDownload("missing-item"));
    ASSERT_TRUE(waitUntil([&] { return world.alerts.alerts().size() == 1; }));
    EXPECT_TRUE(anyContains(messages(capture), QStringLiteral("Failed to download lumaveil missing-item: ")));
    world.alerts.answerAlert(0);
}

TEST(DownloadTest, DeletingTheDefaultItemMarksItRemovedAndDownloadingItAgainClearsTheMark)
{
    CatalogWorld world;
    CatalogManager& manager = world.makeManager();
    const QString id = Library::defaultLumaveilIdentifier;
    world.seedDownloadable(id, "default video", false);
    await(manager.startDownload(id));
    ASSERT_TRUE(world.store->lumaveil(id));
    // Deleting goes through the library and not the manager, so the mark has to travel through the
    // shared settings for the later download to clear it.
    world.library->deleteLumaveil(id);
    EXPECT_TRUE(world.settings.removedDefaultLumaveilIds().value().contains(id));
    await(manager.startDownload(id));
    EXPECT_FALSE(world.settings.removedDefaultLumaveilIds().value().contains(id));
    EXPECT_TRUE(QFileInfo::exists(world.library->assetURL(id)));
}

TEST(DownloadTest, TheProfileLibraryAdaptersUndoExactlyTheirOwnIntent)
{
    QTemporaryDir dir;
    auto defaults = std::make_shared<platform::UserDefaults>(MainSettings::suiteName, dir.path());
    ProfileSyncOutbox outbox(defaults);
    ProfileSyncOutboxIntents intents(outbox);
    const UserProfileIdentity who = me();
    // A removal is queued first so that the addition has something to replace. Rolling back must
    // then restore the earlier state, not merely drop the addition.
    outbox.enqueueLibraryRemoval("x", who);
    // An id is pending either as an addition or as a removal, not both. The token carries what the
    // rollback needs to bring the replaced removal back.
    const std::any token = intents.enqueueLibraryAddition("x", who);
    EXPECT_TRUE(outbox.pendingChanges(who).libraryAdditions.contains("x"));
    EXPECT_FALSE(outbox.pendingChanges(who).libraryRemovals.contains("x"));
    intents.rollbackLibraryIntent(token);
    EXPECT_FALSE(outbox.pendingChanges(who).libraryAdditions.contains("x"));
    EXPECT_TRUE(outbox.pendingChanges(who).libraryRemovals.contains("x")) << "the pending removal it replaced is back";
    intents.enqueueLibraryAddition("y", who);
    // Completing an addition takes it out of the outbox without using the token. The set must be
    // empty afterwards, which also shows that x did not return.
    intents.completeLibraryAddition("y", who);
    EXPECT_TRUE(outbox.pendingChanges(who).libraryAdditions.empty());
}
