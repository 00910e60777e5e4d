#pragma once

#include "Lumaveil/Playback/PlayerManager.h"
#include "Lumaveil/Playback/SharedSettings.h"
#include "LumaveilKit/Aerial/AerialManager.h"
#include "LumaveilKit/Daemon/DaemonManager.h"
#include "LumaveilKit/Wallpaper/WallpaperFileMonitor.h"
#include "LumaveilWallpaper/DesiredWallpaperState.h"
#include "LumaveilWallpaper/DisplayPlayer.h"
#include "LumaveilWallpaper/PlayerModel.h"
#include "Platform/System/SleepMonitor.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace lumaveil {

// What the coordinator is made of; the shared instance uses the process's services, tests their own.
struct PlayerCoordinatorEnvironment {
    using Resolver = std::function<tovrani::Task<QUrl>(PlaylistItem)>;
    using PlayerFactory = std::function<std::unique_ptr<DisplayPlayer>(const platform::ScreenRef&, std::shared_ptr<PlayerModel>, bool)>;
    // The last argument is the cancellation of the update or validation that asks.
    using AerialReconciler = std::function<tovrani::Task<AerialReconciliationResult>(
        std::vector<CustomAerialDefinition>, AerialSelection, AerialReconcileReason, bool, bool, std::optional<QUuid>, tovrani::CancellationToken)>;

    PlayerManager* playerManager = nullptr;
    platform::ScreenProvider* screens = nullptr;
    platform::UserDefaults* suite = nullptr;
    tovrani::Clock* clock = nullptr;
    platform::SleepMonitor* sleepMonitor = nullptr;
    Resolver resolveVideoURL;
    PlayerFactory makePlayer;
    // The chosen aerial manager's validate-and-repair; chosen on first use.
    AerialReconciler reconcileAerials;
    std::function<bool()> isLegacyAerialMode;
    // The daemon manager when the daemon is used on this system.
    std::function<std::shared_ptr<DaemonManaging>()> daemonManager;
    std::function<QList<QUrl>()> monitoredWallpaperURLs;
    // Whether a resolved URL is a stand-in (the library file played while no copy could be made).
    std::function<bool(const QUrl&)> isProvisional;
    // Free bytes on the disk of the cache; a rise wakes a pending retry at once.
    std::function<qint64()> freeCacheBytes;
};

// Keeps one player per display that has something to play, in step with the stored configuration and
// the screens, and keeps the system's lock-screen aerials in step with what plays. Main thread only.
class PlayerCoordinator : public QObject {
    Q_OBJECT

public:
    static constexpr tovrani::Milliseconds observerDebounce{100};
    static constexpr tovrani::Milliseconds reconcileDelay{50};
    static constexpr tovrani::Milliseconds wallpaperUpdateDelay{1000};
    static constexpr tovrani::Milliseconds wallpaperValidationDelay{250};
    static constexpr tovrani::Milliseconds wallpaperMonitorDebounce{1000};
    // A display whose item could not be prepared is tried again after these waits (doubling up to the
    // last), and at once when the cache's disk gains space enough for the copy that did not fit (checked
    // at the interval below).
    static constexpr tovrani::Milliseconds firstRetryDelay{5000};
    static constexpr tovrani::Milliseconds longestRetryDelay{120000};
    static constexpr tovrani::Milliseconds diskCheckInterval{2000};

    using Models = std::map<QUuid, std::shared_ptr<PlayerModel>, UuidLess>;
    using Players = std::map<QUuid, std::unique_ptr<DisplayPlayer>, UuidLess>;

    explicit PlayerCoordinator(PlayerCoordinatorEnvironment environment, QObject* parent = nullptr);
    ~PlayerCoordinator() override;

    static PlayerCoordinator& shared();
    static PlayerCoordinatorEnvironment systemEnvironment();

    const Players& players() const { return m_players; }
    const Models& playerModels() const { return m_playerModels; }
    const DesiredWallpaperState& desiredWallpaperState() const { return m_desiredWallpaperState; }
    bool isReconcilingWallpaper() const { return m_isReconcilingWallpaper; }
    std::optional<QUuid> wallpaperRecoveryRequestID() const { return m_wallpaperRecoveryRequestID; }
    // Completed reconciliations (each one that adjusted the players).
    int reconcileCount() const { return m_reconcileCount; }
    // The wait before the next retry of a failed preparation; none while nothing waits for one.
    std::optional<tovrani::Milliseconds> pendingRetryDelay() const { return m_retryPending ? std::optional(m_retryDelay) : std::nullopt; }
    // Why displays show nothing or not their current item, as last reported to the app.
    const PlaybackProblems& playbackProblems() const { return m_problems; }

