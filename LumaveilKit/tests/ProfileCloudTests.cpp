// The profile store, migration, submissions and downloads over a temporary embedded store, with a second
// container on it as another account.
#include "LumaveilKit/tests/ProfileTestSupport.h"

#include "LumaveilKit/Catalog/DownloadManager.h"
#include "LumaveilKit/Cloud/CloudKitError.h"
#include "LumaveilKit/Profile/LiveUserProfileCloudStore.h"
#include "LumaveilKit/Profile/SubmissionService.h"
#include "LumaveilKit/Profile/UserProfileMigration.h"
#include "LumaveilKit/Records/CatalogStructureRecords.h"
#include "LumaveilKit/Records/LumaveilRecord.h"
#include "LumaveilKit/Records/RecordOperations.h"
#include "Platform/Cloud/EmbeddedCloudContainer.h"
#include "Platform/Cloud/tests/AwaitTask.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>

#include <atomic>

using namespace lumaveil;
using namespace profiletest;
using cloudtest::await;
using cloudtest::awaitFailure;
using cloudtest::waitUntil;
using platform::CloudError;
using platform::RecordID;
using platform::RecordPtr;

namespace {

// Counts the queries it passes on.
class CountingDatabase : public platform::CloudDatabase {
public:
    explicit CountingDatabase(std::shared_ptr<platform::CloudDatabase> inner) : m_inner(std::move(inner)) {}
    // Everything is forwarded after counting, so the wrapped database behaves as it would without
    // the counter.
    void add(std::shared_ptr<platform::Operation> operation) override
    {
        // The type has to be checked before the move below, which leaves the pointer empty.
        if (dynamic_cast<platform::QueryOperation*>(operation.get()))
            ++queries;
        ++operations;
        m_inner->add(std::move(operation));
    }
    // DuplicateChecks reads and clears this in one step with exchange(0), so each check sees just
    // the queries made since the previous one.
    std::atomic<int> queries{0};
    std::atomic<int> operations{0};

private:
    std::shared_ptr<platform::CloudDatabase> m_inner;
};

// Answers account questions from the embedded container but hands out the counting database.
// Traffic that goes through a CloudKitManager is therefore counted, while a test that uses
// Account::database() for setup goes around the counters.
class CountingContainer : public platform::CloudContainer {
public:
    explicit CountingContainer(std::shared_ptr<platform::EmbeddedCloudContainer> inner)
        : m_inner(std::move(inner))
        , database(std::make_shared<CountingDatabase>(m_inner->publicCloudDatabase()))
    {
    }
    std::optional<QString> containerIdentifier() const override { return m_inner->containerIdentifier(); }
    std::shared_ptr<platform::CloudDatabase> publicCloudDatabase() override { return database; }
    tovrani::Task<platform::AccountStatus> accountStatus(platform::OperationConfiguration c) override { return m_inner->accountStatus(c); }
    tovrani::Task<RecordID> userRecordID(platform::OperationConfiguration c) override { return m_inner->userRecordID(c); }

private:
    // Must stay declared above database: members are initialized in declaration order, and the
    // initializer of database reads m_inner because the constructor's argument has already been
    // moved from.
    std::shared_ptr<platform::EmbeddedCloudContainer> m_inner;

public:
    std::shared_ptr<CountingDatabase> database;
};

// A store that counts the user-record lookups of the one it wraps.
class CountingStore : public UserProfileCloudStore {
public:
    explicit CountingStore(std::shared_ptr<UserProfileCloudStore> inner) : m_inner(std::move(inner)) {}
    bool canWriteUserProfile() const override { return m_inner->canWriteUserProfile(); }
    tovrani::Task<RecordPtr> fetchRecord(RecordID id) override
    {
        // Profile records have names that start with "profile-", so a fetch of any other name is
        // taken as a read of the user record.
        if (!id.recordName.startsWith(QStringLiteral("profile-")))
            ++userRecordFetches;
        return m_inner->fetchRecord(std::move(id));
    }
    tovrani::Task<RecordPtr> saveRecord(RecordPtr record) override { return m_inner->saveRecord(std::move(record)); }
    tovrani::Task<RecordID> currentUserRecordID() override
    {
        // Counted when the call is made, before the returned task is awaited.
        ++userCalls;
        return m_inner->currentUserRecordID();
    }
    int userCalls = 0;
    // Each creation without a template reads the user record once, whatever its retries.
    int userRecordFetches = 0;

private:
    std::shared_ptr<UserProfileCloudStore> m_inner;
};

// One signed-in user with its own defaults and settings. The store works through the manager and
// sees later changes to its flags, so the manager must outlive it. Holding the manager by
// unique_ptr keeps its address the same when an Account is moved.
struct Account {
    std::shared_ptr<platform::UserDefaults> suite;
    std::shared_ptr<platform::DefaultsCloudAccountSettings> settings;
    std::shared_ptr<platform::EmbeddedCloudContainer> embedded;
    std::shared_ptr<CountingContainer> container;
    std::unique_ptr<CloudKitManager> manager;
    std::shared_ptr<LiveUserProfileCloudStore> store;

