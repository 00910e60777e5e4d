#pragma once

// A queue of routes shown as modal sheets on one host item's window, one at a time: the first route of
// the queue is shown; closing its sheet dequeues it, which brings up the next. A route that comes while
// the host has no window waits for one. Main thread only.

#include "TovraniCore/Navigation/NavigationRouter.h"
#include "TovraniCore/Navigation/Navigator.h"
#include "TovraniCore/Navigation/SheetPresenter.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

namespace tovrani {

class SheetController : public QObject {
    Q_OBJECT

public:
    SheetController(
        QQuickItem* host, QueueNavigator* navigator, NavigationRouter* router, SheetPresenter* presenter = nullptr, QObject* parent = nullptr);

    QQuickItem* host() const { return m_host; }
    QQuickItem* presentedVC() const { return m_presentedVC; }
    const std::optional<Route>& pendingRoute() const { return m_pendingRoute; }
    // The size the last presented page was given.
    QSizeF preferredContentSize() const { return m_preferredContentSize; }

    void handleRouteChange(const std::optional<Route>& route);
    void present(const Route& route);
    void dismissCurrentSheet();
    void tryPresentPendingRoute();
    void handleSheetDismissal();

private:
    void observeHostWindowChanges(QQuickItem* host);
    void sheetDidEnd(QQuickWindow* window);

    QPointer<QQuickItem> m_host;
    QueueNavigator* m_navigator;
    NavigationRouter* m_router;
    SheetPresenter* m_presenter;
    std::vector<Cancellable> m_cancellables;
    QPointer<QQuickItem> m_presentedVC;
    std::optional<Route> m_pendingRoute;
    QSizeF m_preferredContentSize;
    QPointer<QQuickWindow> m_lastWindow;
    bool m_hasSeenWindow = false;
};

class SheetCoordinator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made in C++ with a host and its routes")
    Q_PROPERTY(tovrani::QueueNavigator* navigator READ navigator CONSTANT)
    Q_PROPERTY(tovrani::NavigationRouter* router READ router CONSTANT)

public:
    SheetCoordinator(QQuickItem* host, Routes routes = {}, const std::function<void(NavigationRouter&)>& registerRoutes = {},
        SheetPresenter* presenter = nullptr, QObject* parent = nullptr);

    QueueNavigator* navigator() const { return m_navigator; }
    NavigationRouter* router() const { return m_router; }
    SheetController* controller() const { return m_controller; }

    void enqueue(const Route& route) { m_navigator->enqueue(route); }
    void remove(const Route& route) { m_navigator->remove(route); }
    Q_INVOKABLE void dequeue() { m_navigator->dequeue(); }
    Q_INVOKABLE void removeAll() { m_navigator->assignRoutes({}); }
    Q_INVOKABLE void enqueueRoute(const QVariant& route) { m_navigator->enqueueRoute(route); }

private:
    NavigationRouter* m_router;
    QueueNavigator* m_navigator;
    SheetController* m_controller;
};

// "(400.0, 300.0)": each length with its decimal fraction.
QString describeSize(QSizeF size);

} // namespace tovrani
