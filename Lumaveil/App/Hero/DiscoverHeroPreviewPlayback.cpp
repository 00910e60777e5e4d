/*
 * Plays one hero preview at a time in a single view that the hosting QML items pass among
 * themselves. The controller builds its video on the first play() and reuses it for later files.
 * Load results reach it through a wrapper around the engine, drawn frames through the render item;
 * a frame counts as covering the still image once the file has loaded. A failed start is tried
 * again after growing steps through a list of delays. Playback runs while it is requested, an
 * asset is set and the view is visible, and applyPlayback() is where these three meet.
 */
#include "Lumaveil/App/Hero/DiscoverHeroPreviewPlayback.h"

#include "Lumaveil/Playback/VideoView.h"
#include "Platform/Media/MpvPlayerBackend.h"
#include "Platform/Media/VideoRenderItem.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Error.h"

#include <QQuickWindow>

#include <utility>

namespace lumaveil {

namespace {

QString describe(const std::exception& error)
{
    if (const auto* known = dynamic_cast<const tovrani::Error*>(&error))
        return known->localizedDescription();
    return QString::fromUtf8(error.what());
}

// Passes everything to the engine and tells the controller how each load ended, so a preview that
// cannot be opened is logged with its file and never covers the thumbnail.
class ObservedPlayerBackend : public platform::PlayerBackend {
public:
    using LoadObserver = std::function<void(const QString& path, bool ok, const QString& error)>;

    ObservedPlayerBackend(std::unique_ptr<platform::PlayerBackend> inner, LoadObserver observer)
        : m_inner(std::move(inner))
        , m_observer(std::move(observer))
    {
        // Signals are not forwarded by the overrides below, so a listener on the wrapper would
        // miss the inner engine's loops without this relay.
        connect(m_inner.get(), &platform::PlayerBackend::loopCompleted, this, &platform::PlayerBackend::loopCompleted);
    }

    tovrani::Task<platform::MediaTrackInfo> load(QString path) override
    {
        // The wrapper can be destroyed while the load is awaited; after that, members may be
        // touched only through this guarded pointer.
        QPointer<ObservedPlayerBackend> self(this);
        platform::MediaTrackInfo info;
        QString failure;
        bool failed = false;
        try {
            info = co_await m_inner->load(path);
        } catch (const std::exception& error) {
            failed = true;
            failure = describe(error);
        }
        // The observer hears the outcome before the awaiting caller resumes, so the controller's
        // state is up to date by then.
        if (self && self->m_observer)
            self->m_observer(path, !failed, failure);
        // Thrown as a new error that carries just the text; the caller does not see the original
        // exception type.
        if (failed)
            throw tovrani::Error(failure);
        co_return info;
    }
    tovrani::Task<> prepareFrameRateCap() override { return m_inner->prepareFrameRateCap(); }
    void setVideoOnly(bool videoOnly) override { m_inner->setVideoOnly(videoOnly); }
    void setFrameDuration(std::optional<std::int64_t> value) override { m_inner->setFrameDuration(value); }
    void setSpeed(double speed) override { m_inner->setSpeed(speed); }
    void play() override { m_inner->play(); }
    void pause() override { m_inner->pause(); }
    bool isPlaying() const override { return m_inner->isPlaying(); }
    void seekToStart() override { m_inner->seekToStart(); }
    void setLooping(bool looping) override { m_inner->setLooping(looping); }
    void shutdown() override { m_inner->shutdown(); }
    bool isShutDown() const override { return m_inner->isShutDown(); }
    tovrani::Task<QImage> snapshot() override { return m_inner->snapshot(); }
    QQuickItem* videoItem() const override { return m_inner->videoItem(); }

private:
    std::unique_ptr<platform::PlayerBackend> m_inner;
    LoadObserver m_observer;
};

std::unique_ptr<platform::PlayerBackend> makeSilentRenderItemBackend()
{
    platform::MpvPlayerBackend::Configuration configuration;
    configuration.host = platform::MpvPlayerBackend::Host::RenderItem;
    configuration.isSilent = true;
    configuration.limitsVideoSize = true;
    return std::make_unique<platform::MpvPlayerBackend>(configuration);
}

} // namespace

// ---- DiscoverHeroPreviewPlayerView

DiscoverHeroPreviewPlayerView::DiscoverHeroPreviewPlayerView(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, false);
    setObjectName(QStringLiteral("discoverHeroPreviewPlayerView"));
}

