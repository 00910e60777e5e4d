#pragma once

#include "Lumaveil/Playback/PreviewManager.h"
#include "Lumaveil/Playback/PreviewWindowVisibility.h"

#include <QQuickItem>

#include <functional>
#include <optional>

namespace lumaveil {

// The surface of a silent preview player: its video item fills it, and it learns (from the first item
// change on) whether it is really on screen. Subclasses name their video item and act on visibility.
class PreviewSurfaceItem : public QQuickItem {
    Q_OBJECT

public:
    explicit PreviewSurfaceItem(QQuickItem* parent = nullptr);
    ~PreviewSurfaceItem() override;

    PreviewWindowVisibility& visibility();

protected:
    // The item showing the video; null while there is none.
    virtual QQuickItem* videoItem() const { return nullptr; }
    // Not pure: a change can arrive while a subclass is being destroyed.
    virtual void visibilityDidChange(bool isVisible) { Q_UNUSED(isVisible) }
    // Places the video item in this item, at this item's size.
    void fitVideoItem();

    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    PreviewWindowVisibility* m_visibility = nullptr;
};

// Plays the preview clip of one catalog record, looping and silent, while the item is really visible.
class PreviewPlayerView : public PreviewSurfaceItem {
    Q_OBJECT

public:
    explicit PreviewPlayerView(QQuickItem* parent = nullptr);
    ~PreviewPlayerView() override;

    const std::optional<PreviewRecordID>& recordID() const { return m_recordID; }
    // A different identifier tears the current preview down and loads the new one.
    void setRecordID(std::optional<PreviewRecordID> recordID);
    bool autoPlay() const { return m_autoPlay; }
    void setAutoPlay(bool autoPlay);
    std::function<void(const PreviewPlayer&)> onPlayerReady;

    const PreviewPlayer& player() const { return m_player; }

    void attachPlayer(PreviewPlayer player);
    void visibilityDidChange(bool isVisible) override;
    void loadPreview();
    void tearDown();

protected:
    QQuickItem* videoItem() const override { return m_player ? m_player->videoItem() : nullptr; }

private:
    static void discardPlayer(const PreviewPlayer& player);
    void startPlayback();
    void pausePlayback();

    std::optional<PreviewRecordID> m_recordID;
    bool m_autoPlay = true;
    PreviewPlayer m_player;
    bool m_resumeManualPlayback = false;
    std::optional<tovrani::CancellationToken> m_loadTask;
};

} // namespace lumaveil
