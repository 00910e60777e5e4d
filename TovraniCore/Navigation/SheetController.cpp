/*
 * Shows the first route of a queue as a sheet on the host's window and moves the queue on when the
 * sheet ends. A new first route reaches handleRouteChange on the main thread, which dismisses the
 * current sheet and presents the new page, or holds the route until the host has a window. When
 * the presenter reports an end on that window and no sheet is left there, the route is dequeued.
 * The coordinator builds and owns the router, navigator and controller.
 */
#include "TovraniCore/Navigation/SheetController.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/MainThread.h"

#include <QLocale>

#include <cmath>

namespace tovrani {

namespace {

QString describeLength(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Keeps whole numbers recognisable as lengths: 400 becomes "400.0", while 0.5, exponent forms,
    // infinities and NaN stay as they are.
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QString describeOptionalRoute(const std::optional<Route>& route)
{
    return route ? QStringLiteral("Optional(") + route->description() + QLatin1Char(')') : QStringLiteral("nil");
}

} // namespace

QString describeSize(QSizeF size)
{
    return QLatin1Char('(') + describeLength(size.width()) + QStringLiteral(", ") + describeLength(size.height()) + QLatin1Char(')');
}

SheetController::SheetController(QQuickItem* host, QueueNavigator* navigator, NavigationRouter* router, SheetPresenter* presenter, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_navigator(navigator)
    , m_router(router)
    , m_presenter(presenter ? presenter : &SheetPresenter::shared())
{
    registerLogEmoji(QStringLiteral("📃"));
    logDebug("Initialized");

    observeHostWindowChanges(host);

    QPointer<SheetController> self(this);
    // Reducing the queue to its head means changes behind it present nothing: [A, B] becoming [A,
    // B, C] is dropped, [B, C] passes B on.
    navigator->routesPublisher()
        .map([](const Routes& routes) { return routes.isEmpty() ? std::optional<Route>() : std::optional(routes.first()); })
        .removeDuplicates()
        .sink([self](const std::optional<Route>& first) {
            // The closure may run after the controller is destroyed, so it holds a QPointer and
            // checks it there.
            runOnMain([self, first] {
                if (self)
                    self->handleRouteChange(first);
            });
        })
        .store(m_cancellables);

    connect(m_presenter, &SheetPresenter::sheetDidEnd, this, &SheetController::sheetDidEnd);
}

void SheetController::observeHostWindowChanges(QQuickItem* host)
{
    if (!host)
        return;
    // m_hasSeenWindow tells "nothing delivered yet" from "last window was null". Null is recorded
    // too, so window W, then null, then W again retries the pending route, while W twice in a row
    // does not.
    auto deliver = [this](QQuickWindow* window) {
        // Consecutive equal values are one.
        if (m_hasSeenWindow && m_lastWindow == window)
            return;
        m_hasSeenWindow = true;
        m_lastWindow = window;
        if (!window)
            return;
        logDebug("Host window became non-nil, trying to present pending route");
        tryPresentPendingRoute();
    };
    // windowChanged reports later changes only, so the window the host already has is delivered by
    // hand.
    deliver(host->window());
    connect(host, &QQuickItem::windowChanged, this, deliver);
}

void SheetController::handleRouteChange(const std::optional<Route>& route)
{
    logDebug(QStringLiteral("Route changed: ") + describeOptionalRoute(route));
    if (!route) {
        // A deferred route that left the queue is not shown later.
        m_pendingRoute.reset();
        dismissCurrentSheet();
        return;
    }
    present(*route);
}

void SheetController::present(const Route& route)
{
    if (!m_host) {
        logDebug("No host controller");
        return;
    }
    QQuickWindow* window = m_host->window();
    if (!window) {
        logDebug(QStringLiteral("Host view has no window — deferring route ") + route.description());
        // One route is held at a time; a newer one replaces it.
        m_pendingRoute = route;
        return;
    }
    logDebug(QStringLiteral("Presenting sheet for route: ") + route.description());
    m_pendingRoute.reset();
    dismissCurrentSheet();

    QQuickItem* page = m_router->viewController(route);
    // Keeps the QML garbage collector from deleting the page while C++ still points to it.
    QQmlEngine::setObjectOwnership(page, QQmlEngine::CppOwnership);
    const QSizeF fitting(page->implicitWidth(), page->implicitHeight());
    // Both sides must be positive: an implicit size of 500 by 0 falls back to 400 by 300 as a
    // whole.
    m_preferredContentSize = fitting.width() > 0 && fitting.height() > 0 ? fitting : QSizeF(400, 300);
    logDebug(QStringLiteral("Preferred content size: ") + describeSize(m_preferredContentSize));

    if (!window->isVisible() || !window->isActive()) {
        logDebug("host.window is not key or visible — calling makeKeyAndOrderFront");
        window->show();
        window->raise();
        window->requestActivate();
    }
    if (!m_presenter->present(m_host, page, m_preferredContentSize)) {
        // The presenter did not take the page, so it is freed here and m_presentedVC stays unset.
        // The route is not dequeued.
        delete page;
        return;
    }
    logDebug("Sheet presentation triggered");
    m_presentedVC = page;
}

void SheetController::dismissCurrentSheet()
{
    if (!m_host || !m_presentedVC)
        return;
    logDebug("Dismissing current sheet");
    m_presenter->dismiss(m_presentedVC);
    m_presentedVC = nullptr;
}

void SheetController::tryPresentPendingRoute()
{
    if (!m_pendingRoute) {
        logDebug("No pending route to present");
        return;
    }
    // A copy, because present() resets m_pendingRoute while still using its argument.
    const Route route = *m_pendingRoute;
    // Shown only while it is still the first route of the queue.
    if (m_navigator->front() != route) {
        logDebug(QStringLiteral("Deferred route ") + route.description() + QStringLiteral(" left the queue — dropping it"));
        m_pendingRoute.reset();
        return;
    }
    logDebug(QStringLiteral("Trying to present deferred route: ") + route.description());
    present(route);
}

void SheetController::handleSheetDismissal()
{
    QQuickWindow* window = m_host ? m_host->window() : nullptr;
    // An end reported while another sheet is still attached to the window must not consume the
    // next route.
    if (window && m_presenter->attachedSheetCount(window) == 0) {
        logDebug("Sheet dismissed — dequeueing next");
        // Cleared before dequeue(), so that handling the next route does not dismiss a page whose
        // sheet has already ended.
        m_presentedVC = nullptr;
        m_navigator->dequeue();
        return;
    }
    logDebug("Sheet dismissal skipped — sheets still active");
}

void SheetController::sheetDidEnd(QQuickWindow* window)
{
    // The presenter may serve several windows; ends on other windows must not advance this queue.
    if (!m_host || m_host->window() != window)
        return;
    logDebug("Received didEndSheetNotification");
    handleSheetDismissal();
}

SheetCoordinator::SheetCoordinator(
    QQuickItem* host, Routes routes, const std::function<void(NavigationRouter&)>& registerRoutes, SheetPresenter* presenter, QObject* parent)
    : QObject(parent)
    , m_router(new NavigationRouter(this))
    , m_navigator(new QueueNavigator(std::move(routes), this))
{
    // Destinations are registered before the controller exists, since it asks the router for a
    // page as soon as a first route arrives.
    if (registerRoutes)
        registerRoutes(*m_router);
    m_controller = new SheetController(host, m_navigator, m_router, presenter, this);
}

} // namespace tovrani
