#pragma once
// The showcase's pictures: an index of thumbnails already on disk (the catalog's media and the library's
// thumbnails of the release and debug folders, scanned once, off the main thread) and a cache of decoded
// images bounded like the catalog's thumbnail cache (400 images, 256 MiB at w × h × 4 bytes, least
// recently used first out). Decoding runs off the main thread; a failure is not remembered.
#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace lumaveil::showcase {

// "heic", "jpg", "jpeg", "png", "webp".
const QSet<QString>& imageExtensions();

// The four roots under the user's data folder, in the order they are searched.
QStringList thumbnailRoots(const QString& dataHome);

// Record identifier (the file name without its last extension, as spelled) → the first image file found
// for it. Hidden entries, other extensions and "-large" variants are left out.
QHash<QString, QString> makeThumbnailIndex(const QStringList& roots);

class ImageCache {
public:
    static ImageCache& shared();

    ImageCache(int countLimit = 400, std::int64_t costLimit = 256LL * 1024 * 1024);

    std::optional<QImage> cached(const QString& path);
    // Reads and decodes on the calling thread (never the main one), keeps it when it decodes.
    QImage load(const QString& path);
    void insert(const QString& path, const QImage& image);
    int count() const;
    std::int64_t cost() const;
    bool contains(const QString& path) const;
    int decodes() const { return m_decodes; }

    static std::int64_t costOf(const QImage& image) { return std::int64_t(image.width()) * image.height() * 4; }

private:
    mutable QMutex m_mutex;
    QList<std::pair<QString, QImage>> m_entries; // least recently used first
    std::int64_t m_cost = 0;
    int m_countLimit;
    std::int64_t m_costLimit;
    int m_decodes = 0;
};

} // namespace lumaveil::showcase
