#include "Lumaveil/App/NowPlaying/HUDBarModel.h"

#include "Lumaveil/Playback/PlayerManager.h"

#include <QPointer>

namespace lumaveil {

HUDBarModel::HUDBarModel(QObject* parent) : HUDBarModel(NowPlayingContext::shared(), parent) {}

HUDBarModel::HUDBarModel(NowPlayingContext context, QObject* parent) : QObject(parent)
{
    QPointer<HUDBarModel> self(this);
    m_subscription =
        context.player->configuration().publisher().map([](const PlayerConfiguration& c) { return c.mode; }).sink([self](const DisplayMode& mode) {
            if (!self || mode == self->m_displayMode)
                return;
            self->m_displayMode = mode;
            Q_EMIT self->displayModeChanged();
        });
}

} // namespace lumaveil
