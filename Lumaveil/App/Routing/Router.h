#pragma once
// The main window's navigation state: the base page and the stack of pages pushed above it. Every route
// change made through it is reported to analytics as "page_viewed".
#include "Lumaveil/App/Routing/BrowserRoute.h"
#include "Lumaveil/Store/StoreEntities.h"

#include <QList>
#include <QObject>

#include <functional>
#include <optional>
#include <utility>

namespace lumaveil {

class Router : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString currentBaseRouteID READ currentBaseRouteID NOTIFY currentBaseRouteChanged)
    Q_PROPERTY(int depth READ depth NOTIFY browserRouteChanged)
    Q_PROPERTY(double inspectorWidth READ inspectorWidth NOTIFY inspectorWidthChanged)
    Q_PROPERTY(bool isPublishing READ isPublishing NOTIFY publishLumaveilChanged)

public:
    // Receives the analytics page name of each reported route change.
    using PageTracker = std::function<void(const QString& page)>;

    // The analytics facade's page tracking unless a tracker is given.
    explicit Router(bool recordsAnalytics, PageTracker tracker = {}, QObject* parent = nullptr);

    virtual QList<BrowserRoute> browserRoute() const { return m_browserRoute; }
    virtual BrowserRoute currentBaseRoute() const { return m_currentBaseRoute; }
    virtual std::optional<Lumaveil> publishLumaveil() const { return m_publishLumaveil; }
    virtual double inspectorWidth() const;
    bool recordsAnalytics() const { return m_recordsAnalytics; }

    // Direct writes (bound views, back navigation); they report nothing.
    void setBrowserRoute(QList<BrowserRoute> routes);
    void setCurrentBaseRoute(BrowserRoute route);
    void setPublishLumaveil(std::optional<Lumaveil> lumaveil);
    // Removes the top page when there is one (back navigation).
    Q_INVOKABLE void removeLast();

    virtual void navigate(const BrowserRoute& route);
    void push(const BrowserRoute& route);
    virtual void pushRoute(const QString& path);
    virtual void replaceLast(const BrowserRoute& route);

    // For QML: navigates to a page without payload by its id ("library", "settings", …); false for
    // any other id.
    Q_INVOKABLE bool navigateToPage(const QString& routeID);
    // Navigates to the Library, which then selects the library item `identifier` (nothing more for an
    // empty one). The Library takes the request with takeLibraryItemToReveal().
    Q_INVOKABLE void showInLibrary(const QString& identifier);
    std::optional<QString> takeLibraryItemToReveal() { return std::exchange(m_libraryItemToReveal, std::nullopt); }
    const std::optional<QString>& libraryItemToReveal() const { return m_libraryItemToReveal; }

    QString currentBaseRouteID() const { return m_currentBaseRoute.id(); }
    int depth() const { return int(m_browserRoute.size()); }
    bool isPublishing() const { return m_publishLumaveil.has_value(); }
    // The id of the pushed route at `index` (0 is the lowest); empty outside the stack.
    Q_INVOKABLE QString routeID(int index) const;

Q_SIGNALS:
    void browserRouteChanged();
    void currentBaseRouteChanged();
    void publishLumaveilChanged();
    void inspectorWidthChanged();
    void libraryItemToRevealChanged();

private:
    void report(const BrowserRoute& route);
    void updateInspectorWidth();

    QList<BrowserRoute> m_browserRoute;
    BrowserRoute m_currentBaseRoute = BrowserRoute::discover();
    std::optional<Lumaveil> m_publishLumaveil;
    const bool m_recordsAnalytics;
    PageTracker m_tracker;
    double m_inspectorWidth = 0;
    std::optional<QString> m_libraryItemToReveal;
};

} // namespace lumaveil
