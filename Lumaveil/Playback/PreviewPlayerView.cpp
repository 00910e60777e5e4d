#include "Lumaveil/Playback/PreviewPlayerView.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Error.h"

#include <QPointer>

#include <cstdio>

namespace lumaveil {

PreviewPlayerView::PreviewPlayerView(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, false);
}

PreviewPlayerView::~PreviewPlayerView()
{
    tearDown();
}

PreviewWindowVisibility& PreviewPlayerView::visibility()
{
    if (!m_visibility) {
        QPointer<PreviewPlayerView> self(this);
        m_visibility = new PreviewWindowVisibility(
            [self](bool isVisible) {
                if (self)
                    self->visibilityDidChange(isVisible);
            },
            this);
    }
    return *m_visibility;
}

void PreviewPlayerView::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    visibility().itemChanged(this, change);
}

void PreviewPlayerView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    fitVideoItem();
}

void PreviewPlayerView::fitVideoItem()
{
    if (QQuickItem* item = m_player ? m_player->videoItem() : nullptr)
        item->setSize(size());
}

void PreviewPlayerView::setRecordID(std::optional<PreviewRecordID> recordID)
{
    if (recordID == m_recordID)
        return;
    m_recordID = std::move(recordID);
    tearDown();
    if (m_recordID)
        loadPreview();
}

void PreviewPlayerView::setAutoPlay(bool autoPlay)
{
    if (autoPlay == m_autoPlay)
        return;
    m_autoPlay = autoPlay;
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
                if (self && !token.isCancelled() && self->m_recordID == requested)
                    self->attachPlayer(std::move(player));
                else
                    PreviewPlayerView::discardPlayer(player);
            } catch (const std::exception& error) {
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
    PreviewManager::shared().removeLooper(player.get());
    player->pause();
    player->shutdown();
}

void PreviewPlayerView::attachPlayer(PreviewPlayer player)
{
    m_player = std::move(player);
    if (QQuickItem* item = m_player->videoItem()) {
        item->setParentItem(this);
        fitVideoItem();
    }
    m_resumeManualPlayback = false;
    if (m_autoPlay && visibility().isVisible())
        startPlayback();
    const PreviewPlayer attached = m_player;
    if (onPlayerReady)
        onPlayerReady(attached);
    if (m_player != attached || visibility().isVisible())
        return;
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
        if (QQuickItem* item = m_player->videoItem())
            item->setParentItem(nullptr);
        discardPlayer(m_player);
    }
    m_player.reset();
    m_resumeManualPlayback = false;
}

} // namespace lumaveil
