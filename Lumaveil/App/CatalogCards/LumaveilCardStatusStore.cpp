/*
 * Keeps two published identifier sets current from two inputs: the download manager's table and
 * the data store's change signal. Each new table replaces the downloading set, and an identifier
 * missing from it triggers a reload of the stored rows. Neither input reads the library until
 * reloadDownloadedIDs() has been called once from outside.
 */
#include "Lumaveil/App/CatalogCards/LumaveilCardStatusStore.h"

#include "Lumaveil/App/Services/AppServices.h"
#include "Lumaveil/Store/CatalogManager.h"

#include <QPointer>

namespace lumaveil {

LumaveilCardStatusStore::LumaveilCardStatusStore(DownloadManager& downloads, DataStore& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_fetcher([](const DataStore& dataStore) { return dataStore.allLumaveils(); })
{
    // The subscription captures a guarded pointer, so a table delivered after this object is gone
    // is ignored.
    QPointer<LumaveilCardStatusStore> self(this);
    downloads.downloads.publisher()
        .receiveOnMain()
        .sink([self](const DownloadManager::Downloads& table) {
            if (self)
                self->downloadsChanged(table);
        })
        .store(m_cancellables);
    // The store announces each committed change; only stored lumaveils can change the answer.
    connect(
        &store, &DataStore::changed, this,
        [this](DataStore::Entity entity) {
            if (m_hasLoadedDownloadedIDs && entity == DataStore::Entity::lumaveil)
                reloadDownloadedIDs();
        },
        Qt::QueuedConnection);
}

LumaveilCardStatusStore::~LumaveilCardStatusStore() = default;

LumaveilCardStatusStore& LumaveilCardStatusStore::shared()
{
    // Created once and never deleted; the catalog manager must exist before the first call.
    static LumaveilCardStatusStore* instance = [] {
        CatalogManager* manager = CatalogManager::shared();
        Q_ASSERT(manager);
        return new LumaveilCardStatusStore(manager->downloadManager(), AppServices::shared().library().dataStore());
    }();
    return *instance;
}

void LumaveilCardStatusStore::downloadsChanged(const DownloadManager::Downloads& downloads)
{
    // Read before the new set is published, since the comparison below needs the old one. Going
    // from {a, b} to {b} reloads once for a; going from {a} to {a, b} reloads nothing.
    const QSet<QString> previous = downloadingIDs.value();
    QSet<QString> current;
    for (const auto& [id, operation] : downloads)
        current.insert(id);
    downloadingIDs = current;
    if (!m_hasLoadedDownloadedIDs)
        return;
    for (const QString& id : previous) {
        if (!current.contains(id)) {
            reloadDownloadedIDs();
            return;
        }
    }
}

void LumaveilCardStatusStore::reloadDownloadedIDs()
{
    // Set before the fetch, so a failed first load also counts as loaded and later changes can
    // retry it.
    m_hasLoadedDownloadedIDs = true;
    ++m_reloadCount;
    QSet<QString> ids;
    try {
        for (const Lumaveil& row : m_fetcher(m_store)) {
            if (row.recordID && !row.recordID->isEmpty())
                ids.insert(*row.recordID);
            if (row.identifier && !row.identifier->isEmpty())
                ids.insert(*row.identifier);
        }
    } catch (const std::exception&) {
        ids.clear(); // a failed fetch counts nothing as stored; the next qualifying change loads again
    }
    downloadedIDs = ids;
}

} // namespace lumaveil
