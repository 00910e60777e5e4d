#pragma once
// Which catalog lumaveils are in the library and which are downloading, as two sets of identifiers the
// cards' menus read without a query per card. The downloaded set is loaded on first demand and from then
// on reloaded when a download leaves the running set or a stored lumaveil changes. Main thread only.
#include "Lumaveil/Store/DataStore.h"
#include "LumaveilKit/Catalog/DownloadManager.h"

#include "TovraniFoundation/Publisher.h"

#include <QObject>
#include <QSet>

#include <functional>
#include <vector>

namespace lumaveil {

class LumaveilCardStatusStore : public QObject {
    Q_OBJECT
public:
    // The stored rows; tests replace it to make the library fetch fail.
    using Fetcher = std::function<std::vector<Lumaveil>(const DataStore&)>;

    LumaveilCardStatusStore(DownloadManager& downloads, DataStore& store, QObject* parent = nullptr);
    ~LumaveilCardStatusStore() override;

    // Over the catalog manager's downloads and the application's library; made on first use.
    static LumaveilCardStatusStore& shared();

    // Record names and local identifiers of every stored lumaveil (each only when present and not empty).
    tovrani::Published<QSet<QString>> downloadedIDs{QSet<QString>()};
    // The keys of the download manager's table.
    tovrani::Published<QSet<QString>> downloadingIDs{QSet<QString>()};

    bool hasLoadedDownloadedIDs() const { return m_hasLoadedDownloadedIDs; }
    void reloadDownloadedIDs();
    void setFetcher(Fetcher fetcher) { m_fetcher = std::move(fetcher); }
    int reloadCount() const { return m_reloadCount; }

private:
    void downloadsChanged(const DownloadManager::Downloads& downloads);

    DataStore& m_store;
    Fetcher m_fetcher;
    bool m_hasLoadedDownloadedIDs = false;
    int m_reloadCount = 0;
    std::vector<tovrani::Cancellable> m_cancellables;
};

} // namespace lumaveil