PreviewWindowVisibility& DiscoverHeroPreviewPlayerView::visibility()
{
    if (!m_visibility) {
        QPointer<DiscoverHeroPreviewPlayerView> self(this);
        m_visibility = new PreviewWindowVisibility(
            [self](bool) {
                // The callback is looked up at each change, because the controller assigns it
                // after the view has been constructed.
                if (self && self->onVisibilityChange)
                    self->onVisibilityChange();
            },
            this);
    }
    return *m_visibility;
}

void DiscoverHeroPreviewPlayerView::setVideoItem(QQuickItem* item)
{
    if (m_videoItem == item)
        return;
    // An item that has meanwhile moved to another parent is left where it is.
    if (m_videoItem && m_videoItem->parentItem() == this)
        m_videoItem->setParentItem(nullptr);
    m_videoItem = item;
    if (m_videoItem)
        m_videoItem->setParentItem(this);
    fitVideoItem();
}

void DiscoverHeroPreviewPlayerView::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    visibility().itemChanged(this, change);
}

void DiscoverHeroPreviewPlayerView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    fitVideoItem();
}

void DiscoverHeroPreviewPlayerView::fitVideoItem()
{
    if (m_videoItem) {
        m_videoItem->setPosition({0, 0});
        m_videoItem->setSize(size());
    }
}

// ---- DiscoverHeroPreviewPlaybackController

DiscoverHeroPreviewPlaybackController::DiscoverHeroPreviewPlaybackController(BackendFactory makeBackend, QObject* parent, tovrani::Clock& clock)
    : QObject(parent)
    , m_makeBackend(makeBackend ? std::move(makeBackend) : BackendFactory(makeSilentRenderItemBackend))
    , m_clock(clock)
    , m_previewView(std::make_unique<DiscoverHeroPreviewPlayerView>())
{
    QPointer<DiscoverHeroPreviewPlaybackController> self(this);
    m_previewView->onVisibilityChange = [self] {
        if (self)
            self->visibilityChanged();
    };
    connect(m_previewView.get(), &QQuickItem::windowChanged, this, &DiscoverHeroPreviewPlaybackController::previewWindowChanged);
}

// Reloads the preview when its view comes back into a window. Losing the window sets
// m_needsReload, and the next window consumes it by preparing the same file again. A first entry
// into a window finds the flag unset and leaves the load already under way alone.
void DiscoverHeroPreviewPlaybackController::previewWindowChanged(QQuickWindow* window)
{
    if (!m_video || !m_currentURL)
        return;
    if (!window) {
        // The engine's video output goes with the drawing context: what it drew no longer covers the still.
        m_needsReload = true;
        if (m_hasPresentedFrame) {
            m_hasPresentedFrame = false;
            Q_EMIT currentAssetChanged();
        }
        return;
    }
    if (!m_needsReload)
        return;
    m_needsReload = false;
    ++m_loadCount;
    // Lets a failure of this new load be handled. m_retryCount stays as it is, so changing windows
    // does not renew the retries of an asset.
    m_attemptFailed = false;
    m_isLoaded = false;
    if (std::exchange(m_hasPresentedFrame, false))
        Q_EMIT currentAssetChanged();
    m_video->prepare(*m_currentURL);
    attachVideoItem();
    applyPlayback();
}

DiscoverHeroPreviewPlaybackController::~DiscoverHeroPreviewPlaybackController()
{
    // Cut the ways back into the controller first, then take the video item out of the view before
    // the video that supplies it is disposed of.
    m_retry.cancel();
    disconnect(m_frameConnection);
    if (m_video) {
        m_previewView->setVideoItem(nullptr);
        m_video->dispose();
        m_video.reset();
    }
}

bool DiscoverHeroPreviewPlaybackController::isPlaying() const
{
    return m_video && m_video->wantsPlayback();
}

void DiscoverHeroPreviewPlaybackController::play(const QString& assetID, const QUrl& url)
{
    // After stop() both optionals are empty, so even the same asset loads afresh. The same ID with
    // another URL, such as a larger file, also counts as new.
    const bool sameLoaded = m_currentAssetID == assetID && m_currentURL == url;
    if (!sameLoaded) {
        // A pending retry belongs to the previous asset; the new one starts with its full number
        // of retries.
        m_retry.cancel();
        m_retryCount = 0;
        m_attemptFailed = false;
        m_isLoaded = false;
        m_hasPresentedFrame = false;
        m_needsReload = false;
        ++m_loadCount;
        if (!m_video) {
            QPointer<DiscoverHeroPreviewPlaybackController> self(this);
            // The wrapper is made once and serves later assets too, so its reports carry a path,
            // which noteLoadFinished() compares with the current URL.
            auto backend = std::make_unique<ObservedPlayerBackend>(m_makeBackend(), [self](const QString& path, bool ok, const QString& error) {
                if (self)
                    self->noteLoadFinished(path, ok, error);
            });
            m_video = std::make_unique<VideoView>(url, 1.0, std::move(backend));
            m_video->isPrimaryPlayer = false;
            m_video->onPlaybackError = [self](const QString& message) {
                if (self)
                    self->noteStartFailed(message);
            };
            connect(m_video.get(), &VideoView::playerInstalled, this, &DiscoverHeroPreviewPlaybackController::attachVideoItem);
            attachVideoItem();
        } else {
            m_video->prepare(url);
        }
        m_currentAssetID = assetID;
        m_currentURL = url;
        // Sent once ID, URL and the cleared frame flag are all in place, so that listeners read a
        // consistent state.
        Q_EMIT currentAssetChanged();
    }
    m_playbackRequested = true;
    attachVideoItem();
    applyPlayback();
}

