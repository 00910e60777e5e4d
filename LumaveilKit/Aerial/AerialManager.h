#pragma once

#include "LumaveilKit/Aerial/AerialManifest.h"
#include "LumaveilKit/Aerial/AerialOperationGate.h"
#include "LumaveilKit/Aerial/AerialRecoveryFailureDiagnostics.h"
#include "LumaveilKit/Aerial/AerialStore.h"
#include "LumaveilKit/Aerial/AerialSystemServices.h"
#include "LumaveilKit/Aerial/ModernAerialCatalogArchive.h"
#include "LumaveilKit/Aerial/ModernAerialFileInstaller.h"
#include "LumaveilKit/Aerial/ModernAerialManifestEditor.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/System/ProcessControl.h"
#include "Platform/System/RunningApplications.h"
#include "Platform/System/SystemRoot.h"

#include "TovraniFoundation/Concurrency/CancellationToken.h"
#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace lumaveil {

struct AerialReconciliationResult {
    bool assetsChanged = false;
    bool selectionChanged = false;
    bool repaired = false;
    bool pausedForUserIntent = false;
    bool escalatedSystemSettings = false;
    QString message{};
    bool operator==(const AerialReconciliationResult&) const = default;
};

// The services a manager works with. Every member left empty takes the process's real one.
struct AerialManagerEnvironment {
    std::optional<platform::SystemRoot> systemRoot;
    std::shared_ptr<AerialWallpaperStore> wallpaperStore;
    platform::ProcessControl* processControl = nullptr;
    platform::RunningApplications* runningApplications = nullptr;
    tovrani::Clock* clock = nullptr;
    std::function<std::shared_ptr<AerialDaemonCalls>()> daemonClient;
    AerialCatalogSettings catalogSettings;
    tovrani::Milliseconds gateTimeout = AerialOperationGate::defaultTimeout;
    tovrani::Milliseconds daemonCallTimeout{30000};
    // Called whenever the diagnostic step moves (tests use it to act as the system mid-operation).
    std::function<void(AerialRecoveryFailureDiagnostics::Step)> stepObserver;
    // The folder of the defaults suites, asked for the advertised catalog archive when the aerial
    // preferences file does not exist, and for Lumaveil's shared settings suite; empty: the user's
    // (UserDefaults::defaultDirectory()).
    QString defaultsDirectory;
    // Whether Lock Screen Support is on now, asked again before a staging that keeps aerials commits;
    // empty: `enableAerialCreation` of the shared settings suite in the defaults folder.
    std::function<bool()> lockScreenSupportEnabled;
};

// Stages lumaveils as custom aerials in one of the two system aerial stores, selects them per display,
// refreshes the system's wallpaper services and repairs outside changes. Every public operation holds the
// manager's gate from start to end.
class AerialManager {
public:
    using Step = AerialRecoveryFailureDiagnostics::Step;
    using Definitions = std::vector<CustomAerialDefinition>;

    struct ModernManifestContext {
        std::optional<QString> installedSource;
        QString bundledSource;
        ModernAerialManifestEditor::CatalogDecision decision;
        QByteArray baseData;
        std::optional<QUrl> downloadedURL;
    };

    struct ModernManifestUpdate {
        QByteArray data;
        QString expectedSource;
        QString bundledSource;
        std::optional<QString> observedInstalledSource;
        std::optional<QByteArray> observedLocalData;
        bool shouldWriteSource = false;
        bool rebased = false;
        AerialIdentifierSet previousLumaveilIDs;
        AerialIdentifierSet desiredLumaveilIDs;
        std::optional<QUrl> downloadedURL;
    };

    struct CompatibilityManifest {
        QByteArray data;
        std::vector<AerialAsset> previousCustomAssets;
        // The catalog it was made from; none when it starts one.
        std::optional<QByteArray> baseData;
    };

    static constexpr const char* logFile = "LumaveilKit/AerialManager.cpp";
    static constexpr const char* agentProcessName = "WallpaperAgent";
    static constexpr const char* extensionProcessName = "WallpaperAerialsExtension";
    static constexpr tovrani::Milliseconds recoveryCooldown{60000};
    static constexpr tovrani::Milliseconds recentWriteWindow{15000};
    // The settings suite the application and the agent share (Lumaveil/Playback's SharedSettings).
    static constexpr const char* sharedSuiteName = "Z8M4Q2XK7T.group.com.tovrani.Lumaveil";
    // How long a commit waits for another process's commit to the same store.
    static constexpr tovrani::Milliseconds storeLockTimeout{60000};

    explicit AerialManager(AerialSystemMode mode, AerialManagerEnvironment environment = {});
    AerialManager(const AerialManager&) = delete;
    AerialManager& operator=(const AerialManager&) = delete;

