/*
 * Keeps the panes of a SplitView in step with a navigator's list of routes. Lists reach
 * applyRoutes through runOnMain; it removes the panes of routes that are gone, then moves or makes
 * panes until the order matches, with m_routeToItem remembering which pane belongs to which route.
 * A list that comes before a QML engine can be found is kept in m_waitingRoutes, and a change of
 * parent or scene queues another attempt. Pane moves, resizes and visibility changes also feed the
 * toolbar's leading inset.
 */
#include "TovraniCore/Navigation/SplitViewController.h"

#include "TovraniCore/Navigation/Toolbar.h"
#include "TovraniCore/Navigation/View.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/MainThread.h"

#include <QQmlComponent>
#include <QQmlEngine>

namespace tovrani {

namespace {
const QUrl splitPanesUrl(QStringLiteral("qrc:/qt-project.org/imports/Tovrani/Core/SplitPanes.qml"));
const QUrl splitPaneUrl(QStringLiteral("qrc:/qt-project.org/imports/Tovrani/Core/SplitPane.qml"));
} // namespace

SplitViewController::SplitViewController(CollectionNavigator* navigator, NavigationRouter* router, QQuickItem* parent)
    : QQuickItem(parent)
    , m_navigator(navigator)
    , m_router(router)
{
    setObjectName(QStringLiteral("splitNavigation"));
    QPointer<SplitViewController> self(this);
    // The first list comes on the next turn too, so panes are built after creation.
    navigator->routesPublisher()
        .sink([self](const Routes& routes) {
            runOnMain([self, routes] {
                if (self)
                    self->applyRoutes(routes);
            });
        })
        .store(m_cancellable);
}

SplitViewController::~SplitViewController()
{
    // Dropped by hand so that it goes first: members are destroyed in reverse order, which would
    // reach m_cancellable only after m_routeToItem and m_waitingRoutes.
    m_cancellable.clear();
}

bool SplitViewController::ensureSplitView()
{
    if (m_splitView)
        return true;
    QQmlEngine* engine = engineFor(this);
    if (!engine)
        return false;
    QQmlComponent component(engine, splitPanesUrl);
    auto* view = qobject_cast<QQuickItem*>(component.create(qmlContext(parentItem())));
    if (!view) {
        logWarn(QStringLiteral("Could not create the split view: ") + component.errorString());
        return false;
    }
    QQmlEngine::setObjectOwnership(view, QQmlEngine::CppOwnership);
    view->setParent(this);
    view->setParentItem(this);
    // Nothing else sizes the view at this point; later changes come through geometryChange.
    view->setSize(size());
    m_splitView = view;
    return true;
}

int SplitViewController::paneCount() const
{
    // Zero while there is no split view, which keeps panes() and the loops in applyRoutes from
    // calling paneAt on a null view.
    return m_splitView ? m_splitView->property("count").toInt() : 0;
}

QQuickItem* SplitViewController::paneAt(int index) const
{
    QQuickItem* pane = nullptr;
    QMetaObject::invokeMethod(m_splitView, "itemAt", Q_RETURN_ARG(QQuickItem*, pane), Q_ARG(int, index));
    return pane;
}

void SplitViewController::insertPane(int index, QQuickItem* pane)
{
    QMetaObject::invokeMethod(m_splitView, "insertItem", Q_ARG(int, index), Q_ARG(QQuickItem*, pane));
}

// Takes the pane out of the SplitView without destroying it, so the caller can insert it elsewhere
// or delete it.
QQuickItem* SplitViewController::takePane(int index)
{
    QQuickItem* pane = nullptr;
    QMetaObject::invokeMethod(m_splitView, "takeItem", Q_RETURN_ARG(QQuickItem*, pane), Q_ARG(int, index));
    return pane;
}

QList<QQuickItem*> SplitViewController::panes() const
{
    QList<QQuickItem*> out;
    for (int i = 0; i < paneCount(); ++i)
        out << paneAt(i);
    return out;
}

QQuickItem* SplitViewController::pageOf(const Route& route) const
{
    const QQuickItem* pane = m_routeToItem.value(route);
    return pane ? pane->property("page").value<QQuickItem*>() : nullptr;
}

// Works in two passes: first the panes of missing routes go, then the list is walked from the
// left. From [A, B, C] to [C, A], the first pass leaves panes [A, C]; at index 0 the pane found is
// A, so C is taken from index 1 and inserted at 0, and at index 1 A is already in place. Panes
// that stay keep their page and its state.
void SplitViewController::applyRoutes(const Routes& routes)
{
    if (!ensureSplitView()) {
        // Not in a QML tree yet: the latest list is applied once it is.
        m_waitingRoutes = routes;
        return;
    }
    m_waitingRoutes.reset();
    if (routes == m_currentRoutes)
        return;
    m_currentRoutes = routes;

    for (auto it = m_routeToItem.begin(); it != m_routeToItem.end();) {
        if (routes.contains(it.key())) {
            ++it;
            continue;
        }
        if (QQuickItem* pane = it.value()) {
            const int index = int(panes().indexOf(pane));
            if (index >= 0)
                takePane(index);
            pane->setParentItem(nullptr);
            // The page is a child of its pane, so it is destroyed along with it.
            pane->deleteLater();
        }
        it = m_routeToItem.erase(it);
    }
    if (routes.isEmpty())
        return;

    for (int i = 0; i < routes.size(); ++i) {
        const Route& route = routes.at(i);
        // The hash holds one pane per route, so a route listed twice, such as [A, A], still has a
        // single pane.
        if (QQuickItem* pane = m_routeToItem.value(route)) {
            if (i < paneCount() && paneAt(i) != pane) {
                // The index is looked up afresh because earlier takes and inserts in this loop
                // shift the panes.
                const int from = int(panes().indexOf(pane));
                if (from >= 0)
                    takePane(from);
                insertPane(i, pane);
            }
            continue;
        }
        if (QQuickItem* pane = makePane(route, i)) {
            insertPane(i, pane);
            m_routeToItem.insert(route, pane);
        }
    }
    reportTrackedItemPosition();
}

// Makes the page first and then the pane around it. The index matters only for the width limit: at
// index 0 minimum and maximum are both 200, while at other indexes the maximum is passed as -1.0.
QQuickItem* SplitViewController::makePane(const Route& route, int index)
{
    QQuickItem* page = m_router->viewController(route);
    QQmlEngine::setObjectOwnership(page, QQmlEngine::CppOwnership);
    QQmlComponent component(engineFor(this), splitPaneUrl);
    QVariantMap properties{
        {QStringLiteral("page"), QVariant::fromValue(page)},
        {QStringLiteral("minimumThickness"), minimumThickness},
        {QStringLiteral("maximumThickness"), index == 0 ? minimumThickness : -1.0},
    };
    auto* pane = qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties, qmlContext(m_splitView)));
    if (!pane) {
        logWarn(QStringLiteral("Could not create a split pane: ") + component.errorString());
        // The page has no parent yet, so nothing else would free it when the pane cannot be made.
        delete page;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(pane, QQmlEngine::CppOwnership);
    page->setParent(pane);
    pane->setParent(this);
    watchPane(pane);
    return pane;
}

