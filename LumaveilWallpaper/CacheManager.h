#pragma once

#include "Lumaveil/Playback/PlaylistItem.h"
#include "TovraniFoundation/Concurrency/CancellationToken.h"
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/Error.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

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
    // Copies a library video to a new file (VideoPlaybackPreparation::prepare unless a test says otherwise).
    using Copy = std::function<void(const QUrl& source, const QUrl& destination, const tovrani::CancellationToken& cancellation)>;
    // Only regular files of at most `maxSourceBytes` inside `sourceFolders` are copied: playlist items
    // come from a shared settings file, and an item naming a device or someone else's file must not
    // fill the disk.
    struct Sources {
        QStringList folders = defaultSourceFolders();
        qint64 maxBytes = qint64(16) << 30;
        Copy copy;
    };

    // Removes temporary copies an earlier run left behind.
    explicit CacheManager(QString cacheDirectory);
    CacheManager(QString cacheDirectory, Sources sources);

    // The folder the main application keeps the library's videos in ("Library/Assets" of its data folder).
    static QStringList defaultSourceFolders();

    // The agent's folder: ".cache" in its application-support folder. Throws when it cannot be made.
    static CacheManager& shared();

    const QString& cacheDirectory() const { return m_cacheDirectory; }

    // The cache file of the item, made from the library file at its `url` the first time. Throws
    // CacheError::assetNotFound, CacheError::preparationFailed for a file that is not a library video,
    // the copy's error or tovrani::CancellationError.
    tovrani::Task<QUrl> cachedURL(PlaylistItem item, tovrani::CancellationToken token = {});
    tovrani::Task<> prepareCachedFile(PlaylistItem item, QString destination, tovrani::CancellationToken token);

    // The cache file's name: the lumaveil id when it has the record-name form, else a hash of it, then
    // a tag of the item's version and checksum when it has either, then ".mov".
    static QString cacheFileName(const PlaylistItem& item);
    static bool isRecordName(const QString& identifier);

private:
    // The library file's path with every link resolved, once it passes the checks above.
    QString checkedSource(const QString& path) const;

    QString m_cacheDirectory;
    Sources m_sources;
};

} // namespace lumaveil
