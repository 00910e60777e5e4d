/*
 * Declares a main-thread QObject that holds typed shelves and hero items and hands QML variant
 * copies of them through notifying properties. What it needs from the application comes in as one
 * struct of publishers, callbacks and pointers, so a caller can supply its own set instead of the
 * live one. Catalogs are held by a fetch controller, and rebuildSections() takes a list of them as
 * its input. The signatures of the rebuild steps fix their order: shelves are ordered first, hero
 * items are picked from that list, and the visible shelves need both.
 */
#pragma once
// The Discover page's data: the local Discover catalog turned into ordered shelves for the user's
// interests and blocked tags, up to ten hero items with their eyebrow, and the loading and error state;
// with the shelves' two navigations ("Show All" and a card's detail page). Main thread only.
#include "Lumaveil/App/CatalogCards/FetchController.h"
#include "Lumaveil/App/Hero/DiscoverHeroItem.h"
#include "Lumaveil/Store/LumaveilSection.h"
#include "Lumaveil/Store/StoreEntities.h"
#include "LumaveilKit/Records/CatalogVocabularies.h"
#include "LumaveilKit/Records/LumaveilRecord.h"
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/Publisher.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace lumaveil {

// A forward declaration is enough while the header holds just pointers to these classes; code that
// destroys or calls them needs the full type.
class DataStore;
class Router;

// What the view model uses of the application; live() takes it from AppServices::shared().
struct DiscoverViewModelServices {
    // A raw pointer: copying the struct copies the address, so the store has to outlive every
    // holder of a copy.
    DataStore* dataStore = nullptr;
    // Each replays its current value to a new subscriber.
    tovrani::Publisher<bool> isSyncingCatalog;
    // Reads the value at once, without a subscription; the publisher above reports the changes.
    std::function<bool()> currentIsSyncingCatalog;
    tovrani::Publisher<std::exception_ptr> catalogSyncError;
    // A callback left unset is an empty std::function, and calling one throws
    // std::bad_function_call, so a struct filled by hand needs each callback that its user calls
    // untested.
    std::function<tovrani::Task<>(bool force)> synchronizeCatalog;
    tovrani::Publisher<std::set<LumaveilInterest>> interests;
    std::function<std::set<LumaveilInterest>()> currentInterests;
    std::function<bool()> isTagBlockingEnabled;
    std::function<std::set<QString>()> blockedTags;
    Router* router = nullptr;
    // The public record of a catalog lumaveil; throws the cloud's error.
    std::function<tovrani::Task<LumaveilRecord>(QString recordName)> fetchLumaveilRecord;

    static DiscoverViewModelServices live();
};

class DiscoverViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList sections READ sectionsValue NOTIFY sectionsChanged)
    Q_PROPERTY(QVariantList heroItems READ heroItemsValue NOTIFY heroItemsChanged)
    Q_PROPERTY(QString heroEyebrowTitle READ heroEyebrowTitleText NOTIFY heroItemsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool hasLoadError READ hasLoadError NOTIFY loadErrorChanged)

