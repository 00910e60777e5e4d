#pragma once
// The local copy of the Discover catalog and everything that goes with it: synchronisation of the
// catalog tree into the object store, the catalog media cache folder, downloads into the library with
// their profile sync, and keyword suggestions. One instance per application (CatalogManager::shared()).
// Main thread only.
#include "Lumaveil/Store/Library.h"
#include "Lumaveil/Store/ProfileLibrarySync.h"
#include "Lumaveil/Store/StoreServices.h"

#include "Lumaveil/Playback/PreviewManager.h"
#include "LumaveilKit/Catalog/CatalogMediaCache.h"
#include "LumaveilKit/Catalog/CatalogService.h"
#include "LumaveilKit/Catalog/DownloadManager.h"
#include "LumaveilKit/Cloud/CloudKitManager.h"
#include "TovraniFoundation/Concurrency/CancellationToken.h"
#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Error.h"
#include "TovraniFoundation/Publisher.h"

#include <QObject>
#include <QPointer>

#include <exception>
#include <map>
#include <memory>
#include <optional>

namespace lumaveil {

class CatalogSyncError : public tovrani::Error {
public:
    enum class Case {
        missingPageRecords,
        missingSectionRecords,
        missingPageRecord,
        missingSectionRecord,
        catalogNotFound,
        catalogHasNoPages,
        emptyPagesAfterBuild,
        noChangesDetected,
        failedToCreateCatalog,
    };
    static CatalogSyncError missingPageRecords(const QStringList& names);
    static CatalogSyncError missingSectionRecords(const QStringList& names);
    static CatalogSyncError missingPageRecord(const QString& name);
    static CatalogSyncError missingSectionRecord(const QString& name);
    explicit CatalogSyncError(Case plainCase);

    Case errorCase() const { return m_case; }
    const QStringList& names() const { return m_names; }
    QString typeName() const override { return QStringLiteral("CatalogSyncError"); }

private:
    CatalogSyncError(Case errorCase, QString description, QStringList names);
    Case m_case;
    QStringList m_names;
};

class CatalogManager : public QObject, public PreviewMediaService {
    Q_OBJECT
public:
    static inline const QString activeCatalogRecordName = QStringLiteral("main_discover_v2");
    // In priority order; only the first is ever read as the active catalog.
    static const QStringList& localCatalogRecordNames();
    // Recovery waits before each identity lookup after the first, in seconds.
    static constexpr int recoveryDelaysSeconds[] = {0, 1, 4, 15};

    struct Services {
        CloudKitManager* cloud = nullptr; // CloudKitManager::shared() when null
        tovrani::Clock* clock = nullptr;  // Clock::system() when null
        // Ids that contain this folder prefix name local sample files; empty turns the rule off.
        QString sampleContentPrefix;
        // Opened by the sign-in alert's "Learn More"; empty only closes the alert.
        QString signInHelpURL;
        // Opens an outside https address; the desktop's default browser when empty.
        std::function<void(const QUrl&)> openURL;
        bool startsInitialLoad = true;
        // Run once at the start of the initial load, while the catalog reads as syncing: fills an empty
        // record store (the application's demo catalog). A failure is logged and the load goes on.
        std::function<tovrani::Task<>()> prepareStore;
    };

    // The fetched catalog data handed from the cloud fetch to the store update.
    struct FetchedCatalogData {
        CatalogRecord catalog;
        std::map<platform::RecordID, CatalogPageRecord> pages;
        std::map<platform::RecordID, ShelfSectionRecord> sections;
    };
    struct CatalogStructure {
        struct PageStructure {
            CatalogPageRecord pageRecord;
            std::vector<ShelfSectionRecord> sectionRecords;
        };
        std::vector<PageStructure> pages;
    };

    CatalogManager(Library& library, DownloadProfileServices& profileManager, LibraryIntentOutbox& profileSyncOutbox, QObject* parent = nullptr);
    CatalogManager(Library& library, DownloadProfileServices& profileManager, LibraryIntentOutbox& profileSyncOutbox, Services services,
        QObject* parent = nullptr);
    // Over the profile library's manager and outbox, as the application builds it.
    CatalogManager(
        Library& library, ProfileManager& profileManager, ProfileSyncOutbox& profileSyncOutbox, Services services, QObject* parent = nullptr);
    ~CatalogManager() override;

