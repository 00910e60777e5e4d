#pragma once

#include "Lumaveil/Playback/PlaylistItem.h"
#include "TovraniFoundation/Concurrency/CancellationToken.h"
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/Error.h"

#include <QString>
#include <QUrl>

namespace lumaveil {

class CacheError : public tovrani::Error {
public:
    enum class Kind { assetNotFound, preparationFailed };
    static CacheError assetNotFound(const QString& path) { return CacheError(Kind::assetNotFound, QStringLiteral("Asset not found: ") + path); }
    static CacheError preparationFailed(const QString& reason)
    {
        return CacheError(Kind::preparationFailed, QStringLiteral("Preparation failed: ") + reason);
    }
    Kind kind() const { return m_kind; }
    QString typeName() const override { return QStringLiteral("CacheError"); }

private:
    CacheError(Kind kind, const QString& description) : tovrani::Error(description), m_kind(kind) {}
    Kind m_kind;
};

// The agent's private copies of library videos, one per lumaveil version, in its ".cache" folder. The
// agent plays only these copies. Main thread; the copy itself runs on a worker thread.
class CacheManager {
public:
    // Removes temporary copies an earlier run left behind.
    explicit CacheManager(QString cacheDirectory);

    // The agent's folder: ".cache" in its application-support folder. Throws when it cannot be made.
    static CacheManager& shared();

    const QString& cacheDirectory() const { return m_cacheDirectory; }

    // The cache file of the item, made from the library file at its `url` the first time. Throws
    // CacheError::assetNotFound, the copy's error or tovrani::CancellationError.
    tovrani::Task<QUrl> cachedURL(PlaylistItem item, tovrani::CancellationToken token = {});
    tovrani::Task<> prepareCachedFile(PlaylistItem item, QString destination, tovrani::CancellationToken token);

    // The cache file's name: the lumaveil id when it has the record-name form, else a hash of it, then
    // a tag of the item's version and checksum when it has either, then ".mov".
    static QString cacheFileName(const PlaylistItem& item);
    static bool isRecordName(const QString& identifier);

private:
    QString m_cacheDirectory;
};

} // namespace lumaveil