    // The record name that the settings hold, which is also what saved records carry as their
    // creator. The name given to make() only names the defaults suite.
    QString user() const { return settings->userRecordName(); }
    // Reaches the embedded database directly, so setup and checks made here leave the counters
    // alone.
    platform::CloudDatabase& database() { return *embedded->publicCloudDatabase(); }
    // Faults set here hit this account's own database object, beneath the counting layer.
    platform::CloudFaultInjector& faults() { return embedded->embeddedDatabase()->faultInjector(); }
};

struct TwoAccounts {
    // Must come before the accounts: their initializers call make(), which needs the directory,
    // and it is then removed only after both are destroyed.
    QTemporaryDir dir;
    Account alice = make(QStringLiteral("alice"));
    Account bob = make(QStringLiteral("bob"));

    Account make(const QString& name)
    {
        Account account;
        account.suite = std::make_shared<platform::UserDefaults>(name, dir.filePath(QStringLiteral("defaults")));
        account.settings = std::make_shared<platform::DefaultsCloudAccountSettings>(account.suite);
        // Both accounts open the same "cloud" directory, so each sees the records the other saves.
        // What separates them is the settings object, which comes from a suite of their own.
        account.embedded =
            std::make_shared<platform::EmbeddedCloudContainer>(CloudKitManager::containerIdentifier, dir.filePath("cloud"), account.settings);
        account.container = std::make_shared<CountingContainer>(account.embedded);
        account.manager = std::make_unique<CloudKitManager>([c = account.container] { return c; });
        // The account state is set by hand instead of being asked for. Tests later turn
        // canWriteUserProfile off to act as an account that may not write.
        account.manager->accountStatus = platform::AccountStatus::available;
        account.manager->canWriteUserProfile = true;
        account.store = std::make_shared<LiveUserProfileCloudStore>(*account.manager);
        return account;
    }
};

RecordPtr fetchOrNull(platform::CloudDatabase& database, const RecordID& id)
{
    // Only unknownItem becomes null. Other errors go on to the caller, so a failed read is not
    // mistaken for a missing record.
    try {
        return await(database.record(id));
    } catch (const CloudError& error) {
        if (error.code() == CloudError::Code::unknownItem)
            return nullptr;
        throw;
    }
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    // The file is flushed and closed when it goes out of scope, so the bytes are on disk by the
    // time the path is used.
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

} // namespace

TEST(ProfileCloudStoreTest, AMissingProfileIsMadeFromTheUserRecord)
{
    TwoAccounts cloud;
    // The user record is named after the user. With no profile stored yet, loadProfile() takes the
    // library and favorites from here for the profile it creates.
    auto userRecord = platform::makeRecord("Users", RecordID(cloud.alice.user()));
    userRecord->setValue("library", platform::FieldValue(std::vector<platform::Reference>{platform::Reference{RecordID("lv-lib")}}));
    userRecord->setValue("favorites", platform::FieldValue(std::vector<platform::Reference>{platform::Reference{RecordID("lv-fav")}}));
    await(cloud.alice.database().save(userRecord));

    QTemporaryDir dir;
    auto outbox = std::make_shared<ProfileSyncOutbox>(std::make_shared<platform::UserDefaults>("outbox", dir.path()));
    ProfileManager profiles(cloud.alice.store, outbox, false);
    platform::ScopedLogCapture capture;
    await(profiles.loadProfile());
    EXPECT_EQ(countLines(capture, "✅ UserProfile: created missing profile profile-" + cloud.alice.user()), 1);
    EXPECT_EQ(profiles.favorites.value(), QStringList{"lv-fav"});
    EXPECT_TRUE(profiles.isInLibrary("lv-lib"));

    // Saved once, then edited through the live store.
    await(profiles.setFavorite("lv-new", true));
    const auto stored = await(cloud.alice.database().record(UserProfileRecordRules::profileRecordID(cloud.alice.user())));
    // Two favorites are lv-fav, carried over from the user record, and lv-new, added by the edit.
    // A profile that had lost the copied list would hold one.
    EXPECT_EQ(UserProfileRecord(stored).favorites().size(), 2u);
    // The outbox holds changes that are not yet on the server, so it must be empty once the edit
    // has been stored.
    EXPECT_TRUE(outbox->pendingChanges(profiles.activeIdentity().value()).isEmpty());
}

TEST(ProfileCloudStoreTest, WithoutAUserRecordTheListsStartEmptyAndASignedOutSaveSendsNothing)
{
    TwoAccounts cloud;
    // No template is passed and no user record exists, so there is nothing to copy from. That is
    // not an error: the profile is created with empty lists and still refers to its user.
    const auto created = await(UserProfileRecordRules::createMissingProfile(cloud.alice.user(), cloud.alice.store, nullptr, {}));
    const UserProfileRecord profile(created);
    EXPECT_TRUE(profile.library().empty());
    EXPECT_TRUE(profile.favorites().empty());
    EXPECT_TRUE(profile.isPublic());
    EXPECT_EQ(profile.user()->recordID.recordName, cloud.alice.user());

    cloud.alice.manager->canWriteUserProfile = false;
    // Taken after the creation above, so that the comparison below covers the refused save alone.
    // The store must reject it before any operation reaches the database, not after the server has
    // turned it down.
    const int operations = cloud.alice.container->database->operations;
    EXPECT_EQ(awaitFailure<CloudKitError>(cloud.alice.store->saveRecord(created)).errorCase(), CloudKitError::Case::accountNotAvailable);
    EXPECT_EQ(cloud.alice.container->database->operations, operations);
}

TEST(ProfileCloudStoreTest, AProfileMadeByAnotherAccountIsNeverAdopted)
{
    TwoAccounts cloud;
    // The record has Alice's profile name and its user field points to Alice, but it is saved
    // through Bob's database, so its creator is Bob. The creator decides whether a profile is
    // accepted; the fields inside it can say anything.
    auto forged = platform::makeRecord("UserProfile", UserProfileRecordRules::profileRecordID(cloud.alice.user()));
    forged->setValue("user", platform::FieldValue(platform::Reference{RecordID(cloud.alice.user())}));
    await(cloud.bob.database().save(forged));

    UserProfileMigration migration(cloud.alice.store, cloud.alice.suite);
    const auto error = awaitFailure<UserProfileStoreError>(migration.migrate());
    EXPECT_EQ(error.errorCase(), UserProfileStoreError::Case::untrustedCreator);
    EXPECT_EQ(error.actual(), cloud.bob.user());
    // A failed migration leaves the flag unset, so it does not pass for a finished one.
    EXPECT_FALSE(migration.isCompleted());
    // profileExists() reports that a record with this name is there, whoever created it. It must
    // not be read as a sign that the profile can be used.
    EXPECT_TRUE(await(migration.profileExists()));
    // The refusal also leaves the stored record as it was, neither overwritten nor replaced by one
    // of Alice's.
    const auto kept = await(cloud.alice.database().record(forged->recordID()));
    EXPECT_EQ(kept->creatorUserRecordID()->recordName, cloud.bob.user());
}

TEST(ProfileCloudStoreTest, ConcurrentMigrationsRunOnceAndSetTheFlag)
{
    TwoAccounts cloud;
    auto counting = std::make_shared<CountingStore>(cloud.alice.store);
    UserProfileMigration migration(counting, cloud.alice.suite);
    // Asked before any migration, to show that the one profile logged below really is created by
    // these runs.
    EXPECT_FALSE(await(migration.profileExists()));
    counting->userCalls = 0;
    platform::ScopedLogCapture capture;
    // Both are started before either is waited for, so the second call arrives while the first is
    // under way and has to share its work.
    auto first = start(migration.migrate());
    auto second = start(migration.migrate());
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }));
    EXPECT_FALSE(first->error) << qPrintable(first->errorText());
    EXPECT_FALSE(second->error) << qPrintable(second->errorText());
    // One body, so one creation.
    EXPECT_EQ(counting->userRecordFetches, 1);
    EXPECT_EQ(countLines(capture, "created missing profile"), 1);
    EXPECT_TRUE(migration.isCompleted());
    EXPECT_TRUE(cloud.alice.suite->value("com.tovrani.lumaveil.userProfileMigrationCompleted").toBool());
    EXPECT_TRUE(await(migration.profileExists()));
    // Another run finds the profile and creates nothing.
    await(migration.migrate());
    EXPECT_EQ(countLines(capture, "created missing profile"), 1);
    // Clears only the completion flag; the profile that was created stays in the store.
    migration.resetCompletion();
    EXPECT_FALSE(migration.isCompleted());

    cloud.alice.manager->canWriteUserProfile = false;
    counting->userCalls = 0;
    EXPECT_EQ(awaitFailure<CloudKitError>(migration.migrate()).errorCase(), CloudKitError::Case::accountNotAvailable);
    // The permission check comes first, so a migration that may not write fails without even
    // asking who the user is.
    EXPECT_EQ(counting->userCalls, 0);
}

