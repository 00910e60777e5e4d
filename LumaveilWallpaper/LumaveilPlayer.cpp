/*
 * Drives one display's wallpaper window and view from a shared model and the stored configuration.
 * Model changes arrive through subscriptions and are mostly applied on a later event loop turn,
 * once the writer has finished. Pausing, fading and queue advancing are each worked out again from
 * current state whenever an input changes, rather than carried from one event to the next.
 * Finished loops or a timer advance the stored queue; the new item comes back through the model
 * instead of being loaded here directly. After destroy() the object stays alive but its entry
 * points return early.
 */
#include "LumaveilWallpaper/LumaveilPlayer.h"

#include "LumaveilWallpaper/AgentText.h"
#include "LumaveilWallpaper/LockedScreenOcclusion.h"
#include "LumaveilWallpaper/SnapshotManager.h"
#include "Platform/Media/MpvPlayerBackend.h"
#include "TovraniFoundation/AppLogger.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace lumaveil {

namespace {

platform::DefaultsKey<bool> aerialCreationKey(platform::UserDefaults& suite)
{
    return platform::DefaultsKey<bool>(QStringLiteral("enableAerialCreation"), true, suite);
}

QString rectText(const QRect& rect)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// Posts the work to the event loop of the context's thread instead of running it now. Qt drops the
// call if the context object is destroyed before delivery.
void queued(QObject* context, std::function<void()> work)
{
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

} // namespace

LumaveilPlayerEnvironment LumaveilPlayer::systemEnvironment()
{
    LumaveilPlayerEnvironment env;
    env.suite = &SharedSettings::suite();
    env.clock = &tovrani::Clock::system();
    env.sleepMonitor = &platform::SleepMonitor::system();
    env.occlusionMonitor = &LockedScreenOcclusion::system();
    // mpv draws into a Qt Quick item of the wallpaper window, so two videos can cross-fade.
    env.makeBackend = [](WId) -> std::unique_ptr<platform::PlayerBackend> {
        platform::MpvPlayerBackend::Configuration configuration;
        configuration.host = platform::MpvPlayerBackend::Host::RenderItem;
        configuration.isSilent = true;
        return std::make_unique<platform::MpvPlayerBackend>(configuration);
    };
    env.applySnapshot = [](const QImage& image, const platform::ScreenRef& screen) { SnapshotManager::shared().applySnapshot(image, screen); };
    return env;
}

// m_env is declared before the keys and preferences that dereference its suite, so it is
// initialised first. The suite and the clock must not be null; the two monitors and applySnapshot
// are checked where they are used and may be missing.
LumaveilPlayer::LumaveilPlayer(platform::ScreenRef screen, std::shared_ptr<PlayerModel> model, bool isPrimary, LumaveilPlayerEnvironment environment)
    : m_env(std::move(environment))
    , m_configurationKey(SharedSettings::makePlayerConfigurationKey(*m_env.suite))
    , m_playlistsKey(SharedSettings::makePlaylistsKey(*m_env.suite))
    , m_speedPreferences(std::make_unique<PlaybackSpeedPreferences>(*m_env.suite))
    , m_id(QUuid::createUuid().toString(QUuid::WithoutBraces).left(3).toUpper())
    , m_isPrimary(isPrimary)
    , m_model(std::move(model))
    , m_currentScreen(std::move(screen))
{
    // The view is declared after the window in the class, so it is built after the window it is
    // given and destroyed before it.
    m_window = std::make_unique<WallpaperWindow>(m_currentScreen);
    m_playerView = std::make_unique<PlayerView>(m_id, true, m_window.get(), m_env.makeBackend, *m_env.suite, *m_env.clock);
    tovrani::registerLogEmoji(QStringLiteral("🎥"));
    // The player starts transparent and counted as occluded. The first report of a visible,
    // uncovered window is therefore a real change in handleOcclusionChange, and until then
    // updatePausedState keeps the view paused even when the configuration says playing.
    m_window->setOpacity(0);
    m_isOccluded = true;
    logInfo(QStringLiteral("Initializing model-driven player for screen: ") + m_currentScreen->name());
    setupSystemObservers();
    bindModel();
    setupSnapshotObserver();
}

LumaveilPlayer::~LumaveilPlayer()
{
    destroy();
}

void LumaveilPlayer::logInfo(const QString& message) const
{
    tovrani::logInfo(QStringLiteral("[Player ") + m_id + QStringLiteral("]: ") + message);
}

void LumaveilPlayer::logError(const std::exception& error) const
{
    tovrani::logError(QStringLiteral("[Player ") + m_id + QStringLiteral("]: ") + AgentText::describe(error));
}

// The window's own visibility and the occlusion monitor feed the same handler, which reads both
// afresh. Without a monitor the second connection is a default one, and disconnecting that does
// nothing.
void LumaveilPlayer::setupSystemObservers()
{
    auto occlusion = [this] { handleOcclusionChange(); };
    const auto visibility = connect(m_window.get(), &QWindow::visibleChanged, this, occlusion);
    const auto covering =
        m_env.occlusionMonitor ? connect(m_env.occlusionMonitor, &platform::OcclusionMonitor::changed, this, occlusion) : QMetaObject::Connection();
    m_cancellables.emplace_back([visibility, covering] {
        QObject::disconnect(visibility);
        QObject::disconnect(covering);
    });
    if (m_env.sleepMonitor) {
        const auto sleep = connect(m_env.sleepMonitor, &platform::SleepMonitor::willSleep, this, [this] { handleWillSleep(); });
        const auto wake = connect(m_env.sleepMonitor, &platform::SleepMonitor::didWake, this, [this] { handleDidWake(); });
        m_cancellables.emplace_back([sleep, wake] {
            QObject::disconnect(sleep);
            QObject::disconnect(wake);
        });
    }
}

// Becoming visible takes effect at once, while becoming covered pauses after occlusionDebounce,
// 500 ms. A window covered at 0 ms and uncovered at 200 ms has its timer cancelled and is not
// paused by this path. m_isOccluded itself changes immediately, so any other call to
// updatePausedState in between already sees the window as covered.
void LumaveilPlayer::handleOcclusionChange()
{
    if (m_isDestroyed)
        return;
    const bool covered = m_env.occlusionMonitor && m_env.occlusionMonitor->isCovered(m_window->geometry());
    const bool visible = m_window->isVisible() && !covered;
    if (visible == !m_isOccluded.value())
        return;
    m_isOccluded = !visible;
    logInfo(QStringLiteral("Window occlusion changed to visible: ") + AgentText::boolText(visible));
    m_occlusionDebounceTask.cancel();
    if (!visible) {
        // The timer decides nothing by itself: updatePausedState reads the occlusion flag and the
        // configuration again when it fires.
        QPointer<LumaveilPlayer> self(this);
        m_occlusionDebounceTask = m_env.clock->schedule(occlusionDebounce, [self] {
            if (self)
                self->updatePausedState(false);
        });
    } else {
        updatePausedState(false);
    }
}

void LumaveilPlayer::bindModel()
{
    QPointer<LumaveilPlayer> self(this);
    const QUuid displayID = m_model->id;
    // The whole configuration is reduced to this display's playback mode before duplicates are
    // dropped. advanceQueue writes a new index into the same key, so without this each advance,
    // and each unrelated edit, would restart the timer and reset the loop count.
    m_cancellables.push_back(m_configurationKey.changes(true)
                                 .map([displayID](const platform::KeyChange<PlayerConfiguration>& change) {
                                     const PlayerConfiguration& c = change.newValue;
                                     if (c.mode == DisplayMode::mirrored)
                                         return c.mirrored.playbackMode;
                                     auto queue = c.individual.find(displayID);
                                     // A display without a queue of its own counts as looping
                                     // once, the same fallback as in advanceInterval; the two must
                                     // stay alike.
                                     return queue == c.individual.end() ? PlaybackMode::loops(1) : queue->second.playbackMode;
                                 })
                                 .removeDuplicates()
                                 .sink([self](const PlaybackMode&) {
                                     if (self)
                                         self->scheduleAdvanceTimer();
                                 }));
    m_cancellables.push_back(m_speedPreferences->values().sink([self](const PlaybackSpeedMap&) {
        if (self)
            self->applyPlaybackSpeed();
    }));

    // Both publishers feed one check on the pair of file and id. The coordinator assigns the item
    // first and the file just after, so between the two the model mixes a new item with the old
    // file. Queuing the work lets both assignments finish first, and a second queued call finds
    // the content already loaded and returns.
    auto lastPair = std::make_shared<std::optional<std::pair<QUrl, QString>>>();
    auto onPair = [self, lastPair] {
        if (!self)
            return;
        std::pair<QUrl, QString> pair{self->m_model->resolvedVideoURL.value(), self->m_model->originalContent.value().lumaveilId};
        if (*lastPair && **lastPair == pair)
            return;
        *lastPair = pair;
        self->logInfo(QStringLiteral("📱 Resolved content changed"));
        queued(self, [self] {
            if (self)
                self->applyModelContent();
        });
    };
    m_cancellables.push_back(m_model->resolvedVideoURL.sink([onPair](const QUrl&) { onPair(); }));
    m_cancellables.push_back(m_model->originalContent.sink([onPair](const PlaylistItem&) { onPair(); }));

    m_cancellables.push_back(m_model->globalPlaybackState.publisher().removeDuplicates().sink([self](const PlaybackState& state) {
        if (!self)
            return;
        self->logInfo(QStringLiteral("🎮 Playback state changed to: ") + rawValue(state));
        // destroy() can run between posting and delivery, so the flag is tested again inside the
        // queued work.
        queued(self, [self, state] {
            if (!self || self->m_isDestroyed)
                return;
            self->setPlaybackState(state);
            self->updateWindowVisibility();
        });
    }));
    // Pausing takes the disabled flag from the stored configuration while the window's visibility
    // takes it from the model, so both are brought up to date here.
    m_cancellables.push_back(m_model->isIndividuallyDisabled.publisher().removeDuplicates().sink([self](const bool& disabled) {
        if (!self)
            return;
        self->logInfo(QStringLiteral("🚫 Individual disabled changed to: ") + AgentText::boolText(disabled));
        queued(self, [self] {
            if (!self)
                return;
            self->updatePausedState(false);
            self->updateWindowVisibility();
        });
    }));
    // Whether a stopped display keeps its window follows lock-screen support.
    m_cancellables.push_back(aerialCreationKey(*m_env.suite).changes().removeDuplicates().sink([self](const platform::KeyChange<bool>&) {
        if (!self)
            return;
        queued(self, [self] {
            if (self)
                self->updateWindowVisibility();
        });
    }));
    m_cancellables.push_back(m_model->screenFrame.publisher().removeDuplicates().sink([self](const QRect& frame) {
        if (!self)
            return;
        self->logInfo(QStringLiteral("🖥️ Screen frame changed to: ") + rectText(frame));
        if (!self->m_isDestroyed && self->m_window->geometry() != frame)
            self->m_window->setFrame(frame);
    }));
    // The first load waits until the constructor has returned. Content is applied before the
    // playback state, so that play is requested for an item the view already has, and visibility
    // is settled last.
    queued(this, [self] {
        if (!self)
            return;
        self->applyModelContent();
        if (self->m_isDestroyed)
            return;
        self->setPlaybackState(self->m_model->globalPlaybackState.value());
        self->updateWindowVisibility();
    });
    m_playerView->onLoopCompleted = [self] {
        if (self)
            self->handleLoopCompleted();
    };
}

// Counts finished loops towards the next advance and ignores them when the mode is a duration.
// With an effective count of 3, the first two completions leave m_loopCount at 1 and 2; the third
// reaches 3, sets it back to 0 and advances the queue.
void LumaveilPlayer::handleLoopCompleted()
{
    if (m_isDestroyed)
        return;
    const PlaybackMode mode = advanceInterval();
    if (!mode.isLoops())
        return;
    ++m_loopCount;
    if (m_loopCount >= mode.effectiveLoopCount()) {
        m_loopCount = 0;
        advanceQueue();
    }
}

// Loads the model's content unless it equals what was loaded last. Restarting the timer here gives
// a new item its full duration, counted from when it is loaded and not from the advance that chose
// it.
void LumaveilPlayer::applyModelContent()
{
    if (m_isDestroyed)
        return;
    const PlaylistItem content = m_model->resolvedContent();
    if (m_loadedContent == content)
        return;
    m_loadedContent = content;
    scheduleAdvanceTimer();
    applyPlaybackSpeed();
    setResolvedContent(content);
}

void LumaveilPlayer::setResolvedContent(const PlaylistItem& item)
{
    logInfo(QStringLiteral("Setting resolved content: ") + item.title);
    m_playerView->setItem(item);
    m_playerView->setPrimaryPlayer(m_isPrimary);
    logInfo(QStringLiteral("Successfully set resolved content: ") + item.title);
}

void LumaveilPlayer::applyPlaybackSpeed()
{
    if (m_isDestroyed)
        return;
    m_playerView->setPlaybackSpeed(m_speedPreferences->speed(m_model->originalContent.value().lumaveilId));
}

// Any state other than playing pauses the view. Playing is only a first step: updatePausedState
// follows at once and pauses again if the window is covered, the display is disabled or the system
// sleeps.
void LumaveilPlayer::setPlaybackState(PlaybackState state)
{
    logInfo(QStringLiteral("Setting playback state: ") + rawValue(state));
    if (state == PlaybackState::playing) {
        m_playerView->setPlaybackState(PlaybackState::playing);
        updatePausedState(false);
    } else {
        m_playerView->setPaused(true);
    }
}

// Settles play or pause in order of precedence. A forced pause or sleep wins outright; next a
// configuration that is not playing leaves the view untouched, so uncovering a stopped display
// does not start it; last, occlusion or a disabled queue pauses and anything else resumes.
void LumaveilPlayer::updatePausedState(bool forcePause)
{
    if (m_isDestroyed)
        return;
    logInfo(QStringLiteral("Updating paused state, forcePause=") + AgentText::boolText(forcePause));
    if (forcePause || m_isSleeping) {
        m_playerView->setPaused(true);
        return;
    }
    const PlayerConfiguration configuration = m_configurationKey.value();
    if (configuration.playbackState != PlaybackState::playing) {
        logInfo(QStringLiteral("Player is not in playing state, skipping pause update"));
        return;
    }
    // The disabled flag belongs to a display's own queue, so it has no effect in mirrored mode.
    bool isDisabled = false;
    if (configuration.mode == DisplayMode::individual) {
        auto queue = configuration.individual.find(m_model->id);
        isDisabled = queue != configuration.individual.end() && queue->second.isDisabled;
    }
    const bool shouldBePaused = m_isOccluded.value() || isDisabled;
    logInfo(QStringLiteral("Pause check: isOccluded=") + AgentText::boolText(m_isOccluded.value()) + QStringLiteral(", isIndividuallyDisabled=")
            + AgentText::boolText(isDisabled) + QStringLiteral(", shouldBePaused=") + AgentText::boolText(shouldBePaused));
    if (shouldBePaused)
        m_playerView->setPaused(true);
    else
        m_playerView->setPlaybackState(PlaybackState::playing);
}

// Besides pausing, the sleeping flag makes scheduleAdvanceTimer and advanceQueue return early, so
// the queue stays where it is until handleDidWake.
void LumaveilPlayer::handleWillSleep()
{
    if (m_isDestroyed)
        return;
    m_isSleeping = true;
    m_advanceTimer.cancel();
    logInfo(QStringLiteral("Updating paused state, forcePause=true"));
    m_playerView->setPaused(true);
}

void LumaveilPlayer::handleDidWake()
{
    if (m_isDestroyed)
        return;
    // The flag has to be cleared first, because both calls below refuse to do their work while it
    // is set. The timer starts over with a full interval; time elapsed before sleep is not
    // credited.
    m_isSleeping = false;
    updatePausedState(false);
    scheduleAdvanceTimer();
}

void LumaveilPlayer::updateWindowVisibility()
{
    if (m_isDestroyed)
        return;
    const bool shouldBeVisible = shouldShowWindow();
    logInfo(QStringLiteral("👁️ Updating window visibility: shouldBeVisible=") + AgentText::boolText(shouldBeVisible)
            + QStringLiteral(", current alpha=") + QString::number(m_window->opacity()));
    if (shouldBeVisible) {
        logInfo(QStringLiteral("👁️ Fading in window"));
        m_window->fadeIn();
    } else {
        logInfo(QStringLiteral("👁️ Fading out window"));
        m_window->fadeOut();
    }
}

bool LumaveilPlayer::shouldShowWindow() const
{
    if (m_model->shouldPlay())
        return true;
    // With lock-screen support on, no desktop picture holds a frame of the wallpaper (only the lock-screen
    // store does, and nothing on Linux shows it): a stopped display keeps its window with the paused frame,
    // so the desktop shows a still of what played. With support off the frame is the desktop picture.
    return m_model->globalPlaybackState.value() == PlaybackState::stopped && !m_model->isIndividuallyDisabled.value()
           && aerialCreationKey(*m_env.suite).value();
}

// The window moves to its new screen before occlusion is tested, as that test uses the window's
// geometry. The last call is needed because handleOcclusionChange returns early when visibility
// did not change; it also applies a fresh occlusion without waiting for the debounce.
void LumaveilPlayer::updateScreen(const platform::ScreenRef& screen)
{
    if (m_isDestroyed)
        return;
    m_currentScreen = screen;
    m_window->assign(screen);
    updateWindowVisibility();
    handleOcclusionChange();
    updatePausedState(false);
}

void LumaveilPlayer::setupSnapshotObserver()
{
    // Followed for the player's whole life: turning lock-screen support off later must still make the
    // frame the desktop picture (the view captures only while it is off).
    QPointer<LumaveilPlayer> self(this);
    m_snapshotCancellable = m_playerView->snapshotImage.publisher().sink([self](const std::optional<QImage>& image) {
        if (!self || !image || self->m_isDestroyed || !self->m_env.applySnapshot)
            return;
        if (aerialCreationKey(*self->m_env.suite).value())
            return;
        // applySnapshot throws when it cannot set the picture. Catching it here turns that into a
        // log line and keeps the exception from reaching the publisher that delivered the image.
        try {
            self->m_env.applySnapshot(*image, self->m_currentScreen);
            self->logInfo(QStringLiteral("Applied snapshot as wallpaper for ") + self->m_currentScreen->name());
        } catch (const std::exception& error) {
            self->logError(error);
        }
    });
    if (!aerialCreationKey(*m_env.suite).value())
        logInfo(QStringLiteral("Snapshot observer enabled for legacy wallpaper behavior"));
}

tovrani::Task<> LumaveilPlayer::captureSnapshot()
{
    logInfo(QStringLiteral("Triggering manual snapshot capture on PlayerView"));
    auto capture = m_playerView->captureSnapshot();
    co_await std::move(capture);
}

// Returns the mode that governs advancing, which may be a number of loops as well as a number of
// seconds.
PlaybackMode LumaveilPlayer::advanceInterval() const
{
    const PlayerConfiguration c = m_configurationKey.value();
    if (c.mode == DisplayMode::mirrored)
        return c.mirrored.playbackMode;
    auto queue = c.individual.find(m_model->id);
    return queue == c.individual.end() ? PlaybackMode::loops(1) : queue->second.playbackMode;
}

// Clears the loop count and any running timer, then starts a new one only for an awake, primary
// player in a duration mode. Since the primary flag is read here, it must be set before this is
// called, as the coordinator does.
void LumaveilPlayer::scheduleAdvanceTimer()
{
    m_loopCount = 0;
    m_advanceTimer.cancel();
    if (m_isDestroyed || m_isSleeping || !m_isPrimary)
        return;
    const PlaybackMode mode = advanceInterval();
    if (!mode.isDuration())
        return;
    // Only a finite, positive duration advances on its own: 0, a negative count, NaN or an endless one never does.
    const double seconds = mode.seconds();
    if (!std::isfinite(seconds) || seconds <= 0)
        return;
    // A timer waits at least 1 ms (a zero interval would fire on every turn of the event loop); the upper
    // bound only keeps the count of milliseconds representable.
    constexpr double longestMs = 1e18;
    // For example 2.5 seconds becomes 2500 ms, while 0.0004 seconds would be 0.4 ms and is raised
    // to 1 ms.
    const double intervalMs = std::clamp(seconds * 1000, 1.0, longestMs);
    const auto interval = tovrani::Milliseconds(qint64(std::llround(intervalMs)));
    QPointer<LumaveilPlayer> self(this);
    // The repeating function refers to itself through a weak pointer, as a strong one would form a
    // cycle and never be freed. The pending timer holds the strong reference.
    auto tick = std::make_shared<std::function<void()>>();
    *tick = [self, interval, weakTick = std::weak_ptr<std::function<void()>>(tick)] {
        if (!self)
            return;
        // The local strong pointer keeps the function alive while the timer handle that owns it is
        // replaced. Rescheduling comes before advancing, so that a restart or cancellation caused
        // by the advance is not overwritten afterwards.
        auto again = weakTick.lock();
        if (again)
            self->m_advanceTimer = self->m_env.clock->schedule(interval, [again] { (*again)(); });
        self->advanceQueue();
    };
    m_advanceTimer = m_env.clock->schedule(interval, [tick] { (*tick)(); });
}

// Moves the stored queue on by one; the view follows later through the model. Only primary players
// may do this: in mirrored mode the displays share one queue, which would otherwise move once per
// display.
void LumaveilPlayer::advanceQueue()
{
    if (m_isDestroyed || m_isSleeping || !m_isPrimary)
        return;
    const QUuid displayID = m_model->id;
    bool wrote = false;
    m_configurationKey.update([this, displayID, &wrote](PlayerConfiguration& c) {
        if (c.playbackState != PlaybackState::playing)
            return false;
        PlayerQueue* queue = nullptr;
        if (c.mode == DisplayMode::mirrored) {
            queue = &c.mirrored;
        } else {
            auto it = c.individual.find(displayID);
            if (it == c.individual.end() || it->second.isDisabled)
                return false;
            queue = &it->second;
        }
        // A queue that has fallen behind its playlist is refreshed first, so the count and index
        // below refer to the new items. With 3 items, index 0 becomes 1; index 2 returns to 0 when
        // looping and otherwise stays at 2.
        healStaleQueue(*queue);
        const auto count = std::int64_t(queue->items.size());
        if (count > 0) {
            if (queue->index < count - 1)
                queue->index += 1;
            else if (c.isLooping)
                queue->index = 0;
        }
        wrote = true;
        return true;
    });
    if (wrote)
        logInfo(QStringLiteral("Advanced queue"));
}

void LumaveilPlayer::healStaleQueue(PlayerQueue& queue) const
{
    if (!queue.sourcePlaylistId)
        return;
    const PlaylistsStore store = m_playlistsKey.value();
    const Playlist* playlist = nullptr;
    for (const Playlist& candidate : store.playlists) {
        if (candidate.id == *queue.sourcePlaylistId) {
            playlist = &candidate;
            break;
        }
    }
    // Length is the sole test: a queue of 3 against a playlist of 5 is refilled, while one of
    // equal or greater length is left alone even if its items differ. A queue whose playlist no
    // longer exists also keeps its items.
    if (!playlist || queue.items.size() >= playlist->items.size())
        return;
    logInfo(QStringLiteral("healStaleQueue: queue had %1 items, playlist has %2 — re-syncing").arg(queue.items.size()).arg(playlist->items.size()));
    queue.replaceItemsKeepingCurrent(playlist->items);
}

// Can be called repeatedly; the destructor relies on that. The flag is set first so that callbacks
// arriving during teardown return early, and the subscriptions and timers go before the view they
// would command. The window and view objects live on until the destructor, so the accessors stay
// valid.
void LumaveilPlayer::destroy()
{
    if (m_isDestroyed)
        return;
    m_isDestroyed = true;
    const QString name = m_currentScreen ? m_currentScreen->name() : QString();
    logInfo(QStringLiteral("🗑️ Destroying player for screen: ") + name);
    logInfo(QStringLiteral("🔌 Removing %1 observers").arg(m_cancellables.size()));
    m_cancellables.clear();
    m_advanceTimer.cancel();
    m_occlusionDebounceTask.cancel();
    m_snapshotCancellable.reset();
    m_playerView->dispose();
    logInfo(QStringLiteral("🗑️ Closing wallpaper window for screen: ") + name);
    m_window->orderOut();
    m_window->setOpacity(0);
    logInfo(QStringLiteral("✅ Player destruction complete for screen: ") + name);
}

} // namespace lumaveil
