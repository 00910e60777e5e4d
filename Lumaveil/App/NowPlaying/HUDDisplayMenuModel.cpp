/*
 * Joins the display button to its popover and panel. The constructor mirrors the player's
 * configuration, mode and displays into members, and each mirror is given refresh(), which does
 * work only while the panel shows. Opening and refreshing both fill the popover first and then
 * hand the panel the button's frame and the window's bounds.
 */
#include "Lumaveil/App/NowPlaying/HUDDisplayMenuModel.h"

#include "Lumaveil/App/NowPlaying/NowPlayingMirror.h"
#include "Lumaveil/App/NowPlaying/PlayerBarModel.h"
#include "Lumaveil/Playback/PlayerManager.h"

#include <QQuickWindow>

namespace lumaveil {

HUDDisplayMenuModel::HUDDisplayMenuModel(QObject* parent) : HUDDisplayMenuModel(NowPlayingContext::shared(), tovrani::Clock::system(), parent) {}

// refresh() uses m_popover and m_panel, so both are created in the initialiser list, ahead of the
// subscriptions that can call it.
HUDDisplayMenuModel::HUDDisplayMenuModel(NowPlayingContext context, tovrani::Clock& clock, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_configuration(context.player->configuration().value())
    , m_popover(new DisplayModePopoverModel(context, this))
    , m_panel(new DisplayModePanelController(clock, this))
{
    // isSelected() reads the panel's state, so the panel's signal is passed on as its
    // notification.
    connect(m_panel, &DisplayModePanelController::isShowingChanged, this, &HUDDisplayMenuModel::isSelectedChanged);
    using Model = HUDDisplayMenuModel;
    const auto configurations = m_context.player->configuration().publisher();
    mirrorPublished(this, configurations, &Model::m_configuration, &Model::configurationChanged, m_subscriptions, &Model::refresh);
    // The mode is mirrored apart from the configuration so that the symbol has its own change
    // signal.
    mirrorPublished(this, configurations.map([](const PlayerConfiguration& c) { return c.mode; }), &Model::m_displayMode, &Model::displayModeChanged,
        m_subscriptions, &Model::refresh);
    mirrorPublished(this, m_context.player->current().publisher().map([](const PlayerArrangement& a) { return a.items(); }), &Model::m_items,
        &Model::itemsChanged, m_subscriptions, &Model::refresh);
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

// Scene coordinates start at the window's content corner, the same origin contentBounds() uses, so
// the panel can compare the two rectangles.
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

// During a fade-out the panel no longer counts as showing, so a click then opens it again.
void HUDDisplayMenuModel::toggle()
{
    if (m_panel->isShowing()) {
        m_panel->hide();
        return;
    }
    // Expansion is reset only on opening; refresh() leaves it alone, so an expanded row stays open
    // when the player's state changes.
    m_popover->resetExpansion();
    buildContent();
    m_panel->show(anchorFrame(), contentBounds());
}

void HUDDisplayMenuModel::refresh()
{
    if (!m_panel->isShowing())
        return;
    buildContent();
    // The panel is already open here, so show() only moves it and starts no new fade.
    m_panel->show(anchorFrame(), contentBounds());
}

} // namespace lumaveil