TEST(ProfileCloudStoreTest, AConcurrentCreationByTheSameAccountIsAdopted)
{
    TwoAccounts cloud;
    // Saving this first stands in for a second device that wins the race: createMissingProfile()
    // does not look beforehand, runs into the stored record and returns that one, since its
    // creator is the same account.
    auto existing = UserProfileRecordRules::makeProfileRecord(cloud.alice.user(), nullptr, nullptr);
    await(cloud.alice.database().save(existing));
    platform::ScopedLogCapture capture;
    const auto adopted = await(UserProfileRecordRules::createMissingProfile(cloud.alice.user(), cloud.alice.store, nullptr, {}));
    EXPECT_EQ(adopted->recordID(), existing->recordID());
    EXPECT_EQ(countLines(capture, "created concurrently"), 1);

    // The signed-in account is not the one asked for: nothing is saved.
    EXPECT_EQ(awaitFailure<UserProfileStoreError>(UserProfileRecordRules::createMissingProfile(cloud.bob.user(), cloud.alice.store, nullptr, {}))
                  .errorCase(),
        UserProfileStoreError::Case::identityChanged);
    // Read through Alice's database, which sees Bob's records as well, so null means that no
    // profile was stored under Bob's name by either account.
    EXPECT_FALSE(fetchOrNull(cloud.alice.database(), UserProfileRecordRules::profileRecordID(cloud.bob.user())));
}

