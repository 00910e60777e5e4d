/*
 * Fetches a lumaveil's record with its thumbnail, video and preview files, and tracks each
 * download by ID in the downloads map. download() registers an operation, then awaits
 * fetchPayload(), which reads the main record, follows its references to the file records and
 * checks the video's hash. Cancelling by ID and cancelling the caller's token both end in
 * requestCancellation(), which cancels the token the fetch runs under. A failed or cancelled
 * download deletes its files and its map entry, while a successful one stays registered until
 * finishDownload() is called with its operation.
 */
#include "LumaveilKit/Catalog/DownloadManager.h"

#include "LumaveilKit/Cloud/CloudKitBatchedFetch.h"
#include "LumaveilKit/Cloud/CloudKitError.h"
#include "LumaveilKit/Cloud/CloudKitRequestPolicy.h"
#include "LumaveilKit/Profile/ProfileManager.h"
#include "LumaveilKit/Records/CatalogStructureRecords.h"
#include "LumaveilKit/Records/LumaveilRecord.h"
#include "LumaveilKit/Records/RecordOperations.h"
#include "Platform/Cloud/CloudError.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/MainThread.h"
#include "TovraniFoundation/Concurrency/OffMain.h"

#include <QCryptographicHash>
#include <QFile>
#include <QPointer>

#include <algorithm>
#include <mutex>

