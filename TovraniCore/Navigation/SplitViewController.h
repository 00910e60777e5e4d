#pragma once

// The routes of a CollectionNavigator as the side-by-side panes of a split view: one pane per route,
// holding the page the router makes for it; the first pane is 200 points wide, the others at least 200.
// The x of the second pane is the window toolbar's leading inset, so the toolbar lines up with it.
// The controller item holds a Qt Quick Controls SplitView; place it with ViewControllerWrapper or
// SplitNavigationView. Main thread only.

#include "TovraniCore/Navigation/NavigationRouter.h"
#include "TovraniCore/Navigation/Navigator.h"

#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

namespace tovrani {

class SplitViewController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by SplitViewCoordinator")

public:
    static constexpr double minimumThickness = 200;

    SplitViewController(CollectionNavigator* navigator, NavigationRouter* router, QQuickItem* parent = nullptr);
    ~SplitViewController() override;

    CollectionNavigator* navigator() const { return m_navigator; }
    NavigationRouter* router() const { return m_router; }
    const Routes& currentRoutes() const { return m_currentRoutes; }
    std::optional<int> trackedItemIndex() const { return m_trackedItemIndex; }
    // The Controls SplitView (null until the controller is in a QML tree).
    QQuickItem* splitView() const { return m_splitView; }
    // The pane items in order, and the page of each.
    QList<QQuickItem*> panes() const;
    QQuickItem* pageOf(const Route& route) const;

    void applyRoutes(const Routes& routes);
    void reportTrackedItemPosition();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    bool ensureSplitView();
    QQuickItem* makePane(const Route& route, int index);
    int paneCount() const;
    QQuickItem* paneAt(int index) const;
    void insertPane(int index, QQuickItem* pane);
    QQuickItem* takePane(int index);
    void watchPane(QQuickItem* pane);

    CollectionNavigator* m_navigator;
    NavigationRouter* m_router;
    std::vector<Cancellable> m_cancellable;
    Routes m_currentRoutes;
    std::optional<int> m_trackedItemIndex = 1;
    QHash<Route, QPointer<QQuickItem>> m_routeToItem;
    QPointer<QQuickItem> m_splitView;
    std::optional<Routes> m_waitingRoutes;
};

class SplitViewCoordinator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made in C++ with its routes")
    Q_PROPERTY(tovrani::CollectionNavigator* navigator READ navigator CONSTANT)
    Q_PROPERTY(tovrani::NavigationRouter* router READ router CONSTANT)
    Q_PROPERTY(tovrani::SplitViewController* controller READ controller CONSTANT)

public:
    SplitViewCoordinator(Routes routes, const std::function<void(NavigationRouter&)>& registerRoutes = {}, QObject* parent = nullptr);
    ~SplitViewCoordinator() override;

    CollectionNavigator* navigator() const { return m_navigator; }
    NavigationRouter* router() const { return m_router; }
    SplitViewController* controller() const { return m_controller; }

    void insert(const Route& route, int index) { m_navigator->insert(route, index); }
    void replace(int index, const Route& route) { m_navigator->replace(index, route); }
    Q_INVOKABLE void remove(int index) { m_navigator->remove(index); }
    void remove(const Route& route) { m_navigator->remove(route); }
    Q_INVOKABLE void move(int from, int to) { m_navigator->move(from, to); }
    void setRoutes(Routes routes) { m_navigator->assignRoutes(std::move(routes)); }
    void append(const Route& route) { m_navigator->append(route); }
    Q_INVOKABLE void removeAll() { m_navigator->assignRoutes({}); }

private:
    CollectionNavigator* m_navigator;
    NavigationRouter* m_router;
    QPointer<SplitViewController> m_controller;
};

} // namespace tovrani
