/*
 * Shows a wallpaper's video in a Qt Quick item that plays and pauses with its visibility and
 * follows the stored speed. WallpaperSpeedPreview::make() builds the view and wires its errors;
 * preference changes then run update(), which passes the speed to the VideoView. Once m_disposed
 * is set, visibility reports and speed updates are ignored.
 */
#include "Lumaveil/Playback/WallpaperSpeedPreview.h"

#include "Platform/Media/MpvPlayerBackend.h"
#include "TovraniFoundation/Concurrency/MainThread.h"

namespace lumaveil {

WallpaperSpeedPreviewView::WallpaperSpeedPreviewView(
    std::shared_ptr<PreparedWallpaperPreview> source, double playbackSpeed, std::unique_ptr<platform::PlayerBackend> backend, QQuickItem* parent)
    : QQuickItem(parent)
    , m_source(std::move(source))
{
    if (!backend) {
        platform::MpvPlayerBackend::Configuration configuration;
        configuration.limitsVideoSize = true;
        backend = std::make_unique<platform::MpvPlayerBackend>(configuration);
    }
    // Reads the member m_source, because the parameter was moved from in the initializer list.
    m_video = std::make_unique<VideoView>(m_source->url, playbackSpeed, std::move(backend));
    if (QQuickItem* item = m_video->videoItem()) {
        item->setParentItem(this);
        item->setSize(size());
    }
}

WallpaperSpeedPreviewView::~WallpaperSpeedPreviewView()
{
    // Set before dispose(), so a visibility report that arrives during the teardown cannot start
    // playback.
    m_disposed = true;
    m_video->dispose();
}

PreviewWindowVisibility& WallpaperSpeedPreviewView::visibility()
{
    // Created on first use, which may be an itemChange() call while the constructor is still
    // attaching the video item. The view is its parent and so owns it.
    if (!m_visibility) {
        QPointer<WallpaperSpeedPreviewView> self(this);
        m_visibility = new PreviewWindowVisibility(
            [self](bool isVisible) {
                if (!self || self->m_disposed)
                    return;
                if (isVisible)
                    self->m_video->play();
                else
                    self->m_video->pause();
            },
            this);
    }
    return *m_visibility;
}

void WallpaperSpeedPreviewView::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    visibility().itemChanged(this, change);
}

void WallpaperSpeedPreviewView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (QQuickItem* item = m_video->videoItem())
        item->setSize(newGeometry.size());
}

WallpaperSpeedPreview::WallpaperSpeedPreview(std::shared_ptr<PreparedWallpaperPreview> source, QString lumaveilID,
    PlaybackSpeedPreferences& preferences, std::function<void(const QString&)> onError, QObject* parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_lumaveilID(std::move(lumaveilID))
    , m_preferences(&preferences)
    , m_onError(std::move(onError))
{
    connect(&preferences, &PlaybackSpeedPreferences::valuesChanged, this, &WallpaperSpeedPreview::update);
}

WallpaperSpeedPreviewView* WallpaperSpeedPreview::make(BackendFactory backendFactory)
{
    const double speed = m_preferences ? m_preferences->speed(m_lumaveilID) : PlaybackSpeed::normal;
    auto* view = new WallpaperSpeedPreviewView(m_source, speed, backendFactory ? backendFactory() : nullptr);
    // The handler holds its own copy of the callback, so an error can still be delivered after
    // this object is gone.
    auto onError = m_onError;
    view->video().onPlaybackError = [onError](const QString& message) {
        // Always on a later turn, never inside the video view's report.
        tovrani::runOnMain([onError, message] {
            if (onError)
                onError(message);
        });
    };
    // Only the latest view is followed; calling make() again leaves an earlier one at its last
    // speed.
    m_view = view;
    return view;
}

void WallpaperSpeedPreview::update()
{
    if (!m_view || m_view->m_disposed || !m_preferences)
        return;
    // The signal does not say which wallpaper changed, but setPlaybackSpeed() returns early when
    // the speed is the same.
    m_view->video().setPlaybackSpeed(m_preferences->speed(m_lumaveilID));
}

void WallpaperSpeedPreview::dismantle()
{
    if (!m_view)
        return;
    m_view->m_disposed = true;
    m_view->video().dispose();
}

} // namespace lumaveil