void SplitViewController::watchPane(QQuickItem* pane)
{
    // A divider drag or a resize moves the panes: report where the tracked one is now.
    connect(pane, &QQuickItem::xChanged, this, &SplitViewController::reportTrackedItemPosition);
    connect(pane, &QQuickItem::widthChanged, this, &SplitViewController::reportTrackedItemPosition);
}

// Does nothing unless the tracked index names an existing pane. The index starts at 1, so with a
// single pane (1 >= 1) the toolbar keeps the inset it had; with two panes it gets the x of the
// second.
void SplitViewController::reportTrackedItemPosition()
{
    Toolbar* toolbar = customToolbar(window());
    if (!toolbar || !m_trackedItemIndex || !m_splitView || !isVisible())
        return;
    const int index = *m_trackedItemIndex;
    if (index < 0 || index >= paneCount())
        return;
    toolbar->model()->setLeading(paneAt(index)->x());
}

void SplitViewController::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (m_splitView)
        m_splitView->setSize(newGeometry.size());
}

void SplitViewController::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemParentHasChanged || change == ItemSceneChange) {
        if (m_waitingRoutes) {
            QPointer<SplitViewController> self(this);
            runOnMain([self] {
                if (self && self->m_waitingRoutes)
                    self->applyRoutes(*self->m_waitingRoutes);
            });
        }
    }
    // Shown in a window: the toolbar learns where the tracked pane is.
    if ((change == ItemSceneChange && value.window) || (change == ItemVisibleHasChanged && value.boolValue))
        reportTrackedItemPosition();
}

SplitViewCoordinator::SplitViewCoordinator(Routes routes, const std::function<void(NavigationRouter&)>& registerRoutes, QObject* parent)
    : QObject(parent)
    , m_navigator(new CollectionNavigator(std::move(routes), this))
    , m_router(new NavigationRouter(this))
{
    if (registerRoutes)
        registerRoutes(*m_router);
    // Made without a parent, as it is placed in an item tree later; until then only the
    // coordinator's destructor frees it.
    m_controller = new SplitViewController(m_navigator, m_router);
    QQmlEngine::setObjectOwnership(m_controller, QQmlEngine::CppOwnership);
}

SplitViewCoordinator::~SplitViewCoordinator()
{
    // Runs before the QObject destructor deletes the navigator and router, which are children of
    // this object, so the controller never outlives what it points to. If the controller was
    // already destroyed, the QPointer is null and the delete does nothing.
    delete m_controller;
}

} // namespace tovrani
