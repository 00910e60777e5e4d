/*
 * Describes something to show as a View and turns it into an item on demand. The factories fill a
 * View; createItem() tries its sources in a fixed order: embedded item, component, then URL.
 * engineFor() finds an engine by climbing from an object already in the tree.
 */
#include "TovraniCore/Navigation/View.h"

#include "TovraniFoundation/AppLogger.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace tovrani {

View View::fromComponent(QQmlComponent* component, QVariantMap properties)
{
    View view;
    view.component = component;
    view.properties = std::move(properties);
    return view;
}

View View::fromUrl(const QUrl& url, QVariantMap properties)
{
    View view;
    view.url = url;
    view.properties = std::move(properties);
    return view;
}

View View::embedding(QQuickItem* item)
{
    View view;
    view.item = item;
    return view;
}

QQuickItem* View::createItem(QQmlEngine* engine, QQmlContext* context) const
{
    if (item)
        return item;
    QQmlComponent* source = component;
    std::unique_ptr<QQmlComponent> loaded;
    if (!source && !url.isEmpty()) {
        if (!engine) {
            logWarn(QStringLiteral("No QML engine to create ") + url.toString());
            return nullptr;
        }
        // Lives until this call returns, which suffices for a synchronous load; a component that
        // is still loading fails the isReady() test below and yields null.
        loaded = std::make_unique<QQmlComponent>(engine, url, QQmlComponent::PreferSynchronous);
        source = loaded.get();
    }
    if (!source)
        return nullptr;
    if (!source->isReady()) {
        logWarn(QStringLiteral("Could not load a view: ") + source->errorString());
        return nullptr;
    }
    // The caller's context wins, then the component's own, then the engine's root context.
    QQmlContext* creationContext = context ? context : source->creationContext();
    if (!creationContext && source->engine())
        creationContext = source->engine()->rootContext();
    QObject* object = source->createWithInitialProperties(properties, creationContext);
    auto* created = qobject_cast<QQuickItem*>(object);
    // Also reached when the root object is not an item, such as a plain QtObject, which is then
    // deleted here.
    if (!created) {
        logWarn(QStringLiteral("Could not create a view from ") + source->url().toString() + QStringLiteral(": ") + source->errorString());
        delete object;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(created, QQmlEngine::CppOwnership);
    return created;
}

QQmlEngine* engineFor(QObject* object)
{
    for (QObject* current = object; current;) {
        if (QQmlEngine* engine = qmlEngine(current))
            return engine;
        auto* item = qobject_cast<QQuickItem*>(current);
        // An item climbs by its visual parent first, as its QObject parent may be unset or outside
        // the tree.
        current = item && item->parentItem() ? static_cast<QObject*>(item->parentItem()) : current->parent();
    }
    return nullptr;
}

} // namespace tovrani