    // Returns false when cancelled (then nothing was published).
    tovrani::Task<bool> updatePlayerModels(tovrani::CancellationToken token);
    void scheduleReconcile();
    tovrani::Task<> reconcile(tovrani::CancellationToken token);
    void createNewPlayer(const std::shared_ptr<PlayerModel>& model);

    // Lock-screen and system wallpaper upkeep.
    void scheduleSystemWallpaperUpdate(std::vector<std::shared_ptr<PlayerModel>> models);
    tovrani::Task<> updateSystemWallpaper(std::vector<std::shared_ptr<PlayerModel>> models, tovrani::CancellationToken token);
    tovrani::Task<DesiredWallpaperState> buildDesiredWallpaperState(
        std::vector<std::shared_ptr<PlayerModel>> models, PlayerConfiguration configuration);
    void setupWallpaperMonitor();
    void scheduleWallpaperValidation(AerialReconcileReason reason);
    tovrani::Task<> validateSystemWallpaper(AerialReconcileReason reason, tovrani::CancellationToken token = {});
    // `token` reaches the aerial manager's operation, so a replaced update or validation stops there too.
    tovrani::Task<> runWallpaperReconciliation(std::vector<CustomAerialDefinition> stagedAerials, AerialSelection screenWallpapers,
        AerialReconcileReason reason, std::optional<QUuid> recoveryRequestID, QString logPrefix, tovrani::CancellationToken token = {});
    void triggerSnapshotCaptureOnAllPlayers();

    // In individual mode every model; in mirrored mode the main screen's, else the first by UUID text.
    static std::set<QUuid, UuidLess> primarySet(DisplayMode mode, const std::vector<QUuid>& modelIDs, std::optional<QUuid> mainScreenID);

Q_SIGNALS:
    void reconciled();

private:
    void setupObservers();
    std::optional<QUuid> mainScreenID() const;
    std::vector<std::shared_ptr<PlayerModel>> currentModels() const;
    bool aerialCreationEnabled() const;
    // Whether a failure to resolve the item of `key` is new (first, or with another description) and so
    // logged; remembers it until the item resolves or leaves the queues.
    bool noteFailure(const QString& key, const QString& description);
    void forgetFailuresOutside(const PlayerConfiguration& configuration);
    // After a reconciliation: reports the problems and arms or clears the retry.
    void followPreparationOutcome(PlaybackProblems problems, bool needsRetry);
    void checkDiskForRetry();

    PlayerCoordinatorEnvironment m_env;
    Models m_playerModels;
    Players m_players;
    // Cancels the work `slot` holds and schedules `work` after `delay` under a new token kept there.
    void scheduleAfterDelay(std::optional<tovrani::CancellationToken>& slot, tovrani::Milliseconds delay, const QString& label,
        std::function<tovrani::Task<>(PlayerCoordinator&, tovrani::CancellationToken)> work);

    std::optional<tovrani::CancellationToken> m_reconcileTask;
    std::optional<tovrani::CancellationToken> m_wallpaperUpdateTask;
    std::optional<tovrani::CancellationToken> m_wallpaperValidationTask;
    bool m_isReconcilingWallpaper = false;
    std::optional<AerialReconcileReason> m_pendingWallpaperValidationReason;
    std::optional<QUuid> m_wallpaperRecoveryRequestID;
    std::optional<QUuid> m_lastWallpaperPlaybackRequestID;
    // The legacy mode's helper is known to be missing: said as a warning when that begins, then quieter.
    bool m_daemonMissingWarned = false;
    DesiredWallpaperState m_desiredWallpaperState;
    std::unique_ptr<WallpaperFileMonitor> m_wallpaperMonitor;
    std::vector<tovrani::Cancellable> m_cancellables;
    int m_reconcileCount = 0;
    // The outcome of the last model update, taken over by the reconciliation that made it.
    PlaybackProblems m_updateProblems;
    bool m_updateNeedsRetry = false;
    PlaybackProblems m_problems;
    // The last logged failure of each item that failed to resolve, by what it resolves from.
    QHash<QString, QString> m_loggedFailures;
    // The items the last model update could not resolve.
    QSet<QString> m_failedInLastUpdate;
    bool m_retryPending = false;
    // The reconciliation under way was asked for by the retry.
    bool m_isRetrying = false;
    tovrani::Milliseconds m_retryDelay = firstRetryDelay;
    tovrani::TimerHandle m_retryTimer;
    tovrani::TimerHandle m_diskCheck;
    qint64 m_freeBytesAtFailure = 0;
    // The size of the largest library file played while its copy did not fit.
    qint64 m_bytesNeeded = 0;
};

} // namespace lumaveil
