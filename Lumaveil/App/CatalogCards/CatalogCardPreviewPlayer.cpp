/*
 * Adapts the preview view to a record name and signals when its player comes or goes.
 */
#include "Lumaveil/App/CatalogCards/CatalogCardPreviewPlayer.h"

namespace lumaveil {

CatalogCardPreviewPlayer::CatalogCardPreviewPlayer(QQuickItem* parent) : PreviewPlayerView(parent)
{
    setAutoPlay(true);
    onPlayerReady = [this](const PreviewPlayer&) { Q_EMIT hasPlayerChanged(); };
}

void CatalogCardPreviewPlayer::setRecordName(const QString& name)
{
    if (name == recordName())
        return;
    // Read before the record changes, since setRecordID() may alter the player.
    const bool had = hasPlayer();
    setRecordID(name.isEmpty() ? std::nullopt : std::optional(PreviewRecordID{name}));
    Q_EMIT recordNameChanged();
    if (had != hasPlayer())
        Q_EMIT hasPlayerChanged();
}

} // namespace lumaveil