// Submissions -----------------------------------------------------------------------------------------

struct Media {
    // The directory is declared first because the initializers below write their files into it,
    // and the files last only as long as this object. It must therefore stay alive until an upload
    // has finished.
    QTemporaryDir dir;
    QString video = writeFile(dir.filePath("v.mov"), "video");
    QString thumb = writeFile(dir.filePath("t.jpg"), "thumb");
    QString largeThumb = writeFile(dir.filePath("lt.jpg"), "large thumb");
    QString preview = writeFile(dir.filePath("p.mov"), "preview");
    QString largePreview = writeFile(dir.filePath("lp.mov"), "large preview");
};

TEST(SubmissionServiceTest, AnUploadSavesSixLinkedRecords)
{
    TwoAccounts cloud;
    Media media;
    SubmissionService service(*cloud.alice.manager);
    SubmissionRecord submission(platform::makeRecord(SubmissionRecord::recordType, RecordID("sub-1")));
    submission.setStatus("pending");
    submission.setChecksum("c1");
    std::vector<double> progress;
    // upload() makes a record for each of the five files, links them from the submission and saves
    // all six. It also fills in the author, which the test never sets but finds in the stored
    // record.
    await(service.upload(submission, media.video, media.thumb, media.largeThumb, media.preview, media.largePreview,
        [&](double fraction) { progress.push_back(fraction); }));
    EXPECT_FALSE(service.isLoading.value());
    ASSERT_FALSE(progress.empty());
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);

    const SubmissionRecord stored(await(cloud.alice.database().record(RecordID("sub-1"))));
    EXPECT_EQ(stored.status(), "pending");
    EXPECT_EQ(stored.author()->recordID.recordName, cloud.alice.user());
    // Each link is paired with the type of the record it must lead to: both sizes of image are
    // Thumbnail records, while the video and both previews are Asset records.
    const std::vector<std::pair<std::optional<platform::Reference>, QString>> links{{stored.asset(), "Asset"}, {stored.thumbnail(), "Thumbnail"},
        {stored.largeThumbnail(), "Thumbnail"}, {stored.preview(), "Asset"}, {stored.largePreview(), "Asset"}};
    for (const auto& [reference, type] : links) {
        ASSERT_TRUE(reference);
        const auto record = await(cloud.alice.database().record(reference->recordID));
        EXPECT_EQ(record->recordType(), type);
    }

    const auto listed = await(service.fetchUserSubmissions());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].recordID().recordName, "sub-1");
    // Bob shares the store but must not see Alice's submission, so the listing is limited to the
    // user's own.
    SubmissionService bobs(*cloud.bob.manager);
    EXPECT_TRUE(await(bobs.fetchUserSubmissions()).empty());
}

