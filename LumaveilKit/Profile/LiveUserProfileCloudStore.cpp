/*
 * Reads and writes the signed-in user's cloud records, and holds the rules by which a profile
 * record is built, checked and created. The store sends its requests through the CloudKitManager's
 * database and continues on the main thread once they succeed. The rules work on any
 * UserProfileCloudStore: fetchOrCreateProfile() fetches first, and only an unknownItem answer
 * leads on to createMissingProfile(). That one confirms the account, saves, and settles conflicts
 * and unclear failures by taking the record the cloud holds. Both return a record only after
 * validateProfileRecord() has accepted it.
 */
#include "LumaveilKit/Profile/LiveUserProfileCloudStore.h"

#include "LumaveilKit/Cloud/CloudKitError.h"
#include "LumaveilKit/Cloud/CloudKitRequestPolicy.h"
#include "LumaveilKit/Records/UserRecords.h"

#include "Platform/Cloud/CloudError.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/MainThread.h"

namespace lumaveil {

using platform::CloudError;
using platform::Record;
using platform::RecordID;
using platform::RecordPtr;

LiveUserProfileCloudStore::LiveUserProfileCloudStore(CloudKitManager& manager) : m_manager(manager) {}

bool LiveUserProfileCloudStore::canWriteUserProfile() const
{
    return m_manager.canWriteUserProfile.value();
}

tovrani::Task<RecordPtr> LiveUserProfileCloudStore::fetchRecord(RecordID id)
{
    auto database = m_manager.databasePointer();
    auto fetch = CloudKitRequests::record(*database, std::move(id), CloudKitRequestPolicy::standard);
    auto record = co_await std::move(fetch);
    co_await tovrani::resumeOnMain();
    co_return record;
}

tovrani::Task<RecordPtr> LiveUserProfileCloudStore::saveRecord(RecordPtr record)
{
    // Checked first, so that without write access no request is sent at all.
    if (!canWriteUserProfile())
        throw CloudKitError(CloudKitError::Case::accountNotAvailable);
    auto database = m_manager.databasePointer();
    auto save = CloudKitRequests::save(*database, std::move(record), CloudKitRequestPolicy::standard);
    auto saved = co_await std::move(save);
    co_await tovrani::resumeOnMain();
    co_return saved;
}

tovrani::Task<RecordID> LiveUserProfileCloudStore::currentUserRecordID()
{
    auto lookup = m_manager.userRecordID();
    auto id = co_await std::move(lookup);
    co_await tovrani::resumeOnMain();
    co_return id;
}

// The container belongs to the manager; the caller must not delete it.
platform::CloudContainer* LiveUserProfileCloudStore::accountChangeNotifier()
{
    return &m_manager.container();
}

namespace UserProfileRecordRules {

namespace {

// An exception_ptr can only be inspected by rethrowing it, so it must not be null here. An
// exception of another type is simply not a match.
bool isCloudError(std::exception_ptr error, CloudError::Code code)
{
    try {
        std::rethrow_exception(error);
    } catch (const CloudError& cloud) {
        return cloud.code() == code;
    } catch (...) {
        return false;
    }
}

// Codes that leave open whether a save reached the server. After one of these the cloud has to be
// asked before anything is saved again.
bool isUncertainOutcome(CloudError::Code code)
{
    switch (code) {
    case CloudError::Code::networkUnavailable:
    case CloudError::Code::networkFailure:
    case CloudError::Code::serviceUnavailable:
    case CloudError::Code::requestRateLimited:
    case CloudError::Code::zoneBusy:
    case CloudError::Code::serverResponseLost: return true;
    default: return false;
    }
}

// Returns a pointer into the record, valid only while the record lives and the field is unchanged.
// One element that is not a reference rejects the whole list, while an empty list is accepted.
const FieldValue* referenceList(const RecordPtr& record, const QString& key)
{
    if (!record)
        return nullptr;
    const FieldValue* value = record->value(key);
    if (!value)
        return nullptr;
    auto* list = value->get<platform::FieldList>();
    if (!list)
        return nullptr;
    for (const auto& element : *list) {
        if (!element.holds<Reference>())
            return nullptr;
    }
    return value;
}

} // namespace

RecordID profileRecordID(const QString& userRecordName)
{
    return RecordID(UserProfileRecord::namePrefix + userRecordName);
}

void validateProfileRecord(const Record& record, const QString& userRecordName)
{
    const RecordID expected = profileRecordID(userRecordName);
    if (record.recordType() != UserProfileRecord::recordType || record.recordID() != expected)
        throw UserProfileStoreError::invalidRecord(expected.recordName, record.recordID().recordName);
    // A record without "user" passes, and performMutation() fills the field in before it saves. A
    // reference to another user's record is refused.
    if (const FieldValue* user = record.value(QStringLiteral("user"))) {
        if (auto* reference = user->get<Reference>(); reference && reference->recordID != RecordID(userRecordName))
            throw UserProfileStoreError::wrongUserReference(userRecordName, reference->recordID.recordName);
    }
    const auto& creator = record.creatorUserRecordID();
    if (!creator)
        throw UserProfileStoreError::untrustedCreator(userRecordName, std::nullopt);
    // The creator may appear under the user's own record name or under the platform's default name
    // for the current user. Other names are refused, as is a record with no creator.
    if (creator->recordName != userRecordName && creator->recordName != platform::currentUserDefaultName)
        throw UserProfileStoreError::untrustedCreator(userRecordName, creator->recordName);
}

RecordPtr makeProfileRecord(const QString& userRecordName, const RecordPtr& userRecord, const RecordPtr& templateRecord)
{
    auto record = platform::makeRecord(UserProfileRecord::recordType, profileRecordID(userRecordName));
    // A missing or malformed list becomes an empty one, so a new profile has both keys with the
    // right type.
    const FieldValue* library = referenceList(userRecord, QStringLiteral("library"));
    const FieldValue* favorites = referenceList(userRecord, QStringLiteral("favorites"));
    record->setValue(QStringLiteral("library"), library ? *library : FieldValue(platform::FieldList()));
    record->setValue(QStringLiteral("favorites"), favorites ? *favorites : FieldValue(platform::FieldList()));
    record->setValue(QStringLiteral("interests"), FieldValue(QStringList()));
    record->setValue(QStringLiteral("public"), FieldValue(true));
    record->setValue(QStringLiteral("submissionCount"), FieldValue(std::int64_t(0)));
    // Copied after the defaults so that the template wins: with a submissionCount of 4 in the
    // template the new record has 4, and a key the template lacks keeps its default.
    if (templateRecord) {
        for (const auto& [key, value] : templateRecord->fields())
            record->setValue(key, value);
    }
    // Set last, so a "user" value in the template cannot point the profile at someone else.
    record->setValue(QStringLiteral("user"), FieldValue(Reference{RecordID(userRecordName), Reference::Action::none}));
    return record;
}

tovrani::Task<RecordPtr> createMissingProfile(
    QString userRecordName, std::shared_ptr<UserProfileCloudStore> store, RecordPtr templateRecord, std::function<void()> ensureCurrent)
{
    const RecordID profileID = profileRecordID(userRecordName);
    RecordPtr userRecord;
    // The user record only supplies "library" and "favorites" when there is no template. If it
    // does not exist, the lists start empty; another failure ends the creation.
    if (!templateRecord) {
        try {
            auto fetch = store->fetchRecord(RecordID(userRecordName));
            userRecord = co_await std::move(fetch);
        } catch (...) {
            if (!isCloudError(std::current_exception(), CloudError::Code::unknownItem))
                throw;
        }
    }
    for (int attempt = 0;; ++attempt) {
        auto record = makeProfileRecord(userRecordName, userRecord, templateRecord);
        // Run before and after the lookup, because the caller's work can go stale while this
        // coroutine is suspended.
        if (ensureCurrent)
            ensureCurrent();
        if (!store->canWriteUserProfile())
            throw CloudKitError(CloudKitError::Case::accountNotAvailable);
        auto lookup = store->currentUserRecordID();
        const RecordID current = co_await std::move(lookup);
        if (ensureCurrent)
            ensureCurrent();
        // Saving under a name that is no longer the signed-in user's would create the profile from
        // the wrong account.
        if (current.recordName != userRecordName)
            throw UserProfileStoreError::identityChanged();
        if (!store->canWriteUserProfile())
            throw CloudKitError(CloudKitError::Case::accountNotAvailable);

        // The error is carried out of the handler because C++ does not allow co_await inside a
        // catch block, and the recovery below has to fetch.
        std::exception_ptr failure;
        try {
            auto save = store->saveRecord(record);
            RecordPtr saved = co_await std::move(save);
            validateProfileRecord(*saved, userRecordName);
            tovrani::logInfo(QStringLiteral("✅ UserProfile: created missing profile ") + profileID.recordName);
            co_return saved;
        } catch (...) {
            failure = std::current_exception();
        }

        std::optional<CloudError> cloud;
        try {
            std::rethrow_exception(failure);
        } catch (const CloudError& error) {
            cloud = error;
        } catch (...) {
        }
        // Errors that are not cloud errors, a failed validation among them, are not retried.
        if (!cloud)
            std::rethrow_exception(failure);
        // Another writer created the profile first. If the error carries the server's record, that
        // one is adopted without a further request; if not, it is fetched below.
        bool conflict = cloud->code() == CloudError::Code::serverRecordChanged;
        if (conflict && cloud->serverRecord()) {
            RecordPtr server = cloud->serverRecord();
            validateProfileRecord(*server, userRecordName);
            tovrani::logInfo(QStringLiteral("ℹ️ UserProfile: adopted profile created concurrently"));
            co_return server;
        }
        if (!conflict && !isUncertainOutcome(cloud->code()))
            std::rethrow_exception(failure);
        // The save may have landed although its answer was lost. After a networkFailure, for
        // example, a successful fetch here returns the stored profile, and unknownItem shows that
        // there is still none.
        try {
            auto fetch = store->fetchRecord(profileID);
            RecordPtr fetched = co_await std::move(fetch);
            validateProfileRecord(*fetched, userRecordName);
            if (conflict)
                tovrani::logInfo(QStringLiteral("ℹ️ UserProfile: fetched profile created concurrently"));
            co_return fetched;
        } catch (...) {
            // Attempts 0 and 1 go back to save again and attempt 2 throws, so there are at most
            // three saves. The caller then gets the error of this fetch, not that of the save.
            if (attempt >= 2 || !isCloudError(std::current_exception(), CloudError::Code::unknownItem))
                throw;
        }
    }
}

tovrani::Task<RecordPtr> fetchOrCreateProfile(
    QString userRecordName, std::shared_ptr<UserProfileCloudStore> store, RecordPtr templateRecord, std::function<void()> ensureCurrent)
{
    std::exception_ptr failure;
    RecordPtr record;
    try {
        auto fetch = store->fetchRecord(profileRecordID(userRecordName));
        record = co_await std::move(fetch);
    } catch (...) {
        failure = std::current_exception();
    }
    // Validation stays outside the try block, so a record that breaks the rules raises its own
    // error and is not taken for a missing one.
    if (!failure) {
        validateProfileRecord(*record, userRecordName);
        co_return record;
    }
    // Only unknownItem proves that there is no profile. Another failure says nothing about that
    // and must not lead to a new one.
    if (!isCloudError(failure, CloudError::Code::unknownItem))
        std::rethrow_exception(failure);
    auto create = createMissingProfile(userRecordName, std::move(store), std::move(templateRecord), std::move(ensureCurrent));
    co_return co_await std::move(create);
}

RecordPtr detachedCopy(const RecordPtr& record)
{
    // A null record is reported as invalidRecord, with "unarchive-failed" in place of the found
    // name.
    if (!record)
        throw UserProfileStoreError::invalidRecord(QString(), QStringLiteral("unarchive-failed"));
    return record->copy();
}

} // namespace UserProfileRecordRules

} // namespace lumaveil
