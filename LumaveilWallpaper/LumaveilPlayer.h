#pragma once

#include "Lumaveil/Playback/PlaybackSpeedPreferences.h"
#include "Lumaveil/Playback/SharedSettings.h"
#include "LumaveilWallpaper/DisplayPlayer.h"
#include "LumaveilWallpaper/PlayerModel.h"
#include "LumaveilWallpaper/PlayerView.h"
#include "LumaveilWallpaper/WallpaperWindow.h"
#include "Platform/Screens/OcclusionMonitor.h"
#include "Platform/System/SleepMonitor.h"

#include <QObject>

#include <memory>
#include <optional>

namespace lumaveil {

struct LumaveilPlayerEnvironment {
    platform::UserDefaults* suite = nullptr;
    tovrani::Clock* clock = nullptr;
    platform::SleepMonitor* sleepMonitor = nullptr;
    platform::OcclusionMonitor* occlusionMonitor = nullptr;
    PlayerView::BackendFactory makeBackend;
    // Hands a captured frame on as the screen's desktop picture; throws when it cannot.
    std::function<void(const QImage&, const platform::ScreenRef&)> applySnapshot;
};

// The player of one display: owns the display's wallpaper window and its view, turns the model into
// view commands, pauses while covered, asleep or disabled, and advances the display's queue after the
// configured loops or seconds. Main thread only.
class LumaveilPlayer : public QObject, public DisplayPlayer {
    Q_OBJECT

public:
    static constexpr tovrani::Milliseconds occlusionDebounce{500};

    LumaveilPlayer(platform::ScreenRef screen, std::shared_ptr<PlayerModel> model, bool isPrimary, LumaveilPlayerEnvironment environment);
    ~LumaveilPlayer() override;

    static LumaveilPlayerEnvironment systemEnvironment();

    // DisplayPlayer
    bool isPrimary() const override { return m_isPrimary; }
    void setIsPrimary(bool isPrimary) override { m_isPrimary = isPrimary; }
    void setViewPrimary(bool isPrimary) override { m_playerView->setPrimaryPlayer(isPrimary); }
    bool isDestroyed() const override { return m_isDestroyed; }
    void destroy() override;
    void updateScreen(const platform::ScreenRef& screen) override;
    void scheduleAdvanceTimer() override;
    tovrani::Task<> captureSnapshot() override;

    PlayerView& playerView() const { return *m_playerView; }
    WallpaperWindow& window() const { return *m_window; }
    const PlayerModel& model() const { return *m_model; }
    bool isOccluded() const { return m_isOccluded.value(); }
    bool hasAdvanceTimer() const { return m_advanceTimer.isActive(); }
    int loopCount() const { return m_loopCount; }

    void updatePausedState(bool forcePause);
    void updateWindowVisibility();
    // The model plays, or it is stopped with lock-screen support on (the window then holds the paused frame).
    bool shouldShowWindow() const;
    void handleWillSleep();
    void handleDidWake();
    PlaybackMode advanceInterval() const;
    void advanceQueue();
    // Re-syncs a queue its source playlist has outgrown, keeping the current item.
    void healStaleQueue(PlayerQueue& queue) const;
    void handleLoopCompleted();

private:
    void setupSystemObservers();
    void bindModel();
    void applyModelContent();
    void applyPlaybackSpeed();
    void setupSnapshotObserver();
    void setResolvedContent(const PlaylistItem& item);
    void setPlaybackState(PlaybackState state);
    void handleOcclusionChange();
    void logInfo(const QString& message) const;
    void logError(const std::exception& error) const;

    LumaveilPlayerEnvironment m_env;
    std::vector<tovrani::Cancellable> m_cancellables;
    std::optional<tovrani::Cancellable> m_snapshotCancellable;
    int m_loopCount = 0;
    tovrani::TimerHandle m_advanceTimer;
    bool m_isDestroyed = false;
    bool m_isSleeping = false;
    PlayerConfigurationKey m_configurationKey;
    PlaylistsKey m_playlistsKey;
    std::unique_ptr<PlaybackSpeedPreferences> m_speedPreferences;
    std::optional<PlaylistItem> m_loadedContent;
    QString m_id;
    std::unique_ptr<WallpaperWindow> m_window;
    std::unique_ptr<PlayerView> m_playerView;
    bool m_isPrimary;
    std::shared_ptr<PlayerModel> m_model;
    platform::ScreenRef m_currentScreen;
    tovrani::Published<bool> m_isOccluded{false};
    tovrani::TimerHandle m_occlusionDebounceTask;
};

} // namespace lumaveil
