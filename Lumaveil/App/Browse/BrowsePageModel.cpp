/*
 * Turns a route into the starting search, filters and sort of the Browse page, then keeps the
 * page's state in step with the data source it creates. configure() has to run first: until it has
 * made the data source, title and empty state fall back to defaults and search, retry and opening
 * a card do nothing. A popover action runs from toggle() or clear() through a setter into
 * filtersChanged(), which stores the choice, hands it to the data source, reloads and emits
 * stateChanged. The data source's own signals are forwarded to stateChanged too, so the getters
 * compute their values afresh from the current filters and data source.
 */
#include "Lumaveil/App/Browse/BrowsePageModel.h"

#include "Lumaveil/App/Root/BrowserDestination.h"
#include "Lumaveil/App/Routing/Router.h"
#include "Lumaveil/App/Services/AppServices.h"
#include "Lumaveil/Store/MainSettings.h"
#include "LumaveilKit/Cloud/CloudKitError.h"
#include "LumaveilUI/Grid/CollectionGridLoader.h"

namespace lumaveil {

// Returns nullopt for a route this page does not handle, which configureForDestination() ignores.
// An empty category set is not the same as an absent one: the empty set asks for no category
// filter, while an absent value lets configure() take the stored or section categories. Plain
// browse leaves every field absent, and configure() reads that as the page that remembers its
// filters.
std::optional<BrowsePageConfiguration> BrowsePageConfiguration::forRoute(const BrowserRoute& route)
{
    using Kind = BrowserRoute::Kind;
    BrowsePageConfiguration configuration;
    switch (route.kind()) {
    case Kind::browse: return configuration;
    case Kind::newest:
        configuration.initialCategories = std::set<LumaveilCategory>();
        configuration.initialSortOption = BrowseSortOption::mostRecent;
        configuration.persistsFilters = false;
        return configuration;
    case Kind::trending:
        configuration.initialCategories = std::set<LumaveilCategory>();
        configuration.initialSortOption = BrowseSortOption::popularThisWeek;
        configuration.persistsFilters = false;
        return configuration;
    case Kind::browseCategory:
        // The text is dereferenced unchecked, so a browseCategory route must carry one; the same
        // holds for the text of a search route and the query of a section route.
        configuration.initialCategories = BrowserDestination::categories(*route.text());
        configuration.initialSortOption = BrowseSortOption::mostRecent;
        configuration.persistsFilters = false;
        return configuration;
    case Kind::search:
        configuration.searchQuery = *route.text();
        configuration.initialCategories = std::set<LumaveilCategory>();
        configuration.initialSortOption = BrowseSortOption::mostRecent;
        configuration.persistsFilters = false;
        return configuration;
    // persistsFilters stays absent here; configure() derives false for it because a section query
    // is present.
    case Kind::browseSectionQuery: configuration.sectionQuery = *route.query(); return configuration;
    default: return std::nullopt;
    }
}

BrowsePageModel::BrowsePageModel(QObject* parent) : QObject(parent) {}

// Loading is cancelled while all members are still alive; the data source itself is destroyed
// afterwards with the other members.
BrowsePageModel::~BrowsePageModel()
{
    if (m_dataSource)
        m_dataSource->cancelLoading();
}

// A store set through setSettings() wins over the shared container.
MainSettings& BrowsePageModel::settings() const
{
    if (m_settings)
        return *m_settings;
    // A page shown on its own (a window test) reads the standard suite and builds no container.
    return AppServices::hasShared() ? AppServices::shared().settings() : MainSettings::standard();
}

// Same order of preference as settings(): the router set by setRouter(), then the shared
// container's, then an idle one whose callback does nothing.
Router& BrowsePageModel::router() const
{
    if (m_router)
        return *m_router;
    if (AppServices::hasShared())
        return AppServices::shared().router();
    // Without the container nothing navigates.
    static Router* idle = new Router(false, [](const QString&) {});
    // The idle router is created on the first such call and is not deleted, so the returned
    // reference stays valid until the process ends.
    return *idle;
}

// A null destination or a route without a configuration leaves the page as it was, so a later call
// can still set it up.
void BrowsePageModel::configureForDestination(BrowserDestination* destination)
{
    if (!destination)
        return;
    if (const auto configuration = BrowsePageConfiguration::forRoute(destination->route()))
        configure(*configuration);
}

void BrowsePageModel::configure(const BrowsePageConfiguration& c)
{
    // The data source marks the page as configured. Building a second one would drop the loaded
    // items and the filters the user has changed since.
    if (m_dataSource)
        return;
    m_searchQuery = c.searchQuery;
    m_sectionQuery = c.sectionQuery;
    // Translates the section's identifiers back into enum values by comparing each with the
    // identifier of every known category. Identifiers that match none are dropped, and the set
    // removes duplicates. The result is used only when filters are not persisted and no initial
    // categories were given.
    std::set<LumaveilCategory> sectionCategories;
    if (c.sectionQuery) {
        for (const QString& identifier : c.sectionQuery->categoryIdentifiers()) {
            for (const LumaveilCategory category : allCases<LumaveilCategory>()) {
                if (BrowserDestination::categoryIdentifier(category) == identifier) {
                    sectionCategories.insert(category);
                    break;
                }
            }
        }
    }
    // An explicit value wins. Otherwise filters persist only when nothing at all was preset: a
    // plain browse route gives true, while a section query alone gives false, so its categories
    // are not written over the user's stored choice.
    m_persistsFilters = c.persistsFilters.value_or(!c.searchQuery && !c.sectionQuery && !c.initialCategories && !c.initialSortOption);
    if (m_persistsFilters) {
        MainSettings& store = settings();
        m_filters.categories = store.browseSelectedCategories().value();
        m_filters.resolutions = store.browseSelectedResolutions().value();
        m_filters.formats = store.browseSelectedFormats().value();
        m_filters.colors = store.browseSelectedColors().value();
        m_filters.motionLevels = store.browseSelectedMotionLevels().value();
        // With the derived default this first test fails, since a preset sort option already turns
        // persistence off. It matters when a caller passes persistsFilters = true together with a
        // sort option.
        if (c.initialSortOption)
            m_sortOption = *c.initialSortOption;
        else if (c.sectionQuery && c.sectionQuery->sort())
            m_sortOption = BrowseSortOption::mostRecent;
        else
            m_sortOption = store.browseSortOption().value();
    } else {
        // Given categories win even when the set is empty: a search route passes an empty set and
        // so starts with no category filter.
        m_filters.categories = c.initialCategories.value_or(sectionCategories);
        m_sortOption = c.initialSortOption.value_or(BrowseSortOption::mostRecent);
    }
    // Works on a copy, so m_services keeps what was set. A missing settings pointer is filled in
    // so that the data source and this page use the same store.
    BrowseDataSource::Services services = m_services;
    if (!services.settings)
        services.settings = &settings();
    m_dataSource = std::make_unique<BrowseDataSource>(
        m_searchQuery, c.sectionQuery ? c.sectionQuery->keywords() : QStringList(), m_filters, m_sortOption, std::move(services));
    // The listed signals must share one signature, since the braced list needs a single
    // pointer-to-member type. An overloaded signal or one with arguments has to be connected
    // separately.
    for (auto signal : {&BrowseDataSource::itemsChanged, &BrowseDataSource::isLoadingChanged, &BrowseDataSource::hasMoreDataChanged,
             &BrowseDataSource::loadErrorChanged, &BrowseDataSource::searchQueryChanged})
        connect(m_dataSource.get(), signal, this, &BrowsePageModel::stateChanged);
    // These two signals cover the two inputs of updateGridLoader(): whether more data exists and
    // whether the last load failed.
    connect(m_dataSource.get(), &BrowseDataSource::hasMoreDataChanged, this, &BrowsePageModel::updateGridLoader);
    connect(m_dataSource.get(), &BrowseDataSource::loadErrorChanged, this, &BrowsePageModel::updateGridLoader);
    // Emitted after the data source exists and is connected, because the dataSource property
    // notifies through configured and its readers fetch the pointer at once. stateChanged follows
    // for title, sections and the other values that until now were computed without a data source.
    Q_EMIT configured();
    Q_EMIT stateChanged();
}

// Asks the data source rather than m_searchQuery, which keeps the query the page was opened with
// and does not follow submitSearch(). A query of white space alone does not count as searching.
bool BrowsePageModel::isSearching() const
{
    return m_dataSource && m_dataSource->searchQuery() && !m_dataSource->searchQuery()->trimmed().isEmpty();
}

// The current search query comes first, then the section's name, then a summary of the selected
// filters.
QString BrowsePageModel::title() const
{
    if (m_dataSource && m_dataSource->searchQuery())
        return QStringLiteral("Results for \"") + *m_dataSource->searchQuery() + QLatin1Char('"');
    // A section named just "Browse" falls through to the last line, where the filter summary makes
    // the title more specific.
    if (m_sectionQuery && m_sectionQuery->displayName() != QStringLiteral("Browse"))
        return m_sectionQuery->displayName();
    return QStringLiteral("Browse ") + filterSummary(m_filters);
}

QString BrowsePageModel::summaryLine() const
{
    // With colours selected the text ends in a comma and a space, because the colours themselves
    // are not text here but come from colorDots().
    return filterSummary(m_filters).trimmed() + (m_filters.colors.empty() ? QString() : QStringLiteral(", "));
}

QVariantList BrowsePageModel::colorDots() const
{
    QVariantList dots;
    for (const FilterColor color : sortedColors(m_filters.colors))
        dots.append(QVariantMap{{QStringLiteral("value"), rawValue(color)}, {QStringLiteral("color"), swatchColor(color)}});
    return dots;
}

// Uses the same sortedColors() order and the same map keys as colorDots(), so a slot can be
// matched with a selected colour by its value.
QVariantList BrowsePageModel::colorDotSlots()
{
    QVariantList slots;
    for (const FilterColor color : sortedColors(std::set<FilterColor>(allCases<FilterColor>().begin(), allCases<FilterColor>().end())))
        slots.append(QVariantMap{{QStringLiteral("value"), rawValue(color)}, {QStringLiteral("color"), swatchColor(color)}});
    return slots;
}

QStringList BrowsePageModel::selectedColorValues() const
{
    QStringList values;
    for (const FilterColor color : sortedColors(m_filters.colors))
        values.append(rawValue(color));
    return values;
}

namespace {

QVariantMap chip(const QString& title, const QString& tooltip, const QString& value, bool selected, QColor swatch = {})
{
    QVariantMap map{{QStringLiteral("title"), title}, {QStringLiteral("tooltip"), tooltip}, {QStringLiteral("value"), value},
        {QStringLiteral("selected"), selected}};
    // A default QColor is invalid, so chips of sections without colours carry no swatch key at
    // all.
    if (swatch.isValid())
        map.insert(QStringLiteral("swatch"), swatch);
    return map;
}

QVariantMap section(const QString& key, const QString& header, bool clearable, const QVariantList& chips)
{
    return QVariantMap{
        {QStringLiteral("key"), key}, {QStringLiteral("header"), header}, {QStringLiteral("clearable"), clearable}, {QStringLiteral("chips"), chips}};
}

// A coroutine's parameters are copied into its frame, so the pointer outlives the callback that
// started it, even if setOnLoadMore() replaces that callback during the load. The captures of a
// coroutine lambda would be gone with the lambda. The QPointer is null when the data source was
// destroyed before the start, and then nothing is loaded.
tovrani::Task<> loadMoreOf(QPointer<BrowseDataSource> source)
{
    if (source)
        co_await source->loadMore();
}

template <typename E>
std::set<E> toggled(std::set<E> values, E value)
{
    // erase() returns how many elements it removed: toggling b in {a, b} gives 1 and leaves {a},
    // toggling c gives 0 and inserts it.
    if (!values.erase(value))
        values.insert(value);
    return values;
}

} // namespace

// Rebuilds the chips on each read, in allCases order, with the selected state taken from m_filters
// and m_sortOption. The chip values are raw values because toggle() parses them back with
// fromRawValue().
QVariantList BrowsePageModel::sections() const
{
    QVariantList sort;
    for (const BrowseSortOption option : allCases<BrowseSortOption>())
        sort.append(chip(toolbarLabel(option), {}, rawValue(option), option == m_sortOption));
    QVariantList categories;
    for (const LumaveilCategory category : allCases<LumaveilCategory>())
        categories.append(chip(chipTitle(category), chipTooltip(category), rawValue(category), m_filters.categories.contains(category)));
    QVariantList colors;
    for (const FilterColor color : allCases<FilterColor>())
        colors.append(chip(name(color), tooltip(color), rawValue(color), m_filters.colors.contains(color), swatchColor(color)));
    QVariantList motion;
    for (const MotionLevel level : allCases<MotionLevel>())
        motion.append(chip(chipTitle(level), {}, rawValue(level), m_filters.motionLevels.contains(level)));
    QVariantList resolutions;
    for (const LumaveilResolution resolution : allCases<LumaveilResolution>())
        resolutions.append(chip(chipTitle(resolution), chipTooltip(resolution), rawValue(resolution), m_filters.resolutions.contains(resolution)));
    QVariantList formats;
    for (const LumaveilFormat format : allCases<LumaveilFormat>())
        formats.append(chip(chipTitle(format), chipTooltip(format), rawValue(format), m_filters.formats.contains(format)));
    // The keys must stay equal to the strings tested in toggle() and clear(). Sort is not
    // clearable, since exactly one option is in force at a time; a filter section is clearable
    // while something in it is selected.
    return {section(QStringLiteral("sort"), QStringLiteral("Sort By"), false, sort),
        section(QStringLiteral("category"), QStringLiteral("Category"), !m_filters.categories.empty(), categories),
        section(QStringLiteral("color"), QStringLiteral("Color"), !m_filters.colors.empty(), colors),
        section(QStringLiteral("motion"), QStringLiteral("Motion"), !m_filters.motionLevels.empty(), motion),
        section(QStringLiteral("resolution"), QStringLiteral("Resolution"), !m_filters.resolutions.empty(), resolutions),
        section(QStringLiteral("format"), QStringLiteral("Format"), !m_filters.formats.empty(), formats)};
}

// The cases are tested in order of urgency: a load error, then pages still to load, then a
// finished search, then an empty catalog. Testing the search before hasMoreData() would report no
// results while later pages could still hold matches.
QVariantMap BrowsePageModel::emptyState() const
{
    const bool hasError = m_dataSource && m_dataSource->hasLoadError();
    const bool searching = isSearching();
    QVariantMap state;
    // hasError implies a data source, so the dereference is guarded by the condition. A local
    // store problem has its own message and icon and takes precedence over the connection texts.
    const auto localProblem = hasError ? localStoreProblem(m_dataSource->loadError()) : std::nullopt;
    // The icon is chosen apart from the texts: a search with pages left shows the magnifying glass
    // with "Keep Searching", a filtered page in the same state shows the stack.
    state.insert(QStringLiteral("icon"), localProblem ? QStringLiteral("exclamationmark.triangle")
                                         : hasError   ? QStringLiteral("wifi.exclamationmark")
                                         : searching  ? QStringLiteral("magnifyingglass")
                                                      : QStringLiteral("square.stack.3d.up"));
    if (hasError) {
        state.insert(QStringLiteral("title"), QString::fromUtf8("Couldn’t Load Lumaveils"));
        state.insert(QStringLiteral("message"), localProblem ? *localProblem
                                                : isConnectionFailure(m_dataSource->loadError())
                                                    ? QStringLiteral("Check your connection and try again.")
                                                    : QStringLiteral("The catalog couldn\u2019t be read. Try again later."));
        state.insert(QStringLiteral("actionTitle"), QStringLiteral("Try Again"));
    } else if (m_dataSource && m_dataSource->hasMoreData()) {
        state.insert(QStringLiteral("title"), QStringLiteral("Keep Searching"));
        state.insert(QStringLiteral("message"), QStringLiteral("No matches in the pages loaded so far. Continue searching or adjust your filters."));
        state.insert(QStringLiteral("actionTitle"), QStringLiteral("Continue Searching"));
    } else if (searching) {
        state.insert(QStringLiteral("title"), QStringLiteral("No Results Found"));
        state.insert(QStringLiteral("message"), QStringLiteral("Try adjusting your search terms or browse all lumaveils."));
        state.insert(QStringLiteral("actionTitle"), QString());
    } else {
        state.insert(QStringLiteral("title"), QStringLiteral("No Lumaveils Available"));
        state.insert(QStringLiteral("message"), QStringLiteral("Check back later for new lumaveils or create your own."));
        state.insert(QStringLiteral("actionTitle"), QString());
    }
    return state;
}

// Requires items on the page; when a load fails with none, emptyState() reports the error instead.
bool BrowsePageModel::showsLoadMoreFailed() const
{
    return m_dataSource && m_dataSource->hasLoadError() && m_dataSource->count() > 0;
}

void BrowsePageModel::persistFilters()
{
    // The flag is false until configure() has run, so a change made before that cannot overwrite
    // the stored filters with defaults.
    if (!m_persistsFilters)
        return;
    MainSettings& store = settings();
    store.browseSelectedCategories().set(m_filters.categories);
    store.browseSelectedResolutions().set(m_filters.resolutions);
    store.browseSelectedFormats().set(m_filters.formats);
    store.browseSelectedColors().set(m_filters.colors);
    store.browseSelectedMotionLevels().set(m_filters.motionLevels);
    store.browseSortOption().set(m_sortOption);
}

// Every filter and sort change ends here. The new values must already be in m_filters and
// m_sortOption, because they are both stored and handed on from there.
void BrowsePageModel::filtersChanged(bool summaryAnimates)
{
    // Set before reload(), whose signals may already reach stateChanged; a reader would otherwise
    // see the flag of the previous change.
    m_summaryAnimates = summaryAnimates;
    persistFilters();
    if (m_dataSource) {
        // Filters and sort are assigned before reload() so that the new load runs with them.
        m_dataSource->currentFilters = m_filters;
        m_dataSource->currentSortOption = m_sortOption;
        m_dataSource->reload();
    }
    Q_EMIT stateChanged();
}

// Like the other setters, this does not compare with the current value: setting an equal set
// stores it and reloads as well.
void BrowsePageModel::setCategories(std::set<LumaveilCategory> categories)
{
    m_filters.categories = std::move(categories);
    filtersChanged(true);
}
void BrowsePageModel::setResolutions(std::set<LumaveilResolution> resolutions)
{
    m_filters.resolutions = std::move(resolutions);
    filtersChanged(true);
}
void BrowsePageModel::setFormats(std::set<LumaveilFormat> formats)
{
    m_filters.formats = std::move(formats);
    filtersChanged(true);
}
void BrowsePageModel::setColors(std::set<FilterColor> colors)
{
    m_filters.colors = std::move(colors);
    filtersChanged(true);
}
// Passes false, unlike the four filter setters above, so the summary does not animate this change.
void BrowsePageModel::setMotionLevels(std::set<MotionLevel> levels)
{
    m_filters.motionLevels = std::move(levels);
    filtersChanged(false);
}
void BrowsePageModel::setSortOption(BrowseSortOption option)
{
    m_sortOption = option;
    filtersChanged(false);
}

// Filter sections switch one value on or off and keep the others; sort replaces its single value.
// An unknown key or a raw value that does not parse changes nothing and emits nothing.
void BrowsePageModel::toggle(const QString& key, const QString& value)
{
    if (key == QStringLiteral("sort")) {
        if (const auto option = fromRawValue<BrowseSortOption>(value))
            setSortOption(*option); // also when already chosen: the page reloads
    } else if (key == QStringLiteral("category")) {
        if (const auto category = fromRawValue<LumaveilCategory>(value))
            setCategories(toggled(m_filters.categories, *category));
    } else if (key == QStringLiteral("color")) {
        if (const auto color = fromRawValue<FilterColor>(value))
            setColors(toggled(m_filters.colors, *color));
    } else if (key == QStringLiteral("motion")) {
        if (const auto level = fromRawValue<MotionLevel>(value))
            setMotionLevels(toggled(m_filters.motionLevels, *level));
    } else if (key == QStringLiteral("resolution")) {
        if (const auto resolution = fromRawValue<LumaveilResolution>(value))
            setResolutions(toggled(m_filters.resolutions, *resolution));
    } else if (key == QStringLiteral("format")) {
        if (const auto format = fromRawValue<LumaveilFormat>(value))
            setFormats(toggled(m_filters.formats, *format));
    }
}

// There is no branch for "sort", in line with its section not being clearable; that key is
// ignored.
void BrowsePageModel::clear(const QString& key)
{
    if (key == QStringLiteral("category"))
        setCategories({});
    else if (key == QStringLiteral("color"))
        setColors({});
    else if (key == QStringLiteral("motion"))
        setMotionLevels({});
    else if (key == QStringLiteral("resolution"))
        setResolutions({});
    else if (key == QStringLiteral("format"))
        setFormats({});
}

void BrowsePageModel::retry()
{
    if (m_dataSource)
        m_dataSource->startRetry();
}

// m_searchQuery is left alone, so initialSearchText keeps the opening query while title() and
// isSearching() follow the data source.
void BrowsePageModel::submitSearch(const QString& text)
{
    if (m_dataSource)
        m_dataSource->startSearch(text);
}

void BrowsePageModel::openLumaveil(const QString& recordName)
{
    if (!m_dataSource)
        return;
    router().push(BrowserRoute::lumaveilDetailSequence(LumaveilDetailSequence(m_dataSource->items(), recordName)));
}

void BrowsePageModel::cancelLoading()
{
    if (m_dataSource)
        m_dataSource->cancelLoading();
}

void BrowsePageModel::attachGridLoader(QObject* loader)
{
    // Held in a QPointer, which becomes null when the loader is destroyed; updateGridLoader() then
    // returns early.
    m_gridLoader = loader;
    // A new loader has no callback yet. If the flag stayed true from the previous loader,
    // updateGridLoader() would see no change and leave the new one without a callback.
    m_gridCanLoad = false;
    updateGridLoader();
}

// Installs or removes the load callback when the answer changes. m_gridCanLoad remembers what the
// current loader was last given, so repeated signals with the same outcome do not set it again.
void BrowsePageModel::updateGridLoader()
{
    auto* loader = qobject_cast<CollectionGridLoader*>(m_gridLoader.data());
    if (!loader || !m_dataSource)
        return;
    // A load error takes the callback away, so the grid stops asking for pages after a failure.
    // Once a retry clears the error, loadErrorChanged leads back here and the callback returns.
    const bool canLoad = m_dataSource->hasMoreData() && !m_dataSource->hasLoadError();
    if (canLoad == m_gridCanLoad)
        return;
    m_gridCanLoad = canLoad;
    if (!canLoad) {
        loader->setOnLoadMore({});
        return;
    }
    // The loader may outlive this page, so its callback holds a QPointer instead of a raw pointer.
    QPointer<BrowseDataSource> source(m_dataSource.get());
    loader->setOnLoadMore([source] { return loadMoreOf(source); });
}

} // namespace lumaveil
