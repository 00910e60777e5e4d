#pragma once

// Values an item hands down to the items below it: `Environment.navigationRouter: router` on an item
// sets it for its subtree, and any item below reads it as `Environment.navigationRouter`. A value is
// resolved up parentItem() from the reading item (its own setting first) and again whenever an item on
// that way is reparented or the providing item changes it. Where nothing was set: no router,
// coordinator, item or dismiss action; a toolbar-content setter that ignores its argument.

#include "TovraniCore/Navigation/NavigationItem.h"
#include "TovraniCore/Navigation/NavigationRouter.h"
#include "TovraniCore/Navigation/Navigator.h"

#include <QJSValue>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <functional>

namespace tovrani {

class SplitViewCoordinator;

class Environment : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(tovrani::Environment)
    QML_UNCREATABLE("Environment is an attached type")
    Q_PROPERTY(tovrani::NavigationRouter* navigationRouter READ navigationRouter WRITE setNavigationRouter NOTIFY environmentChanged)
    Q_PROPERTY(QObject* splitViewCoordinator READ splitViewCoordinatorObject WRITE setSplitViewCoordinatorObject NOTIFY environmentChanged)
    Q_PROPERTY(tovrani::NavigationItem* navigationItem READ navigationItem WRITE setNavigationItem NOTIFY environmentChanged)
    // A function taking a Component (or null): hands the toolbar content of the subtree to its setter.
    Q_PROPERTY(QJSValue setToolbarContent READ setToolbarContent WRITE setSetToolbarContent NOTIFY environmentChanged)
    // A function without arguments that ends the sheet or panel showing the subtree; undefined where none.
    Q_PROPERTY(QJSValue dismissAction READ dismissAction WRITE setDismissAction NOTIFY environmentChanged)
    Q_PROPERTY(bool canDismiss READ canDismiss NOTIFY environmentChanged)
    // The navigator of the stack whose page holds this item; null outside a stack.
    Q_PROPERTY(tovrani::RootStackNavigator* stackNavigator READ stackNavigator NOTIFY environmentChanged)

public:
    enum class Key { navigationRouter, splitViewCoordinator, navigationItem, setToolbarContent, dismissAction, count };

    explicit Environment(QObject* attachee);

    static Environment* qmlAttachedProperties(QObject* object);
    // The environment of an item, made when missing.
    static Environment* of(QQuickItem* item);

    NavigationRouter* navigationRouter() const;
    void setNavigationRouter(NavigationRouter* router);
    SplitViewCoordinator* splitViewCoordinator() const;
    void setSplitViewCoordinator(SplitViewCoordinator* coordinator);
    QObject* splitViewCoordinatorObject() const;
    void setSplitViewCoordinatorObject(QObject* coordinator);
    NavigationItem* navigationItem() const;
    void setNavigationItem(NavigationItem* item);
    QJSValue setToolbarContent() const;
    void setSetToolbarContent(const QJSValue& setter);
    QJSValue dismissAction() const;
    void setDismissAction(const QJSValue& action);
    // The same from C++.
    void setDismissAction(std::function<void()> action);
    bool canDismiss() const;
    // Runs the dismiss action in force here, if any.
    Q_INVOKABLE void dismiss() const;
    RootStackNavigator* stackNavigator() const;

    // Clears this item's own setting, so the value comes from above again.
    void reset(Key key);

Q_SIGNALS:
    void environmentChanged();

private:
    struct Entry {
        bool isSet = false;
        QPointer<QObject> object;
        QJSValue function;
        std::function<void()> action;
    };

    const Entry* resolve(Key key) const;
    Entry& local(Key key) { return m_entries[size_t(key)]; }
    void localChanged();
    // Follows reparenting of every item between this one and the root, and changes above.
    void watchAncestors();

    QPointer<QQuickItem> m_item;
    std::array<Entry, size_t(Key::count)> m_entries;
    QList<QMetaObject::Connection> m_watches;
};

} // namespace tovrani