// Puts the video's current item into the view; repeated calls are harmless because setVideoItem()
// ignores an unchanged item. The frame signal is connected once and again if the connected item
// has been destroyed, since the connection then tests false. An engine whose item is of another
// type never reports a first frame.
void DiscoverHeroPreviewPlaybackController::attachVideoItem()
{
    QQuickItem* item = m_video ? m_video->videoItem() : nullptr;
    m_previewView->setVideoItem(item);
    if (auto* renderItem = qobject_cast<platform::VideoRenderItem*>(item); renderItem && !m_frameConnection) {
        m_frameConnection =
            connect(renderItem, &platform::VideoRenderItem::framePresented, this, &DiscoverHeroPreviewPlaybackController::noteFramePresented);
    }
}

// Forgets the asset but keeps the engine for the next play(). With ID and URL gone, late load
// results, errors and frames are ignored by the note methods. Calling it again emits nothing.
void DiscoverHeroPreviewPlaybackController::stop()
{
    m_retry.cancel();
    m_playbackRequested = false;
    if (m_video)
        m_video->pause();
    const bool hadAsset = m_currentAssetID.has_value();
    m_currentAssetID.reset();
    m_currentURL.reset();
    m_isLoaded = false;
    m_hasPresentedFrame = false;
    if (hadAsset)
        Q_EMIT currentAssetChanged();
}

// Continues after suspend(), which keeps the asset; after stop() there is nothing to resume.
void DiscoverHeroPreviewPlaybackController::resume()
{
    if (!m_currentAssetID)
        return;
    m_playbackRequested = true;
    attachVideoItem();
    applyPlayback();
}

// A pending retry is not cancelled: it still reloads the file when due, but applyPlayback() then
// leaves it paused.
void DiscoverHeroPreviewPlaybackController::suspend()
{
    m_playbackRequested = false;
    if (m_video)
        m_video->pause();
}

void DiscoverHeroPreviewPlaybackController::visibilityChanged()
{
    applyPlayback();
}

// A hidden view pauses without clearing the request, so playback goes on by itself when the view
// becomes visible again.
void DiscoverHeroPreviewPlaybackController::applyPlayback()
{
    if (!m_video)
        return;
    if (m_playbackRequested && m_currentAssetID && m_previewView->visibility().isVisible())
        m_video->play();
    else
        m_video->pause();
}

void DiscoverHeroPreviewPlaybackController::noteLoadFinished(const QString& path, bool ok, const QString& error)
{
    // Drops the late result of a file that has since been replaced: if A is still loading when B
    // is played, A's outcome must not mark B as loaded or failed.
    if (!m_currentURL || m_currentURL->toLocalFile() != path)
        return;
    if (!ok) {
        noteStartFailed(QStringLiteral("Could not load it: ") + error);
        return;
    }
    m_isLoaded = true;
}

// Handles a failed attempt: uncovers the still image, tells listeners, then plans a retry or gives
// up. One attempt can fail both through the load observer and through onPlaybackError;
// m_attemptFailed lets the first report act and swallows the other until a new attempt clears it.
void DiscoverHeroPreviewPlaybackController::noteStartFailed(const QString& reason)
{
    if (!m_currentAssetID || m_attemptFailed)
        return;
    m_attemptFailed = true;
    m_isLoaded = false;
    const QString assetID = *m_currentAssetID;
    const QString path = m_currentURL.value_or(QUrl()).toLocalFile();
    if (m_hasPresentedFrame) {
        m_hasPresentedFrame = false;
        Q_EMIT currentAssetChanged();
    }
    Q_EMIT startFailed(assetID);
    // m_retryCount is the number of retries already made and also the index of the next delay.
    // With two delays, failures at counts 0 and 1 schedule a retry and the one at 2 gives up, so
    // three attempts in all.
    if (m_retryCount >= int(retryDelays.size())) {
        tovrani::logWarn(QStringLiteral("[DiscoverHeroPreview] Preview ") + path + QStringLiteral(" cannot be played (") + reason
                         + QStringLiteral("); its still image stays"));
        return;
    }
    const tovrani::Milliseconds delay = retryDelays[size_t(m_retryCount)];
    tovrani::logWarn(QStringLiteral("[DiscoverHeroPreview] Preview ") + path + QStringLiteral(" did not start (") + reason
                     + QStringLiteral("); trying again in %1 ms").arg(delay.count()));
    m_retry.cancel();
    QPointer<DiscoverHeroPreviewPlaybackController> self(this);
    m_retry = m_clock.schedule(delay, [self, assetID] {
        // Checked again when the timer fires, as the asset may have changed since it was
        // scheduled.
        if (self && self->m_currentAssetID == assetID)
            self->retry();
    });
}

