#pragma once

// The registry of navigation destinations: maps a route type to a view destination (a QML component
// with properties) or a page destination (a function returning a page item with a `title`), and
// resolves routes into either. One router per coordinator; main thread only.

#include "TovraniCore/Navigation/Route.h"
#include "TovraniCore/Navigation/View.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <type_traits>
#include <typeindex>
#include <unordered_map>

namespace tovrani {

class NavigationRouter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Routers belong to their coordinators")

public:
    struct Destination {
        enum class Kind { view, viewController };
        Kind kind = Kind::view;
        std::function<View(const Route&)> view;
        std::function<QQuickItem*(const Route&)> viewController;
    };

    explicit NavigationRouter(QObject* parent = nullptr);

    // Registers the destination of route type T, replacing an earlier one of either kind. `builder`
    // takes a T and returns a View (view destination) or a QQuickItem* page (page destination).
    template <typename T, typename F>
    NavigationRouter& navigationDestination(F builder)
    {
        using Result = std::invoke_result_t<F, const T&>;
        const QString name = unqualifiedTypeName(typeid(T));
        if constexpr (std::is_convertible_v<Result, View>) {
            registerView(std::type_index(typeid(T)), name, [builder, name](const Route& route) -> View {
                View view = builder(*checked<T>(route, name));
                view.identity = route;
                return view;
            });
        } else {
            static_assert(std::is_convertible_v<Result, QQuickItem*>, "a builder returns a View or a page item");
            registerViewController(
                std::type_index(typeid(T)), name, [builder, name](const Route& route) -> QQuickItem* { return builder(*checked<T>(route, name)); });
        }
        return *this;
    }

    void registerView(std::type_index type, const QString& typeName, std::function<View(const Route&)> builder);
    // From QML: the view destination of a registered route type (see RouteTypes), made with `route`.
    Q_INVOKABLE bool registerComponent(const QString& routeType, QQmlComponent* component);
    void registerViewController(std::type_index type, const QString& typeName, std::function<QQuickItem*(const Route&)> builder);

    // The view of a route: its destination's view, an embedding of its page, or an empty view.
    View view(const Route& route);
    // The page of a route, owned by the caller: its destination's page, a new item made from its view,
    // or a new empty item.
    QQuickItem* viewController(const Route& route);

    bool hasDestination(std::type_index type) const { return m_factories.count(type) > 0; }

    // The engine that creates pages of views given by URL.
    void setEngine(QQmlEngine* engine) { m_engine = engine; }
    QQmlEngine* engine() const { return m_engine; }

private:
    template <typename T>
    static const T* checked(const Route& route, const QString& name)
    {
        const T* value = route.value<T>();
        if (!value)
            qFatal("Router expected route of type %s, got %s", qPrintable(name), qPrintable(route.typeName()));
        return value;
    }

    std::unordered_map<std::type_index, Destination> m_factories;
    QPointer<QQmlEngine> m_engine;
};

} // namespace tovrani
