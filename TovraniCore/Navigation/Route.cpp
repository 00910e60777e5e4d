/*
 * Supports type-erased routes with readable type names, log text and conversion to and from
 * QVariant. Registration fills three tables under one mutex: by meta type id for values coming
 * from QML, by C++ type for values going back, and by name for lookups. Strings bypass the tables.
 */
#include "TovraniCore/Navigation/Route.h"

#include <QHash>
#include <QMutex>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <unordered_map>

namespace tovrani {

QString unqualifiedTypeName(const std::type_info& type)
{
    int status = 0;
    // __cxa_demangle returns a malloc buffer, hence std::free. If it fails, the raw type name is
    // used instead.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    const QString full = status == 0 && name ? QString::fromUtf8(name.get()) : QString::fromUtf8(type.name());
    // The last "::" outside template arguments separates the qualification.
    int depth = 0;
    // For "a::B<c::D>" the first "::" sets start to 3; the second sits at depth 1 and is ignored,
    // giving "B<c::D>".
    qsizetype start = 0;
    for (qsizetype i = 0; i + 1 < full.size(); ++i) {
        const QChar c = full.at(i);
        if (c == QLatin1Char('<'))
            ++depth;
        else if (c == QLatin1Char('>'))
            --depth;
        else if (depth == 0 && c == QLatin1Char(':') && full.at(i + 1) == QLatin1Char(':'))
            start = i + 2;
    }
    return full.mid(start);
}

QString describeRoutes(const Routes& routes)
{
    QStringList parts;
    for (const Route& route : routes)
        parts << route.description();
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

namespace RouteTypes {

namespace {
struct Registry {
    QMutex mutex;
    std::unordered_map<int, std::function<Route(const QVariant&)>> converters;
    std::unordered_map<std::type_index, std::function<QVariant(const Route&)>> toVariant;
    QHash<QString, std::type_index> names;
};
Registry& registry()
{
    static Registry instance;
    return instance;
}
} // namespace

void registerConverter(QMetaType type, std::type_index index, const QString& name, std::function<Route(const QVariant&)> fromVariant,
    std::function<QVariant(const Route&)> toVariant)
{
    QMutexLocker lock(&registry().mutex);
    registry().converters[type.id()] = std::move(fromVariant);
    registry().toVariant.insert_or_assign(index, std::move(toVariant));
    // Registering again replaces the entry. Two types sharing an unqualified name compete here and
    // the later one is found, though both still convert.
    registry().names.insert(name, index);
}

QVariant toVariant(const Route& route)
{
    if (const QString* text = route.value<QString>())
        return *text;
    // Copied out under the lock and called after it is released, because a converter that used the
    // registry itself would deadlock on the non-recursive mutex.
    std::function<QVariant(const Route&)> convert;
    {
        QMutexLocker lock(&registry().mutex);
        const auto it = registry().toVariant.find(route.type());
        if (it != registry().toVariant.end())
            convert = it->second;
    }
    // An unregistered or empty route travels wrapped as a Route, which fromVariant unwraps
    // unchanged.
    return convert ? convert(route) : QVariant::fromValue(route);
}

std::optional<std::type_index> typeNamed(const QString& name)
{
    if (name == QLatin1String("QString") || name == QLatin1String("string"))
        return std::type_index(typeid(QString));
    QMutexLocker lock(&registry().mutex);
    const auto it = registry().names.constFind(name);
    if (it == registry().names.cend())
        return std::nullopt;
    return *it;
}

Route fromVariant(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<Route>())
        return value.value<Route>();
    if (value.metaType() == QMetaType::fromType<QString>())
        return Route(value.toString());
    std::function<Route(const QVariant&)> convert;
    {
        QMutexLocker lock(&registry().mutex);
        // Matches the exact meta type id and tries no conversion, so an unregistered type or an
        // invalid QVariant yields an empty route.
        const auto it = registry().converters.find(value.metaType().id());
        if (it != registry().converters.end())
            convert = it->second;
    }
    return convert ? convert(value) : Route();
}

} // namespace RouteTypes

} // namespace tovrani
