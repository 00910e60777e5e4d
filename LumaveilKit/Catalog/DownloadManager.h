#pragma once
// Fetches everything that makes up one catalog lumaveil (record, thumbnail, video and the optional large
// thumbnail and previews) and hands the caller the record with the local file of each asset. Each
// running download is one DownloadOperation. Main thread only.
#include "LumaveilKit/Catalog/DownloadProfileContext.h"
#include "LumaveilKit/Cloud/CloudKitManager.h"
#include "Platform/Cloud/CloudRecord.h"
#include "TovraniFoundation/Concurrency/CancellationToken.h"
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/Publisher.h"
#include <QObject>
#include <QUuid>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace lumaveil {

class ProfileManager;

class DownloadOperation {
public:
    enum class State { pending, downloading, completed, cancelled, failed };
    static QString rawValue(State state);
    static std::optional<State> stateFromRawValue(const QString& text);

    const QUuid id = QUuid::createUuid();
    tovrani::Published<std::optional<double>> fractionCompleted{std::nullopt};
    tovrani::Published<State> state{State::pending};
    // The running download; cleared by finishDownload.
    std::optional<tovrani::CancellationToken> task;
    bool isCancellationRequested = false;

    bool operator==(const DownloadOperation& other) const { return id == other.id; }
};

struct DownloadedLumaveilPayload {
    platform::RecordPtr record;
    QString thumbnailURL;
    QString assetURL;
    std::optional<QString> largeThumbnailURL;
    std::optional<QString> previewURL;
    std::optional<QString> largePreviewURL;
};

struct DownloadResult : DownloadedLumaveilPayload {
    DownloadProfileContext profileContext;
    std::shared_ptr<DownloadOperation> operation;
};

class DownloadManager : public QObject {
    Q_OBJECT
public:
    using ProfileContextProvider = std::function<DownloadProfileContext()>;
    using Downloads = std::map<QString, std::shared_ptr<DownloadOperation>>;

    explicit DownloadManager(
        ProfileContextProvider profileContextProvider, CloudKitManager& manager = CloudKitManager::shared(), QObject* parent = nullptr);
    // The profile manager's account session and active identity at each download's start.
    explicit DownloadManager(ProfileManager& profileManager, CloudKitManager& manager = CloudKitManager::shared(), QObject* parent = nullptr);

    CloudKitManager& manager() const { return m_manager; }
    tovrani::Published<Downloads> downloads{Downloads()};

    // Fails with a CloudKitError; a second download of an identifier still listed is refused. The video
    // is checked against the record's checksum; on failure or cancellation no delivered file is left.
    tovrani::Task<DownloadResult> download(QString lumaveilID, std::function<void(double)> onProgress, tovrani::CancellationToken token = {});
    void cancelDownload(const QString& lumaveilID);
    static void throwIfCancelled(const DownloadOperation& operation, const tovrani::CancellationToken& token = {});
    void finishDownload(const QString& lumaveilID, const std::shared_ptr<DownloadOperation>& operation);
    tovrani::Task<DownloadedLumaveilPayload> fetchPayload(
        QString lumaveilID, std::function<void(double)> onProgress, tovrani::CancellationToken token);

    // Lower-case hex SHA-256 of a file, or nothing when it cannot be read.
    static std::optional<QString> sha256(const QString& path);

private:
    void requestCancellation(const std::shared_ptr<DownloadOperation>& operation);

    CloudKitManager& m_manager;
    ProfileContextProvider m_profileContextProvider;
};

} // namespace lumaveil
