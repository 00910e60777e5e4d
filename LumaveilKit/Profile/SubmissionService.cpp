/*
 * Saves a submission together with its media, lists a user's submissions and looks for matching
 * checksums, as coroutines over the manager's cloud database. An upload passes the write check,
 * looks up the user and saves everything as one batch. Success leads to a recount of the user's
 * submissions, failure to a detached deletion of the batch. One listing query serves both the
 * public fetch and the recount, so the stored number and the list agree on what belongs to a user.
 * Upload and public fetch share the loading flag and convert errors to CloudKitError, while the
 * recount only logs its own.
 */
#include "LumaveilKit/Profile/SubmissionService.h"

#include "LumaveilKit/Cloud/CloudKitContinuation.h"
#include "LumaveilKit/Cloud/CloudKitError.h"
#include "LumaveilKit/Cloud/CloudKitRequestPolicy.h"
#include "LumaveilKit/Records/LumaveilRecord.h"
#include "LumaveilKit/Records/RecordOperations.h"

#include "Platform/Cloud/CloudError.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/MainThread.h"

#include <mutex>

namespace lumaveil {

using platform::CloudError;
using platform::Predicate;
using platform::Query;
using platform::RecordID;
using platform::RecordPtr;

namespace {

Reference referenceTo(const RecordID& id)
{
    return Reference{id, Reference::Action::none};
}

// The record name is generated here, before any save, which is what lets the submission refer to
// its media before the server has seen either.
RecordPtr mediaRecord(const QString& type, const QString& key, const QString& fileURL)
{
    auto record = platform::makeRecord(type, RecordID(platform::Record::newRecordName()));
    record->setValue(key, FieldValue(CloudAsset{fileURL}));
    return record;
}

// Clears the loading flag however the operation ends.
struct LoadingScope {
    // Refers to the service's own flag, so the service has to outlive the operation that holds
    // this scope.
    tovrani::Published<bool>& flag;
    explicit LoadingScope(tovrani::Published<bool>& f) : flag(f) { flag = true; }
    ~LoadingScope() { flag = false; }
};

// Drops the boolean result so that the deletion fits a spawned task without a value. Being a free
// function that owns the database pointer and the identifiers, it needs nothing from the service
// while it runs detached.
tovrani::Task<> runCleanUp(std::shared_ptr<platform::CloudDatabase> database, std::vector<RecordID> ids)
{
    auto cleaning = SubmissionService::cleanUp(std::move(database), std::move(ids));
    co_await std::move(cleaning);
}

} // namespace

SubmissionService::SubmissionService(CloudKitManager& manager, QObject* parent) : QObject(parent), m_manager(manager) {}

platform::CloudDatabase& SubmissionService::database() const
{
    return m_manager.database();
}

tovrani::Task<> SubmissionService::upload(SubmissionRecord submission, QString assetURL, QString thumbnailURL, QString largeThumbnailURL,
    QString previewURL, QString largePreviewURL, std::function<void(double)> onProgress)
{
    LoadingScope loading(isLoading);
    // Checked before the first cloud call, so an account that may not write fails without any
    // record being built.
    if (!m_manager.canWriteUserProfile.value())
        throw CloudKitError(CloudKitError::Case::accountNotAvailable);
    RecordID user;
    try {
        auto lookup = m_manager.userRecordID();
        user = co_await std::move(lookup);
    } catch (...) {
        throw CloudKitError::from(std::current_exception());
    }
    // Back to the main thread before the submission's record is changed.
    co_await tovrani::resumeOnMain();

    const QString assetType = QStringLiteral("Asset");
    const QString thumbnailType = QStringLiteral("Thumbnail");
    const RecordPtr video = mediaRecord(assetType, QStringLiteral("resource"), assetURL);
    const RecordPtr thumbnail = mediaRecord(thumbnailType, QStringLiteral("image"), thumbnailURL);
    const RecordPtr largeThumbnail = mediaRecord(thumbnailType, QStringLiteral("image"), largeThumbnailURL);
    const RecordPtr preview = mediaRecord(assetType, QStringLiteral("resource"), previewURL);
    const RecordPtr largePreview = mediaRecord(assetType, QStringLiteral("resource"), largePreviewURL);

    // The references go into the submission's own record, which is then saved as the sixth of the
    // batch. The author reference written here is the value the listing query later compares with.
    const RecordPtr& record = submission.record();
    record->setValue(QStringLiteral("author"), FieldValue(referenceTo(user)));
    record->setValue(QStringLiteral("asset"), FieldValue(referenceTo(video->recordID())));
    record->setValue(QStringLiteral("thumbnail"), FieldValue(referenceTo(thumbnail->recordID())));
    record->setValue(QStringLiteral("largeThumbnail"), FieldValue(referenceTo(largeThumbnail->recordID())));
    record->setValue(QStringLiteral("preview"), FieldValue(referenceTo(preview->recordID())));
    record->setValue(QStringLiteral("largePreview"), FieldValue(referenceTo(largePreview->recordID())));

    // The media first and the submission last, so a submission never points to missing media.
    std::vector<RecordPtr> records{video, thumbnail, largeThumbnail, preview, largePreview, record};
    // Holds a share of the database, because the spawned deletion can still need it after this
    // coroutine has ended.
    auto cloud = this->database().shared_from_this();
    // The error is carried out of the handler in a variable because C++ does not allow co_await
    // inside a catch block, and the return to the main thread must come first.
    std::exception_ptr failure;
    try {
        auto save = RecordOperations::modifyAllRecordsWithProgress(*cloud, records, platform::QualityOfService::userInitiated, std::move(onProgress));
        co_await std::move(save);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await tovrani::resumeOnMain();
    // The recount swallows its own errors, so a submission that was saved is not reported to the
    // caller as a failed upload.
    if (!failure) {
        auto counting = updateSubmissionCount(user);
        co_await std::move(counting);
        co_return;
    }
    // Takes the identifiers of the whole batch, saved or not, since the failure does not say here
    // which records arrived. The deletion accepts unknown ones.
    std::vector<RecordID> ids;
    for (const auto& saved : records)
        ids.push_back(saved->recordID());
    // Spawned rather than awaited: the caller gets the upload's error without waiting for the
    // deletion, and a failed deletion cannot replace that error.
    auto cleaning = runCleanUp(cloud, std::move(ids));
    tovrani::spawn(std::move(cleaning), QStringLiteral("Submission clean-up"));
    throw CloudKitError::from(failure);
}

// Deletes in one operation and turns its callbacks into a single result. Example: of six
// identifiers only one was saved, so five deletions report unknownItem and are ignored; if the
// operation then ends with partialFailure, no item error is on record and the result is true.
tovrani::Task<bool> SubmissionService::cleanUp(std::shared_ptr<platform::CloudDatabase> database, std::vector<RecordID> ids)
{
    auto operation = std::make_shared<platform::ModifyRecordsOperation>();
    operation->recordIDsToDelete = ids;
    // Not atomic, so identifiers that were never saved do not keep the existing records from being
    // deleted.
    operation->isAtomic = false;
    operation->configuration = CloudKitRequestPolicy::standard.makeConfiguration();
    auto continuation = std::make_shared<CloudKitContinuation<NoValue>>();
    // Shared by both callbacks, which capture it by value and so keep it alive for as long as the
    // operation holds them. The mutex guards the error slot.
    auto firstError = std::make_shared<std::pair<std::mutex, std::exception_ptr>>();
    operation->perRecordDeleteBlock = [firstError](const RecordID&, std::exception_ptr error) {
        if (!error)
            return;
        // An exception_ptr can only be inspected by rethrowing it. Errors of other types fall
        // through the empty handler and are recorded below.
        try {
            std::rethrow_exception(error);
        } catch (const CloudError& cloud) {
            // Never saved, or already gone.
            if (cloud.code() == CloudError::Code::unknownItem)
                return;
        } catch (...) {
        }
        std::lock_guard lock(firstError->first);
        // Keeps the first real error; later ones are dropped.
        if (!firstError->second)
            firstError->second = error;
    };
    operation->modifyRecordsResultBlock = [continuation, firstError](std::exception_ptr error) {
        std::exception_ptr itemError;
        {
            std::lock_guard lock(firstError->first);
            itemError = firstError->second;
        }
        if (error) {
            try {
                std::rethrow_exception(error);
            } catch (const CloudError& cloud) {
                // A partial failure without a recorded item error means that the failed items were
                // only unknown ones, which counts as success.
                if (cloud.code() == CloudError::Code::partialFailure && !itemError) {
                    continuation->resume(NoValue{});
                    return;
                }
            } catch (...) {
            }
            // Prefers the item's error, which says more than the operation's general one.
            continuation->resume(itemError ? itemError : error);
            return;
        }
        if (itemError)
            continuation->resume(itemError);
        else
            continuation->resume(NoValue{});
    };
    // Added only after both callbacks are set, so no result can arrive without a receiver.
    database->add(operation);
    try {
        co_await *continuation;
    } catch (...) {
        // The failure ends here as a log line and false, so nothing is thrown into the spawned
        // task.
        tovrani::logWarn(QStringLiteral("Failed to clean up published records: ") + describeError(std::current_exception()));
        co_return false;
    }
    co_return true;
}

// Passes query errors on as they come; each caller decides whether to convert or log them.
tovrani::Task<std::vector<SubmissionRecord>> SubmissionService::submissionsOf(RecordID user)
{
    Query query(SubmissionRecord::recordType, Predicate::equal(QStringLiteral("author"), FieldValue(referenceTo(user))),
        {platform::SortDescriptor{QStringLiteral("creationDate"), false}});
    auto cloud = this->database().shared_from_this();
    auto run = CloudKitRequests::records(
        *cloud, std::move(query), std::nullopt, std::nullopt, platform::QueryOperation::maximumResults, CloudKitRequestPolicy::standard);
    const platform::QueryResult result = co_await std::move(run);
    co_await tovrani::resumeOnMain();
    std::vector<SubmissionRecord> submissions;
    for (const auto& [id, match] : result.matchResults) {
        // One unreadable match fails the whole listing. Skipping it would give the recount a
        // number that is too low.
        if (match.error)
            std::rethrow_exception(match.error);
        submissions.emplace_back(match.record);
    }
    co_return submissions;
}

// Wraps the lookup and the listing in one handler, so that errors from either reach the caller as
// CloudKitError.
tovrani::Task<std::vector<SubmissionRecord>> SubmissionService::fetchUserSubmissions()
{
    LoadingScope loading(isLoading);
    if (!m_manager.canWriteUserProfile.value())
        throw CloudKitError(CloudKitError::Case::accountNotAvailable);
    std::vector<SubmissionRecord> submissions;
    try {
        auto lookup = m_manager.userRecordID();
        const RecordID user = co_await std::move(lookup);
        co_await tovrani::resumeOnMain();
        auto listing = submissionsOf(user);
        submissions = co_await std::move(listing);
    } catch (...) {
        throw CloudKitError::from(std::current_exception());
    }
    co_return submissions;
}

tovrani::Task<> SubmissionService::updateSubmissionCount(RecordID user)
{
    // No review service keeps the count of the local account: it is the number of its submissions, as
    // My Uploads lists them. A failure leaves the count as it was; the submission stands.
    try {
        // Counts afresh instead of adding one, so a count missed after one upload is put right by
        // the next recount that succeeds.
        auto listing = submissionsOf(user);
        const std::vector<SubmissionRecord> submissions = co_await std::move(listing);
        auto cloud = this->database().shared_from_this();
        auto fetching = CloudKitRequests::record(*cloud, RecordID(UserProfileRecord::namePrefix + user.recordName), CloudKitRequestPolicy::standard);
        RecordPtr profile = co_await std::move(fetching);
        co_await tovrani::resumeOnMain();
        // Writes only on a difference: with three submissions listed and three stored, the method
        // ends without a save. A null profile also ends it quietly.
        if (!profile || UserProfileRecord(profile).submissionCount() == std::int64_t(submissions.size()))
            co_return;
        profile->setValue(QStringLiteral("submissionCount"), FieldValue(std::int64_t(submissions.size())));
        auto saving = CloudKitRequests::save(*cloud, profile, CloudKitRequestPolicy::standard);
        co_await std::move(saving);
        co_await tovrani::resumeOnMain();
    } catch (...) {
        tovrani::logWarn(QStringLiteral("Failed to update the profile's submission count: ") + describeError(std::current_exception()));
    }
}

// Runs the queries one after another and throws at the first that finds something, so the later
// ones are then not sent. A normal return means that none of them matched.
tovrani::Task<> SubmissionService::checkForDuplicates(QString checksum, std::optional<QString> sourceChecksum)
{
    std::vector<Query> queries{
        Query(SubmissionRecord::recordType, Predicate::equal(QStringLiteral("checksum"), FieldValue(checksum))),
        Query(LumaveilRecord::recordType, Predicate::equal(QStringLiteral("checksum"), FieldValue(checksum))),
    };
    // A missing or empty source checksum adds no queries, leaving two instead of four. Source
    // checksums are compared with source checksums only, not with the plain ones.
    if (sourceChecksum && !sourceChecksum->isEmpty()) {
        queries.emplace_back(SubmissionRecord::recordType, Predicate::equal(QStringLiteral("sourceChecksum"), FieldValue(*sourceChecksum)));
        queries.emplace_back(LumaveilRecord::recordType, Predicate::equal(QStringLiteral("sourceChecksum"), FieldValue(*sourceChecksum)));
    }
    auto cloud = this->database().shared_from_this();
    for (auto& query : queries) {
        auto run = CloudKitRequests::records(
            *cloud, query, std::nullopt, std::nullopt, platform::QueryOperation::maximumResults, CloudKitRequestPolicy::standard);
        const platform::QueryResult result = co_await std::move(run);
        co_await tovrani::resumeOnMain();
        if (!result.matchResults.empty())
            throw CloudKitError(CloudKitError::Case::duplicateRecord);
    }
}

} // namespace lumaveil
