#pragma once
// Uploads a user's lumaveil as a submission with its five media records, lists the signed-in user's
// submissions and tells whether a video was submitted or published before. Main thread.
#include "LumaveilKit/Cloud/CloudKitManager.h"
#include "LumaveilKit/Records/UserRecords.h"

#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/Publisher.h"

#include <QObject>

#include <functional>
#include <optional>
#include <vector>

namespace lumaveil {

class SubmissionService : public QObject {
    Q_OBJECT
public:
    explicit SubmissionService(CloudKitManager& manager = CloudKitManager::shared(), QObject* parent = nullptr);

    CloudKitManager& manager() const { return m_manager; }
    virtual platform::CloudDatabase& database() const;
    tovrani::Published<bool> isLoading{false};

    // Saves the five media records, then the submission; on failure whatever was saved is deleted.
    // Errors are CloudKitError values.
    virtual tovrani::Task<> upload(SubmissionRecord submission, QString assetURL, QString thumbnailURL, QString largeThumbnailURL, QString previewURL,
        QString largePreviewURL, std::function<void(double)> onProgress);
    // Newest first; errors are CloudKitError values.
    virtual tovrani::Task<std::vector<SubmissionRecord>> fetchUserSubmissions();
    // CloudKitError::duplicateRecord when a submission or catalog item has either checksum; query errors
    // pass on unchanged.
    virtual tovrani::Task<> checkForDuplicates(QString checksum, std::optional<QString> sourceChecksum);

    // Names other callers use.
    tovrani::Task<> publish(SubmissionRecord submission, QString assetURL, QString thumbnailURL, QString largeThumbnailURL, QString previewURL,
        QString largePreviewURL, std::function<void(double)> onProgress)
    {
        return upload(std::move(submission), std::move(assetURL), std::move(thumbnailURL), std::move(largeThumbnailURL), std::move(previewURL),
            std::move(largePreviewURL), std::move(onProgress));
    }
    tovrani::Task<> validateChecksumDoesNotExist(QString checksum, std::optional<QString> sourceChecksum)
    {
        return checkForDuplicates(std::move(checksum), std::move(sourceChecksum));
    }

    // Deletes the records of a failed upload; an item already gone counts as deleted. Logged at warning
    // when it fails. Returns whether it succeeded.
    static tovrani::Task<bool> cleanUp(std::shared_ptr<platform::CloudDatabase> database, std::vector<platform::RecordID> ids);

private:
    tovrani::Task<std::vector<SubmissionRecord>> submissionsOf(platform::RecordID user);
    // The user's profile counts their submissions.
    tovrani::Task<> updateSubmissionCount(platform::RecordID user);

    CloudKitManager& m_manager;
};

} // namespace lumaveil
