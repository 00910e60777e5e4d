#pragma once
// The main application's service container: builds every long-lived service in a fixed order, wires
// them to each other and runs the start-up jobs (the bundled default lumaveil, the cloud user). Pages
// and components reach the services through AppServices::shared().
#include "Lumaveil/App/Services/AppProfileService.h"
#include "LumaveilKit/Records/LumaveilDraft.h"
#include "Lumaveil/Playback/PlaylistItem.h"
#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/Publisher.h"

#include <QObject>
#include <QUrl>
#include <QUuid>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tovrani {
class CancellationToken;
}

namespace platform {
class CloudDatabase;
}

namespace lumaveil {

class CatalogManager;
class ClientManager;
class DataStore;
class Library;
class LumaveilEditor;
class MainSettings;
class OnboardingManager;
class PlayerManager;
class PlaylistManager;
class ProfileManager;
class Router;
class StatusOverlay;
class SubmissionService;
class LibrarySubmissionService;

class AppServices : public QObject {
    Q_OBJECT

public:
    static inline const QString defaultLumaveilIdentifier = QStringLiteral("3B2922AA-19BD-4D54-B43E-B45EE5DFA56E");

    // Replacements for the live services; each absent part is built as the application builds it.
    struct Dependencies {
        std::shared_ptr<AppProfileService> profile;
        std::shared_ptr<AppCloudService> cloud;
        std::shared_ptr<ProfileSyncOutbox> outbox;
        MainSettings* settings = nullptr;
        PlayerManager* playerManager = nullptr;
        // False: no agent supervisor (tests without an installation).
        bool superviseAgent = true;
        // False: no catalog manager.
        bool makeCatalogManager = true;
        // True (the application's own container): an embedded record store without a catalog gets the
        // demo catalog from the installed media before the catalog's first load.
        bool seedsDemoCatalog = false;
        // Seeds the bundled default into the library; the seeder over the application's resources when empty.
        std::function<tovrani::Task<>(Library&)> seedBundledDefault;
        // Publishes a saved row for review; the submission service when empty.
        std::function<tovrani::Task<>(Library&, const QString& identifier, std::function<void(double)> progress)> publish;
        // Analytics events; the analytics facade when empty.
        std::function<void(const QString& name, const std::optional<QVariantMap>& properties)> track;
        // The external identity (analytics and feedback user ids); both facades when empty.
        std::function<void(const std::optional<QString>& userRecordName)> setExternalIdentity;
        tovrani::Clock* clock = nullptr;
        // The store the library lives in; the user's when unset.
        std::optional<QString> storeFolder;
        // A store that cannot be used: after the alert is dismissed the process ends with this (tests
        // return, and the constructor then throws the store's error).
        std::function<void(int status)> exit;
        // "Open Folder" of that alert; reveals the file through the link opener when unset.
        std::function<void(const QUrl& file)> openFolder;
    };

    // The one container, built on first use.
    static AppServices& shared();
    // Installs a container before anything asked for shared() (tests).
    static void installShared(std::unique_ptr<AppServices> services);
    static bool hasShared();

    AppServices();
    explicit AppServices(Dependencies dependencies, QObject* parent = nullptr);
    ~AppServices() override;

    // Services.
    ClientManager* clientManager() const { return m_clientManager.get(); }
    CatalogManager* catalogManager() const { return m_catalogManager.get(); }
    Library& library() const { return *m_library; }
    Router& router() const { return *m_router; }
    SubmissionService* submissionService() const { return m_submissionService.get(); }
    // Null when a profile service was handed in.
    ProfileManager* profileManager() const { return m_profileManager.get(); }
    AppProfileService& profile() const { return *m_profile; }
    ProfileSyncOutbox& profileSyncOutbox() const { return *m_outbox; }
    PlaylistManager& playlistManager() const { return *m_playlistManager; }
    LumaveilEditor& lumaveilEditor() const { return *m_editor; }
    StatusOverlay& statusOverlay() const { return *m_statusOverlay; }
    OnboardingManager& onboardingManager() const { return *m_onboardingManager; }
    MainSettings& settings() const { return *m_settings; }
    PlayerManager& playerManager() const { return *m_playerManager; }
    std::uint64_t cloudUserBootstrapGeneration() const { return m_bootstrapGeneration; }

    struct PendingInterestsOwnership {
        QUuid token;
        std::set<LumaveilInterest> interests;
        UserProfileAccountSession accountSession;
    };
    const std::optional<PendingInterestsOwnership>& pendingInterestsOwnership() const { return m_pendingInterestsOwnership; }

