/*
 * Implements the observable route lists behind split view panes, sheet queues and push/pop stacks.
 * Changes after construction go through assignRoutes(), which signals, stores the new list and
 * signals again; modifyRoutes() edits a copy and assigns that, so subscribers see one finished
 * list however many edits the callback makes. A request that is refused, such as an index out of
 * range or a pop of the root, returns before that point and publishes nothing.
 */
#include "TovraniCore/Navigation/Navigator.h"

#include "TovraniFoundation/AppLogger.h"

namespace tovrani {

Navigator::Navigator(Routes routes, QObject* parent) : QObject(parent), m_routes(std::move(routes)) {}

void Navigator::assignRoutes(Routes routes)
{
    Q_EMIT routesWillChange();
    m_routes = std::move(routes);
    Q_EMIT routesChanged();
}

void Navigator::modifyRoutes(const std::function<void(Routes&)>& change)
{
    // Working on a copy leaves routes() at the old list while the callback runs and during
    // routesWillChange.
    Routes routes = m_routes.value();
    change(routes);
    assignRoutes(std::move(routes));
}

// MARK: CollectionNavigator

void CollectionNavigator::setRoutes(Routes routes)
{
    assignRoutes(std::move(routes));
}

void CollectionNavigator::append(const Route& route)
{
    modifyRoutes([&](Routes& routes) { routes.append(route); });
}

void CollectionNavigator::insert(const Route& route, int index)
{
    // An index equal to count() is valid here and appends; replace() and remove() need an existing
    // element, so they reject it.
    if (index < 0 || index > count())
        return;
    modifyRoutes([&](Routes& routes) { routes.insert(index, route); });
}

void CollectionNavigator::replace(int index, const Route& route)
{
    if (index < 0 || index >= count())
        return;
    modifyRoutes([&](Routes& routes) { routes[index] = route; });
}

void CollectionNavigator::remove(int index)
{
    if (index < 0 || index >= count())
        return;
    modifyRoutes([&](Routes& routes) { routes.removeAt(index); });
}

void CollectionNavigator::remove(const Route& route)
{
    modifyRoutes([&](Routes& routes) { routes.removeAll(route); });
}

void CollectionNavigator::move(int from, int to)
{
    const int size = count();
    if (from < 0 || from >= size || to < 0 || to > size)
        return;
    // Copied before the removal, which is published on its own: subscribers see the list without
    // the element, then with it again. `to` is a position in the shortened list: on [A, B, C],
    // move(0, 1) gives [B, C], then [B, A, C], while move(0, 3) is clamped to 2 and ends as [B, C,
    // A].
    const Route moved = routes().at(from);
    modifyRoutes([&](Routes& routes) { routes.removeAt(from); });
    // A target of the old count has no place in the shortened list: the element goes last.
    modifyRoutes([&](Routes& routes) { routes.insert(std::min<qsizetype>(to, routes.size()), moved); });
}

void CollectionNavigator::removeAll()
{
    assignRoutes({});
}

// MARK: QueueNavigator

void QueueNavigator::enqueue(const Route& route)
{
    if (routes().contains(route))
        return;
    modifyRoutes([&](Routes& routes) { routes.append(route); });
}

void QueueNavigator::enqueue(const Routes& added)
{
    // Routes are compared with the queue as it was before the call, not with each other: [A] plus
    // [A, B, B] becomes [A, B, B]. The list is published even if nothing was added.
    const Routes before = routes();
    modifyRoutes([&](Routes& routes) {
        for (const Route& route : added)
            if (!before.contains(route))
                routes.append(route);
    });
}

std::optional<Route> QueueNavigator::dequeue()
{
    if (routes().isEmpty())
        return std::nullopt;
    // Taken as a copy, since the element leaves the list before it is returned.
    const Route first = routes().first();
    modifyRoutes([](Routes& routes) { routes.removeFirst(); });
    return first;
}

std::optional<Route> QueueNavigator::front() const
{
    if (routes().isEmpty())
        return std::nullopt;
    return routes().first();
}

void QueueNavigator::remove(const Route& route)
{
    modifyRoutes([&](Routes& routes) { routes.removeAll(route); });
}

void QueueNavigator::removeAll()
{
    assignRoutes({});
}

void QueueNavigator::setRoutes(Routes routes)
{
    assignRoutes(std::move(routes));
}

void QueueNavigator::enqueueRoute(const QVariant& value)
{
    const Route route = RouteTypes::fromVariant(value);
    if (route.isEmpty()) {
        logWarn(QStringLiteral("Not a route: ") + QString::fromUtf8(value.typeName()));
        return;
    }
    enqueue(route);
}

// MARK: RootStackNavigator

RootStackNavigator* RootStackNavigator::withRoot(const Route& root, QObject* parent)
{
    return new RootStackNavigator(Routes{root}, parent);
}

void RootStackNavigator::push(const Route& route)
{
    modifyRoutes([&](Routes& routes) { routes.append(route); });
}

void RootStackNavigator::pop()
{
    // Needs two elements, so the root is never popped.
    if (routes().size() < 2)
        return;
    modifyRoutes([](Routes& routes) { routes.removeLast(); });
}

void RootStackNavigator::pop(const Route& to)
{
    const Routes& current = routes();
    // The occurrence nearest the top wins: on [A, B, A, C], popping to A leaves [A, B, A]. A route
    // that is absent or already on top changes nothing.
    const qsizetype index = current.lastIndexOf(to);
    if (index < 0 || index == current.size() - 1)
        return;
    assignRoutes(current.first(index + 1));
}

void RootStackNavigator::popToRoot()
{
    // An empty stack has no root to keep.
    if (routes().isEmpty())
        return;
    assignRoutes(Routes{routes().first()});
}

void RootStackNavigator::setRoutes(Routes routes)
{
    // An empty list is ignored, so a stack that has a root keeps one.
    if (routes.isEmpty())
        return;
    assignRoutes(std::move(routes));
}

void RootStackNavigator::replaceRoot(const Route& route)
{
    // Routes above the root stay in place; on an empty stack the route becomes the root.
    modifyRoutes([&](Routes& routes) {
        if (routes.isEmpty())
            routes.append(route);
        else
            routes[0] = route;
    });
}

Route RootStackNavigator::root() const
{
    return routes().isEmpty() ? Route() : routes().first();
}

Publisher<Route> RootStackNavigator::topRoutePublisher() const
{
    // The filter must precede the map, as last() is invalid on an empty list. Replacing the root
    // of [A, B] with X publishes [X, B], but the top is still B, so nothing is emitted.
    return routesPublisher()
        .filter([](const Routes& routes) { return !routes.isEmpty(); })
        .map([](const Routes& routes) { return routes.last(); })
        .removeDuplicates();
}

void RootStackNavigator::pushRoute(const QVariant& value)
{
    const Route route = RouteTypes::fromVariant(value);
    if (route.isEmpty()) {
        logWarn(QStringLiteral("Not a route: ") + QString::fromUtf8(value.typeName()));
        return;
    }
    push(route);
}

void RootStackNavigator::popToRoute(const QVariant& value)
{
    const Route route = RouteTypes::fromVariant(value);
    if (!route.isEmpty())
        pop(route);
}

} // namespace tovrani
