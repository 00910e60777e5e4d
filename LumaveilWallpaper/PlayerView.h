#pragma once

#include "Lumaveil/Playback/PlaybackState.h"
#include "Lumaveil/Playback/PlaylistItem.h"
#include "Lumaveil/Playback/VideoView.h"
#include "Platform/Defaults/DefaultsKey.h"
#include "Platform/Media/PlayerBackend.h"
#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Publisher.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantAnimation>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>

namespace lumaveil {

// The content of a wallpaper window: one looping video at a time, switched with a 0.4 s cross-fade (the
// old video fades out above the new one while the new one fades in from 0, and goes when its fade ends;
// a video drawn in the window's scene starts both fades once it shows its first frame, the old one staying
// drawn until then, for at most firstFrameWait),
// with play, pause and stop, the primary player's loop signal and a frame capture for the desktop
// picture. Videos whose engine draws through a Qt Quick item are shown in the host's scene; others draw
// into the host's native window themselves. Main thread only.
class PlayerView : public QObject {
    Q_OBJECT

public:
    static constexpr int transitionDurationMs = 400;
    static constexpr tovrani::Milliseconds firstFrameWait{3000};
    // The opacity of the current video's item; none without one.
    std::optional<qreal> contentOpacity() const;
    // Videos still fading out.
    size_t outgoingCount() const { return m_outgoing.size(); }
    // Makes the engine for a video that draws into the native window `surface`.
    using BackendFactory = std::function<std::unique_ptr<platform::PlayerBackend>(WId surface)>;

    PlayerView(QString id, bool capturesSnapshots, QWindow* host, BackendFactory makeBackend, platform::UserDefaults& suite,
        tovrani::Clock& clock = tovrani::Clock::system());
    ~PlayerView() override;

    tovrani::Published<std::optional<QImage>> snapshotImage;
    tovrani::Published<PlaybackState> actualPlaybackState{PlaybackState::stopped};
    tovrani::Published<bool> actualIsPaused{false};

    void setPlaybackState(PlaybackState state);
    void setPaused(bool paused);
    void setPlaybackSpeed(double speed);
    void setPrimaryPlayer(bool isPrimary);
    void setItem(const std::optional<PlaylistItem>& item);
    tovrani::Task<> captureSnapshot();
    void clear();
    void dispose();

    VideoView* contentView() const { return m_content ? m_content->video : nullptr; }
    const std::optional<PlaylistItem>& item() const { return m_item; }
    PlaybackState playbackState() const { return m_playbackState; }
    bool isPaused() const { return m_isPaused; }
    double playbackSpeed() const { return m_playbackSpeed; }
    bool isDisposed() const { return m_isDisposed; }

    std::function<void()> onLoopCompleted;

private:
    struct Content {
        VideoView* video = nullptr;
        // The video's item in the host's scene, and its running fade.
        QPointer<QQuickItem> item;
        QPointer<QVariantAnimation> fade;
        // While its fades wait for its first frame: the video it replaces, and what ends the wait.
        bool isWaiting = false;
        std::shared_ptr<Content> replacing;
        QMetaObject::Connection firstFrame;
        tovrani::TimerHandle wait;
    };
    // Starts the fades of a content waiting for its first frame: in, and the one it replaces out.
    void startFades(const std::shared_ptr<Content>& content);
    // Fades the content's item to `opacity` over the transition; `finished` runs at the end.
    void fade(const std::shared_ptr<Content>& content, qreal opacity, std::function<void()> finished = {});
    void loadContent();
    void applyPlaybackStateToContent();
    std::shared_ptr<Content> makeContentView(const PlaylistItem& item);
    void transition(std::shared_ptr<Content> next);
    static void disposeContent(const std::shared_ptr<Content>& content);
    void logInfo(const QString& message) const;
    void logWarn(const QString& message) const;

    QString m_id;
    bool m_capturesSnapshots;
    QPointer<QWindow> m_host;
    BackendFactory m_makeBackend;
    platform::DefaultsKey<bool> m_enableAerialCreation;
    tovrani::Clock& m_clock;
    std::shared_ptr<Content> m_content;
    std::vector<std::shared_ptr<Content>> m_outgoing;
    std::optional<PlaylistItem> m_item;
    PlaybackState m_playbackState = PlaybackState::stopped;
    bool m_isPaused = false;
    double m_playbackSpeed = 1.0;
    bool m_isDisposed = false;
};

} // namespace lumaveil