    // Cloud user.
    virtual tovrani::Task<std::optional<QString>> loadAndReplayCurrentCloudKitUser();
    virtual tovrani::Task<> reloadCloudKitUserDataAfterAccountChange();
    // Interests and onboarding.
    virtual void completeOnboarding();
    virtual void savePendingInterests(const std::set<LumaveilInterest>& interests);
    virtual tovrani::Task<> syncPendingInterests(std::set<LumaveilInterest> interests);
    virtual tovrani::Task<> reconcileInterests(UserProfileIdentity identity);
    // Writes the demo catalog into an embedded store without a catalog (the media of the application's
    // resources), or this week's demo statistics into a store that holds the demo; other stores are
    // left alone. Throws the store's or the seed's error.
    static tovrani::Task<> seedDemoCatalogIfEmpty(std::shared_ptr<platform::CloudDatabase> database);
    // Bundled default lumaveil.
    virtual tovrani::Task<> seedBundledDefaultLumaveilLocally();
    virtual void startBundledDefaultLumaveilIfNeeded();
    virtual bool hasPlayableConfiguredItem();
    virtual bool isPlayableLibraryItem(const PlaylistItem& item);
    static int majorAppVersion(const QString& appVersion);
    virtual tovrani::Task<> seedDefaultLumaveilInProfile(UserProfileIdentity identity);
    virtual tovrani::Task<bool> defaultLumaveilExistsInCurrentCloudKitEnvironment();
    // Library deletion and pending profile sync.
    virtual tovrani::Task<> deleteLibraryItem(QString identifier, std::optional<UserProfileAccountSession> session = std::nullopt);
    virtual tovrani::Task<> syncPendingProfileChanges(UserProfileIdentity identity);
    virtual void quarantineLegacyPendingProfileState();
    // Editor results.
    // Saves the draft on the main thread (blocking a caller on another thread) and throws its failure.
    void handleCreatedDraft(const LumaveilDraft& draft, bool publish);
    virtual void observeEditorExportStatus();

Q_SIGNALS:
    // The start-up tasks ended (tests). The cloud user's bootstrap is announced once, when the start-up
    // run ends still current, else when the account-change run that outdated it does.
    void bundledDefaultSeedFinished();
    void cloudUserBootstrapFinished();

private:
    tovrani::Task<> runBundledDefaultStartUp();
    tovrani::Task<> runCloudUserBootstrap();
    void announceBootstrapEndIfCurrent(std::uint64_t token);
    tovrani::Task<> publishSaved(QString identifier);
    void setExternalIdentity(const std::optional<QString>& userRecordName);
    void track(const QString& name, const std::optional<QVariantMap>& properties = std::nullopt);
    std::set<LumaveilInterest> deviceInterests() const;
    bool hasLibraryRow(const QString& identifier, QString& error) const;

    Dependencies m_dependencies;
    std::unique_ptr<SubmissionService> m_submissionService;
    std::unique_ptr<LumaveilEditor> m_editor;
    std::unique_ptr<StatusOverlay> m_statusOverlay;
    std::unique_ptr<DataStore> m_dataStore;
    std::shared_ptr<ProfileSyncOutbox> m_outbox;
    std::unique_ptr<ProfileManager> m_profileManager;
    std::shared_ptr<AppProfileService> m_profile;
    std::shared_ptr<AppCloudService> m_cloud;
    std::unique_ptr<Library> m_library;
    struct CatalogAdapters;
    std::unique_ptr<CatalogAdapters> m_catalogAdapters;
    std::unique_ptr<CatalogManager> m_catalogManager;
    std::unique_ptr<Router> m_router;
    std::unique_ptr<ClientManager> m_clientManager;
    PlayerManager* m_playerManager = nullptr;
    std::unique_ptr<OnboardingManager> m_onboardingManager;
    PlaylistManager* m_playlistManager = nullptr;
    MainSettings* m_settings = nullptr;
    std::vector<tovrani::Cancellable> m_cancellables;
    std::uint64_t m_bootstrapGeneration = 0;
    bool m_bootstrapEndPending = false;
    std::optional<PendingInterestsOwnership> m_pendingInterestsOwnership;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // A create handed its lumaveil over to be published: its end shows the upload, not "created".
    bool m_createIsPublishing = false;
};

} // namespace lumaveil
