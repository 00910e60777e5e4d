/*
 * Hands a route type and its component to the environment's router whenever the item is complete,
 * in a window and visible. componentComplete() handles an item that is on screen once built,
 * itemChange() one that enters a window or becomes visible later. Setting routeType or component
 * afterwards only notifies; the router learns of it at the next appearance.
 */
#include "TovraniCore/Navigation/NavigationDestination.h"

#include "TovraniCore/Navigation/Environment.h"
#include "TovraniFoundation/AppLogger.h"

namespace tovrani {

NavigationDestination::NavigationDestination(QQuickItem* parent) : QQuickItem(parent) {}

void NavigationDestination::setRouteType(const QString& type)
{
    if (m_routeType == type)
        return;
    m_routeType = type;
    Q_EMIT routeTypeChanged();
}

void NavigationDestination::setComponent(QQmlComponent* component)
{
    if (m_component == component)
        return;
    m_component = component;
    Q_EMIT componentChanged();
}

void NavigationDestination::componentComplete()
{
    QQuickItem::componentComplete();
    if (window() && isVisible())
        registerDestination();
}

void NavigationDestination::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    // While QML is still building the item its properties may not be set yet; componentComplete()
    // makes up for changes skipped here.
    if (!isComponentComplete())
        return;
    if ((change == ItemSceneChange && value.window && isVisible()) || (change == ItemVisibleHasChanged && value.boolValue && window()))
        registerDestination();
}

void NavigationDestination::registerDestination()
{
    NavigationRouter* router = Environment::of(this)->navigationRouter();
    if (!router)
        return;
    router->registerComponent(m_routeType, m_component);
}

} // namespace tovrani
