/*
 * Hands out catalog thumbnails by id from a bounded in-memory cache that evicts the least recently
 * used entry first. image() answers from m_entries when it can; otherwise it joins the load
 * already running for that id or starts runLoad(). The shared Load object carries the result and
 * the waiting coroutines between the two. runLoad() stores the result before it wakes the waiters.
 * m_entries, m_order and m_totalCost describe the same set of images and have to change together.
 */
#include "Lumaveil/Store/LumaveilThumbnailStore.h"

#include "Lumaveil/Store/CatalogManager.h"

#include "TovraniFoundation/Concurrency/MainThread.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>

#include <cmath>

namespace lumaveil {

LumaveilThumbnailStore::LumaveilThumbnailStore(CatalogManager* manager, QObject* parent) : QObject(parent), m_manager(manager) {}

LumaveilThumbnailStore& LumaveilThumbnailStore::shared()
{
    static LumaveilThumbnailStore store;
    return store;
}

// Four bytes are counted per pixel, so a 1920 x 1080 representation costs 8,294,400. Without
// usable pixels, 100 x 50 points at scale 2 cost 200 x 100 x 4 = 80,000.
qint64 LumaveilThumbnailStore::cost(const std::vector<QSize>& representationPixels, QSizeF pointSize, std::optional<double> screenScale)
{
    qint64 largest = 0;
    for (const QSize& pixels : representationPixels)
        largest = std::max(largest, qint64(std::max(0, pixels.width())) * qint64(std::max(0, pixels.height())));
    if (largest > 0)
        return largest * 4;
    const double width = pointSize.width();
    const double height = pointSize.height();
    if (std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0) {
        const double scale = screenScale.value_or(2.0);
        const double bytes = width * scale * height * scale * 4;
        // Tested before the cast, because converting a double beyond the range of qint64 is
        // undefined behaviour.
        if (!std::isfinite(bytes) || bytes >= 9.2e18)
            return std::numeric_limits<qint64>::max();
        return std::max<qint64>(1, qint64(bytes));
    }
    return 1;
}

// The point size passed on is invalid, so an image of unknown pixel size costs 1 whatever the
// scale is.
qint64 LumaveilThumbnailStore::cost(const CatalogThumbnail& image)
{
    std::optional<double> scale;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()); app && app->primaryScreen())
        scale = app->primaryScreen()->devicePixelRatio();
    return cost({image.pixelSize}, QSizeF(), scale);
}

// A plain lookup: unlike image(), it leaves m_order alone, so it does not protect the entry from
// eviction.
std::optional<CatalogThumbnail> LumaveilThumbnailStore::cachedImage(const QString& thumbnailId) const
{
    const auto it = m_entries.find(thumbnailId);
    if (it == m_entries.end())
        return std::nullopt;
    return it->second.first.image;
}

void LumaveilThumbnailStore::insert(const QString& thumbnailId, const CatalogThumbnail& image)
{
    // The old entry goes completely first; otherwise its cost would be counted twice and the id
    // would stand twice in m_order.
    if (auto it = m_entries.find(thumbnailId); it != m_entries.end()) {
        m_totalCost -= it->second.first.cost;
        m_order.erase(it->second.second);
        m_entries.erase(it);
    }
    const qint64 imageCost = cost(image);
    m_order.push_front(thumbnailId);
    m_entries.emplace(thumbnailId, std::make_pair(Entry{image, imageCost}, m_order.begin()));
    m_totalCost += imageCost;
    // The least recently used go first.
    while (m_entries.size() > size_t(countLimit) || (m_totalCost > totalCostLimit && m_entries.size() > 1)) {
        // Copied, because pop_back() destroys the string in the list. The new image sits at the
        // front and so is reached last; a single 10000 x 10000 image (400,000,000 bytes) stays
        // although it exceeds totalCostLimit.
        const QString oldest = m_order.back();
        m_order.pop_back();
        const auto it = m_entries.find(oldest);
        m_totalCost -= it->second.first.cost;
        m_entries.erase(it);
    }
}

tovrani::Task<std::optional<CatalogThumbnail>> LumaveilThumbnailStore::image(QString thumbnailId)
{
    if (thumbnailId.isEmpty())
        co_return std::nullopt;
    if (auto it = m_entries.find(thumbnailId); it != m_entries.end()) {
        // splice() moves the node without invalidating the iterator kept in m_entries.
        m_order.splice(m_order.begin(), m_order, it->second.second);
        co_return it->second.first.image;
    }
    std::shared_ptr<Load> load;
    if (auto running = m_loadingTasks.find(thumbnailId); running != m_loadingTasks.end()) {
        load = running->second;
    } else {
        load = std::make_shared<Load>();
        // Registered before the spawn, so that later callers find this load and runLoad() has an
        // entry to erase.
        m_loadingTasks.emplace(thumbnailId, load);
        tovrani::spawn(runLoad(thumbnailId, load), QStringLiteral("Thumbnail load"));
    }
    LoadAwaiter awaiter{load};
    co_return co_await awaiter;
}

tovrani::Task<> LumaveilThumbnailStore::runLoad(QString thumbnailId, std::shared_ptr<Load> load)
{
    // The store may be destroyed while the fetch is suspended, so members are touched afterwards
    // only if this pointer is still set.
    QPointer<LumaveilThumbnailStore> self(this);
    std::optional<QString> path;
    CatalogManager* manager = m_manager ? m_manager : CatalogManager::shared();
    if (manager) {
        path = manager->thumbnailURL(thumbnailId);
        if (!path) {
            auto fetching = manager->fetchCatalogMedia(thumbnailId, QString(), QStringLiteral("image"), QStringLiteral("heic"));
            path = co_await std::move(fetching);
        }
    }
    if (path) {
        QImageReader reader(*path);
        // size() comes from the file's header without decoding the image. When it can't be read,
        // the result still carries the path, with an empty size.
        load->result = CatalogThumbnail{*path, reader.size().isValid() ? reader.size() : QSize()};
    }
    // Set before the waiters are taken, so that anyone who awaits this load from now on gets the
    // result without suspending.
    load->isDone = true;
    if (self) {
        // Erased after failures too: nothing is cached then, and the next image() call for the id
        // starts a new load.
        m_loadingTasks.erase(thumbnailId);
        if (load->result)
            insert(thumbnailId, *load->result);
    }
    // Waiters are resumed even when the store is gone or the load failed, or their callers would
    // stay suspended forever. They read the result from the shared Load, not from the store.
    const auto waiters = std::move(load->waiters);
    for (auto handle : waiters)
        tovrani::runOnMain([handle] { handle.resume(); });
}

} // namespace lumaveil
