/*
 * Turns the stored rows and the favourite ids into the list of items the Library shows. Fetch
 * results arrive from the controller's publisher at filterLumaveils, which publishes them directly
 * for the All section and otherwise starts a favourites load that picks the matching rows and
 * fetches the others as remote records. Starting a load cancels the one before it through the
 * token in m_favoritesLoad, and a cancelled load publishes no list. Section changes and refreshes
 * go through loadLibrary, which defers the fetch to a later turn of the event loop.
 */
#include "Lumaveil/App/Library/LibraryViewModel.h"

#include "Lumaveil/Store/DataStore.h"
#include "Lumaveil/Store/MainSettings.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Error.h"

#include <algorithm>

#include <QSet>
#include <QTimer>

namespace lumaveil {

namespace {

// A missing or invalid date gives the smallest possible key, so such rows come last when the
// newest are first.
qint64 insertedKey(const LibraryStoredRow& stored)
{
    const Lumaveil& row = *stored.row;
    return row.insertedAt && row.insertedAt->isValid() ? row.insertedAt->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

FetchRequest<LibraryStoredRow> libraryRequest()
{
    FetchRequest<LibraryStoredRow> request;
    request.sortDescriptors.push_back(
        {QStringLiteral("insertedAt"), false, [](const LibraryStoredRow& a, const LibraryStoredRow& b) { return insertedKey(a) < insertedKey(b); }});
    return request;
}

// The pointer must not be null, since rethrowing a null one is undefined; the caller tests it
// first.
QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const tovrani::Error& known) {
        return known.localizedDescription();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

std::vector<LibraryStoredRow> FetchEntity<LibraryStoredRow>::fetchAll(const DataStore& store)
{
    // Sorted once shared: moving pointers is cheaper than moving rows.
    std::vector<LibraryStoredRow> rows = share(store.allLumaveils());
    // Rows are returned in object ID order, not display order; the check spares the sort when the
    // store already delivers them that way.
    const auto byObjectID = [](const LibraryStoredRow& a, const LibraryStoredRow& b) { return objectID(a) < objectID(b); };
    if (!std::is_sorted(rows.begin(), rows.end(), byObjectID))
        std::stable_sort(rows.begin(), rows.end(), byObjectID);
    return rows;
}

std::vector<LibraryStoredRow> FetchEntity<LibraryStoredRow>::share(std::vector<Lumaveil> rows)
{
    // One allocation per fetch, not one per row: every row's pointer shares the ownership of the whole
    // fetched list, which lives while any of its rows is held.
    const auto fetched = std::make_shared<const std::vector<Lumaveil>>(std::move(rows));
    std::vector<LibraryStoredRow> shared;
    shared.reserve(fetched->size());
    // Each pointer addresses one row but counts as a reference to the whole vector: holding one
    // row of 500 keeps all 500 in memory. The vector is const, so the row addresses do not move.
    for (const Lumaveil& row : *fetched)
        shared.push_back({std::shared_ptr<const Lumaveil>(fetched, &row)});
    return shared;
}

// Members are initialised in declaration order, so m_services must be declared before the section
// and the controller, which read it. Its settings and dataStore must not be null, as both are
// dereferenced here.
LibraryViewModel::LibraryViewModel(LibraryServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_selectedSort(librarySortOptions().front())
    , m_selectedSection(m_services.settings->librarySelectedSection().value())
    , m_fetchController(std::make_unique<FetchController<LibraryStoredRow>>(libraryRequest(), *m_services.dataStore, QStringLiteral("LibraryView")))
{
    setupObservers();
}

LibraryViewModel::~LibraryViewModel()
{
    // A load waiting for the cloud can outlive the model; on resuming it finds the cancelled token
    // and publishes nothing.
    if (m_favoritesLoad)
        m_favoritesLoad->cancel();
}

void LibraryViewModel::setupObservers()
{
    QPointer<LibraryViewModel> self(this);
    // The first value is dropped, so it neither counts as a publication nor reaches
    // filterLumaveils.
    m_fetchController->results.publisher()
        .dropFirst()
        .sink([self](const std::vector<LibraryStoredRow>& results) {
            if (!self)
                return;
            // loadLibrary compares this count before and after a fetch to tell whether it
            // published.
            ++self->m_fetchPublications;
            self->filterLumaveils(results);
        })
        .store(m_cancellables);
    if (m_services.favoritesChanges) {
        m_services.favoritesChanges()
            .receiveOnMain()
            .sink([self](const QStringList&) {
                if (!self)
                    return;
                // All shows every stored row whatever the favourites are, so the results already
                // held are published again without a fetch. The ids delivered here are not used: a
                // favourites load asks the service for the current ones.
                if (self->m_selectedSection == LibrarySection::all)
                    self->filterLumaveils(self->m_fetchController->results.value());
                else
                    self->startFavoritesLoad();
            })
            .store(m_cancellables);
    }
}

void LibraryViewModel::setSelectedSort(const QString& title)
{
    // An unknown title leaves the current sort in place.
    const LibrarySortOption* option = librarySortOption(title);
    if (!option || option->title == m_selectedSort.title)
        return;
    m_selectedSort = *option;
    Q_EMIT selectedSortChanged();
}

void LibraryViewModel::setSelectedSection(LibrarySection section)
{
    if (section == m_selectedSection)
        return;
    // Set before loadLibrary, whose deferred fetch reads the section when it runs. Two quick
    // changes therefore queue two fetches that both use the later section.
    m_selectedSection = section;
    m_services.settings->librarySelectedSection().set(section);
    Q_EMIT selectedSectionChanged();
    updateFetchRequest();
    loadLibrary();
}

void LibraryViewModel::setLoading(bool loading)
{
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void LibraryViewModel::publish(LibraryItems items)
{
    // The superseded list is released on a later turn, so freeing its rows does not delay the new one.
    auto superseded = std::make_shared<LibraryItems>(std::exchange(m_items, std::move(items)));
    // m_items is already replaced when the signal goes out, so a slot that calls filteredItems
    // gets the new list. The empty lambda below exists only to hold the last reference to the old
    // one.
    Q_EMIT itemsPublished();
    if (!superseded->empty())
        QTimer::singleShot(0, this, [superseded] {});
}

void LibraryViewModel::filterLumaveils(const std::vector<LibraryStoredRow>& results)
{
    const QString section = rawValue(m_selectedSection);
    tovrani::logInfo(QStringLiteral("[LibraryData] filter section=%1 localResults=%2").arg(section).arg(results.size()));
    if (m_selectedSection == LibrarySection::all) {
        // A section change to All supersedes a favourites load still waiting for the cloud.
        if (m_favoritesLoad) {
            m_favoritesLoad->cancel();
            m_favoritesLoad.reset();
        }
        LibraryItems items;
        items.reserve(results.size());
        for (const LibraryStoredRow& row : results)
            items.push_back(LibraryItem::local(row.row));
        publish(std::move(items));
        setLoading(false);
        tovrani::logInfo(QStringLiteral("[LibraryData] loaded section=%1 items=%2").arg(section).arg(m_items.size()));
        return;
    }
    tovrani::logInfo(QStringLiteral("[LibraryData] loadFavorites start localResults=%1").arg(results.size()));
    // The loading state stays on from here; the load turns it off once it has published.
    startFavoritesLoad();
}

void LibraryViewModel::startFavoritesLoad()
{
    // The token is not cleared when a load ends, so this may cancel one that is already over,
    // which has no effect.
    if (m_favoritesLoad)
        m_favoritesLoad->cancel();
    tovrani::CancellationToken token;
    m_favoritesLoad = token;
    tovrani::spawn(loadFavoritesFromCloudKit(QPointer<LibraryViewModel>(this), token), QStringLiteral("Library favourites"));
}

tovrani::Task<> LibraryViewModel::loadFavoritesFromCloudKit(QPointer<LibraryViewModel> self, tovrani::CancellationToken token)
{
    if (!self)
        co_return;
    self->setLoading(true);
    // Without a favorites callback the list counts as empty, and the section is published empty.
    const QStringList favorites = self->m_services.favorites ? self->m_services.favorites() : QStringList();
    tovrani::logInfo(QStringLiteral("[LibraryData] favoritesLoad begin favorites=%1").arg(favorites.size()));
    auto finish = [](LibraryViewModel* model, LibraryItems items) {
        // The list is published before the loading state ends, so no listener sees loading
        // finished while the old list is still in place.
        model->publish(std::move(items));
        model->setLoading(false);
        tovrani::logInfo(QStringLiteral("[LibraryData] favoritesLoad complete items=%1").arg(model->m_items.size()));
    };
    if (favorites.isEmpty()) {
        if (token.isCancelled())
            co_return;
        self->publish({});
        self->setLoading(false);
        tovrani::logInfo(QStringLiteral("[LibraryData] favoritesLoad empty"));
        co_return;
    }
    const QSet<QString> wanted(favorites.begin(), favorites.end());
    LibraryItems local;
    QSet<QString> stored;
    // Walking the fetch results keeps the local favourites in fetch order; the favourites list
    // decides only which rows belong.
    for (const LibraryStoredRow& row : self->m_fetchController->results.value()) {
        LibraryItem item = LibraryItem::local(row.row);
        if (wanted.contains(item.id())) {
            stored.insert(item.id());
            local.push_back(std::move(item));
        }
    }
    std::vector<platform::RecordID> missing;
    for (const QString& id : favorites) {
        // Repeated ids are asked for once: favourites A, B, B, C with only A stored give B, C.
        if (!stored.contains(id) && std::none_of(missing.begin(), missing.end(), [&](const auto& m) { return m.recordName == id; }))
            missing.emplace_back(id);
    }
    tovrani::logInfo(QStringLiteral("[LibraryData] favoritesLoad split local=%1 missingRemote=%2").arg(local.size()).arg(missing.size()));
    if (missing.empty()) {
        if (!token.isCancelled())
            finish(self, std::move(local));
        co_return;
    }
    // A superseded load stops here, before it costs a request.
    if (token.isCancelled())
        co_return;
    // The callback is copied into the coroutine because the model may be destroyed while the fetch
    // is suspended; self is not used again until it has been tested.
    auto fetch = self->m_services.fetchRecords;
    std::exception_ptr failure;
    std::map<platform::RecordID, platform::RecordResult> answer;
    try {
        answer = co_await fetch(missing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A failed fetch still publishes the local favourites, so only the remote ones are absent
        // from the list.
        tovrani::logError(QStringLiteral("[LibraryData] favoritesLoad failed: ") + describe(failure));
        if (self && !token.isCancelled())
            finish(self, std::move(local));
        co_return;
    }
    // Remote items follow the local ones in favourites order; records that came back with an error
    // are left out.
    LibraryItems items = std::move(local);
    int remoteCount = 0;
    for (const platform::RecordID& id : missing) {
        const auto found = answer.find(id);
        // An id may be absent from the answer, carry an error or come without a record; each case
        // skips that one item. Three missing ids with one error add two items.
        if (found == answer.end() || !found->second.isSuccess() || !found->second.record)
            continue;
        items.push_back(LibraryItem::remote(LumaveilRecord(found->second.record)));
        ++remoteCount;
    }
    tovrani::logInfo(QStringLiteral("[LibraryData] favoritesLoad fetchedRemote=%1").arg(remoteCount));
    // The section may have changed or the model gone during the await, so both are tested before
    // anything is published.
    if (!self || token.isCancelled())
        co_return;
    finish(self, std::move(items));
}

void LibraryViewModel::updateFetchRequest()
{
    // Both sections fetch every stored lumaveil, newest first; favourites are picked out afterwards.
}

void LibraryViewModel::loadLibrary()
{
    tovrani::logInfo(QStringLiteral("[LibraryData] loadLibrary section=") + rawValue(m_selectedSection));
    // With this as the timer's context, the call is dropped if the model is destroyed first.
    QTimer::singleShot(0, this, [this] {
        setLoading(true);
        // A fetch that fails publishes nothing (the controller keeps its results): end the loading state.
        const std::uint64_t before = m_fetchPublications;
        m_fetchController->performLumaveilFetch();
        // The comparison relies on a successful fetch publishing before performLumaveilFetch
        // returns; a later publication would be taken for a failure.
        if (m_fetchPublications == before) {
            tovrani::logError(
                QStringLiteral("[LibraryData] fetch failed section=%1 items=%2 (kept)").arg(rawValue(m_selectedSection)).arg(m_items.size()));
            setLoading(false);
        }
    });
}

void LibraryViewModel::refresh()
{
    tovrani::logInfo(QStringLiteral("[LibraryData] refresh section=") + rawValue(m_selectedSection));
    loadLibrary();
}

LibraryItems LibraryViewModel::filteredItems(const QString& searchText) const
{
    // Blank text means no filter. Otherwise the needle keeps its spaces, matching ignores case,
    // and the hits stay in list order.
    if (searchText.trimmed().isEmpty())
        return m_items;
    const QString needle = searchText.toLower();
    LibraryItems found;
    for (const LibraryItem& item : m_items) {
        if (item.title().toLower().contains(needle))
            found.push_back(item);
    }
    return found;
}

} // namespace lumaveil
