/*
 * Keeps one player for each display that has something to play, in step with the stored
 * configuration and the connected screens. Observers only schedule a reconciliation; that resolves
 * queue items to files, updates the models, then creates, destroys and re-ranks players. A
 * finished reconciliation schedules the slower lock-screen update and arranges a retry when an
 * item could not be prepared. Delayed work is held in slots, where a newer request cancels the
 * older one, so coroutines check their token after waiting before they commit results. The last
 * desired lock-screen state is kept so that changed files can be repaired.
 */
#include "LumaveilWallpaper/PlayerCoordinator.h"

#include "LumaveilWallpaper/AgentText.h"
#include "LumaveilWallpaper/CacheManager.h"
#include "LumaveilWallpaper/DaemonCoordinator.h"
#include "LumaveilWallpaper/LumaveilPlayer.h"
#include "Lumaveil/Playback/SharedSettings.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Error.h"

#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <utility>

namespace lumaveil {

namespace {

// Must use the same name and default as the helper in LumaveilPlayer.cpp, since the coordinator
// and the players both act on this setting.
platform::DefaultsKey<bool> aerialCreationKey(platform::UserDefaults& suite)
{
    return platform::DefaultsKey<bool>(QStringLiteral("enableAerialCreation"), true, suite);
}

// What an item resolves from: items equal in these resolve alike.
QString resolutionKey(const PlaylistItem& item)
{
    // The line breaks keep neighbouring fields apart: without them "ab" followed by "c" would give
    // the same key as "a" followed by "bc". A missing checksum counts the same as an empty one.
    return item.lumaveilId + QLatin1Char('\n') + item.url.toString() + QLatin1Char('\n') + item.appVersion + QLatin1Char('\n')
           + item.checksum.value_or(QString());
}

} // namespace

PlayerCoordinator& PlayerCoordinator::shared()
{
    // Allocated once and not deleted, so the destructor does not run for the shared instance at
    // exit.
    static PlayerCoordinator* instance = new PlayerCoordinator(systemEnvironment());
    return *instance;
}

PlayerCoordinatorEnvironment PlayerCoordinator::systemEnvironment()
{
    PlayerCoordinatorEnvironment env;
    env.playerManager = &PlayerManager::shared();
    env.screens = &platform::ScreenProvider::system();
    env.suite = &SharedSettings::suite();
    env.clock = &tovrani::Clock::system();
    env.sleepMonitor = &platform::SleepMonitor::system();
    env.resolveVideoURL = [](PlaylistItem item) -> tovrani::Task<QUrl> { co_return co_await CacheManager::shared().cachedURL(item); };
    env.makePlayer = [](const platform::ScreenRef& screen, std::shared_ptr<PlayerModel> model, bool isPrimary) -> std::unique_ptr<DisplayPlayer> {
        return std::make_unique<LumaveilPlayer>(screen, std::move(model), isPrimary, LumaveilPlayer::systemEnvironment());
    };
    // The aerial manager is chosen once, on first use, and kept.
    auto chosen = std::make_shared<AerialManager*>(nullptr);
    // The three callbacks below share this choice, so reconciling, the mode test and the watched
    // files concern the same manager. Once it is made, a later change of the setting has no effect
    // on this environment.
    auto manager = [chosen]() -> AerialManager& {
        if (!*chosen)
            *chosen = &AerialManager::managerFor(SharedSettings::forceLegacyAerials().value());
        return **chosen;
    };
    env.reconcileAerials = [manager](std::vector<CustomAerialDefinition> staged, AerialSelection selection, AerialReconcileReason reason,
                               bool playbackActive, bool lockScreenEnabled, std::optional<QUuid> recovery,
                               tovrani::CancellationToken token) -> tovrani::Task<AerialReconciliationResult> {
        co_return co_await manager().validateAndRepair(
            std::move(staged), std::move(selection), reason, playbackActive, lockScreenEnabled, recovery, token);
    };
    env.isLegacyAerialMode = [manager] { return manager().mode() == AerialSystemMode::legacy; };
    env.daemonManager = [] { return DaemonCoordinator::shared().daemonManager(); };
    env.monitoredWallpaperURLs = [manager] { return manager().monitoredWallpaperURLs(); };
    // A resolved file outside the cache can be played, but updatePlayerModels treats it as
    // temporary and keeps asking for a retry.
    env.isProvisional = [](const QUrl& url) { return !CacheManager::shared().isCacheFile(url); };
    env.freeCacheBytes = [] { return QStorageInfo(CacheManager::shared().cacheDirectory()).bytesAvailable(); };
    return env;
}

PlayerCoordinator::PlayerCoordinator(PlayerCoordinatorEnvironment environment, QObject* parent) : QObject(parent), m_env(std::move(environment))
{
    tovrani::registerLogEmoji(QStringLiteral("📺"));
    setupObservers();
    setupWallpaperMonitor();
}

PlayerCoordinator::~PlayerCoordinator()
{
    // Delayed work is cancelled first and the subscriptions go next, so that nothing new is
    // scheduled while the players are torn down.
    for (auto* task : {&m_reconcileTask, &m_wallpaperUpdateTask, &m_wallpaperValidationTask}) {
        if (*task)
            (*task)->cancel();
    }
    m_cancellables.clear();
    for (auto& [id, player] : m_players)
        player->destroy();
}

std::optional<QUuid> PlayerCoordinator::mainScreenID() const
{
    const platform::ScreenRef main = m_env.screens->mainScreen();
    return main ? main->uuid() : std::nullopt;
}

std::vector<std::shared_ptr<PlayerModel>> PlayerCoordinator::currentModels() const
{
    std::vector<std::shared_ptr<PlayerModel>> models;
    for (const auto& [id, model] : m_playerModels)
        models.push_back(model);
    return models;
}

bool PlayerCoordinator::aerialCreationEnabled() const
{
    return aerialCreationKey(*m_env.suite).value();
}

// Chooses which displays may advance a queue. In individual mode each display has its own queue,
// so all are primary. In mirrored mode one queue is shared and a single display moves it: the main
// screen if it has a model, otherwise the one whose UUID text sorts first, which gives the same
// answer whatever order the ids come in.
std::set<QUuid, UuidLess> PlayerCoordinator::primarySet(DisplayMode mode, const std::vector<QUuid>& modelIDs, std::optional<QUuid> mainScreenID)
{
    if (mode == DisplayMode::individual)
        return std::set<QUuid, UuidLess>(modelIDs.begin(), modelIDs.end());
    if (mainScreenID && std::find(modelIDs.begin(), modelIDs.end(), *mainScreenID) != modelIDs.end())
        return {*mainScreenID};
    if (modelIDs.empty())
        return {};
    return {*std::min_element(
        modelIDs.begin(), modelIDs.end(), [](const QUuid& a, const QUuid& b) { return AgentText::uuidText(a) < AgentText::uuidText(b); })};
}

// Gathers its results in locals and commits them after the last wait, so a cancelled pass returns
// false and leaves the models and the retry data of the previous one in place. The record of
// logged failures is the exception and is updated along the way.
tovrani::Task<bool> PlayerCoordinator::updatePlayerModels(tovrani::CancellationToken token)
{
    const PlayerConfiguration configuration = m_env.playerManager->configuration().value();
    const QList<platform::ScreenRef> screens = MirroredPlayerItem::uniqueScreens(m_env.screens->screens());
    struct Found {
        platform::ScreenRef screen;
        QUuid id;
        PlaylistItem item;
        QUrl resolved;
        bool isDisabled = false;
    };
    std::vector<Found> found;
    PlaybackProblems problems;
    bool needsRetry = false;
    qint64 bytesNeeded = 0;
    QHash<QString, QUrl> resolvedInPass;
    // Each failed item's problem text, by resolution key.
    QHash<QString, QString> failedInPass;
    for (const platform::ScreenRef& screen : screens) {
        // The UUID is read without a check, so uniqueScreens has to return only screens that have
        // one.
        const QUuid id = *screen->uuid();
        const PlayerQueue* queue = nullptr;
        if (configuration.mode == DisplayMode::mirrored) {
            queue = &configuration.mirrored;
        } else if (auto it = configuration.individual.find(id); it != configuration.individual.end()) {
            queue = &it->second;
        }
        // A display with no queue, an empty queue or an index out of range gets no model, and
        // reconcile then removes its player. Past this point the count is at least 1, which the
        // modulo below needs.
        if (!queue || queue->index < 0 || queue->index >= std::int64_t(queue->items.size()))
            continue;
        // An item that cannot be prepared is passed over for the next one of the queue that can. An item
        // is resolved once a pass, however many displays' queues reach it.
        const size_t count = queue->items.size();
        PlaylistItem item;
        std::optional<QUrl> resolved;
        QString problem;
        // The search starts at the current index and wraps round once. With 4 items and index 2 it
        // tries 2, 3, 0 and 1, and stops at the first that resolves.
        for (size_t step = 0; step < count && !resolved; ++step) {
            const PlaylistItem candidate = queue->items[(size_t(queue->index) + step) % count];
            const QString key = resolutionKey(candidate);
            if (const auto done = resolvedInPass.constFind(key); done != resolvedInPass.constEnd()) {
                resolved = *done;
                item = candidate;
                continue;
            }
            // An item that already failed in this pass is not tried again for another display.
            // Only a failure at step 0, the item the queue really points to, becomes the display's
            // problem text; later ones merely ask for a retry.
            if (const auto failed = failedInPass.constFind(key); failed != failedInPass.constEnd()) {
                if (step == 0)
                    problem = *failed;
                needsRetry = true;
                continue;
            }
            try {
                auto resolving = m_env.resolveVideoURL(candidate);
                resolved = co_await std::move(resolving);
                item = candidate;
                resolvedInPass.insert(key, *resolved);
                // Forgetting the old failure means that a later one for the same item is logged
                // again.
                m_loggedFailures.remove(key);
            } catch (const std::exception& error) {
                const QString description = AgentText::describe(error);
                if (noteFailure(key, description))
                    tovrani::logError(QStringLiteral("Failed to resolve cache URL for ") + candidate.title + QStringLiteral(": ") + description);
                const QString itemProblem = AgentText::preparationProblem(candidate.title, error);
                failedInPass.insert(key, itemProblem);
                if (step == 0)
                    problem = itemProblem;
                needsRetry = true;
            }
            // Resolving can take long enough for a newer request to replace this pass, so the
            // token is tested after each attempt.
            if (token.isCancelled())
                co_return false;
        }
        // Both conditions hold when the current item failed and a later one was found, so the text
        // names the failure and then its substitute.
        if (resolved && !problem.isEmpty())
            problem += QStringLiteral(" Playing \u201C%1\u201D instead.").arg(item.title);
        if (!problem.isEmpty())
            problems[AgentText::uuidText(id)] = problem;
        // A temporary file plays now but still calls for a retry. The largest such file sets the
        // space to wait for: with files of 300 MB and 800 MB it is 800 MB. Items that failed
        // outright add nothing to this figure.
        if (resolved && m_env.isProvisional && m_env.isProvisional(*resolved)) {
            needsRetry = true;
            bytesNeeded = std::max(bytesNeeded, QFileInfo(resolved->toLocalFile()).size());
        }
        if (!resolved)
            continue;
        found.push_back({screen, id, item, *resolved, configuration.mode == DisplayMode::individual && queue->isDisabled});
    }
    if (token.isCancelled())
        co_return false;
    Models models;
    for (const Found& f : found) {
        std::shared_ptr<PlayerModel> model;
        // A known display keeps its model object, because its player is subscribed to that object
        // and would not hear from a new one. The fields are assigned with no wait in between, so
        // work the player has queued runs after all of them are set.
        if (auto it = m_playerModels.find(f.id); it != m_playerModels.end()) {
            model = it->second;
            model->screenFrame = f.screen->geometry();
            model->originalContent = f.item;
            model->resolvedVideoURL = f.resolved;
            model->resolvedThumbnailURL = f.item.thumbnailUrl;
            model->globalPlaybackState = configuration.playbackState;
            model->isIndividuallyDisabled = f.isDisabled;
        } else {
            model = std::make_shared<PlayerModel>(
                f.id, f.screen->name(), f.screen->geometry(), f.item, f.resolved, f.item.thumbnailUrl, configuration.playbackState, f.isDisabled);
        }
        models.emplace(f.id, model);
    }
    // Displays that were passed over above vanish from the map here, which is how reconcile
    // recognises stale players.
    m_playerModels = std::move(models);
    m_failedInLastUpdate = QSet<QString>(failedInPass.keyBegin(), failedInPass.keyEnd());
    forgetFailuresOutside(configuration);
    m_updateProblems = std::move(problems);
    m_updateNeedsRetry = needsRetry;
    m_bytesNeeded = bytesNeeded;
    co_return true;
}

// Tells the caller whether to log. A key not seen before, or one failing with a different
// description, gives true; the same failure repeated on each retry gives false.
bool PlayerCoordinator::noteFailure(const QString& key, const QString& description)
{
    const auto known = m_loggedFailures.constFind(key);
    if (known != m_loggedFailures.constEnd() && *known == description)
        return false;
    m_loggedFailures.insert(key, description);
    return true;
}

// Drops records of items that are in no queue any more, so the table does not grow with old items.
// The queues of both modes count, including the mode not in use, and an item that is removed and
// queued again is logged afresh.
void PlayerCoordinator::forgetFailuresOutside(const PlayerConfiguration& configuration)
{
    if (m_loggedFailures.isEmpty())
        return;
    QSet<QString> queued;
    auto add = [&queued](const PlayerQueue& queue) {
        for (const PlaylistItem& item : queue.items)
            queued.insert(resolutionKey(item));
    };
    add(configuration.mirrored);
    for (const auto& [id, queue] : configuration.individual)
        add(queue);
    m_loggedFailures.removeIf([&queued](QHash<QString, QString>::iterator entry) { return !queued.contains(entry.key()); });
}

// Publishes the problem texts when they change and runs the retry cycle. An unchanged outcome
// writes nothing, and a pass with nothing left to retry stops both timers and puts the delay back
// to its first value.
void PlayerCoordinator::followPreparationOutcome(PlaybackProblems problems, bool needsRetry)
{
    if (problems != m_problems) {
        m_problems = problems;
        if (m_env.suite) {
            const PlaybackProblemsKey key = SharedSettings::makePlaybackProblemsKey(*m_env.suite);
            if (key.value() != problems)
                key.set(problems);
        }
    }
    if (!needsRetry) {
        m_isRetrying = false;
        if (m_retryPending)
            tovrani::logInfo(QStringLiteral("Every display's item is prepared"));
        m_retryPending = false;
        m_retryDelay = firstRetryDelay;
        m_retryTimer.cancel();
        m_diskCheck.cancel();
        return;
    }
    // Reads the mark and clears it in one step, so it describes just the pass that has finished.
    // It separates a retry that failed again, which lengthens the delay, from a reconciliation
    // started by some other event, which must not push the pending retry back.
    const bool wasRetry = std::exchange(m_isRetrying, false);
    // Another reconciliation meanwhile leaves the pending retry as it is.
    if (m_retryPending && !wasRetry)
        return;
    // Each retry that still fails waits twice as long, up to the longest wait.
    const tovrani::Milliseconds delay = m_retryPending ? std::min(m_retryDelay * 2, longestRetryDelay) : firstRetryDelay;
    m_retryPending = true;
    m_retryDelay = delay;
    tovrani::logInfo(QStringLiteral("A display's item could not be prepared; retrying in %1 s").arg(delay.count() / 1000.0));
    // The free space now is the baseline against which checkDiskForRetry measures a gain.
    m_freeBytesAtFailure = m_env.freeCacheBytes ? m_env.freeCacheBytes() : 0;
    QPointer<PlayerCoordinator> self(this);
    m_retryTimer.cancel();
    m_retryTimer = m_env.clock->schedule(delay, [self] {
        if (!self)
            return;
        // The mark is set before scheduling so that followPreparationOutcome can tell that this
        // reconciliation was the retry.
        self->m_isRetrying = true;
        self->scheduleReconcile();
    });
    m_diskCheck.cancel();
    if (m_env.freeCacheBytes)
        m_diskCheck = m_env.clock->schedule(diskCheckInterval, [self] {
            if (self)
                self->checkDiskForRetry();
        });
}

// Looks at the disk between retries, so that freed space brings the next attempt forward instead
// of leaving it to a long delay. It goes on rescheduling itself until it starts a retry or finds
// none pending.
void PlayerCoordinator::checkDiskForRetry()
{
    if (!m_retryPending || !m_env.freeCacheBytes)
        return;
    // Space that came back, and enough for the largest copy that did not fit (a disk whose free space
    // only wavers below that does not start copy after copy).
    const qint64 free = m_env.freeCacheBytes();
    // Suppose 100 MB were free at the failure and 800 MB are needed. A reading of 500 MB is a gain
    // but too little; 900 MB passes both tests. The timer is then cancelled so that the same retry
    // does not run twice.
    if (free > m_freeBytesAtFailure && free >= m_bytesNeeded) {
        tovrani::logInfo(QStringLiteral("The cache's disk gained space; retrying now"));
        m_retryTimer.cancel();
        m_isRetrying = true;
        scheduleReconcile();
        return;
    }
    // The baseline only moves down. If it was 900 MB with 800 MB needed, and free space drops to
    // 700 MB and returns to 850 MB, the gain is measured from 700 and the retry starts.
    m_freeBytesAtFailure = std::min(m_freeBytesAtFailure, free);
    QPointer<PlayerCoordinator> self(this);
    m_diskCheck = m_env.clock->schedule(diskCheckInterval, [self] {
        if (self)
            self->checkDiskForRetry();
    });
}

namespace {

// After `delay` on the clock runs `work` unless its token was cancelled meanwhile or the coordinator is gone.
tovrani::Task<> runAfterDelay(QPointer<PlayerCoordinator> self, tovrani::Clock* clock, tovrani::Milliseconds delay, tovrani::CancellationToken token,
    std::function<tovrani::Task<>(PlayerCoordinator&, tovrani::CancellationToken)> work)
{
    // The parameters are taken by value because the coroutine outlives the call that started it.
    // The work function in particular must stay in this frame, as the task it returns may still
    // use its captures.
    try {
        auto pause = tovrani::sleep(*clock, delay, token);
        co_await std::move(pause);
    } catch (const tovrani::CancellationError&) {
        co_return;
    }
    // Cancellation or destruction can also come after the sleep has ended but before the coroutine
    // resumes, where no exception reports it.
    if (token.isCancelled() || !self)
        co_return;
    auto running = work(*self, token);
    co_await std::move(running);
}

} // namespace

// Replaces whatever the slot held and starts the delay over. A burst of calls therefore leads to
// one run, counted from the last call. Work that has passed its delay is cancelled as well, but it
// stops only where it next tests its token.
void PlayerCoordinator::scheduleAfterDelay(std::optional<tovrani::CancellationToken>& slot, tovrani::Milliseconds delay, const QString& label,
    std::function<tovrani::Task<>(PlayerCoordinator&, tovrani::CancellationToken)> work)
{
    if (slot)
        slot->cancel();
    tovrani::CancellationToken token;
    // The slot keeps a copy of the token handed to the task, which lets the next call or the
    // destructor cancel it.
    slot = token;
    tovrani::spawn(runAfterDelay(QPointer<PlayerCoordinator>(this), m_env.clock, delay, token, std::move(work)), label);
}

void PlayerCoordinator::scheduleReconcile()
{
    scheduleAfterDelay(m_reconcileTask, reconcileDelay, QStringLiteral("Reconcile"),
        [](PlayerCoordinator& coordinator, tovrani::CancellationToken token) { return coordinator.reconcile(token); });
}

// Brings the players in line with freshly built models. A cancelled or superseded pass leaves
// before it touches a player, and after that point there is no further wait, so the steps below
// run without interruption.
tovrani::Task<> PlayerCoordinator::reconcile(tovrani::CancellationToken token)
{
    const bool updated = co_await updatePlayerModels(token);
    if (!updated || token.isCancelled())
        co_return;
    tovrani::logInfo(QStringLiteral("Reconciling with %1 player models").arg(m_playerModels.size()));

    // Stale ids are collected first, because erasing from the map while looping over it would
    // invalidate the loop's iterator.
    std::vector<QUuid> stale;
    for (const auto& [id, player] : m_players) {
        if (!m_playerModels.count(id))
            stale.push_back(id);
    }
    for (const QUuid& id : stale) {
        auto it = m_players.find(id);
        if (it == m_players.end())
            continue;
        tovrani::logInfo(QStringLiteral("🗑️ Destroying player for screen ") + AgentText::uuidText(id));
        it->second->destroy();
        m_players.erase(it);
    }
    for (const auto& [id, model] : m_playerModels) {
        if (!m_players.count(id))
            createNewPlayer(model);
    }

    std::vector<QUuid> ids;
    for (const auto& [id, model] : m_playerModels)
        ids.push_back(id);
    // Ranks are worked out after players have been added and removed. If the main screen goes away
    // in mirrored mode, one of the remaining players takes over here and begins to advance the
    // shared queue.
    const auto primaries = primarySet(m_env.playerManager->configuration().value().mode, ids, mainScreenID());
    const QList<platform::ScreenRef> screens = m_env.screens->screens();
    for (auto& [id, player] : m_players) {
        const bool shouldBePrimary = primaries.count(id) > 0;
        // The order matters: scheduleAdvanceTimer reads the player's own flag, so the flag has to
        // be set before it. Players whose rank is unchanged are left alone, which keeps their
        // timers and loop counts running.
        if (!player->isDestroyed() && player->isPrimary() != shouldBePrimary) {
            player->setIsPrimary(shouldBePrimary);
            player->setViewPrimary(shouldBePrimary);
            player->scheduleAdvanceTimer();
        }
        // The call is made on each pass, even for a screen that did not change, so the player also
        // re-checks its visibility and occlusion.
        for (const platform::ScreenRef& screen : screens) {
            if (screen->uuid() == id) {
                player->updateScreen(screen);
                break;
            }
        }
    }
    scheduleSystemWallpaperUpdate(currentModels());
    followPreparationOutcome(m_updateProblems, m_updateNeedsRetry);
    tovrani::logInfo(QStringLiteral("Reconciliation complete - %1 active players").arg(m_players.size()));
    ++m_reconcileCount;
    Q_EMIT reconciled();
}

// The screen is looked up again by UUID, since the model does not hold it. If it has gone
// meanwhile no player is made, and a later reconciliation tries again as long as the model
// remains.
void PlayerCoordinator::createNewPlayer(const std::shared_ptr<PlayerModel>& model)
{
    tovrani::logInfo(QStringLiteral("🆕 Creating player for ") + model->screenName);
    platform::ScreenRef screen;
    for (const platform::ScreenRef& candidate : m_env.screens->screens()) {
        if (candidate->uuid() == model->id) {
            screen = candidate;
            break;
        }
    }
    if (!screen)
        return;
    std::vector<QUuid> ids;
    for (const auto& [id, m] : m_playerModels)
        ids.push_back(id);
    // The rank is given to the constructor so that the loop in reconcile finds no difference for a
    // new player and does not restart it.
    const bool isPrimary = primarySet(m_env.playerManager->configuration().value().mode, ids, mainScreenID()).count(model->id) > 0;
    m_players[model->id] = m_env.makePlayer(screen, model, isPrimary);
    tovrani::logInfo(QStringLiteral("✅ Created player for ") + model->screenName + QStringLiteral(", isPrimary=") + AgentText::boolText(isPrimary));
}

// Connects the sources of change to scheduleReconcile. The callbacks hold a guarded pointer or are
// bound to this object, so they do nothing once the coordinator is gone.
void PlayerCoordinator::setupObservers()
{
    QPointer<PlayerCoordinator> self(this);
    // Configuration and arrangement changes, merged and debounced.
    auto pendingText = std::make_shared<QString>();
    // Two subscriptions share this debouncer and text, so a configuration change that also alters
    // the arrangement leads to one reconciliation. The log shows only the last event of a burst.
    auto debouncer = std::make_shared<tovrani::Debouncer>(
        observerDebounce,
        [self, pendingText] {
            if (!self)
                return;
            tovrani::logInfo(*pendingText);
            self->scheduleReconcile();
        },
        *m_env.clock);
    m_cancellables.push_back(m_env.playerManager->configuration().publisher().sink([pendingText, debouncer](const PlayerConfiguration& c) {
        *pendingText =
            QStringLiteral("⚙️ Config changed: mode=") + DisplayModes::caseName(c.mode) + QStringLiteral(", state=") + rawValue(c.playbackState);
        debouncer->trigger();
    }));
    m_cancellables.push_back(m_env.playerManager->current().publisher().sink([pendingText, debouncer](const PlayerArrangement& a) {
        *pendingText = QStringLiteral("🔄 Arrangement changed: %1 items").arg(a.items().size());
        debouncer->trigger();
    }));

    m_cancellables.push_back(m_env.screens->screenParametersDidChange().debounce(observerDebounce, *m_env.clock).sink([self](const tovrani::Void&) {
        if (!self)
            return;
        tovrani::logInfo(QStringLiteral("🖥️ Screen parameters changed"));
        self->scheduleReconcile();
    }));

    // Waking skips the debounce but still goes through the delay of scheduleReconcile, where it
    // merges with other requests.
    if (m_env.sleepMonitor) {
        auto connection = connect(m_env.sleepMonitor, &platform::SleepMonitor::didWake, this, [this] { scheduleReconcile(); });
        m_cancellables.emplace_back([connection] { QObject::disconnect(connection); });
    }

    m_cancellables.push_back(aerialCreationKey(*m_env.suite).changes(true).removeDuplicates().sink([self](const platform::KeyChange<bool>& change) {
        if (!self)
            return;
        tovrani::logInfo(QStringLiteral("Aerial creation setting changed: ") + AgentText::boolText(change.oldValue) + QStringLiteral(" -> ")
                         + AgentText::boolText(change.newValue));
        // Turning support off makes the players capture a frame, which their snapshot observers
        // then set as the desktop picture, as they now read the setting as off. Turning it on
        // creates a new recovery id, so an update still in progress under the old id is discarded.
        // Equal old and new values do nothing.
        if (change.oldValue && !change.newValue) {
            tovrani::logInfo(QStringLiteral("Aerial creation turned off - triggering snapshot capture on all players"));
            self->triggerSnapshotCaptureOnAllPlayers();
        } else if (!change.oldValue && change.newValue) {
            tovrani::logInfo(QStringLiteral("Aerial creation turned on - scheduling wallpaper update"));
            self->m_wallpaperRecoveryRequestID = QUuid::createUuid();
            self->scheduleSystemWallpaperUpdate(self->currentModels());
        }
    }));

    // The disabled flag applies at once, without waiting for the reconciliation.
    m_cancellables.push_back(m_env.playerManager->configuration().publisher().sink([self](const PlayerConfiguration& c) {
        if (!self || c.mode == DisplayMode::mirrored)
            return;
        // Writing the model's flag is enough, since the display's player subscribes to it. A
        // display without a queue counts as enabled, and models whose flag already matches are
        // skipped.
        for (auto& [id, model] : self->m_playerModels) {
            auto queue = c.individual.find(id);
            const bool wanted = queue != c.individual.end() && queue->second.isDisabled;
            if (wanted != model->isIndividuallyDisabled.value()) {
                tovrani::logInfo(QStringLiteral("🚫 Fast-path: updating isDisabled=") + AgentText::boolText(wanted) + QStringLiteral(" for screen ")
                                 + AgentText::uuidText(id));
                model->isIndividuallyDisabled = wanted;
            }
        }
    }));

    scheduleReconcile();
}

// MARK: - Lock-screen and system wallpaper upkeep

void PlayerCoordinator::scheduleSystemWallpaperUpdate(std::vector<std::shared_ptr<PlayerModel>> models)
{
    // The list of models is captured now, so the update works on the displays of the
    // reconciliation that asked for it, although it runs after the delay.
    scheduleAfterDelay(m_wallpaperUpdateTask, wallpaperUpdateDelay, QStringLiteral("Wallpaper update"),
        [models = std::move(models)](
            PlayerCoordinator& coordinator, tovrani::CancellationToken token) { return coordinator.updateSystemWallpaper(models, token); });
}

// Works out which videos the lock screen should have and passes them to the aerial manager. It
// does nothing while support is off, and it abandons its result if the inputs change while files
// are being resolved.
tovrani::Task<> PlayerCoordinator::updateSystemWallpaper(std::vector<std::shared_ptr<PlayerModel>> models, tovrani::CancellationToken token)
{
    if (!aerialCreationEnabled())
        co_return;
    tovrani::logInfo(QStringLiteral("Reconciling system wallpapers/aerials..."));
    const PlayerConfiguration configuration = m_env.playerManager->configuration().value();
    // A new playback request becomes the recovery request once. Remembering its id keeps a later
    // update from putting it back over a recovery id created when the setting was turned on.
    if (configuration.playbackRequestID != m_lastWallpaperPlaybackRequestID) {
        m_lastWallpaperPlaybackRequestID = configuration.playbackRequestID;
        m_wallpaperRecoveryRequestID = configuration.playbackRequestID;
    }
    if (configuration.playbackState != PlaybackState::playing) {
        tovrani::logInfo(QStringLiteral("Skipping wallpaper update - playback is stopped"));
        // An empty state makes validateSystemWallpaper return early, so changed files are not
        // repaired while nothing plays.
        m_desiredWallpaperState = {};
        co_return;
    }
    std::vector<std::shared_ptr<PlayerModel>> visible;
    for (const auto& model : models) {
        if (model->globalPlaybackState.value() == PlaybackState::playing && !model->isIndividuallyDisabled.value())
            visible.push_back(model);
    }
    if (visible.empty()) {
        tovrani::logInfo(QStringLiteral("Skipping wallpaper update - no visible playing models"));
        m_desiredWallpaperState = {};
        co_return;
    }
    const std::optional<QUuid> recovery = m_wallpaperRecoveryRequestID;
    // The coordinator may be destroyed during the wait. The pointer has to be the first test
    // afterwards, because the others read members.
    QPointer<PlayerCoordinator> self(this);
    DesiredWallpaperState state = co_await buildDesiredWallpaperState(visible, configuration);
    // A result built from an outdated configuration or recovery id is dropped here, so it cannot
    // replace the state of a newer request.
    if (!self || token.isCancelled() || !aerialCreationEnabled() || !(m_env.playerManager->configuration().value() == configuration)
        || m_wallpaperRecoveryRequestID != recovery)
        co_return;
    state.recoveryRequestID = recovery;
    // Stored before the manager is called, because a request that is coalesced in
    // runWallpaperReconciliation is later replayed from this member and not from its arguments.
    m_desiredWallpaperState = state;

    if (m_env.isLegacyAerialMode && m_env.isLegacyAerialMode()) {
        std::shared_ptr<DaemonManaging> daemon = m_env.daemonManager ? m_env.daemonManager() : nullptr;
        // Legacy mode needs a connected daemon, so its status is refreshed right before it is
        // read. The local pointer keeps the daemon object alive during the wait.
        if (daemon)
            co_await daemon->updateStatus();
        if (!self)
            co_return;
        if (!daemon || daemon->status() != DaemonStatus::connected) {
            const QString message = QStringLiteral("Legacy Aerial mode but daemon status was not connected, aborting");
            // The exchange returns the previous value: the first miss is logged as a warning and
            // repeats as information, until a connected daemon resets the flag.
            if (std::exchange(m_daemonMissingWarned, true))
                tovrani::logInfo(message);
            else
                tovrani::logWarn(message);
            co_return;
        }
        m_daemonMissingWarned = false;
    }
    const QString label = QStringLiteral("Wallpaper reconcile");
    co_await runWallpaperReconciliation(
        state.stagedAerials, state.screenWallpapers, AerialReconcileReason::playerStateChanged, state.recoveryRequestID, label, token);
}

// Collects the videos to stage in two rounds: first those on the given displays, whose files are
// already resolved, then the other items of the active queues, which are resolved here one after
// another. A failed item is logged and left out without stopping the rest.
tovrani::Task<DesiredWallpaperState> PlayerCoordinator::buildDesiredWallpaperState(
    std::vector<std::shared_ptr<PlayerModel>> models, PlayerConfiguration configuration)
{
    DesiredWallpaperState state;
    std::vector<CustomAerialDefinition> staged;
    QSet<QString> stagedIds;
    for (const auto& model : models) {
        const PlaylistItem& item = model->originalContent.value();
        state.screenWallpapers[AgentText::uuidText(model->id)] = item.lumaveilId;
        // Displays may show the same id. If two of them show "x", screenWallpapers gets two
        // entries but "x" is staged once, under the first display's UUID.
        if (!stagedIds.contains(item.lumaveilId)) {
            stagedIds.insert(item.lumaveilId);
            staged.push_back(
                {item.title, model->resolvedVideoURL.value(), model->resolvedThumbnailURL.value(), item.lumaveilId, AgentText::uuidText(model->id)});
        }
    }
    // The first item of each lumaveil id, in queue order.
    std::vector<PlaylistItem> queued;
    QSet<QString> queuedIds;
    auto addQueued = [&queued, &queuedIds](const PlayerQueue& queue) {
        for (const PlaylistItem& item : queue.items) {
            if (!queuedIds.contains(item.lumaveilId)) {
                queuedIds.insert(item.lumaveilId);
                queued.push_back(item);
            }
        }
    };
    if (configuration.mode == DisplayMode::mirrored) {
        addQueued(configuration.mirrored);
    } else {
        // Queues of disabled displays are left out, so their items are not resolved just for
        // staging.
        for (const auto& [id, queue] : configuration.individual) {
            if (!queue.isDisabled)
                addQueued(queue);
        }
    }
    // Queued items that are not on a display are staged under the first model's UUID.
    const QString firstScreen = models.empty() ? QString() : AgentText::uuidText(models.front()->id);
    QPointer<PlayerCoordinator> self(this);
    for (const PlaylistItem& item : queued) {
        const QString key = resolutionKey(item);
        // What the model update just failed to prepare is tried again by its retry, not here.
        if (stagedIds.contains(item.lumaveilId) || m_failedInLastUpdate.contains(key))
            continue;
        try {
            auto resolving = m_env.resolveVideoURL(item);
            const QUrl resolved = co_await std::move(resolving);
            // The partial state returned here is not used: updateSystemWallpaper tests its own
            // guarded pointer after the wait and gives up as well.
            if (!self)
                co_return state;
            m_loggedFailures.remove(key);
            stagedIds.insert(item.lumaveilId);
            staged.push_back({item.title, resolved, item.thumbnailUrl, item.lumaveilId, firstScreen});
        } catch (const std::exception& error) {
            if (!self)
                co_return state;
            const QString description = AgentText::describe(error);
            if (noteFailure(key, description))
                tovrani::logWarn(QStringLiteral("Failed to resolve staged aerial asset for ") + item.title + QStringLiteral(": ") + description);
        }
    }
    // The fixed order makes two states with the same videos compare equal, whatever order the
    // displays and queues supplied them in.
    std::sort(staged.begin(), staged.end(), [](const auto& a, const auto& b) { return a.lumaveilId < b.lumaveilId; });
    state.stagedAerials = std::move(staged);
    tovrani::logInfo(
        QStringLiteral("Desired wallpaper state: staged=%1, selectedDisplays=%2").arg(state.stagedAerials.size()).arg(state.screenWallpapers.size()));
    co_return state;
}

// The files to watch are asked for once, at construction. Each debounced change leads to a
// validation, which applies the last desired state again.
void PlayerCoordinator::setupWallpaperMonitor()
{
    if (!m_env.monitoredWallpaperURLs)
        return;
    QPointer<PlayerCoordinator> self(this);
    m_wallpaperMonitor = std::make_unique<WallpaperFileMonitor>(
        this, wallpaperMonitorDebounce,
        [self] {
            if (self)
                self->scheduleWallpaperValidation(AerialReconcileReason::fileChanged);
        },
        *m_env.clock);
    m_wallpaperMonitor->startMonitoring(m_env.monitoredWallpaperURLs());
}

void PlayerCoordinator::scheduleWallpaperValidation(AerialReconcileReason reason)
{
    // The superseded validation ends before the line about this one.
    if (m_wallpaperValidationTask)
        m_wallpaperValidationTask->cancel();
    tovrani::logInfo(QStringLiteral("Scheduling wallpaper validation: reason=") + reconcileReasonText(reason)
                     + QStringLiteral(", staged=%1, selectedDisplays=%2, inFlight=")
                           .arg(m_desiredWallpaperState.stagedAerials.size())
                           .arg(m_desiredWallpaperState.screenWallpapers.size())
                     + AgentText::boolText(m_isReconcilingWallpaper));
    // Validation has a slot of its own, so it neither cancels nor is cancelled by a pending
    // wallpaper update.
    scheduleAfterDelay(m_wallpaperValidationTask, wallpaperValidationDelay, QStringLiteral("Wallpaper validation"),
        [reason](PlayerCoordinator& coordinator, tovrani::CancellationToken token) { return coordinator.validateSystemWallpaper(reason, token); });
}

// Applies the stored desired state again without resolving any file. With support off, playback
// stopped or an empty state there is nothing to restore.
tovrani::Task<> PlayerCoordinator::validateSystemWallpaper(AerialReconcileReason reason, tovrani::CancellationToken token)
{
    if (!aerialCreationEnabled() || m_env.playerManager->configuration().value().playbackState != PlaybackState::playing
        || m_desiredWallpaperState.isEmpty())
        co_return;
    // A copy is taken because an update may replace the member while the reconciliation is
    // waiting.
    const DesiredWallpaperState state = m_desiredWallpaperState;
    const QString label = QStringLiteral("Wallpaper validation");
    co_await runWallpaperReconciliation(state.stagedAerials, state.screenWallpapers, reason, state.recoveryRequestID, label, token);
}

// Lets one reconciliation run at a time. Requests that arrive meanwhile are folded into a single
// follow-up validation: three of them leave only the last reason, and the validation reads the
// desired state current at that time.
tovrani::Task<> PlayerCoordinator::runWallpaperReconciliation(std::vector<CustomAerialDefinition> stagedAerials, AerialSelection screenWallpapers,
    AerialReconcileReason reason, std::optional<QUuid> recoveryRequestID, QString logPrefix, tovrani::CancellationToken token)
{
    if (m_isReconcilingWallpaper) {
        m_pendingWallpaperValidationReason = reason;
        tovrani::logInfo(logPrefix + QStringLiteral(" coalesced while another wallpaper reconciliation is running"));
        co_return;
    }
    m_isReconcilingWallpaper = true;
    QPointer<PlayerCoordinator> self(this);
    const bool lockScreenEnabled = aerialCreationEnabled();
    // A failure is caught and logged so that the flag below is still cleared. If it stayed set,
    // later requests would be coalesced into a run that no longer exists.
    try {
        // Playback is passed as active because both callers return earlier unless the
        // configuration is playing.
        const AerialReconciliationResult result = co_await m_env.reconcileAerials(
            std::move(stagedAerials), std::move(screenWallpapers), reason, true, lockScreenEnabled, recoveryRequestID, token);
        tovrani::logInfo(logPrefix + QStringLiteral(" result: assetsChanged=") + AgentText::boolText(result.assetsChanged)
                         + QStringLiteral(", selectionChanged=") + AgentText::boolText(result.selectionChanged) + QStringLiteral(", repaired=")
                         + AgentText::boolText(result.repaired) + QStringLiteral(", escalatedSystemSettings=")
                         + AgentText::boolText(result.escalatedSystemSettings) + QStringLiteral(", paused=")
                         + AgentText::boolText(result.pausedForUserIntent) + QStringLiteral(", message=") + result.message);
    } catch (const std::exception& error) {
        tovrani::logInfo(QStringLiteral("⚠️ ") + logPrefix + QStringLiteral(" failed: ") + AgentText::describe(error));
    }
    if (!self)
        co_return;
    m_isReconcilingWallpaper = false;
    // The pending reason is emptied as it is read, so one follow-up is scheduled and not a chain
    // of them.
    if (auto pending = std::exchange(m_pendingWallpaperValidationReason, std::nullopt))
        scheduleWallpaperValidation(*pending);
}

// Each capture is started as a separate task and not awaited. The frame comes back through the
// player's own snapshot observer.
void PlayerCoordinator::triggerSnapshotCaptureOnAllPlayers()
{
    tovrani::logInfo(QStringLiteral("Triggering snapshot capture on all %1 players").arg(m_players.size()));
    for (auto& [id, player] : m_players)
        tovrani::spawn(player->captureSnapshot(), QStringLiteral("Snapshot capture"));
}

} // namespace lumaveil
