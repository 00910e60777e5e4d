#pragma once

// Navigators: the observable route lists of the navigation containers. Every change is one assignment
// of the list: `routesWillChange`, then the new list once to the subscribers of `routesPublisher()`
// (which first replays the current list) and `routesChanged`. Main thread only.

#include "TovraniCore/Navigation/Route.h"
#include "TovraniFoundation/Publisher.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace tovrani {

class Navigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Navigators belong to their coordinators")
    Q_PROPERTY(int count READ count NOTIFY routesChanged)

public:
    explicit Navigator(Routes routes = {}, QObject* parent = nullptr);

    const Routes& routes() const { return m_routes.value(); }
    // Replaces the list (one publication, also of an equal list).
    void assignRoutes(Routes routes);
    Publisher<Routes> routesPublisher() const { return m_routes.publisher(); }
    int count() const { return int(routes().size()); }

Q_SIGNALS:
    void routesWillChange();
    void routesChanged();

protected:
    // One in-place modification: publishes once, whatever `change` did.
    void modifyRoutes(const std::function<void(Routes&)>& change);

private:
    Published<Routes> m_routes;
};

// The panes of a split view, in order.
class CollectionNavigator : public Navigator {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Navigators belong to their coordinators")

public:
    using Navigator::Navigator;

    void setRoutes(Routes routes);
    void append(const Route& route);
    void insert(const Route& route, int index);
    void replace(int index, const Route& route);
    void remove(int index);
    void remove(const Route& route);
    void move(int from, int to);
    void removeAll();
};

// A queue of sheets; the first element is the one shown.
class QueueNavigator : public Navigator {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Navigators belong to their coordinators")

public:
    using Navigator::Navigator;

    void enqueue(const Route& route);
    void enqueue(const Routes& routes);
    std::optional<Route> dequeue();
    std::optional<Route> front() const;
    void remove(const Route& route);
    void removeAll();
    void setRoutes(Routes routes);

    Q_INVOKABLE void enqueueRoute(const QVariant& route);
    Q_INVOKABLE void dequeueRoute() { dequeue(); }
};

// A push/pop stack: the first element is the root, the last is shown.
class RootStackNavigator : public Navigator {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Navigators belong to their coordinators")
    Q_PROPERTY(bool canPop READ canPop NOTIFY routesChanged)

public:
    using Navigator::Navigator;
    static RootStackNavigator* withRoot(const Route& root, QObject* parent = nullptr);

    void push(const Route& route);
    Q_INVOKABLE void pop();
    void pop(const Route& to);
    Q_INVOKABLE void popToRoot();
    void setRoutes(Routes routes);
    void replaceRoot(const Route& route);
    // The first element; empty for an empty stack.
    Route root() const;
    // The last element of each published list, without repeats; empty lists yield nothing.
    Publisher<Route> topRoutePublisher() const;
    bool canPop() const { return routes().size() >= 2; }

    Q_INVOKABLE void pushRoute(const QVariant& route);
    Q_INVOKABLE void popToRoute(const QVariant& route);
};

} // namespace tovrani