// The local account has no review service to count its submissions: each upload sets the profile's
// count to the number of submissions My Uploads lists, and another account's profile is left alone.
TEST(SubmissionServiceTest, EachUploadCountsTheUsersSubmissionsOnTheirProfile)
{
    TwoAccounts cloud;
    QTemporaryDir dir;
    // Both profiles have to exist before anything is counted, because countOf() fetches them and
    // would fail on a missing one.
    for (Account* account : {&cloud.alice, &cloud.bob}) {
        auto outbox = std::make_shared<ProfileSyncOutbox>(std::make_shared<platform::UserDefaults>("outbox-" + account->user(), dir.path()));
        ProfileManager profiles(account->store, outbox, false);
        await(profiles.loadProfile());
    }
    const auto countOf = [&](Account& account) {
        return UserProfileRecord(await(account.database().record(UserProfileRecordRules::profileRecordID(account.user())))).submissionCount();
    };
    ASSERT_EQ(countOf(cloud.alice), 0);
    Media media;
    SubmissionService service(*cloud.alice.manager);
    for (const char* name : {"sub-1", "sub-2"}) {
        SubmissionRecord submission(platform::makeRecord(SubmissionRecord::recordType, RecordID(name)));
        submission.setStatus("pending");
        submission.setChecksum(name);
        await(service.upload(submission, media.video, media.thumb, media.largeThumb, media.preview, media.largePreview, {}));
        // The expected number comes from the listing itself, so the count and the list must agree
        // after each upload, not just at the end.
        EXPECT_EQ(countOf(cloud.alice), std::int64_t(await(service.fetchUserSubmissions()).size())) << name;
    }
    EXPECT_EQ(countOf(cloud.alice), 2);
    EXPECT_EQ(countOf(cloud.bob), 0);
}

