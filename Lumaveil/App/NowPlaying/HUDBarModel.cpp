/*
 * Reduces the player's published configurations to their mode and mirrors it into m_displayMode,
 * with displayModeChanged as the signal; the subscription is held in m_subscriptions.
 */
#include "Lumaveil/App/NowPlaying/HUDBarModel.h"

#include "Lumaveil/App/NowPlaying/NowPlayingMirror.h"
#include "Lumaveil/Playback/PlayerManager.h"

namespace lumaveil {

HUDBarModel::HUDBarModel(QObject* parent) : HUDBarModel(NowPlayingContext::shared(), parent) {}

HUDBarModel::HUDBarModel(NowPlayingContext context, QObject* parent) : QObject(parent)
{
    mirrorPublished(this, context.player->configuration().publisher().map([](const PlayerConfiguration& c) { return c.mode; }),
        &HUDBarModel::m_displayMode, &HUDBarModel::displayModeChanged, m_subscriptions);
}

} // namespace lumaveil
