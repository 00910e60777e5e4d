/*
 * Makes sure the signed-in account has a profile record and notes in the user defaults that this
 * was done. Callers that arrive during a run join it through a shared outcome instead of starting
 * a second one. The work runs in a spawned task that reports success or failure to that outcome,
 * from which every waiting caller gets it. Finding and creating the record is left to the record
 * rules.
 */
#include "LumaveilKit/Profile/UserProfileMigration.h"

#include "LumaveilKit/Cloud/CloudKitError.h"
#include "LumaveilKit/Profile/LiveUserProfileCloudStore.h"
#include "LumaveilKit/Profile/ProfileAwait.h"
#include "LumaveilKit/Profile/ProfileSyncOutbox.h"

#include "Platform/Cloud/CloudError.h"
#include "Platform/Defaults/UserDefaults.h"

namespace lumaveil {

using platform::CloudError;
using platform::RecordPtr;
namespace Rules = UserProfileRecordRules;

// One migration in progress. The spawned task and its waiters hold it jointly, so the outcome
// lasts until the last of them is finished.
struct UserProfileMigration::Run {
    std::shared_ptr<profiledetail::SharedOutcome<profiledetail::Done>> outcome =
        std::make_shared<profiledetail::SharedOutcome<profiledetail::Done>>();
};

namespace {

// Needs a non-null error, since rethrowing a null exception_ptr is undefined. Errors other than
// CloudError give false.
bool isUnknownItem(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CloudError& cloud) {
        return cloud.code() == CloudError::Code::unknownItem;
    } catch (...) {
        return false;
    }
}

} // namespace

UserProfileMigration::UserProfileMigration(std::shared_ptr<UserProfileCloudStore> store, std::shared_ptr<platform::UserDefaults> defaults)
    : m_store(std::move(store))
    , m_defaults(std::move(defaults))
{
}

UserProfileMigration::~UserProfileMigration() = default;

UserProfileMigration& UserProfileMigration::shared()
{
    // Kept for the life of the process, like the CloudKit manager it uses.
    static auto* migration =
        new UserProfileMigration(std::make_shared<LiveUserProfileCloudStore>(CloudKitManager::shared()), ProfileSyncOutbox::standardDefaults());
    return *migration;
}

bool UserProfileMigration::isCompleted() const
{
    return m_defaults->value(completionKey).toBool();
}

void UserProfileMigration::resetCompletion()
{
    m_defaults->removeValue(completionKey);
}

// The first caller starts the run and later ones await the same outcome, including its error. The
// completion flag is not read here, so a call after a finished run does the work again.
tovrani::Task<> UserProfileMigration::migrate()
{
    if (m_migrationTask) {
        // The local copy keeps the run alive while waiting, because the first caller may reset the
        // member in the meantime.
        auto running = m_migrationTask;
        co_await *running->outcome;
        co_return;
    }
    auto run = std::make_shared<Run>();
    // Set before the task is spawned, so a call made while it runs finds it.
    m_migrationTask = run;
    auto driving = drive(run);
    tovrani::spawn(std::move(driving), QStringLiteral("UserProfileMigration"));
    std::exception_ptr failure;
    try {
        co_await *run->outcome;
    } catch (...) {
        failure = std::current_exception();
    }
    // Clears the member only if it still holds this run, and does so before rethrowing, so that a
    // failed migration can be tried again.
    if (m_migrationTask == run)
        m_migrationTask.reset();
    if (failure)
        std::rethrow_exception(failure);
}

// Catches everything, because an error that escaped would leave the waiters without a result.
tovrani::Task<> UserProfileMigration::drive(std::shared_ptr<Run> run)
{
    try {
        auto body = runBody();
        co_await std::move(body);
        run->outcome->resolve(profiledetail::Done{});
    } catch (...) {
        run->outcome->fail(std::current_exception());
    }
}

tovrani::Task<> UserProfileMigration::runBody()
{
    if (!m_store->canWriteUserProfile())
        throw CloudKitError(CloudKitError::Case::accountNotAvailable);
    auto lookup = m_store->currentUserRecordID();
    const platform::RecordID user = co_await std::move(lookup);
    auto ensure = fetchOrCreateProfile(user.recordName, m_store, nullptr);
    co_await std::move(ensure);
    // Reached only when the profile was fetched or created; any earlier error leaves the flag as
    // it was.
    m_defaults->setValue(completionKey, true);
}

tovrani::Task<bool> UserProfileMigration::profileExists()
{
    auto lookup = m_store->currentUserRecordID();
    const platform::RecordID user = co_await std::move(lookup);
    try {
        auto fetch = m_store->fetchRecord(Rules::profileRecordID(user.recordName));
        co_await std::move(fetch);
    } catch (...) {
        // Only unknownItem proves that there is no profile. Other errors, such as a lost
        // connection, are passed on so that they are not taken for a missing record.
        if (isUnknownItem(std::current_exception()))
            co_return false;
        throw;
    }
    co_return true;
}

// Hands over to the record rules with an empty last argument; runBody passes no template record.
tovrani::Task<RecordPtr> UserProfileMigration::fetchOrCreateProfile(
    QString userRecordName, std::shared_ptr<UserProfileCloudStore> store, RecordPtr templateRecord)
{
    auto fetch = Rules::fetchOrCreateProfile(userRecordName, std::move(store), std::move(templateRecord), {});
    co_return co_await std::move(fetch);
}

tovrani::Task<RecordPtr> UserProfileMigration::createMissingProfile(
    QString userRecordName, std::shared_ptr<UserProfileCloudStore> store, RecordPtr templateRecord)
{
    auto create = Rules::createMissingProfile(userRecordName, std::move(store), std::move(templateRecord), {});
    co_return co_await std::move(create);
}

} // namespace lumaveil