TEST(SubmissionServiceTest, AFailedLastChunkLeavesNoUploadedRecord)
{
    TwoAccounts cloud;
    Media media;
    SubmissionService service(*cloud.alice.manager);
    // With batches of two, the six records go up in three chunks. When the conflict on sub-1 fails
    // the last one, four records are already stored and have to be removed again. The size is
    // shared by the whole process, so the old value is kept and put back right after the upload,
    // before any expectation.
    const int savedBatchSize = CKDatabase::defaultBatchSize.exchange(2);
    SubmissionRecord submission(platform::makeRecord(SubmissionRecord::recordType, RecordID("sub-1")));
    cloud.alice.faults().forceConflict("sub-1");
    platform::ScopedLogCapture capture;
    const auto error =
        awaitFailure<CloudKitError>(service.upload(submission, media.video, media.thumb, media.largeThumb, media.preview, media.largePreview, {}));
    CKDatabase::defaultBatchSize = savedBatchSize;
    EXPECT_FALSE(service.isLoading.value());
    std::vector<RecordID> ids{RecordID("sub-1")};
    // The upload has set these references on the local submission although it failed, which is how
    // the names of the five media records are known here.
    for (const auto& key : {"asset", "thumbnail", "largeThumbnail", "preview", "largePreview"})
        ids.push_back(submission.record()->value(key)->get<platform::Reference>()->recordID);
    auto remaining = [&] {
        int count = 0;
        for (const auto& id : ids)
            count += fetchOrNull(cloud.alice.database(), id) ? 1 : 0;
        return count;
    };
    // Polled rather than checked once, because the cleanup may still be running when the upload
    // reports its failure.
    EXPECT_TRUE(waitUntil([&] { return remaining() == 0; }));
    EXPECT_EQ(countLines(capture, "Failed to clean up published records"), 0);

    cloud.alice.manager->canWriteUserProfile = false;
    EXPECT_EQ(
        awaitFailure<CloudKitError>(service.upload(submission, media.video, media.thumb, media.largeThumb, media.preview, media.largePreview, {}))
            .errorCase(),
        CloudKitError::Case::accountNotAvailable);
    // Checked after both kinds of failure, a refused start and a broken save, so that neither
    // leaves the service looking busy.
    EXPECT_FALSE(service.isLoading.value());
}

