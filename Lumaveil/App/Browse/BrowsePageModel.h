#pragma once
// The Browse page: what it starts with for its route, its title, the filter button's summary, the
// filter popover's chips, the empty, error and "load more failed" states, and what the user's changes
// do — written to the settings on the plain Browse page, handed to the data source, which reloads.
// Main thread only.
#include "Lumaveil/App/Browse/BrowseDataSource.h"
#include "Lumaveil/App/Root/BrowserDestination.h"
#include "Lumaveil/App/Routing/BrowserRoute.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <set>

namespace lumaveil {

class MainSettings;
class Router;

// The page's arguments; an absent value leaves the choice to the page's rules.
struct BrowsePageConfiguration {
    std::optional<QString> searchQuery;
    std::optional<BrowseSectionQuery> sectionQuery;
    std::optional<std::set<LumaveilCategory>> initialCategories;
    std::optional<BrowseSortOption> initialSortOption;
    std::optional<bool> persistsFilters;

    // The route table of the main window.
    static std::optional<BrowsePageConfiguration> forRoute(const BrowserRoute& route);
};

class BrowsePageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(lumaveil::BrowseDataSource* dataSource READ dataSource NOTIFY configured)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY stateChanged)
    Q_PROPERTY(QString initialSearchText READ initialSearchText NOTIFY configured)
    Q_PROPERTY(bool persistsFilters READ persistsFilters NOTIFY configured)
    Q_PROPERTY(QString sortLabel READ sortLabel NOTIFY stateChanged)
    Q_PROPERTY(QString summaryLine READ summaryLine NOTIFY stateChanged)
    // The selected colours' swatches, blue before red (by raw value).
    Q_PROPERTY(QVariantList colorDots READ colorDots NOTIFY stateChanged)
    // Every colour in the dots' order ({value, color}), so a dot can scale and fade in and out in place.
    Q_PROPERTY(QVariantList colorDotSlots READ colorDotSlots CONSTANT)
    Q_PROPERTY(QStringList selectedColorValues READ selectedColorValues NOTIFY stateChanged)
    // The last change was of categories, resolutions, formats or colours: the summary and the dots
    // animate it (a change of motion levels or of the sort does not).
    Q_PROPERTY(bool summaryAnimates READ summaryAnimates NOTIFY stateChanged)
    // The popover: {key, header, clearable, chips: [{title, tooltip, value, selected, swatch}]}.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY stateChanged)
    // {icon, title, message, actionTitle}
    Q_PROPERTY(QVariantMap emptyState READ emptyState NOTIFY stateChanged)
    Q_PROPERTY(bool showsLoadMoreFailed READ showsLoadMoreFailed NOTIFY stateChanged)

public:
    explicit BrowsePageModel(QObject* parent = nullptr);
    ~BrowsePageModel() override;

    // Tests: the settings, the data source's services and the router.
    void setSettings(MainSettings* settings) { m_settings = settings; }
    void setDataSourceServices(BrowseDataSource::Services services)
    {
        m_services = std::move(services);
        m_hasServices = true;
    }
    void setRouter(Router* router) { m_router = router; }

    // Sets the page up once; later calls keep the first data source.
    void configure(const BrowsePageConfiguration& configuration);
    Q_INVOKABLE void configureForDestination(lumaveil::BrowserDestination* destination);

    BrowseDataSource* dataSource() const { return m_dataSource.get(); }
    const BrowseFilters& selectedFilters() const { return m_filters; }
    BrowseSortOption sortOption() const { return m_sortOption; }
    QString title() const;
    bool isSearching() const;
    QString initialSearchText() const { return m_searchQuery.value_or(QString()); }
    bool persistsFilters() const { return m_persistsFilters; }
    QString sortLabel() const { return toolbarLabel(m_sortOption); }
    QString summaryLine() const;
    QVariantList colorDots() const;
    static QVariantList colorDotSlots();
    QStringList selectedColorValues() const;
    bool summaryAnimates() const { return m_summaryAnimates; }
    QVariantList sections() const;
    QVariantMap emptyState() const;
    bool showsLoadMoreFailed() const;

    // Popover actions: a chip of section `key` ("sort", "category", "color", "motion", "resolution",
    // "format") with the value's raw value; "Clear" of a filter section.
    Q_INVOKABLE void toggle(const QString& key, const QString& value);
    Q_INVOKABLE void clear(const QString& key);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void submitSearch(const QString& text);
    // A card was clicked: the detail sequence of everything loaded, with that record selected.
    Q_INVOKABLE void openLumaveil(const QString& recordName);
    // The grid's paging: it asks for pages while the data source can load more.
    Q_INVOKABLE void attachGridLoader(QObject* loader);
    // The page goes away: a running reload stops and restores what it changed.
    Q_INVOKABLE void cancelLoading();

    void setCategories(std::set<LumaveilCategory> categories);
    void setResolutions(std::set<LumaveilResolution> resolutions);
    void setFormats(std::set<LumaveilFormat> formats);
    void setColors(std::set<FilterColor> colors);
    void setMotionLevels(std::set<MotionLevel> levels);
    void setSortOption(BrowseSortOption option);

Q_SIGNALS:
    void configured();
    void stateChanged();

private:
    MainSettings& settings() const;
    Router& router() const;
    void persistFilters();
    void filtersChanged(bool summaryAnimates);
    void updateGridLoader();

    MainSettings* m_settings = nullptr;
    Router* m_router = nullptr;
    BrowseDataSource::Services m_services;
    bool m_hasServices = false;
    std::unique_ptr<BrowseDataSource> m_dataSource;
    QPointer<QObject> m_gridLoader;
    bool m_gridCanLoad = false;
    std::optional<QString> m_searchQuery;
    std::optional<BrowseSectionQuery> m_sectionQuery;
    bool m_persistsFilters = false;
    bool m_summaryAnimates = false;
    BrowseFilters m_filters;
    BrowseSortOption m_sortOption = BrowseSortOption::mostRecent;
};

} // namespace lumaveil
