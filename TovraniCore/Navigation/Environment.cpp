/*
 * Gives each QQuickItem a set of inheritable values: a lookup takes the item's own entry if one is
 * set, else that of the nearest ancestor that has one. Values are not copied downwards; each read
 * walks the live parent chain, and signal connections to the ancestors tell readers when to read
 * again. Setters write the local entry and then emit environmentChanged, which the environments
 * below pass on. Dismissal accepts either a C++ function or a QML one, and both are reachable from
 * either side.
 */
#include "TovraniCore/Navigation/Environment.h"

#include "TovraniCore/Navigation/SplitViewController.h"
#include "TovraniCore/Navigation/StackNavigationController.h"

#include <QQmlEngine>

#include <functional>

namespace tovrani {

namespace {
// Environments of the items below `item` (not its own).
void forEachEnvironmentBelow(QQuickItem* item, const std::function<void(Environment*)>& action)
{
    for (QQuickItem* child : item->childItems()) {
        // Passing false looks up an existing environment without making one, so the walk leaves
        // items without environments as they are.
        if (auto* environment = qobject_cast<Environment*>(qmlAttachedPropertiesObject<Environment>(child, false)))
            action(environment);
        // Descends even below an item that has an environment, so nested ones are reached too.
        forEachEnvironmentBelow(child, action);
    }
}
} // namespace

Environment::Environment(QObject* attachee) : QObject(attachee), m_item(qobject_cast<QQuickItem*>(attachee))
{
    watchAncestors();
    // Readers below that started before this environment existed follow it too (it is not yet
    // reachable as the item's attached object while it is being made).
    if (m_item) {
        forEachEnvironmentBelow(m_item, [this](Environment* below) {
            // Stored in the lower environment's own list, so its next watchAncestors() drops this
            // connection and finds this environment by the normal lookup instead of being
            // connected twice.
            below->m_watches << connect(this, &Environment::environmentChanged, below, &Environment::environmentChanged);
        });
    }
}

Environment* Environment::qmlAttachedProperties(QObject* object)
{
    return new Environment(object);
}

Environment* Environment::of(QQuickItem* item)
{
    return qobject_cast<Environment*>(qmlAttachedPropertiesObject<Environment>(item, true));
}

void Environment::watchAncestors()
{
    // Old connections go first; otherwise each rebuild would add another notification per change,
    // and ancestors the item has left would still report.
    for (const auto& connection : m_watches)
        disconnect(connection);
    m_watches.clear();
    for (QQuickItem* item = m_item; item; item = item->parentItem()) {
        // Every item on the chain is watched, not just the nearest parent: with C in B in A,
        // moving B elsewhere changes what C inherits although C's own parent stays the same.
        m_watches << connect(item, &QQuickItem::parentChanged, this, [this] {
            watchAncestors();
            Q_EMIT environmentChanged();
        });
        // On a rebuild the lookup below would find this very environment for its own item, and
        // connecting environmentChanged to itself would recurse without end.
        if (item == m_item)
            continue;
        if (auto* above = qobject_cast<Environment*>(qmlAttachedPropertiesObject<Environment>(item, false)))
            m_watches << connect(above, &Environment::environmentChanged, this, &Environment::environmentChanged);
    }
}

// Returns null when the key is set nowhere on the chain. An entry counts by isSet, not by its
// content, so one set to a null object still hides the ancestors' value. The pointer refers into
// the owning environment's entries, so use it at once and do not keep it.
const Environment::Entry* Environment::resolve(Key key) const
{
    if (m_entries[size_t(key)].isSet)
        return &m_entries[size_t(key)];
    for (QQuickItem* item = m_item ? m_item->parentItem() : nullptr; item; item = item->parentItem()) {
        auto* above = qobject_cast<Environment*>(qmlAttachedPropertiesObject<Environment>(item, false));
        if (above && above->m_entries[size_t(key)].isSet)
            return &above->m_entries[size_t(key)];
    }
    return nullptr;
}

void Environment::localChanged()
{
    // An environment made on an item above after this one started watching is picked up now.
    Q_EMIT environmentChanged();
}

NavigationRouter* Environment::navigationRouter() const
{
    const Entry* entry = resolve(Key::navigationRouter);
    return entry ? qobject_cast<NavigationRouter*>(entry->object) : nullptr;
}

void Environment::setNavigationRouter(NavigationRouter* router)
{
    Entry& entry = local(Key::navigationRouter);
    // Set even for a null router, which then blocks inheritance; reset() is what makes the item
    // inherit again.
    entry.isSet = true;
    entry.object = router;
    localChanged();
}

SplitViewCoordinator* Environment::splitViewCoordinator() const
{
    return qobject_cast<SplitViewCoordinator*>(splitViewCoordinatorObject());
}

void Environment::setSplitViewCoordinator(SplitViewCoordinator* coordinator)
{
    setSplitViewCoordinatorObject(coordinator);
}

QObject* Environment::splitViewCoordinatorObject() const
{
    const Entry* entry = resolve(Key::splitViewCoordinator);
    return entry ? entry->object.data() : nullptr;
}

void Environment::setSplitViewCoordinatorObject(QObject* coordinator)
{
    Entry& entry = local(Key::splitViewCoordinator);
    entry.isSet = true;
    entry.object = coordinator;
    localChanged();
}

NavigationItem* Environment::navigationItem() const
{
    const Entry* entry = resolve(Key::navigationItem);
    return entry ? qobject_cast<NavigationItem*>(entry->object) : nullptr;
}

void Environment::setNavigationItem(NavigationItem* item)
{
    Entry& entry = local(Key::navigationItem);
    entry.isSet = true;
    entry.object = item;
    localChanged();
}

QJSValue Environment::setToolbarContent() const
{
    // Only the nearest set entry is considered: if it is not callable, the result is the function
    // that does nothing, even when an ancestor has a callable one.
    const Entry* entry = resolve(Key::setToolbarContent);
    if (entry && entry->function.isCallable())
        return entry->function;
    // The default ignores its argument.
    if (QQmlEngine* engine = m_item ? qmlEngine(m_item) : nullptr)
        return engine->evaluate(QStringLiteral("(function(content) {})"));
    return QJSValue();
}

void Environment::setSetToolbarContent(const QJSValue& setter)
{
    Entry& entry = local(Key::setToolbarContent);
    entry.isSet = true;
    entry.function = setter;
    localChanged();
}

QJSValue Environment::dismissAction() const
{
    const Entry* entry = resolve(Key::dismissAction);
    if (!entry)
        return QJSValue();
    if (entry->function.isCallable())
        return entry->function;
    if (!entry->action)
        return QJSValue();
    QQmlEngine* engine = m_item ? qmlEngine(m_item) : nullptr;
    if (!engine)
        return QJSValue();
    // A C++ action reached from QML: a function that calls dismiss() on this environment.
    QJSValue wrap = engine->evaluate(QStringLiteral("(function(environment) { return function() { environment.dismiss() } })"));
    // The function resolves the action when it is called, not now, so one kept by QML follows
    // later changes. The environment has its item as parent, so the engine does not take ownership
    // of it.
    return wrap.call({engine->newQObject(const_cast<Environment*>(this))});
}

void Environment::setDismissAction(const QJSValue& action)
{
    Entry& entry = local(Key::dismissAction);
    // Unlike the object setters, undefined or null here unsets the entry, so an ancestor's action
    // applies again.
    entry.isSet = !action.isUndefined() && !action.isNull();
    entry.function = action;
    // dismiss() prefers the C++ action, so a leftover one would run in place of the new function.
    entry.action = {};
    localChanged();
}

void Environment::setDismissAction(std::function<void()> action)
{
    Entry& entry = local(Key::dismissAction);
    entry.isSet = bool(action);
    entry.function = QJSValue();
    entry.action = std::move(action);
    localChanged();
}

bool Environment::canDismiss() const
{
    const Entry* entry = resolve(Key::dismissAction);
    return entry && (entry->function.isCallable() || entry->action);
}

void Environment::dismiss() const
{
    const Entry* entry = resolve(Key::dismissAction);
    if (!entry)
        return;
    if (entry->action) {
        // Runs a copy, because the action may replace or clear this entry, or destroy its
        // environment, while it is still executing.
        const auto action = entry->action;
        action();
    } else if (entry->function.isCallable()) {
        QJSValue function = entry->function;
        function.call();
    }
}

// The search starts at the item itself, not its parent. The qualified call is needed because this
// method hides the free function of the same name.
RootStackNavigator* Environment::stackNavigator() const
{
    // The nearest page of a stack at or above this item.
    for (QQuickItem* item = m_item; item; item = item->parentItem())
        if (RootStackNavigator* navigator = tovrani::stackNavigator(item))
            return navigator;
    return nullptr;
}

void Environment::reset(Key key)
{
    // An empty entry is unset, so the next read falls through to the ancestors.
    m_entries[size_t(key)] = Entry{};
    localChanged();
}

} // namespace tovrani
