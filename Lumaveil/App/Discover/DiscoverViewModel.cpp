/*
 * Turns the stored catalog into the Discover page's hero items and sections, and opens routes from
 * them. A finished sync, loadIfNeeded() or refresh() starts a fetch; its results reach
 * rebuildSections(), which filters pages by interest and items by blocked tags, orders the
 * sections, takes the hero from the first and removes repeats from the rest. Interest changes run
 * the same rebuild on the catalogs already fetched. Tag filtering, hero building and openDetail()
 * share one cache of decoded records, pruned after a rebuild to what is on show. Callbacks and
 * coroutines hold the view model through a QPointer, because it can be destroyed while they are
 * pending.
 */
#include "Lumaveil/App/Discover/DiscoverViewModel.h"

#include "Lumaveil/App/Routing/BrowserRoute.h"
#include "Lumaveil/App/Routing/Router.h"
#include "Lumaveil/App/Services/AppServices.h"
#include "Lumaveil/Store/CatalogManager.h"
#include "Lumaveil/Store/DataStore.h"
#include "Lumaveil/Store/Library.h"
#include "Lumaveil/Store/MainSettings.h"
#include "LumaveilKit/Cloud/CloudKitManager.h"
#include "LumaveilKit/Cloud/CloudKitRequestPolicy.h"
#include "LumaveilKit/Profile/ProfileManager.h"
#include "TovraniFoundation/Error.h"

#include <QPointer>

#include <algorithm>
#include <cstdio>

