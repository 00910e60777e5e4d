/*
 * Finds thumbnail files on disk by record identifier and keeps decoded pictures in memory. The
 * index is a plain map from identifier to path, built in one pass; such a path can then go to the
 * cache's load, which answers from memory or decodes and stores. The entry list doubles as the
 * usage order, so lookups that hit rearrange it, and the mutex guards reads as well as writes.
 */
#include "LumaveilUI/Showcase/ShowcaseImageCache.h"

#include "LumaveilUI/Artwork/ArtworkBlur.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMutexLocker>

namespace lumaveil::showcase {

const QSet<QString>& imageExtensions()
{
    static const QSet<QString> extensions{"heic", "jpg", "jpeg", "png", "webp"};
    return extensions;
}

QStringList thumbnailRoots(const QString& dataHome)
{
    const QDir home(dataHome);
    return {home.filePath("Lumaveil/Catalog"), home.filePath("Lumaveil/Library/Thumbnails"), home.filePath("Lumaveil-debug/Catalog"),
        home.filePath("Lumaveil-debug/Library/Thumbnails")};
}

QHash<QString, QString> makeThumbnailIndex(const QStringList& roots)
{
    QHash<QString, QString> index;
    for (const QString& root : roots) {
        if (!QFileInfo::exists(root))
            continue;
        // Without QDir::Hidden neither hidden files nor hidden folders are listed or entered.
        QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            const QString name = info.fileName();
            const int dot = name.lastIndexOf(QLatin1Char('.'));
            // A dot in first place does not count as an extension separator. "art.v2.JPG" gives
            // the key "art.v2" and the extension "jpg".
            const QString key = dot > 0 ? name.left(dot) : name;
            const QString extension = dot > 0 ? name.mid(dot + 1).toLower() : QString();
            // The first file found for a key wins, so an earlier root takes precedence over a
            // later one.
            if (!imageExtensions().contains(extension) || key.endsWith(QLatin1String("-large")) || index.contains(key))
                continue;
            index.insert(key, info.filePath());
        }
    }
    return index;
}

ImageCache& ImageCache::shared()
{
    // Allocated once and never deleted, so references stay valid while other static objects are
    // destroyed at exit.
    static ImageCache* cache = new ImageCache;
    return *cache;
}

ImageCache::ImageCache(int countLimit, std::int64_t costLimit) : m_countLimit(countLimit), m_costLimit(costLimit) {}

std::optional<QImage> ImageCache::cached(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    // Searches from the most recently used end; a hit moves to the back, which keeps it furthest
    // from eviction.
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        if (m_entries[i].first == path) {
            m_entries.move(i, m_entries.size() - 1);
            return m_entries.last().second;
        }
    }
    return std::nullopt;
}

QImage ImageCache::load(const QString& path)
{
    if (auto image = cached(path))
        return *image;
    // Decoding happens without the lock, so other threads can use the cache meanwhile. Two threads
    // that miss the same path may both decode it; insert then replaces the first entry.
    QImage image = readArtworkImage(path);
    {
        QMutexLocker lock(&m_mutex);
        ++m_decodes;
    }
    if (!image.isNull())
        insert(path, image);
    return image;
}

void ImageCache::insert(const QString& path, const QImage& image)
{
    QMutexLocker lock(&m_mutex);
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].first == path) {
            // The replaced picture's cost goes first, or the path would be counted twice.
            m_cost -= costOf(m_entries[i].second);
            m_entries.removeAt(i);
            break;
        }
    }
    m_entries.append({path, image});
    m_cost += costOf(image);
    // The newest entry stays even when it alone exceeds the cost limit: 10000 × 8000 pixels cost
    // 320,000,000 bytes against 268,435,456, so the others go and it remains.
    while (m_entries.size() > 1 && (m_entries.size() > m_countLimit || m_cost > m_costLimit)) {
        m_cost -= costOf(m_entries.first().second);
        m_entries.removeFirst();
    }
}

int ImageCache::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_entries.size());
}

std::int64_t ImageCache::cost() const
{
    QMutexLocker lock(&m_mutex);
    return m_cost;
}

bool ImageCache::contains(const QString& path) const
{
    QMutexLocker lock(&m_mutex);
    for (const auto& entry : m_entries)
        if (entry.first == path)
            return true;
    return false;
}

} // namespace lumaveil::showcase