    // The most recently made instance (cleared when it goes).
    static CatalogManager* shared();

    tovrani::Published<std::optional<Catalog>> catalog{std::nullopt};
    tovrani::Published<bool> isSyncingCatalog{false};
    tovrani::Published<std::exception_ptr> catalogSyncError{nullptr};

    Library& library() const { return m_library; }
    const QString& cacheUrl() const { return m_cacheUrl; }
    CatalogMediaCache& mediaCache() { return m_mediaCache; }
    CatalogService& catalogService() { return m_catalogService; }
    DownloadManager& downloadManager() { return *m_downloadManager; }

    // ---- synchronisation
    // Returns at once (doing nothing) while another synchronisation runs.
    tovrani::Task<> synchronizeCatalog(bool force);
    tovrani::Task<> performCatalogSynchronization(bool force);
    tovrani::Task<FetchedCatalogData> fetchAllCloudKitData();
    tovrani::Task<> updateCoreDataCatalog(FetchedCatalogData data);
    static void validateFetchedDataCompleteness(const FetchedCatalogData& data);
    static CatalogStructure buildCatalogStructure(const FetchedCatalogData& data);
    // Ordered by the priority of localCatalogRecordNames(); a failing fetch reads as none.
    std::vector<Catalog> fetchLocalCatalogs(const QStringList& recordNames) const;
    std::optional<Catalog> fetchLocalCatalog(bool createIfMissing) const;

    // ---- media
    std::optional<QString> thumbnailURL(const QString& id) const;
    std::optional<QString> previewURL(const QString& id) const;
    // The cached file, else one shared fetch from the record's asset; nothing on any failure.
    tovrani::Task<std::optional<QString>> fetchCatalogMedia(QString id, QString suffix, QString field, QString extension);
    tovrani::Task<std::optional<QUrl>> mediaFile(PreviewRecordID recordID, QString suffix, QString field, QString fileExtension) override;

    // ---- downloads
    // Never throws: failures are logged and shown (a cancellation only logged).
    tovrani::Task<> startDownload(QString lumaveilID);
    tovrani::Task<> syncDownloadedLumaveilToProfile(QString lumaveilID, UserProfileIdentity ownerIdentity);
    tovrani::Task<> recoverDownloadedLumaveilProfileSync(QString lumaveilID, UserProfileAccountSession accountSession);

    // ---- search and account
    tovrani::Task<QStringList> keywordSuggestions(QString text, int limit);
    // Ends when the alert is dismissed.
    tovrani::Task<> presentSignInAlert();

private:
    tovrani::Task<> initialLoad();
    tovrani::Task<std::map<platform::RecordID, platform::RecordPtr>> fetchRecordsByID(std::vector<platform::RecordID> ids, QStringList* missing);
    static tovrani::Task<> runProfileSync(QPointer<CatalogManager> manager, QString lumaveilID, UserProfileIdentity identity);
    static tovrani::Task<> runProfileRecovery(QPointer<CatalogManager> manager, QString lumaveilID, UserProfileAccountSession session);
    void copyToCatalogCache(const LumaveilRecord& record, const DownloadResult& result);

    CatalogManager(Library& library, std::unique_ptr<DownloadProfileServices> profileManager, std::unique_ptr<LibraryIntentOutbox> profileSyncOutbox,
        Services services, QObject* parent);

    // Adapters over the profile library's types, when the manager was made over them.
    std::unique_ptr<DownloadProfileServices> m_ownedProfileManager;
    std::unique_ptr<LibraryIntentOutbox> m_ownedProfileSyncOutbox;
    Library& m_library;
    DownloadProfileServices& m_profileManager;
    LibraryIntentOutbox& m_profileSyncOutbox;
    Services m_services;
    CloudKitManager& m_cloud;
    tovrani::Clock& m_clock;
    QString m_cacheUrl;
    CatalogMediaCache m_mediaCache;
    CatalogService m_catalogService;
    std::unique_ptr<DownloadManager> m_downloadManager;
    tovrani::CancellationToken m_lifetime;
};

} // namespace lumaveil
