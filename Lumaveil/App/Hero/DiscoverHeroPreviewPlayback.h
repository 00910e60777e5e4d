#pragma once
// The hero's one preview player: a silent, looping video at speed 1.0 shown by one item that the page
// on screen hosts, playing only while that item is really visible. Main thread only.
#include "Lumaveil/Playback/PreviewWindowVisibility.h"
#include "Platform/Media/PlayerBackend.h"
#include "TovraniFoundation/Concurrency/Clock.h"

#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace lumaveil {

class VideoView;

// The item that shows the controller's video; it follows its own visibility on screen.
class DiscoverHeroPreviewPlayerView : public QQuickItem {
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit DiscoverHeroPreviewPlayerView(QQuickItem* parent = nullptr);

    PreviewWindowVisibility& visibility();
    // Called whenever the visibility verdict changes.
    std::function<void()> onVisibilityChange;
    // Shows `item` (the engine's video item) at the view's size; null shows nothing.
    void setVideoItem(QQuickItem* item);

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void fitVideoItem();

    PreviewWindowVisibility* m_visibility = nullptr;
    QPointer<QQuickItem> m_videoItem;
};

class DiscoverHeroPreviewPlaybackController : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString currentAssetID READ currentAssetIDText NOTIFY currentAssetChanged)
    Q_PROPERTY(bool hasPresentedFrame READ hasPresentedFrame NOTIFY currentAssetChanged)

public:
    using BackendFactory = std::function<std::unique_ptr<platform::PlayerBackend>()>;

    // A preview that fails to start (the file does not open, the player cannot be prepared) is tried
    // again after each of these waits; after the last one the page keeps its still image.
    static constexpr std::array<tovrani::Milliseconds, 3> retryDelays{
        tovrani::Milliseconds(1000), tovrani::Milliseconds(2000), tovrani::Milliseconds(4000)};

    // Without a factory: silent mpv drawing into a Qt Quick item.
    explicit DiscoverHeroPreviewPlaybackController(
        BackendFactory makeBackend = {}, QObject* parent = nullptr, tovrani::Clock& clock = tovrani::Clock::system());
    ~DiscoverHeroPreviewPlaybackController() override;

    // Loads the file unless that asset and file are loaded already, and asks for playback.
    void play(const QString& assetID, const QUrl& url);
    // Drops the loaded preview.
    void stop();
    // Asks for playback of the loaded preview again; nothing when none is loaded.
    void resume();
    // Plays while playback is asked for and the view is visible; pauses otherwise.
    void visibilityChanged();
    // No longer asked for: pauses whatever the visibility (the hero was hidden).
    void suspend();

    DiscoverHeroPreviewPlayerView* previewView() const { return m_previewView.get(); }
    const std::optional<QString>& currentAssetID() const { return m_currentAssetID; }
    QString currentAssetIDText() const { return m_currentAssetID.value_or(QString()); }
    const std::optional<QUrl>& currentURL() const { return m_currentURL; }
    bool playbackRequested() const { return m_playbackRequested; }
    // The loaded preview has drawn a frame since it was loaded.
    bool hasPresentedFrame() const { return m_hasPresentedFrame; }
    bool isPlaying() const;
    VideoView* video() const { return m_video.get(); }
    // Files handed to the player so far (a repeated request for the loaded file adds none; a retry adds one).
    int loadCount() const { return m_loadCount; }
    // Retries of the loaded preview so far.
    int retryCount() const { return m_retryCount; }

    // The engine finished loading `path` (ok) or failed; a later frame counts as the first one.
    void noteLoadFinished(const QString& path, bool ok, const QString& error);
    // The video item drew a frame (tests call it for engines without an item).
    void noteFramePresented();
    // The player could not start the loaded preview: it no longer covers the still image, and it is
    // prepared again after the next retry delay.
    void noteStartFailed(const QString& reason);

Q_SIGNALS:
    void currentAssetChanged();
    // The loaded preview drew its first frame: it may now cover the thumbnail.
    void firstFramePresented(const QString& assetID);
    // The loaded preview failed to start (it may be tried again).
    void startFailed(const QString& assetID);

private:
    void applyPlayback();
    void attachVideoItem();
    void retry();
    void previewWindowChanged(QQuickWindow* window);

    BackendFactory m_makeBackend;
    tovrani::Clock& m_clock;
    std::unique_ptr<DiscoverHeroPreviewPlayerView> m_previewView;
    std::unique_ptr<VideoView> m_video;
    std::optional<QString> m_currentAssetID;
    std::optional<QUrl> m_currentURL;
    bool m_playbackRequested = false;
    bool m_isLoaded = false;
    bool m_hasPresentedFrame = false;
    int m_loadCount = 0;
    int m_retryCount = 0;
    // This attempt has failed already (one failure may be reported twice: the load, then the player).
    bool m_attemptFailed = false;
    // The view left its window with a file loaded: the engine lost its drawing context with it, and the
    // file is loaded again once the view is back in a window.
    bool m_needsReload = false;
    tovrani::TimerHandle m_retry;
    QMetaObject::Connection m_frameConnection;
};

// Hosts the controller's one view (at the host's size) while `hosts` is true: the page that shows the
// preview sets it. Two hosts at once: the later one holds the view. A host that stops hosting keeps the
// view hidden until another takes it, so the view stays in its window: leaving the window drops the
// engine's drawing context, and a file loaded meanwhile finds no video output.
class DiscoverHeroPreviewPlayer : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(lumaveil::DiscoverHeroPreviewPlaybackController* controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(bool hosts READ hosts WRITE setHosts NOTIFY hostsChanged)

public:
    explicit DiscoverHeroPreviewPlayer(QQuickItem* parent = nullptr);
    ~DiscoverHeroPreviewPlayer() override;

    DiscoverHeroPreviewPlaybackController* controller() const { return m_controller; }
    void setController(DiscoverHeroPreviewPlaybackController* controller);
    bool hosts() const { return m_hosts; }
    void setHosts(bool hosts);
    // Hosting, with the view as this host's child.
    bool holdsView() const;

Q_SIGNALS:
    void controllerChanged();
    void hostsChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    bool hasView() const;
    void claim();
    void park();
    void release();

    QPointer<DiscoverHeroPreviewPlaybackController> m_controller;
    bool m_hosts = true;
};

} // namespace lumaveil