public:
    static constexpr int minimumVisibleSectionItemCount = 10;
    static constexpr int heroItemLimit = 10;
    static inline const QString catalogRecordID = QStringLiteral("main_discover_v2");
    static inline const QString trendingIdentifier = QStringLiteral("discover_trending");
    static inline const QString newIdentifier = QStringLiteral("discover_new");
    static inline const QString interestPagePrefix = QStringLiteral("discover_interest_");
    static inline const QString defaultShelfStyle = QStringLiteral("regular");

    // QML creates elements without arguments, so this constructor has to stay callable with none.
    explicit DiscoverViewModel(QObject* parent = nullptr);
    explicit DiscoverViewModel(DiscoverViewModelServices services, QObject* parent = nullptr);
    // Must be defined where DataStore is a complete type, because the unique_ptr member deletes it
    // and this header has just the forward declaration.
    ~DiscoverViewModel() override;

    // The typed getters return references into the members, so copy the result before anything
    // that may replace the shelves or hero items.
    const std::vector<LumaveilSection>& sections() const { return m_sections; }
    const std::vector<DiscoverHeroItem>& heroItems() const { return m_heroItems; }
    const std::optional<QString>& heroEyebrowTitle() const { return m_heroEyebrowTitle; }
    // QML gets a plain string, so an absent eyebrow and an empty one look the same there;
    // heroEyebrowTitle() keeps them apart.
    QString heroEyebrowTitleText() const { return m_heroEyebrowTitle.value_or(QString()); }
    bool isLoading() const { return m_isLoading; }
    const std::exception_ptr& loadError() const { return m_loadError; }
    bool hasLoadError() const { return m_loadError != nullptr; }
    const std::map<QString, QString>& sectionToRouteMap() const { return m_sectionToRouteMap; }
    bool hasLoadedData() const { return m_hasLoadedData; }
    FetchController<Catalog>& fetchController() { return *m_fetchController; }
    size_t decodedRecordCount() const { return m_decodedRecordCache.size(); }

    QVariantList sectionsValue() const;
    // Converts the whole list again on each read, so QML code that needs several items should read
    // the property once.
    QVariantList heroItemsValue() const { return DiscoverHeroItem::toVariantList(m_heroItems); }

    Q_INVOKABLE void loadIfNeeded();
    tovrani::Task<> refresh();
    // Starts refresh() (the page's pull and "Try Again").
    Q_INVOKABLE void startRefresh();
    void rebuildSections(const std::vector<Catalog>& catalogs);
    std::optional<LumaveilRecord> record(const LumaveilCatalogItem& item);
    void showAll(const LumaveilSection& section);
    void openDetail(const LumaveilCatalogItem& item, const std::optional<std::vector<LumaveilCatalogItem>>& items);

    // For QML, by ids.
    Q_INVOKABLE QString detailRoute(const QString& sectionID) const;
    Q_INVOKABLE void showAllForSection(const QString& sectionID);
    const LumaveilSection* section(const QString& sectionID) const;

    // The steps of a rebuild.
    static std::vector<LumaveilSection> orderedSections(std::vector<LumaveilSection> sections);
    static int sortPriority(const std::optional<QString>& identifier);
    static int itemLimit(const std::optional<QString>& identifier);
    static QString sectionKey(const ShelfSection& shelf, const std::vector<LumaveilCatalogItem>& items);
    static std::set<QString> pageInterests(const CatalogPage& page);
    std::vector<LumaveilCatalogItem> heroCatalogItems(const std::vector<LumaveilSection>& ordered) const;
    // Takes the hero items as well as the ordered shelves, so the hero has to be chosen before
    // this step runs.
    std::vector<LumaveilSection> visibleSections(
        const std::vector<LumaveilSection>& ordered, const std::vector<LumaveilCatalogItem>& heroItems) const;
    std::vector<DiscoverHeroItem> makeHeroItems(const std::vector<LumaveilCatalogItem>& items);
    void pruneRecordCache(const std::vector<LumaveilSection>& sections, const std::vector<LumaveilCatalogItem>& heroItems);
    static QString recordCacheKey(const LumaveilCatalogItem& item);

Q_SIGNALS:
    void sectionsChanged();
    // Also the notify signal of heroEyebrowTitle: a change of the eyebrow alone must emit it, or
    // bindings keep the old text.
    void heroItemsChanged();
    void isLoadingChanged();
    void loadErrorChanged();

private:
    void setupObservers();
    void setLoading(bool loading);
    // The inline "class" declares BrowserRoute in this namespace, which spares the header an
    // include.
    void push(const class BrowserRoute& route);
    // Static with a QPointer, because a coroutine can outlast the view model: a member coroutine
    // would keep a bare this, while the pointer turns null. The item is taken by value so that the
    // coroutine frame owns it.
    static tovrani::Task<> runLegacyDetail(QPointer<DiscoverViewModel> self, LumaveilCatalogItem item);

    DiscoverViewModelServices m_services;
    std::unique_ptr<DataStore> m_ownedDataStore;
    std::vector<LumaveilSection> m_sections;
    std::vector<DiscoverHeroItem> m_heroItems;
    std::optional<QString> m_heroEyebrowTitle;
    bool m_isLoading = false;
    // Null means no error, which is what hasLoadError() tests.
    std::exception_ptr m_loadError;
    std::unique_ptr<FetchController<Catalog>> m_fetchController;
    // Members are destroyed in reverse order, so these handles go before the fetch controller, the
    // shelves and the owned store declared above. Keep them below whatever their callbacks use.
    std::vector<tovrani::Cancellable> m_cancellables;
    std::map<QString, QString> m_sectionToRouteMap;
    std::map<QString, LumaveilRecord> m_decodedRecordCache;
    bool m_hasLoadedData = false;
};

} // namespace lumaveil
