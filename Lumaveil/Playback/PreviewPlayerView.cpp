/*
 * Shows one record's clip in a Qt Quick item and plays it according to autoplay and real
 * visibility. Setting a record tears the old preview down and starts a load, whose player is
 * attached only if that record is still wanted. Item changes feed the visibility monitor, which
 * calls back to start or pause playback. When autoplay is off, a flag remembers that a clip was
 * playing as the view went out of sight, so that it can resume.
 */
#include "Lumaveil/Playback/PreviewPlayerView.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Error.h"

#include <QPointer>

#include <cstdio>

namespace lumaveil {

// ---- PreviewSurfaceItem

PreviewSurfaceItem::PreviewSurfaceItem(QQuickItem* parent) : QQuickItem(parent)
{
    // The item paints nothing itself; the picture comes from the child video item.
    setFlag(ItemHasContents, false);
}

PreviewSurfaceItem::~PreviewSurfaceItem()
{
    // No change may reach this object once only its QQuickItem part is left.
    delete m_visibility;
    m_visibility = nullptr;
}

// Created on first use and owned by this item. The callback holds a weak pointer, so a late call
// finds null.
PreviewWindowVisibility& PreviewSurfaceItem::visibility()
{
    if (!m_visibility) {
        QPointer<PreviewSurfaceItem> self(this);
        m_visibility = new PreviewWindowVisibility(
            [self](bool isVisible) {
                if (self)
                    self->visibilityDidChange(isVisible);
            },
            this);
    }
    return *m_visibility;
}

void PreviewSurfaceItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    visibility().itemChanged(this, change);
}

void PreviewSurfaceItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    fitVideoItem();
}

void PreviewSurfaceItem::fitVideoItem()
{
    // Runs on resize and again when a player is attached, because the video item may not exist at
    // the earlier call.
    if (QQuickItem* item = videoItem()) {
        item->setParentItem(this);
        item->setSize(size());
    }
}

// ---- PreviewPlayerView

PreviewPlayerView::PreviewPlayerView(QQuickItem* parent) : PreviewSurfaceItem(parent) {}

PreviewPlayerView::~PreviewPlayerView()
{
    // Done here while the members still exist; the load task's weak pointer covers what finishes
    // later.
    tearDown();
}

void PreviewPlayerView::setRecordID(std::optional<PreviewRecordID> recordID)
{
    if (recordID == m_recordID)
        return;
    m_recordID = std::move(recordID);
    // Comes after the new identifier is stored and before the load, which reads m_recordID and
    // needs it set.
    tearDown();
    if (m_recordID)
        loadPreview();
}

void PreviewPlayerView::setAutoPlay(bool autoPlay)
{
    if (autoPlay == m_autoPlay)
        return;
    m_autoPlay = autoPlay;
    // An explicit change of mode overrides any remembered manual playback.
    m_resumeManualPlayback = false;
    if (m_autoPlay && visibility().isVisible())
        startPlayback();
    else
        pausePlayback();
}

void PreviewPlayerView::startPlayback()
{
    if (m_player)
        m_player->play();
}

void PreviewPlayerView::pausePlayback()
{
    if (m_player)
        m_player->pause();
}

void PreviewPlayerView::loadPreview()
{
    // At most one load stays current: the earlier token is cancelled before a new one takes its
    // place.
    if (m_loadTask)
        m_loadTask->cancel();
    tovrani::CancellationToken token;
    m_loadTask = token;
    const PreviewRecordID requested = *m_recordID;
    QPointer<PreviewPlayerView> self(this);
    tovrani::spawn(
        [](QPointer<PreviewPlayerView> self, PreviewRecordID requested, tovrani::CancellationToken token) -> tovrani::Task<> {
            try {
                PreviewPlayer player = co_await PreviewManager::shared().previewPlayer(requested, token);
                // The view may have gone or moved on during the wait. If record A's player arrives
                // after a switch to B, its token is cancelled and the player is discarded, not
                // attached over B's.
                if (self && !token.isCancelled() && self->m_recordID == requested)
                    self->attachPlayer(std::move(player));
                else
                    PreviewPlayerView::discardPlayer(player);
            } catch (const std::exception& error) {
                // A failure after cancellation is the expected end of an abandoned load and is not
                // reported.
                if (token.isCancelled())
                    co_return;
                const auto* known = dynamic_cast<const tovrani::Error*>(&error);
                const QString text = known ? known->localizedDescription() : QString::fromUtf8(error.what());
                // Deliberately standard output, not the log.
                std::fprintf(stdout, "Failed to load preview: %s\n", text.toUtf8().constData());
                std::fflush(stdout);
            }
        }(self, requested, token),
        QStringLiteral("Preview load"));
}

void PreviewPlayerView::discardPlayer(const PreviewPlayer& player)
{
    if (!player)
        return;
    // Ends looping now, even if another holder keeps the pointer. The deleter's later removal
    // finds no entry and does nothing.
    PreviewManager::shared().removeLooper(player.get());
    player->pause();
    player->shutdown();
}

void PreviewPlayerView::attachPlayer(PreviewPlayer player)
{
    m_player = std::move(player);
    fitVideoItem();
    m_resumeManualPlayback = false;
    if (m_autoPlay && visibility().isVisible())
        startPlayback();
    // This copy keeps the player alive through the callback, which may tear the view down or
    // change the record.
    const PreviewPlayer attached = m_player;
    if (onPlayerReady)
        onPlayerReady(attached);
    // Stops if the callback replaced the player, since the rest concerns the attached one.
    if (m_player != attached || visibility().isVisible())
        return;
    // The callback may have started playback while the view is hidden: remember that, then pause
    // until it shows.
    if (!m_autoPlay && m_player->isPlaying())
        m_resumeManualPlayback = true;
    pausePlayback();
}

void PreviewPlayerView::visibilityDidChange(bool isVisible)
{
    if (isVisible) {
        if (m_autoPlay || m_resumeManualPlayback)
            startPlayback();
        m_resumeManualPlayback = false;
        return;
    }
    // With autoplay off, a clip playing as the window is minimised sets the flag and pauses; on
    // restore it plays again and the flag is cleared. A clip that was already paused stays paused.
    if (!m_autoPlay && m_player && m_player->isPlaying())
        m_resumeManualPlayback = true;
    pausePlayback();
}

void PreviewPlayerView::tearDown()
{
    if (m_loadTask)
        m_loadTask->cancel();
    m_loadTask.reset();
    if (m_player) {
        // Takes the video item out of this view before its player is shut down.
        if (QQuickItem* item = m_player->videoItem())
            item->setParentItem(nullptr);
        discardPlayer(m_player);
    }
    m_player.reset();
    m_resumeManualPlayback = false;
}

} // namespace lumaveil