    static AerialManager& sharedLegacy();
    static AerialManager& sharedModern();
    // The legacy manager when `forceLegacyAerials` is set or the system is older than 26.0.
    static AerialManager& managerFor(bool forceLegacyAerials);

    // Public operations.
    tovrani::Task<bool> setCustomAerials(Definitions definitions, tovrani::CancellationToken token = {});
    tovrani::Task<bool> stageCustomAerials(Definitions definitions, tovrani::CancellationToken token = {});
    tovrani::Task<AerialReconciliationResult> selectCustomAerials(
        AerialSelection selection, bool allowSystemSettingsEscalation, tovrani::CancellationToken token = {});
    tovrani::Task<AerialReconciliationResult> validateAndRepair(Definitions stagedAerials, AerialSelection screenWallpapers,
        AerialReconcileReason reason, bool playbackActive, bool lockScreenEnabled, std::optional<QUuid> recoveryRequestID,
        tovrani::CancellationToken token = {});
    QList<QUrl> monitoredWallpaperURLs() const;

    // Identity and text forms.
    AerialAsset modernCustomAsset(const CustomAerialDefinition& definition, std::int64_t preferredOrder) const;
    void writeServiceRefreshMarker(const QString& text);

    // State.
    AerialSystemMode mode() const { return m_mode; }
    const AerialStorePaths& paths() const { return m_paths; }
    const platform::SystemRoot& systemRoot() const { return m_systemRoot; }
    tovrani::Clock& clock() const { return *m_clock; }
    AerialWallpaperStore& wallpaperStore() const { return *m_wallpaperStore; }
    AerialOperationGate& operationGate() { return m_operationGate; }
    Step diagnosticStep() const { return m_diagnosticStep; }
    const AerialRepairBudget& repairBudget() const { return m_repairBudget; }
    bool ambiguousRepairAttempted() const { return m_ambiguousRepairAttempted; }
    std::optional<QDateTime> lastWallpaperWriteDate() const { return m_lastWallpaperWriteDate; }
    const ModernAerialCatalogRecovery& modernCatalogRecovery() const { return m_modernCatalogRecovery; }
    // The running system is 27.0.0 or later (read at every use).
    bool isModernSystem() const;
    void throwIfCancelled() const { m_token.throwIfCancelled(); }
    // Lock Screen Support as the settings say now (see AerialManagerEnvironment).
    bool isLockScreenSupportEnabled() const;
    // The store lock of `folder` (AerialStoreLock), within storeLockTimeout and this operation's token.
    tovrani::Task<AerialStoreLock> lockStore(QString folder) const;

    // Staging checks and legacy staging.
    AerialIdentifierSet currentManifestAerialIDs() const;
    bool areAerialAssetsStaged(const Definitions& definitions, const QString& manifestPath, bool isModern) const;
    std::pair<QString, QString> stagedMediaURLs(const QString& lumaveilId) const;
    // An empty `markerPath` stages without a marker and without the service refresh.
    tovrani::Task<bool> stageCompatibilityAssets(Definitions definitions, QString manifestPath, QString markerPath);
    bool isWorldWritable(const QString& path) const;
    bool hasLegacyWritePermissions() const;
    // Gives this user's own folders and catalog of the legacy store the modes the helper would (0755, 0644),
    // so that only entries of another owner need the helper.
    void setOwnLegacyModes() const;
    tovrani::Task<bool> requestLegacyPermissionRepair();
    // The helper daemon is connected, as AerialDaemonCalls::ping() answers it within the call deadline
    // (false without a client).
    tovrani::Task<bool> isHelperReachable();
    CompatibilityManifest prepareCompatibilityManifest(const Definitions& definitions, const QString& manifestPath) const;

    // Modern staging.
    tovrani::Task<bool> stageCustomAerialsModernHardened(Definitions definitions);
    tovrani::Task<bool> stageCustomAerialsModernCompatibility(Definitions definitions);
    void clearServiceRefreshMarker();
    void cleanupModernAerialFiles(const AerialIdentifierSet& identifiers);

    // Trusted generation, rebase and recovery.
    std::optional<QUrl> systemRemoteResourceURL() const;
    // The advertised archive URL as the system wrote it.
    std::optional<QString> systemRemoteResourceText() const;
    bool shouldUseHardenedModernStaging() const;
    ModernManifestContext makeModernManifestContext(
        const std::optional<QByteArray>& localData, const std::optional<QByteArray>& downloadedData, const std::optional<QUrl>& downloadedURL) const;
    tovrani::Task<ModernManifestUpdate> prepareModernManifestUpdate(Definitions definitions);

    // Media guard and commit.
    std::vector<ModernAerialFileInstaller::PreparedReplacement> prepareModernMediaReplacements(const Definitions& definitions);
    void verifyModernCatalogUnchanged(const ModernManifestUpdate& update) const;
    void commitModernManifestUpdate(const ModernManifestUpdate& update);

