/*
 * Keeps a base page and a stack of pages over it, and turns each move into new state, change
 * signals and a tracker call. The moves build a new list or base route and hand it to the two
 * setters, which emit the signals and refresh the inspector width. Reporting sits in the moves
 * themselves, so a plain setter call or removeLast leaves no page view.
 */
#include "Lumaveil/App/Routing/Router.h"

#include "Analytics/Analytics.h"

#include <cstdio>

namespace lumaveil {

Router::Router(bool recordsAnalytics, PageTracker tracker, QObject* parent)
    : QObject(parent)
    , m_recordsAnalytics(recordsAnalytics)
    , m_tracker(std::move(tracker))
{
    if (!m_tracker)
        m_tracker = [](const QString& page) { tovrani::Analytics::trackPage(page); };
    // The starting page counts as a view too. The tracker must be filled in first, because report
    // calls it unchecked and an empty std::function throws.
    report(m_currentBaseRoute);
}

double Router::inspectorWidth() const
{
    const auto kind = m_currentBaseRoute.kind();
    const bool hasInspector = kind == BrowserRoute::Kind::library || kind == BrowserRoute::Kind::editor;
    return hasInspector && m_browserRoute.isEmpty() ? 270.0 : 0.0;
}

void Router::updateInspectorWidth()
{
    const double width = inspectorWidth();
    // Compares with the last announced width, so pushing a second page over the library (0 to 0)
    // emits nothing.
    if (width == m_inspectorWidth)
        return;
    m_inspectorWidth = width;
    Q_EMIT inspectorWidthChanged();
}

void Router::setBrowserRoute(QList<BrowserRoute> routes)
{
    m_browserRoute = std::move(routes);
    Q_EMIT browserRouteChanged();
    updateInspectorWidth();
}

void Router::setCurrentBaseRoute(BrowserRoute route)
{
    m_currentBaseRoute = std::move(route);
    Q_EMIT currentBaseRouteChanged();
    updateInspectorWidth();
}

void Router::setPublishLumaveil(std::optional<Lumaveil> lumaveil)
{
    m_publishLumaveil = std::move(lumaveil);
    Q_EMIT publishLumaveilChanged();
}

void Router::removeLast()
{
    if (m_browserRoute.isEmpty())
        return;
    auto routes = m_browserRoute;
    routes.removeLast();
    setBrowserRoute(std::move(routes));
}

void Router::report(const BrowserRoute& route)
{
    if (m_recordsAnalytics)
        m_tracker(route.analyticsID());
}

void Router::navigate(const BrowserRoute& route)
{
    // The stack empties first, so slots on that signal still see the old base page. Going from the
    // library with one page pushed to discover, the width is announced as 270 and then as 0.
    setBrowserRoute({});
    setCurrentBaseRoute(route);
    report(route);
}

void Router::push(const BrowserRoute& route)
{
    auto routes = m_browserRoute;
    routes.append(route);
    setBrowserRoute(std::move(routes));
    report(route);
}

void Router::pushRoute(const QString& path)
{
    const auto route = BrowserRoute::fromPath(path);
    if (!route) {
        const QByteArray line = QStringLiteral("Unsupported browser detail route: %1\n").arg(path).toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
        return;
    }
    push(*route);
}

void Router::replaceLast(const BrowserRoute& route)
{
    // On an empty stack this is a plain push. Otherwise the list is set twice, so
    // browserRouteChanged fires once for the shortened stack and once for the final one.
    if (!m_browserRoute.isEmpty()) {
        auto routes = m_browserRoute;
        routes.removeLast();
        setBrowserRoute(std::move(routes));
    }
    auto routes = m_browserRoute;
    routes.append(route);
    setBrowserRoute(std::move(routes));
    report(route);
}

bool Router::navigateToPage(const QString& routeID)
{
    for (const BrowserRoute& route : {BrowserRoute::library(), BrowserRoute::feedback(), BrowserRoute::settings(), BrowserRoute::discover(),
             BrowserRoute::browse(), BrowserRoute::newest(), BrowserRoute::editor(), BrowserRoute::playlists()}) {
        if (route.id() == routeID) {
            navigate(route);
            return true;
        }
    }
    return false;
}

void Router::showInLibrary(const QString& identifier)
{
    // Stored before navigating, so a page that reacts to the route change can already take the
    // request. If it does, the value is empty again below and the signal is skipped.
    m_libraryItemToReveal = identifier.isEmpty() ? std::nullopt : std::optional<QString>(identifier);
    navigate(BrowserRoute::library());
    if (m_libraryItemToReveal)
        Q_EMIT libraryItemToRevealChanged();
}

QString Router::routeID(int index) const
{
    if (index < 0 || index >= m_browserRoute.size())
        return {};
    return m_browserRoute.at(index).id();
}

} // namespace lumaveil