namespace lumaveil {

namespace {

// A field that is absent and a field that holds something other than a reference both give
// nullopt, so callers treat them alike.
std::optional<platform::RecordID> referenceID(const platform::RecordPtr& record, const QString& key)
{
    if (auto* value = record->value(key)) {
        if (auto* reference = value->get<platform::Reference>())
            return reference->recordID;
    }
    return std::nullopt;
}

// The first record matching both type and ID decides: if its field has no asset, or an asset with
// an empty path, the answer is nullopt and later records are not searched.
std::optional<QString> assetFile(
    const std::vector<platform::RecordPtr>& records, const QString& type, const platform::RecordID& id, const QString& key)
{
    for (const auto& record : records) {
        if (record->recordType() != type || record->recordID() != id)
            continue;
        if (auto* value = record->value(key)) {
            if (auto* asset = value->get<platform::CloudAsset>(); asset && !asset->fileURL.isEmpty())
                return asset->fileURL;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// Every asset file the fetch delivered.
std::vector<QString> deliveredFiles(const std::vector<platform::RecordPtr>& records)
{
    std::vector<QString> files;
    for (const auto& record : records) {
        // Walks all fields instead of the known keys, so a file the payload never picks up is
        // still found for deletion.
        for (const auto& [key, value] : record->fields()) {
            if (auto* asset = value.get<platform::CloudAsset>(); asset && !asset->fileURL.isEmpty())
                files.push_back(asset->fileURL);
        }
    }
    return files;
}

// The result of each removal is ignored, so a path that is listed twice or already gone does no
// harm. The cleanup in fetchPayload() relies on this.
void removeFiles(const std::vector<QString>& files)
{
    for (const auto& file : files)
        QFile::remove(file);
}

// Optional files that are missing turn into empty paths, which QFile::remove refuses without
// touching anything.
void removeFiles(const DownloadedLumaveilPayload& payload)
{
    removeFiles({payload.thumbnailURL, payload.assetURL, payload.largeThumbnailURL.value_or(QString()), payload.previewURL.value_or(QString()),
        payload.largePreviewURL.value_or(QString())});
}

CloudKitError cancelledError()
{
    return CloudKitError(CloudKitError::Case::cancelled);
}

} // namespace

QString DownloadOperation::rawValue(State state)
{
    switch (state) {
    case State::pending: return QStringLiteral("pending");
    case State::downloading: return QStringLiteral("downloading");
    case State::completed: return QStringLiteral("completed");
    case State::cancelled: return QStringLiteral("cancelled");
    case State::failed: return QStringLiteral("failed");
    }
    return {};
}

// Compares against rawValue(), so the spellings live in one place. The match is exact: "completed"
// is found, "Completed" gives nullopt. A new state has to be added to this list too, or its text
// will not be read back.
std::optional<DownloadOperation::State> DownloadOperation::stateFromRawValue(const QString& text)
{
    for (auto state : {State::pending, State::downloading, State::completed, State::cancelled, State::failed}) {
        if (rawValue(state) == text)
            return state;
    }
    return std::nullopt;
}

DownloadManager::DownloadManager(ProfileContextProvider profileContextProvider, CloudKitManager& manager, QObject* parent)
    : QObject(parent)
    , m_manager(manager)
    , m_profileContextProvider(std::move(profileContextProvider))
{
}

// The provider is called at the start of each download, so it reads the session and identity of
// that moment. The QPointer lets this object outlive the profile manager, in which case the
// context is a default one.
DownloadManager::DownloadManager(ProfileManager& profileManager, CloudKitManager& manager, QObject* parent)
    : DownloadManager(
        [profiles = QPointer<ProfileManager>(&profileManager)] {
            if (!profiles)
                return DownloadProfileContext{};
            return DownloadProfileContext{profiles->currentAccountSession(), profiles->activeIdentity()};
        },
        manager, parent)
{
}

// Gives 64 lower-case hex digits. A file that cannot be opened or read gives nullopt, which equals
// no expected checksum.
std::optional<QString> DownloadManager::sha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return QString::fromLatin1(hash.result().toHex());
}

// Repeated requests do nothing. The state is not examined, so an operation that has completed but
// is still registered can be cancelled as well; the flag then tells later steps through
// throwIfCancelled().
void DownloadManager::requestCancellation(const std::shared_ptr<DownloadOperation>& operation)
{
    if (operation->isCancellationRequested)
        return;
    operation->isCancellationRequested = true;
    operation->state = DownloadOperation::State::cancelled;
    // The task is empty once finishDownload() has run, and then there is nothing left to stop.
    if (operation->task)
        operation->task->cancel();
}

void DownloadManager::cancelDownload(const QString& lumaveilID)
{
    const auto current = downloads.value();
    if (auto it = current.find(lumaveilID); it != current.end())
        requestCancellation(it->second);
}

void DownloadManager::throwIfCancelled(const DownloadOperation& operation, const tovrani::CancellationToken& token)
{
    if (operation.isCancellationRequested || token.isCancelled())
        throw cancelledError();
}

// Must be called after a successful download() too, otherwise the ID stays in the map and the next
// download of it is refused.
void DownloadManager::finishDownload(const QString& lumaveilID, const std::shared_ptr<DownloadOperation>& operation)
{
    operation->task.reset();
    auto current = downloads.value();
    // The entry is erased only if it holds this same operation. If A ends late and B is already
    // registered under the ID, B's entry stays.
    if (auto it = current.find(lumaveilID); it != current.end() && it->second == operation) {
        current.erase(it);
        downloads = std::move(current);
    }
}

tovrani::Task<DownloadResult> DownloadManager::download(QString lumaveilID, std::function<void(double)> onProgress, tovrani::CancellationToken token)
{
    if (downloads.value().contains(lumaveilID))
        // operationFailed: the mapping turns an operation-cancelled service error into `cancelled`, which
        // would read as a cancel of the running download, so the refusal carries constraintViolation.
        throw CloudKitError::from(std::make_exception_ptr(platform::CloudError(
            platform::CloudError::Code::constraintViolation, QStringLiteral("A download of this lumaveil is already running."))));
    // Taken before the first suspension, so the result carries the profile that started the
    // download even if the user switches while it runs.
    const DownloadProfileContext context = m_profileContextProvider ? m_profileContextProvider() : DownloadProfileContext();
    auto operation = std::make_shared<DownloadOperation>();
    {
        auto current = downloads.value();
        current.emplace(lumaveilID, operation);
        downloads = std::move(current);
    }
    operation->state = DownloadOperation::State::downloading;
    // Weak, so neither the progress relay nor the cancel handler keeps a finished operation alive.
    std::weak_ptr<DownloadOperation> weakOperation = operation;
    auto relay = [weakOperation, onProgress](double fraction) {
        if (auto op = weakOperation.lock())
            op->fractionCompleted = fraction;
        if (onProgress)
            onProgress(fraction);
    };
    // Separate from the caller's token, so cancelDownload() can stop this fetch without cancelling
    // whatever else the caller runs under its own.
    const tovrani::CancellationToken taskToken;
    operation->task = taskToken;
    QPointer<DownloadManager> self(this);
    token.onCancel([self, weakOperation] {
        // The token may be cancelled on any thread, while the operation's state is changed on the
        // main thread.
        tovrani::runOnMain([self, weakOperation] {
            auto op = weakOperation.lock();
            if (self && op)
                self->requestCancellation(op);
        });
    });

    std::exception_ptr failure;
    std::optional<DownloadedLumaveilPayload> payload;
    try {
        payload = co_await fetchPayload(lumaveilID, relay, taskToken);
    } catch (...) {
        failure = std::current_exception();
    }
    // Catches a cancel that came after the last check in fetchPayload(). The caller's token is
    // asked directly because its hop to the main thread may not have run yet. The files are
    // complete here, but nobody will receive them, so they are deleted.
    if (payload && (operation->isCancellationRequested || token.isCancelled())) {
        removeFiles(*payload);
        payload.reset();
        failure = std::make_exception_ptr(cancelledError());
    }
    if (payload) {
        operation->state = DownloadOperation::State::completed;
        co_return DownloadResult{*payload, context, operation};
    }
    const CloudKitError error = CloudKitError::from(failure);
    operation->state = error.isCancelled() ? DownloadOperation::State::cancelled : DownloadOperation::State::failed;
    finishDownload(lumaveilID, operation);
    throw error;
}

tovrani::Task<DownloadedLumaveilPayload> DownloadManager::fetchPayload(
    QString lumaveilID, std::function<void(double)> onProgress, tovrani::CancellationToken token)
{
    auto database = m_manager.databasePointer();
    const platform::RecordID id(lumaveilID);
    auto record = co_await CloudKitRequests::record(*database, id, CloudKitRequestPolicy::standard);
    token.throwIfCancelled();
    const auto thumbnailID = referenceID(record, QStringLiteral("thumbnail"));
    const auto assetID = referenceID(record, QStringLiteral("asset"));
    // The thumbnail and the video are required; the other three references may be absent. When
    // both are missing, the error names the thumbnail.
    if (!thumbnailID || !assetID)
        throw CloudKitError::damagedRecord(lumaveilID, !thumbnailID ? QStringLiteral("thumbnail") : QStringLiteral("asset"));
    const auto largeThumbnailID = referenceID(record, QStringLiteral("largeThumbnail"));
    const auto previewID = referenceID(record, QStringLiteral("preview"));
    const auto largePreviewID = referenceID(record, QStringLiteral("largePreview"));
    std::vector<platform::RecordID> ids{*thumbnailID, *assetID};
    for (const auto& optional : {largeThumbnailID, previewID, largePreviewID}) {
        if (optional)
            ids.push_back(*optional);
    }
    // The smaller limit wins: with limits of 200 and 100, a batch holds 100 records.
    const int batchSize = std::min(maximumQueryResultsLimit.load(), defaultQueryResultsLimit.load());
    // Files arrive per record, before the fetch as a whole ends; a failure or cancellation removes them.
    struct Delivered {
        std::mutex mutex;
        std::vector<QString> files;
    };
    // Shared because the operation blocks hold it too and may outlive this coroutine's frame; the
    // mutex guards against blocks running on another thread.
    auto delivered = std::make_shared<Delivered>();
    auto addOperation = [database, delivered](std::shared_ptr<platform::Operation> op) {
        if (auto fetch = std::dynamic_pointer_cast<platform::FetchRecordsOperation>(op)) {
            // The block already set is kept and called after the files are noted, so
            // fetchRecords() still receives its results.
            auto inner = fetch->perRecordResultBlock;
            fetch->perRecordResultBlock = [inner, delivered](const platform::RecordID& id, const platform::RecordResult& result) {
                if (result.record) {
                    std::lock_guard lock(delivered->mutex);
                    for (auto& file : deliveredFiles({result.record}))
                        delivered->files.push_back(file);
                }
                if (inner)
                    inner(id, result);
            };
        }
        database->add(std::move(op));
    };
    auto removeDelivered = [delivered] {
        std::lock_guard lock(delivered->mutex);
        removeFiles(delivered->files);
    };
    std::vector<platform::RecordPtr> records;
    try {
        records = co_await fetchRecords(ids, batchSize, CloudKitRequestPolicy::assetTransfer, onProgress, addOperation, token);
    } catch (...) {
        removeDelivered();
        throw;
    }
    try {
        token.throwIfCancelled();
        if (records.empty())
            throw CloudKitError(CloudKitError::Case::invalidAsset);
        DownloadedLumaveilPayload payload;
        payload.record = record;
        auto thumbnail = assetFile(records, ThumbnailRecord::recordType, *thumbnailID, QStringLiteral("image"));
        auto asset = assetFile(records, AssetRecord::recordType, *assetID, QStringLiteral("resource"));
        if (!thumbnail || !asset)
            throw CloudKitError(CloudKitError::Case::invalidAsset);
        payload.thumbnailURL = *thumbnail;
        payload.assetURL = *asset;
        // An optional file that was referenced but not delivered leaves its field empty and does
        // not fail the download.
        if (largeThumbnailID)
            payload.largeThumbnailURL = assetFile(records, ThumbnailRecord::recordType, *largeThumbnailID, QStringLiteral("image"));
        if (previewID)
            payload.previewURL = assetFile(records, AssetRecord::recordType, *previewID, QStringLiteral("resource"));
        if (largePreviewID)
            payload.largePreviewURL = assetFile(records, AssetRecord::recordType, *largePreviewID, QStringLiteral("resource"));
        // A record that carries a checksum has its video verified against it; one without (a peer's
        // record may have none) is taken as it is.
        const QString expected = LumaveilRecord(record).checksum().trimmed().toLower();
        if (!expected.isEmpty()) {
            // About a second per 400 MB: hashed off the main thread.
            auto hashing = tovrani::offMain([path = payload.assetURL] { return sha256(path); });
            const std::optional<QString> actual = co_await std::move(hashing);
            // An unreadable file gives nullopt here and so fails like a wrong hash.
            if (actual != expected) {
                tovrani::logError(QStringLiteral("The downloaded video of %1 does not match its checksum").arg(lumaveilID));
                throw CloudKitError(CloudKitError::Case::invalidAsset);
            }
        }
        // Hashing a large video takes time, so a cancel during it is noticed before the payload is
        // handed over.
        token.throwIfCancelled();
        co_return payload;
    } catch (...) {
        removeDelivered();
        removeFiles(deliveredFiles(records));
        throw;
    }
}

} // namespace lumaveil
