#pragma once
// Catalog thumbnails in memory, keyed by thumbnail id, so the many cards of the catalog pages load each
// image once. Images reference their file in the catalog cache (decoding is the viewer's business).
// Main thread only.
#include "TovraniFoundation/Concurrency/Task.h"

#include <QObject>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <coroutine>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace lumaveil {

class CatalogManager;

// A thumbnail image that references its file.
struct CatalogThumbnail {
    QString path;
    QSize pixelSize; // from the file's header; empty when unknown

    bool operator==(const CatalogThumbnail&) const = default;
};

class LumaveilThumbnailStore : public QObject {
    // No signals: a plain QObject for QPointer.
public:
    static constexpr int countLimit = 400;
    static constexpr qint64 totalCostLimit = 268'435'456;

    // `manager` null: CatalogManager::shared() at each load.
    explicit LumaveilThumbnailStore(CatalogManager* manager = nullptr, QObject* parent = nullptr);
    static LumaveilThumbnailStore& shared();

    tovrani::Task<std::optional<CatalogThumbnail>> image(QString thumbnailId);

    // Largest representation's pixels × 4; else points × scale² × 4 (scale: the screen's, 2 without
    // one), at least 1; else 1.
    static qint64 cost(const std::vector<QSize>& representationPixels, QSizeF pointSize, std::optional<double> screenScale);
    static qint64 cost(const CatalogThumbnail& image);

    std::optional<CatalogThumbnail> cachedImage(const QString& thumbnailId) const;
    int cachedCount() const { return int(m_entries.size()); }
    qint64 totalCost() const { return m_totalCost; }

private:
    struct Load {
        bool isDone = false;
        std::optional<CatalogThumbnail> result;
        std::vector<std::coroutine_handle<>> waiters;
    };
    struct LoadAwaiter {
        std::shared_ptr<Load> load;
        bool await_ready() const { return load->isDone; }
        void await_suspend(std::coroutine_handle<> handle) { load->waiters.push_back(handle); }
        std::optional<CatalogThumbnail> await_resume() const { return load->result; }
    };
    struct Entry {
        CatalogThumbnail image;
        qint64 cost = 1;
    };

    tovrani::Task<> runLoad(QString thumbnailId, std::shared_ptr<Load> load);
    void insert(const QString& thumbnailId, const CatalogThumbnail& image);

    CatalogManager* m_manager;
    std::map<QString, std::shared_ptr<Load>> m_loadingTasks;
    // Most recently used first.
    std::list<QString> m_order;
    std::map<QString, std::pair<Entry, std::list<QString>::iterator>> m_entries;
    qint64 m_totalCost = 0;
};

} // namespace lumaveil