    // Service refresh and process control.
    tovrani::Task<> refreshServicesForStagedAssets();
    tovrani::Task<> refreshLegacyStagedAssets();
    // The refresh of this manager's store: through the helper daemon (legacy) or the wallpaper processes (modern).
    tovrani::Task<> refreshStagedAssets();
    // Finishes the refresh that an asset refresh marker left by an earlier staging still owes, then removes
    // the marker. False when there is no marker.
    tovrani::Task<bool> completePendingAssetRefresh(QString markerPath);
    void killProcess(const QString& name);
    std::set<int> processIdentifiers(const QString& name) const;
    tovrani::Task<> waitForProcessExit(std::set<int> identifiers, QString name, tovrani::Milliseconds timeout);
    tovrani::Task<int> waitForProcessRelaunch(QString name, std::set<int> excluding, tovrani::Milliseconds timeout);
    tovrani::Task<> restartWallpaperServices(bool includingAerialsExtension);

    // Repair budget.
    QString repairSignature(const AerialSelection& screenWallpapers, const AerialIdentifierSet& knownLumaveilIDs) const;
    bool registerRepairAttempt(
        const AerialSelection& screenWallpapers, const AerialIdentifierSet& knownLumaveilIDs, const std::optional<QUuid>& recoveryRequestID);

private:
    template <typename T>
    tovrani::Task<T> runGated(tovrani::CancellationToken token, std::function<tovrani::Task<T>()> body);

    tovrani::Task<bool> setCustomAerialsUnlocked(Definitions definitions);
    tovrani::Task<bool> stageCustomAerialsUnlocked(Definitions definitions);
    tovrani::Task<bool> stageLegacyAerials(Definitions definitions);
    tovrani::Task<AerialReconciliationResult> selectCustomAerialsUnlocked(AerialSelection selection, bool allowEscalation);
    tovrani::Task<> writeSelectionAndRefresh(AerialSelection selection);
    // After a write or reset: the full restart on 27 and later, a stop of the agent before.
    tovrani::Task<> refreshServicesAfterSelectionChange();
    tovrani::Task<AerialReconciliationResult> validateAndRepairUnlocked(Definitions stagedAerials, AerialSelection screenWallpapers,
        AerialReconcileReason reason, bool playbackActive, bool lockScreenEnabled, std::optional<QUuid> recoveryRequestID);
    tovrani::Task<AerialReconciliationResult> repairExternalWallpaperChange(Definitions stagedAerials, AerialSelection screenWallpapers,
        AerialIdentifierSet knownLumaveilIDs, AerialReconcileReason reason, WallpaperExternalChangeClassification classification, QString message,
        std::optional<QUuid> recoveryRequestID);
    tovrani::Task<ModernManifestContext> recoverModernCatalog(std::exception_ptr contextError, std::optional<QByteArray> observedLocalData);
    tovrani::Task<bool> callDaemon(bool killIdleassetsd);
    void recordRecoveryFailure(const std::exception& error);
    bool isSystemSettingsRunning() const;
    static bool isSystemSettings(const platform::RunningApplication& application);
    void terminateSystemSettings();
    void setDiagnosticStep(Step step);
    tovrani::Task<> sleep(tovrani::Milliseconds delay);
    bool recentWrite() const;
    std::optional<QString> extensionSource() const;
    QString extensionSourceOrThrow() const;
    bool stagedCopyIsCurrent(const QString& sourcePath, const QString& stagedPath) const;
    QStringList legacyWritePermissionPaths() const;

    AerialSystemMode m_mode;
    platform::SystemRoot m_systemRoot;
    AerialStorePaths m_paths;
    std::shared_ptr<AerialWallpaperStore> m_wallpaperStore;
    platform::ProcessControl* m_processControl;
    platform::RunningApplications* m_runningApplications;
    tovrani::Clock* m_clock;
    std::function<std::shared_ptr<AerialDaemonCalls>()> m_daemonClient;
    AerialCatalogSettings m_catalogSettings;
    tovrani::Milliseconds m_gateTimeout;
    tovrani::Milliseconds m_daemonCallTimeout;
    std::function<void(Step)> m_stepObserver;
    QString m_defaultsDirectory;
    std::function<bool()> m_lockScreenSupportEnabled;
    mutable std::unique_ptr<platform::UserDefaults> m_sharedSuite;

    AerialOperationGate m_operationGate;
    std::optional<QDateTime> m_lastWallpaperWriteDate;
    bool m_ambiguousRepairAttempted = false;
    AerialRepairBudget m_repairBudget;
    ModernAerialCatalogRecovery m_modernCatalogRecovery;
    Step m_diagnosticStep = Step::validation;
    tovrani::CancellationToken m_token;
};

} // namespace lumaveil