namespace lumaveil {

namespace {

void printLine(const QString& text)
{
    const QByteArray line = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    // Flushed at once so the line shows up even when stdout is a pipe or file and therefore
    // buffered.
    std::fflush(stdout);
}

QString describe(const std::exception& error)
{
    // The library's own errors carry a localized description; other exceptions have just what(),
    // read as UTF-8.
    if (const auto* known = dynamic_cast<const tovrani::Error*>(&error))
        return known->localizedDescription();
    return QString::fromUtf8(error.what());
}

QVariantMap itemValue(const LumaveilCatalogItem& item)
{
    QVariantMap value;
    value.insert(QStringLiteral("id"), item.lumaveilId);
    value.insert(QStringLiteral("lumaveilId"), item.lumaveilId);
    value.insert(QStringLiteral("title"), item.title);
    value.insert(QStringLiteral("thumbnailId"), item.thumbnailId);
    // A missing preview becomes an empty string, so the key is present in the map either way.
    value.insert(QStringLiteral("previewId"), item.previewId.value_or(QString()));
    value.insert(QStringLiteral("version"), qlonglong(item.version));
    return value;
}

} // namespace

DiscoverViewModelServices DiscoverViewModelServices::live()
{
    DiscoverViewModelServices services;
    // A page shown before the application's services exist (a window on its own) builds none: it
    // shows an empty catalog in memory.
    if (!AppServices::hasShared())
        return services;
    AppServices& app = AppServices::shared();
    services.dataStore = &app.library().dataStore();
    if (CatalogManager* catalog = app.catalogManager()) {
        // The closures below can outlive the manager; the QPointer then turns null, the flag reads
        // false and a sync does nothing.
        QPointer<CatalogManager> manager(catalog);
        services.isSyncingCatalog = catalog->isSyncingCatalog.publisher();
        services.currentIsSyncingCatalog = [manager] { return manager && manager->isSyncingCatalog.value(); };
        services.catalogSyncError = catalog->catalogSyncError.publisher();
        // This lambda is a coroutine, so its capture lives in the closure and not in the
        // coroutine's frame. Whoever calls it must keep the closure alive until the task ends, as
        // refresh() does with a local copy.
        services.synchronizeCatalog = [manager](bool force) -> tovrani::Task<> {
            if (manager)
                co_await manager->synchronizeCatalog(force);
        };
    } else {
        // A subscriber gets a single false. That takes the not-syncing path in setupObservers(),
        // which fetches the stored catalog although no manager will ever finish a sync.
        services.isSyncingCatalog = tovrani::Publisher<bool>([](auto onValue, auto) {
            onValue(false);
            return tovrani::Cancellable();
        });
        services.currentIsSyncingCatalog = [] { return false; };
    }
    if (ProfileManager* profile = app.profileManager()) {
        services.interests = profile->interests.publisher();
        services.currentInterests = [profile] { return profile->interests.value(); };
    } else {
        // This fallback sets just the getter, which rebuildSections() calls afresh on each rebuild
        // with a catalog.
        AppProfileService* service = &app.profile();
        services.currentInterests = [service] { return service->interests(); };
    }
    // The closures keep a plain pointer and read the settings when called, so a changed tag
    // setting counts from the next rebuild. The settings must outlive these services.
    MainSettings* settings = &app.settings();
    services.isTagBlockingEnabled = [settings] { return settings->enableTagBlocking().value(); };
    services.blockedTags = [settings] { return settings->blockedTags().value(); };
    services.router = &app.router();
    // Captures nothing and takes the name by value, so all it needs after the suspension lives in
    // the coroutine's own frame.
    services.fetchLumaveilRecord = [](QString recordName) -> tovrani::Task<LumaveilRecord> {
        platform::CloudDatabase& database = CloudKitManager::shared().database();
        const platform::RecordID id(recordName);
        platform::RecordPtr record = co_await CloudKitRequests::record(database, id, CloudKitRequestPolicy::standard);
        co_return LumaveilRecord(record);
    };
    return services;
}

DiscoverViewModel::DiscoverViewModel(QObject* parent) : DiscoverViewModel(DiscoverViewModelServices::live(), parent) {}

DiscoverViewModel::DiscoverViewModel(DiscoverViewModelServices services, QObject* parent) : QObject(parent), m_services(std::move(services))
{
    // Without a store the view model owns a transient one. This has to come before the fetch
    // controller, which is built on a dereferenced store pointer.
    if (!m_services.dataStore) {
        m_ownedDataStore = std::make_unique<DataStore>(DataStore::StorageOption::transient(), QStringLiteral("Lumaveil"));
        m_services.dataStore = m_ownedDataStore.get();
    }
    FetchRequest<Catalog> request;
    // Limits the fetch to the one catalog record, which is why rebuildSections() looks at the
    // first result alone.
    request.predicate = [](const Catalog& catalog) { return catalog.recordID == catalogRecordID; };
    m_fetchController = std::make_unique<FetchController<Catalog>>(std::move(request), *m_services.dataStore);
    // Comes last because it subscribes to the fetch controller's results.
    setupObservers();
}

DiscoverViewModel::~DiscoverViewModel() = default;

// Connects the four inputs: sync state, sync error, fetch results and interests. Each is moved to
// the main thread before it touches the view model, and each callback checks that the view model
// still exists.
void DiscoverViewModel::setupObservers()
{
    QPointer<DiscoverViewModel> self(this);
    {
        m_services.isSyncingCatalog.receiveOnMain()
            .sink([self](bool syncing) {
                if (!self)
                    return;
                // A running sync just shows the loading state; the fetch waits for the false that
                // follows, when the new data can be read.
                if (syncing) {
                    self->setLoading(true);
                    return;
                }
                // Set here too, so a later loadIfNeeded() does not repeat this fetch. Loading
                // stays on until the results arrive and rebuildSections() settles it.
                self->m_hasLoadedData = true;
                self->setLoading(true);
                self->m_fetchController->performCatalogFetch();
            })
            .store(m_cancellables);
    }
    {
        m_services.catalogSyncError.receiveOnMain()
            .sink([self](std::exception_ptr error) {
                if (!self)
                    return;
                // Exception pointers are equal when they refer to the same exception object, so a
                // new failure with the same text still notifies, while null after null does not.
                const bool changed = (error != nullptr) != (self->m_loadError != nullptr) || error != self->m_loadError;
                self->m_loadError = error;
                if (changed)
                    Q_EMIT self->loadErrorChanged();
            })
            .store(m_cancellables);
    }
    m_fetchController->results.publisher()
        .receiveOnMain()
        .sink([self](const std::vector<Catalog>& catalogs) {
            if (self)
                self->rebuildSections(catalogs);
        })
        .store(m_cancellables);
    {
        m_services.interests.removeDuplicates()
            .receiveOnMain()
            .sink([self](const std::set<LumaveilInterest>&) {
                // The delivered set is ignored: the rebuild reads the interests through
                // currentInterests and reuses the catalogs at hand, without a new fetch.
                if (self)
                    self->rebuildSections(self->m_fetchController->results.value());
            })
            .store(m_cancellables);
    }
}

void DiscoverViewModel::setLoading(bool loading)
{
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void DiscoverViewModel::loadIfNeeded()
{
    if (m_hasLoadedData)
        return;
    // Set before the results arrive, so a second call in the meantime starts no second fetch.
    m_hasLoadedData = true;
    setLoading(true);
    m_fetchController->performCatalogFetch();
}

tovrani::Task<> DiscoverViewModel::refresh()
{
    QPointer<DiscoverViewModel> self(this);
    if (m_services.synchronizeCatalog) {
        // The copy sits in this coroutine's frame and keeps the closure, with its captures, alive
        // across the await even if the view model and its services are destroyed.
        auto synchronize = m_services.synchronizeCatalog;
        try {
            co_await synchronize(true);
        } catch (const std::exception&) {
            // The page shows the manager's published error instead.
        }
    }
    // The view model may have gone during the await, so from here on members are reached through
    // the checked pointer. After a failed sync the fetch still runs and shows what the store
    // holds.
    if (!self)
        co_return;
    self->m_hasLoadedData = true;
    self->setLoading(true);
    self->m_fetchController->performCatalogFetch();
}

void DiscoverViewModel::startRefresh()
{
    tovrani::spawn(refresh(), QStringLiteral("Discover refresh"));
}

// The version is part of the key, so an updated item is decoded again: "abc:3" and "abc:4" are
// separate entries.
QString DiscoverViewModel::recordCacheKey(const LumaveilCatalogItem& item)
{
    return item.lumaveilId + QLatin1Char(':') + QString::number(item.version);
}

std::optional<LumaveilRecord> DiscoverViewModel::record(const LumaveilCatalogItem& item)
{
    const QString key = recordCacheKey(item);
    if (const auto it = m_decodedRecordCache.find(key); it != m_decodedRecordCache.end())
        return it->second;
    auto decoded = item.lumaveilRecord();
    // A failed decode is not stored, so the next call for the item tries again.
    if (decoded)
        m_decodedRecordCache.insert_or_assign(key, *decoded);
    return decoded;
}

// Lower comes first. Trending leads, new closes, and the rest, including sections with no
// identifier, share the middle.
int DiscoverViewModel::sortPriority(const std::optional<QString>& identifier)
{
    if (identifier == trendingIdentifier)
        return 0;
    if (identifier == newIdentifier)
        return 2;
    return 1;
}

int DiscoverViewModel::itemLimit(const std::optional<QString>& identifier)
{
    return identifier == newIdentifier ? 30 : 20;
}

// Gives the section its id, which also serves to spot duplicates and to look up routes. The first
// non-empty source wins, and the prefix keeps a record id apart from an identifier with the same
// text.
QString DiscoverViewModel::sectionKey(const ShelfSection& shelf, const std::vector<LumaveilCatalogItem>& items)
{
    if (shelf.recordID && !shelf.recordID->isEmpty())
        return QStringLiteral("record:") + *shelf.recordID;
    if (shelf.identifier && !shelf.identifier->isEmpty())
        return QStringLiteral("identifier:") + *shelf.identifier;
    if (shelf.detailRoute && !shelf.detailRoute->isEmpty())
        return QStringLiteral("route:") + *shelf.detailRoute;
    // Last resort: title, up to three leading ids and the item count. Title "Ocean" with items a,
    // b, c, d gives "section:Ocean|a,b,c|4". The items come in already tag-filtered, so this form
    // of id can change with the blocked tags.
    QStringList leading;
    for (size_t i = 0; i < std::min<size_t>(3, items.size()); ++i)
        leading.append(items[i].lumaveilId);
    return QStringLiteral("section:") + shelf.title.value_or(QString()) + QLatin1Char('|') + leading.join(QLatin1Char(',')) + QLatin1Char('|')
           + QString::number(items.size());
}

// Returns the raw interest values a page is meant for. An empty set means no restriction, and
// rebuildSections() then shows the page to everyone.
std::set<QString> DiscoverViewModel::pageInterests(const CatalogPage& page)
{
    std::set<QString> interests;
    if (page.matchingInterests && !page.matchingInterests->isEmpty()) {
        for (const QString& piece : page.matchingInterests->split(QLatin1Char(','))) {
            // Blanks around and between commas are dropped: "a, ,b" gives a and b.
            const QString trimmed = piece.trimmed();
            if (!trimmed.isEmpty())
                interests.insert(trimmed);
        }
        return interests;
    }
    if (page.identifier && page.identifier->startsWith(interestPagePrefix)) {
        const QString rest = page.identifier->mid(interestPagePrefix.size());
        for (LumaveilInterest interest : allCases<LumaveilInterest>()) {
            QString raw = rawValue(interest);
            // The page identifier spells the interest without dashes, so a raw value "night-sky"
            // would match "nightsky". The dashes are removed from a copy, because the set must
            // hold the raw value that the user's interests are compared with.
            if (QString(raw).remove(QLatin1Char('-')) == rest)
                interests.insert(raw);
        }
    }
    return interests;
}

std::vector<LumaveilSection> DiscoverViewModel::orderedSections(std::vector<LumaveilSection> sections)
{
    // The sort must be stable to keep catalog order within a priority: new, A, trending, B becomes
    // trending, A, B, new.
    std::stable_sort(sections.begin(), sections.end(),
        [](const LumaveilSection& a, const LumaveilSection& b) { return sortPriority(a.identifier) < sortPriority(b.identifier); });
    return sections;
}

std::vector<LumaveilCatalogItem> DiscoverViewModel::heroCatalogItems(const std::vector<LumaveilSection>& ordered) const
{
    std::vector<LumaveilCatalogItem> hero;
    if (ordered.empty())
        return hero;
    std::set<QString> taken;
    // The hero draws on the first ordered section alone; a repeated id is skipped and does not use
    // up a place.
    for (const LumaveilCatalogItem& item : ordered.front().items) {
        if (int(hero.size()) >= heroItemLimit)
            break;
        if (taken.insert(item.lumaveilId).second)
            hero.push_back(item);
    }
    return hero;
}

std::vector<LumaveilSection> DiscoverViewModel::visibleSections(
    const std::vector<LumaveilSection>& ordered, const std::vector<LumaveilCatalogItem>& heroItems) const
{
    // One set serves the whole page and starts with the hero's ids, so an item appears once: in
    // the hero or in the first section that has it.
    std::set<QString> used;
    for (const LumaveilCatalogItem& item : heroItems)
        used.insert(item.lumaveilId);
    std::vector<LumaveilSection> visible;
    for (const LumaveilSection& section : ordered) {
        std::vector<LumaveilCatalogItem> kept;
        for (const LumaveilCatalogItem& item : section.items) {
            // An id is claimed before the limit and the minimum below are applied, so an item cut
            // there does not turn up in a later section.
            if (used.insert(item.lumaveilId).second)
                kept.push_back(item);
        }
        // Applied after repeats are gone: 35 remaining items become 30 in the new section and 20
        // in another.
        const size_t limit = size_t(itemLimit(section.identifier));
        if (kept.size() > limit)
            kept.resize(limit);
        // Counts what is left, so a section that was long enough in the catalog can still drop out
        // when the hero or earlier sections took its items.
        if (int(kept.size()) < minimumVisibleSectionItemCount)
            continue;
        LumaveilSection shown = section;
        shown.items = std::move(kept);
        visible.push_back(std::move(shown));
    }
    return visible;
}

std::vector<DiscoverHeroItem> DiscoverViewModel::makeHeroItems(const std::vector<LumaveilCatalogItem>& items)
{
    std::vector<DiscoverHeroItem> hero;
    hero.reserve(items.size());
    for (const LumaveilCatalogItem& item : items)
        hero.emplace_back(item, record(item));
    return hero;
}

// Keeps the records of the given items and drops the rest. Tag filtering decodes far more than is
// shown, and old versions leave entries under their former keys.
void DiscoverViewModel::pruneRecordCache(const std::vector<LumaveilSection>& sections, const std::vector<LumaveilCatalogItem>& heroItems)
{
    std::set<QString> keys;
    for (const LumaveilSection& section : sections) {
        for (const LumaveilCatalogItem& item : section.items)
            keys.insert(recordCacheKey(item));
    }
    for (const LumaveilCatalogItem& item : heroItems)
        keys.insert(recordCacheKey(item));
    std::erase_if(m_decodedRecordCache, [&keys](const auto& entry) { return !keys.contains(entry.first); });
}

void DiscoverViewModel::rebuildSections(const std::vector<Catalog>& catalogs)
{
    // The fetch is done, so loading ends here unless a sync is still running.
    setLoading(m_services.currentIsSyncingCatalog ? m_services.currentIsSyncingCatalog() : false);
    if (catalogs.empty()) {
        // Noted before clearing, so an empty result on an already empty page sends no signals.
        const bool changed = !m_sections.empty() || !m_heroItems.empty() || m_heroEyebrowTitle;
        m_sections.clear();
        m_heroItems.clear();
        m_heroEyebrowTitle.reset();
        if (changed) {
            Q_EMIT sectionsChanged();
            Q_EMIT heroItemsChanged();
        }
        return;
    }
    const Catalog& catalog = catalogs.front();
    m_sectionToRouteMap.clear();
    std::set<QString> userInterests;
    for (LumaveilInterest interest : m_services.currentInterests ? m_services.currentInterests() : std::set<LumaveilInterest>())
        userInterests.insert(rawValue(interest));

    std::set<QString> blocked;
    // With blocking off the set stays empty, and the filter below then skips decoding every item.
    // Tags and keywords are both lowercased, so case does not matter.
    if (m_services.isTagBlockingEnabled && m_services.isTagBlockingEnabled() && m_services.blockedTags) {
        for (const QString& tag : m_services.blockedTags())
            blocked.insert(tag.toLower());
    }

    std::vector<LumaveilSection> built;
    std::set<QString> takenKeys;
    for (const CatalogPage& page : catalog.pages) {
        const std::set<QString> interests = pageInterests(page);
        // One shared interest is enough to show a page; a page that names none passes.
        if (!interests.empty() && std::none_of(interests.begin(), interests.end(), [&](const QString& i) { return userInterests.contains(i); }))
            continue;
        for (const ShelfSection& shelf : page.sections) {
            std::vector<LumaveilCatalogItem> items = shelf.lumaveilCatalogItems().value_or(std::vector<LumaveilCatalogItem>());
            if (!blocked.empty()) {
                std::erase_if(items, [&](const LumaveilCatalogItem& item) {
                    const auto decoded = record(item);
                    // An item without a decodable record has no keywords to check and stays in.
                    if (!decoded)
                        return false;
                    const QStringList keywords = decoded->keywords();
                    return std::any_of(keywords.begin(), keywords.end(), [&](const QString& k) { return blocked.contains(k.toLower()); });
                });
            }
            if (items.empty())
                continue;
            const QString key = sectionKey(shelf, items);
            // The first shelf with a key wins, across pages as well, which keeps section ids
            // unique for the lookups by id.
            if (!takenKeys.insert(key).second)
                continue;
            LumaveilSection section;
            section.id = key;
            if (shelf.identifier && !shelf.identifier->isEmpty())
                section.identifier = shelf.identifier;
            section.title = shelf.title.value_or(QString());
            section.items = std::move(items);
            section.query = shelf.detailRoute.value_or(QString());
            section.style = shelf.style.value_or(defaultShelfStyle);
            built.push_back(std::move(section));
            if (shelf.detailRoute)
                m_sectionToRouteMap[key] = *shelf.detailRoute;
        }
    }

    // Order matters: the hero comes from the first sorted section, and the visible sections then
    // leave out the hero's items.
    const std::vector<LumaveilSection> ordered = orderedSections(std::move(built));
    const std::vector<LumaveilCatalogItem> heroCatalog = heroCatalogItems(ordered);
    std::vector<LumaveilSection> visible = visibleSections(ordered, heroCatalog);

    // Compared before the move below replaces the old sections.
    const bool sectionsDiffer = visible != m_sections;
    m_sections = std::move(visible);
    std::vector<DiscoverHeroItem> hero = makeHeroItems(heroCatalog);
    // A non-empty hero implies at least one ordered section, so front() is valid here.
    std::optional<QString> eyebrow = hero.empty() ? std::nullopt : std::optional<QString>(ordered.front().title);
    const bool heroDiffers = hero != m_heroItems || eyebrow != m_heroEyebrowTitle;
    m_heroItems = std::move(hero);
    m_heroEyebrowTitle = std::move(eyebrow);
    // Signals go out once sections, hero and eyebrow are all in place, so a handler that reads
    // them sees one consistent state.
    if (sectionsDiffer)
        Q_EMIT sectionsChanged();
    if (heroDiffers)
        Q_EMIT heroItemsChanged();
    pruneRecordCache(m_sections, heroCatalog);
}

// Copies the sections into plain maps and lists for QML; a missing identifier or route is given as
// an empty string.
QVariantList DiscoverViewModel::sectionsValue() const
{
    QVariantList values;
    for (const LumaveilSection& section : m_sections) {
        QVariantMap value;
        value.insert(QStringLiteral("id"), section.id);
        value.insert(QStringLiteral("identifier"), section.identifier.value_or(QString()));
        value.insert(QStringLiteral("title"), section.title);
        value.insert(QStringLiteral("query"), section.query);
        value.insert(QStringLiteral("style"), section.style);
        QVariantList items;
        for (const LumaveilCatalogItem& item : section.items)
            items.append(itemValue(item));
        value.insert(QStringLiteral("items"), items);
        const auto route = m_sectionToRouteMap.find(section.id);
        value.insert(QStringLiteral("hasDetailRoute"), route != m_sectionToRouteMap.end());
        value.insert(QStringLiteral("detailRoute"), route != m_sectionToRouteMap.end() ? route->second : QString());
        values.append(value);
    }
    return values;
}

// The pointer leads into m_sections and is valid just until the next rebuild; null means no such
// section is visible.
const LumaveilSection* DiscoverViewModel::section(const QString& sectionID) const
{
    const auto it = std::find_if(m_sections.begin(), m_sections.end(), [&](const LumaveilSection& s) { return s.id == sectionID; });
    return it != m_sections.end() ? &*it : nullptr;
}

QString DiscoverViewModel::detailRoute(const QString& sectionID) const
{
    const auto it = m_sectionToRouteMap.find(sectionID);
    return it != m_sectionToRouteMap.end() ? it->second : QString();
}

void DiscoverViewModel::showAll(const LumaveilSection& section)
{
    const auto it = m_sectionToRouteMap.find(section.id);
    if (it == m_sectionToRouteMap.end() || it->second.isEmpty()) {
        printLine(QStringLiteral("No detail route found for section: ") + section.title);
        return;
    }
    // Without a router the request is dropped silently.
    if (m_services.router)
        m_services.router->pushRoute(it->second);
}

void DiscoverViewModel::showAllForSection(const QString& sectionID)
{
    if (const LumaveilSection* found = section(sectionID))
        showAll(*found);
}

void DiscoverViewModel::push(const BrowserRoute& route)
{
    if (m_services.router)
        m_services.router->push(route);
}

// Opens the tapped item alone or as part of a sequence made from the given items. If its own
// record does not decode, the record is fetched by id instead and the list is not used.
void DiscoverViewModel::openDetail(const LumaveilCatalogItem& item, const std::optional<std::vector<LumaveilCatalogItem>>& items)
{
    const auto tapped = record(item);
    if (!tapped) {
        tovrani::spawn(runLegacyDetail(QPointer<DiscoverViewModel>(this), item), QStringLiteral("Discover legacy detail"));
        return;
    }
    const std::vector<LumaveilCatalogItem> list = items ? *items : std::vector<LumaveilCatalogItem>{item};
    std::vector<LumaveilRecord> records;
    for (const LumaveilCatalogItem& element : list) {
        // Neighbours that do not decode are left out of the sequence.
        if (auto decoded = record(element))
            records.push_back(*decoded);
    }
    // A sequence needs two records: a list of two items of which one fails to decode opens the
    // plain detail page.
    if (records.size() < 2)
        push(BrowserRoute::lumaveilDetail(*tapped));
    else
        push(BrowserRoute::lumaveilDetailSequence(LumaveilDetailSequence(records, tapped->recordID().recordName)));
}

// Both parameters are taken by value so they live in the coroutine's frame; a reference to the
// caller's item could dangle after the first suspension.
tovrani::Task<> DiscoverViewModel::runLegacyDetail(QPointer<DiscoverViewModel> self, LumaveilCatalogItem item)
{
    if (!self || !self->m_services.fetchLumaveilRecord)
        co_return;
    auto fetch = self->m_services.fetchLumaveilRecord;
    std::optional<LumaveilRecord> fetched;
    QString failure;
    try {
        fetched = co_await fetch(item.lumaveilId);
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    // Checked again, since the page may have closed while the record was being fetched.
    if (!self)
        co_return;
    if (fetched) {
        self->push(BrowserRoute::lumaveilDetail(*fetched));
        co_return;
    }
    printLine(QStringLiteral("Failed to fetch lumaveil record for legacy data: ") + failure);
    // The item has no record to show, so the tap leads to a search for its title instead of to
    // nothing.
    self->push(BrowserRoute::search(item.title));
}

} // namespace lumaveil
