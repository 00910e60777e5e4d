#pragma once

// A navigation route: any equality-comparable, hashable value, held type-erased with its static type, so
// routes of unrelated types live in one list. Two routes are equal when their types and values are.
//
// A route type T needs operator==, a hash (std::hash<T> or qHash(T)) and, for log lines, a description:
// a `QString routeDescription(const T&)` found by argument lookup, else QDebug streaming, else the type's
// unqualified name.

#include <QDebug>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

namespace tovrani {

// "lumaveil::BrowserRoute" -> "BrowserRoute"; template arguments keep their own qualification.
QString unqualifiedTypeName(const std::type_info& type);

namespace detail {

template <typename T>
concept HasRouteDescription = requires(const T& value)
{
    {
        routeDescription(value)
        } -> std::convertible_to<QString>;
};
template <typename T>
concept DebugStreamable = requires(QDebug debug, const T& value)
{
    debug << value;
};
template <typename T>
concept StdHashable = requires(const T& value)
{
    {
        std::hash<T>{}(value)
        } -> std::convertible_to<size_t>;
};
template <typename T>
concept QtHashable = requires(const T& value)
{
    {
        qHash(value)
        } -> std::convertible_to<size_t>;
};

template <typename T>
QString describeRouteValue(const T& value)
{
    if constexpr (HasRouteDescription<T>) {
        return routeDescription(value);
    } else if constexpr (std::is_same_v<T, QString>) {
        return value;
    } else if constexpr (std::is_arithmetic_v<T>) {
        return QString::number(value);
    } else if constexpr (DebugStreamable<T>) {
        QString text;
        QDebug(&text).nospace().noquote() << value;
        return text;
    } else {
        return unqualifiedTypeName(typeid(T));
    }
}

template <typename T>
size_t hashRouteValue(const T& value)
{
    if constexpr (StdHashable<T>)
        return std::hash<T>{}(value);
    else if constexpr (QtHashable<T>)
        return size_t(qHash(value));
    else
        static_assert(StdHashable<T> || QtHashable<T>, "a route type needs std::hash or qHash");
}

} // namespace detail

class Route {
public:
    // An empty route; only default-constructed variants hold one.
    Route() = default;

    template <typename T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, Route> && !std::is_same_v<std::remove_cvref_t<T>, QVariant>) Route(T&& value)
        : m_holder(std::make_shared<Holder<std::remove_cvref_t<T>>>(std::forward<T>(value)))
    {
    }

    bool isEmpty() const { return !m_holder; }
    // The static type of the wrapped value (the registry key of its destination).
    std::type_index type() const { return m_holder ? m_holder->type() : std::type_index(typeid(void)); }
    QString typeName() const { return unqualifiedTypeName(m_holder ? m_holder->typeInfo() : typeid(void)); }
    // The wrapped value's description, shown in log lines.
    QString description() const { return m_holder ? m_holder->description() : QStringLiteral("nil"); }
    size_t hash() const { return m_holder ? m_holder->hash() : 0; }

    // The wrapped value when it is a T; null otherwise.
    template <typename T>
    const T* value() const
    {
        if (!m_holder || m_holder->type() != std::type_index(typeid(T)))
            return nullptr;
        return &static_cast<const Holder<T>*>(m_holder.get())->value;
    }

    friend bool operator==(const Route& a, const Route& b)
    {
        if (a.m_holder == b.m_holder)
            return true;
        if (!a.m_holder || !b.m_holder)
            return false;
        return a.m_holder->type() == b.m_holder->type() && a.m_holder->equals(*b.m_holder);
    }

private:
    struct Base {
        virtual ~Base() = default;
        virtual std::type_index type() const = 0;
        virtual const std::type_info& typeInfo() const = 0;
        virtual bool equals(const Base& other) const = 0; // other has the same type
        virtual size_t hash() const = 0;
        virtual QString description() const = 0;
    };
    template <typename T>
    struct Holder final : Base {
        template <typename U>
        explicit Holder(U&& v) : value(std::forward<U>(v))
        {
        }
        std::type_index type() const override { return std::type_index(typeid(T)); }
        const std::type_info& typeInfo() const override { return typeid(T); }
        bool equals(const Base& other) const override { return value == static_cast<const Holder&>(other).value; }
        size_t hash() const override { return detail::hashRouteValue(value); }
        QString description() const override { return detail::describeRouteValue(value); }
        T value;
    };

    std::shared_ptr<const Base> m_holder;
};

using Routes = QList<Route>;

inline size_t qHash(const Route& route, size_t seed = 0)
{
    return route.hash() ^ seed;
}

// "[a, b]" of the routes' descriptions.
QString describeRoutes(const Routes& routes);

// Route types that QML may hand over as plain values: registered here, a QVariant holding a T becomes a
// Route. QVariants that hold a Route pass as they are; strings are routes of their own.
// Registered types are also known to QML by their unqualified name (NavigationDestination's routeType).
namespace RouteTypes {
void registerConverter(QMetaType type, std::type_index index, const QString& name, std::function<Route(const QVariant&)> fromVariant,
    std::function<QVariant(const Route&)> toVariant);
template <typename T>
void registerType()
{
    registerConverter(
        QMetaType::fromType<T>(), std::type_index(typeid(T)), unqualifiedTypeName(typeid(T)),
        [](const QVariant& value) { return Route(value.value<T>()); }, [](const Route& route) { return QVariant::fromValue(*route.value<T>()); });
}
// The route a QML value stands for; empty when its type is not a route type.
Route fromVariant(const QVariant& value);
// The wrapped value for QML: a registered type's value, a string route's text, else the Route itself.
QVariant toVariant(const Route& route);
// The registered type of that unqualified name.
std::optional<std::type_index> typeNamed(const QString& name);
} // namespace RouteTypes

} // namespace tovrani

template <>
struct std::hash<tovrani::Route> {
    size_t operator()(const tovrani::Route& route) const { return route.hash(); }
};

Q_DECLARE_METATYPE(tovrani::Route)
