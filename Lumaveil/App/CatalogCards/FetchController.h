#pragma once
// A live query over one entity of the object store: the last fetched rows, fetched again whenever the
// store announces a change of that entity and republished one main-loop turn later. Main thread only.
#include "Lumaveil/Store/DataStore.h"

#include "TovraniFoundation/Publisher.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumaveil {

// A sort key of a fetch request: its key path and a strict "comes first when ascending" order.
template <typename T>
struct FetchSortDescriptor {
    QString key;
    bool ascending = true;
    std::function<bool(const T&, const T&)> lessThan;
};

template <typename T>
struct FetchRequest {
    // None: every row of the entity.
    std::function<bool(const T&)> predicate;
    std::vector<FetchSortDescriptor<T>> sortDescriptors;
};

// What the controller needs of each entity type it serves.
template <typename T>
struct FetchEntity;

template <>
struct FetchEntity<Lumaveil> {
    static constexpr DataStore::Entity entity = DataStore::Entity::lumaveil;
    static QString entityName() { return QStringLiteral("Lumaveil"); }
    // In insertion order (row id), which is the store's object-identifier order.
    static std::vector<Lumaveil> fetchAll(const DataStore& store);
    static std::int64_t objectID(const Lumaveil& row) { return row.rowID.value_or(0); }
};

template <>
struct FetchEntity<Catalog> {
    static constexpr DataStore::Entity entity = DataStore::Entity::catalog;
    static QString entityName() { return QStringLiteral("Catalog"); }
    static std::vector<Catalog> fetchAll(const DataStore& store);
    static std::int64_t objectID(const Catalog& row) { return row.rowID.value_or(0); }
};

// Writes one diagnostics line to standard output.
void writeFetchDiagnostic(const QString& line);

template <typename T>
class FetchController {
public:
    // Fetches the entity's rows; tests replace it to make a fetch fail.
    using Fetcher = std::function<std::vector<T>(const DataStore&)>;

    // Fetches nothing yet. A request without sort descriptors gets exactly one: "objectID", ascending.
    FetchController(FetchRequest<T> request, DataStore& store, std::optional<QString> cacheName = std::nullopt)
        : m_request(std::move(request))
        , m_store(&store)
        , m_cacheName(std::move(cacheName))
        , m_context(std::make_unique<QObject>())
    {
        if (m_request.sortDescriptors.empty()) {
            m_request.sortDescriptors.push_back(
                {QStringLiteral("objectID"), true, [](const T& a, const T& b) { return FetchEntity<T>::objectID(a) < FetchEntity<T>::objectID(b); }});
        }
        m_fetcher = [](const DataStore& store) { return FetchEntity<T>::fetchAll(store); };
        QObject::connect(&store, &DataStore::changed, m_context.get(), [this](DataStore::Entity entity) {
            if (entity == FetchEntity<T>::entity)
                contentDidChange();
        });
    }
    FetchController(const FetchController&) = delete;
    FetchController& operator=(const FetchController&) = delete;

    tovrani::Published<std::vector<T>> results{std::vector<T>()};

    const FetchRequest<T>& fetchRequest() const { return m_request; }
    const std::optional<QString>& cacheName() const { return m_cacheName; }
    void setFetcher(Fetcher fetcher) { m_fetcher = std::move(fetcher); }

    // Fetches now and publishes; a failure keeps the earlier results and prints "Failed to fetch …".
    void performFetch(const QString& entityName)
    {
        m_hasFetched = true;
        try {
            results = fetchedObjects();
        } catch (const std::exception& error) {
            writeFetchDiagnostic(QStringLiteral("Failed to fetch ") + entityName + QStringLiteral(": ") + describe(error));
        }
    }
    void performLumaveilFetch() { performFetch(QStringLiteral("Lumaveil")); }
    void performCatalogFetch() { performFetch(QStringLiteral("Catalog")); }

private:
    static QString describe(const std::exception& error)
    {
        if (const auto* described = dynamic_cast<const tovrani::Error*>(&error))
            return described->localizedDescription();
        return QString::fromUtf8(error.what());
    }

    std::vector<T> fetchedObjects() const
    {
        std::vector<T> rows = m_fetcher(*m_store);
        if (m_request.predicate)
            std::erase_if(rows, [this](const T& row) { return !m_request.predicate(row); });
        const auto& descriptors = m_request.sortDescriptors;
        const auto comesFirst = [&descriptors](const T& a, const T& b) {
            for (const auto& descriptor : descriptors) {
                const bool aFirst = descriptor.ascending ? descriptor.lessThan(a, b) : descriptor.lessThan(b, a);
                const bool bFirst = descriptor.ascending ? descriptor.lessThan(b, a) : descriptor.lessThan(a, b);
                if (aFirst != bFirst)
                    return aFirst;
            }
            return false;
        };
        // The store usually hands the rows over in order, or in exactly the opposite order (newest first
        // of rows read oldest first): one pass tells, and the stable sort's result is then the rows as
        // they are, or reversed (no two rows tie in a strictly opposite order).
        if (std::is_sorted(rows.begin(), rows.end(), comesFirst))
            return rows;
        if (std::adjacent_find(rows.begin(), rows.end(), [&comesFirst](const T& a, const T& b) { return !comesFirst(b, a); }) == rows.end()) {
            std::reverse(rows.begin(), rows.end());
            return rows;
        }
        std::stable_sort(rows.begin(), rows.end(), comesFirst);
        return rows;
    }

    // The store changed: the whole result goes out again on the next turn (after a fetch only).
    void contentDidChange()
    {
        if (!m_hasFetched || m_pending)
            return;
        m_pending = true;
        QMetaObject::invokeMethod(
            m_context.get(),
            [this] {
                m_pending = false;
                try {
                    results = fetchedObjects();
                } catch (const std::exception& error) {
                    writeFetchDiagnostic(QStringLiteral("Failed to fetch ") + FetchEntity<T>::entityName() + QStringLiteral(": ") + describe(error));
                }
            },
            Qt::QueuedConnection);
    }

    FetchRequest<T> m_request;
    DataStore* m_store;
    std::optional<QString> m_cacheName;
    Fetcher m_fetcher;
    std::unique_ptr<QObject> m_context; // ends the store connection and pending turns with the controller
    bool m_hasFetched = false;
    bool m_pending = false;
};

} // namespace lumaveil
