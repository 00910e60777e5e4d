#include "Lumaveil/App/NowPlaying/HUDDisplayMenuModel.h"

#include "Lumaveil/App/NowPlaying/PlayerBarModel.h"
#include "Lumaveil/Playback/PlayerManager.h"

#include <QQuickWindow>

namespace lumaveil {

HUDDisplayMenuModel::HUDDisplayMenuModel(QObject* parent) : HUDDisplayMenuModel(NowPlayingContext::shared(), tovrani::Clock::system(), parent) {}

HUDDisplayMenuModel::HUDDisplayMenuModel(NowPlayingContext context, tovrani::Clock& clock, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_configuration(context.player->configuration().value())
    , m_popover(new DisplayModePopoverModel(context, this))
    , m_panel(new DisplayModePanelController(clock, this))
{
    connect(m_panel, &DisplayModePanelController::isShowingChanged, this, &HUDDisplayMenuModel::isSelectedChanged);
    QPointer<HUDDisplayMenuModel> self(this);
    const auto configurations = m_context.player->configuration().publisher();
    configurations
        .sink([self](const PlayerConfiguration& configuration) {
            if (!self || configuration == self->m_configuration)
                return;
            self->m_configuration = configuration;
            Q_EMIT self->configurationChanged();
            self->refresh();
        })
        .store(m_subscriptions);
    configurations.map([](const PlayerConfiguration& c) { return c.mode; })
        .sink([self](const DisplayMode& mode) {
            if (!self || mode == self->m_displayMode)
                return;
            self->m_displayMode = mode;
            Q_EMIT self->displayModeChanged();
            self->refresh();
        })
        .store(m_subscriptions);
    m_context.player->current()
        .publisher()
        .map([](const PlayerArrangement& arrangement) { return arrangement.items(); })
        .sink([self](const QList<PlayerItem>& items) {
            if (!self || items == self->m_items)
                return;
            self->m_items = items;
            Q_EMIT self->itemsChanged();
            self->refresh();
        })
        .store(m_subscriptions);
}

HUDDisplayMenuModel::~HUDDisplayMenuModel() = default;

QString HUDDisplayMenuModel::symbol() const
{
    return m_displayMode == DisplayMode::mirrored ? QStringLiteral("display.2") : QStringLiteral("display");
}

void HUDDisplayMenuModel::setAnchorItem(QQuickItem* item)
{
    if (item == m_anchorItem)
        return;
    m_anchorItem = item;
    Q_EMIT anchorItemChanged();
}

QRectF HUDDisplayMenuModel::anchorFrame() const
{
    if (!m_anchorItem || !m_anchorItem->window())
        return {};
    return m_anchorItem->mapRectToScene(QRectF(0, 0, m_anchorItem->width(), m_anchorItem->height()));
}

QRectF HUDDisplayMenuModel::contentBounds() const
{
    if (!m_anchorItem || !m_anchorItem->window())
        return {};
    const QQuickWindow* window = m_anchorItem->window();
    return QRectF(0, 0, window->width(), window->height());
}

void HUDDisplayMenuModel::buildContent()
{
    m_popover->setInputs(m_displayMode, sortedByScreenName(m_items), m_configuration);
}

void HUDDisplayMenuModel::toggle()
{
    if (m_panel->isShowing()) {
        m_panel->hide();
        return;
    }
    m_popover->resetExpansion();
    buildContent();
    m_panel->show(anchorFrame(), contentBounds());
}

void HUDDisplayMenuModel::refresh()
{
    if (!m_panel->isShowing())
        return;
    buildContent();
    m_panel->show(anchorFrame(), contentBounds());
}

} // namespace lumaveil
