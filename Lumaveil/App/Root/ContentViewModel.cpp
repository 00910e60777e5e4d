/*
 * Ties a tovrani navigation stack to the Router and republishes what the top page asks of the
 * window. Router changes are gathered into one queued pass that replaces the stack's routes, while
 * a change in the stack is written back to the router at once. m_applying and m_syncScheduled keep
 * these two directions from answering or overwriting each other. Each route becomes a page through
 * makePage, which hangs a BrowserDestination on it; followTopPage finds that object again on the
 * top page, and publishTopPage copies its values and signals only what differs.
 */
#include "Lumaveil/App/Root/ContentViewModel.h"

#include "Lumaveil/App/Root/BrowserDestination.h"
#include "Lumaveil/App/Routing/Router.h"

#include "TovraniCore/Navigation/StackNavigationController.h"
#include "TovraniFoundation/AppLogger.h"

#include <QQmlComponent>
#include <QQmlEngine>

namespace lumaveil {

namespace {

tovrani::Routes routesOf(const Router& router)
{
    // Index 0 is always the base route and the path follows from index 1; syncToRouter relies on
    // this layout when it reads the routes back.
    tovrani::Routes routes{tovrani::Route(router.currentBaseRoute())};
    for (const BrowserRoute& route : router.browserRoute())
        routes.append(tovrani::Route(route));
    return routes;
}

} // namespace

// The router and the engine are held by reference, so both must outlive this object.
ContentViewModel::ContentViewModel(Router& router, QQmlEngine& engine, QObject* parent) : QObject(parent), m_router(router), m_engine(engine)
{
    m_coordinator = new tovrani::StackNavigationCoordinator(
        routesOf(router),
        [this](tovrani::NavigationRouter& destinations) {
            destinations.navigationDestination<BrowserRoute>([this](const BrowserRoute& route) { return makePage(route); });
        },
        this);
    connect(&m_router, &Router::currentBaseRouteChanged, this, &ContentViewModel::scheduleSync);
    connect(&m_router, &Router::browserRouteChanged, this, &ContentViewModel::scheduleSync);
    // A direct connection, so a change signalled from inside setRoutes arrives while m_applying is
    // still true. Queued delivery would come after the flag is cleared and defeat the check in
    // syncToRouter.
    connect(m_coordinator->navigator(), &tovrani::Navigator::routesChanged, this, &ContentViewModel::syncToRouter);
    // The stack announces an update before it has made its pages: the top page is looked at after it.
    connect(m_coordinator->controller(), &tovrani::StackNavigationController::animationIDChanged, this, &ContentViewModel::followTopPage,
        Qt::QueuedConnection);
    // Takes up a page that is already on top, without waiting for the first animation signal.
    followTopPage();
}

ContentViewModel::~ContentViewModel() = default;

QQuickItem* ContentViewModel::stackItem() const
{
    return m_coordinator->controller();
}

QObject* ContentViewModel::navigationItem() const
{
    return m_coordinator->controller() ? m_coordinator->controller()->navigationItem() : nullptr;
}

QQuickItem* ContentViewModel::makePage(const BrowserRoute& route)
{
    // Has no parent until the page exists, so the failure branch below has to delete it itself.
    auto* destination = new BrowserDestination(route);
    QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/qt-project.org/imports/Lumaveil/App/BrowserDestinationView.qml")));
    // Given as an initial property, so the page's bindings already see the destination when they
    // are first evaluated.
    QObject* object = component.createWithInitialProperties({{QStringLiteral("destination"), QVariant::fromValue(destination)}});
    auto* page = qobject_cast<QQuickItem*>(object);
    // Also true when the component did create an object but not a QQuickItem; that object is
    // deleted here, and deleting null does nothing when creation failed outright.
    if (!page) {
        tovrani::logWarn(QStringLiteral("The page of %1 could not be made: %2").arg(route.id(), component.errorString()));
        delete object;
        delete destination;
        return nullptr;
    }
    // From here on the destination dies with its page, and followTopPage can find it as a direct
    // child.
    destination->setParent(page);
    // Keeps the QML garbage collector from deleting a page the stack still shows.
    QQmlEngine::setObjectOwnership(page, QQmlEngine::CppOwnership);
    return page;
}

// Runs after each stack update and may well find the same page again. The connections are then
// left as they are, but the values are still published.
void ContentViewModel::followTopPage()
{
    BrowserDestination* top = nullptr;
    if (const tovrani::StackNavigationController* controller = m_coordinator->controller()) {
        const auto wrappers = controller->wrappers();
        if (!wrappers.empty() && wrappers.back()->viewController())
            top = wrappers.back()->viewController()->findChild<BrowserDestination*>(QString(), Qt::FindDirectChildrenOnly);
    }
    if (top != m_topDestination) {
        // Drops the signals of the page that was on top, so a covered page that is still alive no
        // longer triggers a publish.
        for (const QMetaObject::Connection& connection : std::as_const(m_topConnections))
            disconnect(connection);
        m_topConnections.clear();
        m_topDestination = top;
        if (top) {
            m_topConnections = {
                connect(top, &BrowserDestination::navigationTitleChanged, this, &ContentViewModel::publishTopPage),
                connect(top, &BrowserDestination::titlebarChanged, this, &ContentViewModel::publishTopPage),
                connect(top, &BrowserDestination::toolbarTrailingContentChanged, this, &ContentViewModel::publishTopPage),
            };
        }
    }
    publishTopPage();
}

// Each value is stored before its signal goes out, so a handler reading the property gets the new
// one. With no top page the title becomes empty and the toolbar content null.
void ContentViewModel::publishTopPage()
{
    const QString title = m_topDestination ? m_topDestination->navigationTitle() : QString();
    if (title != m_navigationTitle) {
        m_navigationTitle = title;
        Q_EMIT navigationTitleChanged();
    }
    // Only a page on top changes the bar; one that has gone leaves it as it last was.
    if (m_topDestination
        && (m_topDestination->titlebarTransparent() != m_titlebarTransparent || m_topDestination->titlebarOverPicture() != m_titlebarOverPicture)) {
        m_titlebarTransparent = m_topDestination->titlebarTransparent();
        m_titlebarOverPicture = m_topDestination->titlebarOverPicture();
        Q_EMIT titlebarChanged();
    }
    QQmlComponent* trailing = m_topDestination ? m_topDestination->toolbarTrailingContent() : nullptr;
    if (trailing != m_toolbarTrailingContent) {
        m_toolbarTrailingContent = trailing;
        Q_EMIT toolbarTrailingContentChanged();
    }
}

void ContentViewModel::scheduleSync()
{
    // Several router signals in one turn of the event loop lead to a single pass.
    if (m_syncScheduled)
        return;
    m_syncScheduled = true;
    // A base change empties the path as well: both arrive before the stack follows, once.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the pass, so a router change made during it schedules another one
            // instead of being lost.
            m_syncScheduled = false;
            syncFromRouter();
        },
        Qt::QueuedConnection);
}

void ContentViewModel::syncFromRouter()
{
    const tovrani::Routes routes = routesOf(m_router);
    // Ends the round trip: after syncToRouter has changed the router, the router's signal
    // schedules a pass that finds equal routes and stops here.
    if (routes == m_coordinator->navigator()->routes())
        return;
    m_applying = true;
    m_coordinator->navigator()->setRoutes(routes);
    m_applying = false;
}

void ContentViewModel::syncToRouter()
{
    // Ignores changes that syncFromRouter is making itself. While a pass is waiting, the router
    // holds newer state than the stack, and writing back now would overwrite it.
    if (m_applying || m_syncScheduled)
        return;
    const tovrani::Routes& routes = m_coordinator->navigator()->routes();
    QList<BrowserRoute> path;
    // Skips the base route. With routes [discover, search, detail], going back leaves [discover,
    // search], and the router's path becomes [search].
    for (qsizetype i = 1; i < routes.size(); ++i) {
        if (const auto* route = routes[i].value<BrowserRoute>())
            path.append(*route);
    }
    if (path != m_router.browserRoute())
        m_router.setBrowserRoute(path);
}

} // namespace lumaveil