TEST(SubmissionServiceTest, DuplicateChecks)
{
    TwoAccounts cloud;
    // Saved by Bob and already rejected, yet it still blocks Alice from submitting the same
    // checksum: neither the author nor the status exempts a match.
    auto rejected = platform::makeRecord(SubmissionRecord::recordType, RecordID("old"));
    rejected->setValue("checksum", platform::FieldValue(QStringLiteral("c1")));
    rejected->setValue("status", platform::FieldValue(QStringLiteral("rejected")));
    await(cloud.bob.database().save(rejected));
    auto published = platform::makeRecord(LumaveilRecord::recordType, RecordID("lv"));
    published->setValue("sourceChecksum", platform::FieldValue(QStringLiteral("s2")));
    await(cloud.bob.database().save(published));

    SubmissionService service(*cloud.alice.manager);
    auto& queries = cloud.alice.container->database->queries;
    const auto duplicate = awaitFailure<CloudKitError>(service.checkForDuplicates("c1", std::nullopt));
    EXPECT_EQ(duplicate.localizedDescription(), "This lumaveil has already been submitted");
    // The first query already finds the match, so the remaining ones are not sent.
    EXPECT_EQ(queries.exchange(0), 1);

    // A null source checksum is treated as none, so only the two queries for the checksum are
    // made. With a source checksum the number doubles to four, as the next call shows.
    await(service.checkForDuplicates("c9", QString()));
    EXPECT_EQ(queries.exchange(0), 2);
    await(service.checkForDuplicates("c9", QStringLiteral("s9")));
    EXPECT_EQ(queries.exchange(0), 4);
    EXPECT_EQ(awaitFailure<CloudKitError>(service.checkForDuplicates("c9", QStringLiteral("s2"))).errorCase(), CloudKitError::Case::duplicateRecord);
    // All four queries run here, so the published lumaveil's source checksum is the last thing
    // looked up.
    EXPECT_EQ(queries.exchange(0), 4);
}

// Downloads -------------------------------------------------------------------------------------------

TEST(ProfileDownloadTest, ADownloadKeepsTheSessionAndIdentityOfItsStart)
{
    TwoAccounts cloud;
    QTemporaryDir source;
    // The same bytes are written to the file and hashed below, so the checksum on the lumaveil
    // record matches the video it links to.
    const QByteArray video(200000, 'v');
    ThumbnailRecord thumb(platform::makeRecord(ThumbnailRecord::recordType, RecordID("lv-thumb")));
    thumb.setImage(CloudAsset{writeFile(source.filePath("t.jpg"), "jpeg")});
    AssetRecord asset(platform::makeRecord(AssetRecord::recordType, RecordID("lv-video")));
    asset.setResource(CloudAsset{writeFile(source.filePath("v.mov"), video)});
    LumaveilRecord lumaveil(platform::makeRecord(LumaveilRecord::recordType, RecordID("lv")));
    lumaveil.setThumbnail(platform::Reference{thumb.recordID()});
    lumaveil.setAsset(platform::Reference{asset.recordID()});
    lumaveil.setChecksum(QString::fromLatin1(QCryptographicHash::hash(video, QCryptographicHash::Sha256).toHex()));
    // The lumaveil and the two records it refers to are saved together, so the download finds both
    // links in place.
    await(RecordOperations::modifyAllRecords(
        cloud.alice.database(), std::vector<RecordPtr>{thumb.record(), asset.record(), lumaveil.record()}, std::nullopt));

    QTemporaryDir dir;
    auto outbox = std::make_shared<ProfileSyncOutbox>(std::make_shared<platform::UserDefaults>("outbox", dir.path()));
    ProfileManager profiles(cloud.alice.store, outbox, false);
    // Identity and session are noted before the download starts, as the account change below
    // replaces the session.
    const auto identity = await(profiles.refreshIdentity());
    const auto session = profiles.currentAccountSession();
    DownloadManager downloads(profiles, *cloud.alice.manager);
    // Must start before the account change: the context is fixed when the download begins, and the
    // change is meant to fall in the middle of it.
    auto download = start(downloads.download("lv", {}));
    await(profiles.handleAccountChange());
    ASSERT_TRUE(waitUntil([&] { return download->done; }));
    ASSERT_FALSE(download->error) << qPrintable(download->errorText());
    EXPECT_EQ(download->value->profileContext.accountSession, session);
    EXPECT_EQ(download->value->profileContext.identity, identity);
    // Shows that the session really did change. Without this the match above would also hold if
    // the account change had done nothing.
    EXPECT_NE(profiles.currentAccountSession(), session);
    // Passes back the operation that came with the result, so that the finish is tied to this
    // download and not just to the name "lv".
    downloads.finishDownload("lv", download->value->operation);
}