void DiscoverHeroPreviewPlaybackController::retry()
{
    if (!m_video || !m_currentURL)
        return;
    ++m_retryCount;
    ++m_loadCount;
    m_attemptFailed = false;
    m_isLoaded = false;
    m_hasPresentedFrame = false;
    m_video->prepare(*m_currentURL);
    attachVideoItem();
    applyPlayback();
}

// Acts on the first frame after a successful load and ignores the rest. Until noteLoadFinished()
// sets m_isLoaded, a frame may still show the previous file and must not hide the new asset's
// still.
void DiscoverHeroPreviewPlaybackController::noteFramePresented()
{
    // A frame drawn as the view left its window no longer shows.
    if (m_hasPresentedFrame || !m_isLoaded || !m_currentAssetID || m_needsReload)
        return;
    m_hasPresentedFrame = true;
    // Copied because a listener of the next signal may call stop(), which empties the optional.
    const QString assetID = *m_currentAssetID;
    Q_EMIT currentAssetChanged();
    Q_EMIT firstFramePresented(assetID);
}

// ---- DiscoverHeroPreviewPlayer

DiscoverHeroPreviewPlayer::DiscoverHeroPreviewPlayer(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, false);
}

DiscoverHeroPreviewPlayer::~DiscoverHeroPreviewPlayer()
{
    release();
}

void DiscoverHeroPreviewPlayer::setController(DiscoverHeroPreviewPlaybackController* controller)
{
    if (m_controller == controller)
        return;
    // Must run while m_controller is still the old one, whose view has to leave this item.
    release();
    m_controller = controller;
    // QML may set controller and hosts in either order before completion; componentComplete() then
    // claims once both are known.
    if (isComponentComplete() && m_hosts)
        claim();
    Q_EMIT controllerChanged();
}

void DiscoverHeroPreviewPlayer::setHosts(bool hosts)
{
    if (m_hosts == hosts)
        return;
    m_hosts = hosts;
    // Giving up hosting hides the view but leaves it in the window, so another player there can
    // claim it without the reload that leaving a window causes.
    if (isComponentComplete())
        hosts ? claim() : park();
    Q_EMIT hostsChanged();
}

// The view's parent is the sole record of who has it. Once another player claims it, this turns
// false here, and resizing, parking or releasing this item no longer touches the view.
bool DiscoverHeroPreviewPlayer::hasView() const
{
    return m_controller && m_controller->previewView()->parentItem() == this;
}

// A parked view is still a child of this item but does not count as held.
bool DiscoverHeroPreviewPlayer::holdsView() const
{
    return m_hosts && hasView();
}

void DiscoverHeroPreviewPlayer::componentComplete()
{
    QQuickItem::componentComplete();
    if (m_hosts)
        claim();
}

void DiscoverHeroPreviewPlayer::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (hasView())
        m_controller->previewView()->setSize(size());
}

// Takes the view even from another player, as reparenting moves it, and shows it again in case
// that player had parked it.
void DiscoverHeroPreviewPlayer::claim()
{
    if (!m_controller)
        return;
    DiscoverHeroPreviewPlayerView* view = m_controller->previewView();
    // Within one window the move keeps the view's scene resources (and the engine's drawing context).
    view->setParentItem(this);
    view->setPosition({0, 0});
    view->setSize(size());
    view->setVisible(true);
}

void DiscoverHeroPreviewPlayer::park()
{
    if (hasView())
        m_controller->previewView()->setVisible(false);
}

// Unlike park(), this takes the view out of the scene, so a loaded preview is prepared again at
// the next claim. The view itself belongs to the controller and lives on.
void DiscoverHeroPreviewPlayer::release()
{
    if (hasView())
        m_controller->previewView()->setParentItem(nullptr);
}

} // namespace lumaveil
