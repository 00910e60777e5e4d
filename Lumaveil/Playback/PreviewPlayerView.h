#pragma once

#include "Lumaveil/Playback/PreviewManager.h"
#include "Lumaveil/Playback/PreviewWindowVisibility.h"

#include <QQuickItem>

#include <functional>
#include <optional>

namespace lumaveil {

// Plays the preview clip of one catalog record, looping and silent, while the item is really visible.
class PreviewPlayerView : public QQuickItem {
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
    PreviewWindowVisibility& visibility();

    void attachPlayer(PreviewPlayer player);
    void visibilityDidChange(bool isVisible);
    void loadPreview();
    void tearDown();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    static void discardPlayer(const PreviewPlayer& player);
    void startPlayback();
    void pausePlayback();
    void fitVideoItem();

    std::optional<PreviewRecordID> m_recordID;
    bool m_autoPlay = true;
    PreviewPlayer m_player;
    bool m_resumeManualPlayback = false;
    std::optional<tovrani::CancellationToken> m_loadTask;
    PreviewWindowVisibility* m_visibility = nullptr;
};

} // namespace lumaveil
