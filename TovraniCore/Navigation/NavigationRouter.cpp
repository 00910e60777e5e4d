/*
 * Maps route types to builders and resolves a route into either a View or a page item. Both kinds
 * share one table, so registering a type again replaces its destination whichever kind it was.
 * view() and viewController() look up the type the route holds and convert when the stored kind is
 * the other one: a page is embedded in a View, a View is instantiated as an item. An unregistered
 * route is logged and yields an empty result.
 */
#include "TovraniCore/Navigation/NavigationRouter.h"

#include "TovraniFoundation/AppLogger.h"

namespace tovrani {

NavigationRouter::NavigationRouter(QObject* parent) : QObject(parent)
{
    registerLogEmoji(QStringLiteral("🧭"));
    logDebug("Initialized NavigationRouter");
}

void NavigationRouter::registerView(std::type_index type, const QString& typeName, std::function<View(const Route&)> builder)
{
    Destination destination;
    destination.kind = Destination::Kind::view;
    destination.view = std::move(builder);
    m_factories.insert_or_assign(type, std::move(destination));
    logDebug(QStringLiteral("Registered View destination for ") + typeName);
}

bool NavigationRouter::registerComponent(const QString& routeType, QQmlComponent* component)
{
    const auto type = RouteTypes::typeNamed(routeType);
    if (!type || !component) {
        logWarn(QStringLiteral("Cannot register a destination for ") + routeType);
        return false;
    }
    // The builder stays in the table and may outlive the component, which it does not own; the
    // weak pointer then gives null instead of dangling.
    QPointer<QQmlComponent> weak(component);
    registerView(*type, routeType, [weak](const Route& route) {
        View view = View::fromComponent(weak, {{QStringLiteral("route"), RouteTypes::toVariant(route)}});
        // One component serves all routes of its type, so the route value is what tells two of its
        // views apart.
        view.identity = route;
        return view;
    });
    return true;
}

void NavigationRouter::registerViewController(std::type_index type, const QString& typeName, std::function<QQuickItem*(const Route&)> builder)
{
    Destination destination;
    destination.kind = Destination::Kind::viewController;
    destination.viewController = std::move(builder);
    m_factories.insert_or_assign(type, std::move(destination));
    logDebug(QStringLiteral("Registered ViewController destination for ") + typeName);
}

View NavigationRouter::view(const Route& route)
{
    const auto it = m_factories.find(route.type());
    if (it == m_factories.end()) {
        logWarn(QStringLiteral("Attempting to present unregistered route: ") + route.description());
        return {};
    }
    if (it->second.kind == Destination::Kind::view) {
        logDebug(QStringLiteral("Resolved view for route ") + route.description());
        return it->second.view(route);
    }
    logDebug(QStringLiteral("Resolved ViewController for route ") + route.description() + QStringLiteral(", wrapping in AnyView"));
    View view = View::embedding(it->second.viewController(route));
    view.identity = route;
    return view;
}

QQuickItem* NavigationRouter::viewController(const Route& route)
{
    const auto it = m_factories.find(route.type());
    if (it == m_factories.end()) {
        logWarn(QStringLiteral("Attempting to present unregistered route: ") + route.description());
        // Callers own the result and can rely on it being non-null, so failures return an empty
        // item here and in the branches below.
        return new QQuickItem;
    }
    if (it->second.kind == Destination::Kind::viewController) {
        logDebug(QStringLiteral("Resolved ViewController for route ") + route.description());
        if (QQuickItem* page = it->second.viewController(route))
            return page;
        return new QQuickItem;
    }
    logDebug(QStringLiteral("Resolved View for route ") + route.description() + QStringLiteral(", wrapping in NSHostingController"));
    const View view = it->second.view(route);
    // The engine is held weakly and is null until setEngine() is called; if no item comes back,
    // the next line substitutes an empty one.
    QQuickItem* page = view.createItem(m_engine);
    return page ? page : new QQuickItem;
}

} // namespace tovrani
