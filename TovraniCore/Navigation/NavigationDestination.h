#pragma once

// Registers a route type's destination with the router in the environment each time it comes on screen
// (a later registration of the type replaces the earlier). The component is made with `route`, the
// route's value for QML. `routeType` is a type registered with RouteTypes::registerType, by its
// unqualified name, or "QString" for text routes. Without a router in the environment nothing happens.

#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tovrani {

class NavigationDestination : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString routeType READ routeType WRITE setRouteType NOTIFY routeTypeChanged)
    Q_PROPERTY(QQmlComponent* component READ component WRITE setComponent NOTIFY componentChanged)

public:
    explicit NavigationDestination(QQuickItem* parent = nullptr);

    QString routeType() const { return m_routeType; }
    void setRouteType(const QString& type);
    QQmlComponent* component() const { return m_component; }
    void setComponent(QQmlComponent* component);

    // The on-appear registration.
    void registerDestination();

Q_SIGNALS:
    void routeTypeChanged();
    void componentChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    QString m_routeType;
    QPointer<QQmlComponent> m_component;
};

} // namespace tovrani
