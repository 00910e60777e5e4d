#pragma once

#include "Lumaveil/Playback/PlaylistItem.h"
#include "TovraniFoundation/Concurrency/AsyncGate.h"
#include "TovraniFoundation/Concurrency/CancellationToken.h"
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/Error.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>

namespace lumaveil {

class CacheError : public tovrani::Error {
public:
    enum class Kind { assetNotFound, preparationFailed, damaged };
    static CacheError assetNotFound(const QString& path) { return CacheError(Kind::assetNotFound, QStringLiteral("Asset not found: ") + path); }
    static CacheError preparationFailed(const QString& reason)
    {
        return CacheError(Kind::preparationFailed, QStringLiteral("Preparation failed: ") + reason);
    }
    static CacheError damaged(const QString& path, const QString& detail)
    {
        return CacheError(Kind::damaged, QStringLiteral("The video file is damaged: %1 (%2)").arg(path, detail));
    }
    Kind kind() const { return m_kind; }
    QString typeName() const override { return QStringLiteral("CacheError"); }

private:
    CacheError(Kind kind, const QString& description) : tovrani::Error(description), m_kind(kind) {}
    Kind m_kind;
};

// The agent's private copies of library videos, one per lumaveil version, in its ".cache" folder. The
// agent plays these copies; when no copy can be made (a full disk), it plays the library file itself
// until a later resolve makes the copy. Main thread; probing and copying run on a worker thread.
class CacheManager {
public:
    // Copies a library video to a new file (VideoPlaybackPreparation::prepare unless a test says otherwise).
    using Copy = std::function<void(const QUrl& source, const QUrl& destination, const tovrani::CancellationToken& cancellation)>;
    // Throws when the file at the path holds no playable video (empty, cut short, no index); any thread.
    using Probe = std::function<void(const QString& path)>;
    // Only regular files of at most `maxSourceBytes` inside `sourceFolders` are copied: playlist items
    // come from a shared settings file, and an item naming a device or someone else's file must not
    // fill the disk.
    struct Sources {
        QStringList folders = defaultSourceFolders();
        qint64 maxBytes = qint64(16) << 30;
        Copy copy;
        // probeVideo unless a test says otherwise.
        Probe probe;
    };

    // Reads the file's header with the media libraries; throws CacheError::damaged when it has no video.
    static void probeVideo(const QString& path);

    // Removes temporary copies an earlier run left behind.
    explicit CacheManager(QString cacheDirectory);
    CacheManager(QString cacheDirectory, Sources sources);

    // The folder the main application keeps the library's videos in ("Library/Assets" of its data folder).
    static QStringList defaultSourceFolders();

    // The agent's folder: ".cache" in its application-support folder. Throws when it cannot be made.
    static CacheManager& shared();

    const QString& cacheDirectory() const { return m_cacheDirectory; }

    // The cache file of the item, made from the library file the first time. The library file is the
    // item's `url`, or, when that is not in the library's folders (a moved data folder), "<id>.mov" of
    // the item's id in them. A cache file that is empty or damaged is removed and made again. When the
    // copy fails (a full disk) the checked library file itself is returned (isCacheFile() tells). A
    // request while another one prepares the same cache file waits for it and uses its copy. Throws
    // CacheError::assetNotFound, CacheError::preparationFailed for a file that is not a library video,
    // CacheError::damaged for one without playable video, or tovrani::CancellationError.
    tovrani::Task<QUrl> cachedURL(PlaylistItem item, tovrani::CancellationToken token = {});
    tovrani::Task<> prepareCachedFile(PlaylistItem item, QString destination, tovrani::CancellationToken token);
    // Whether `url` names a file of the cache folder (not a library file played directly).
    bool isCacheFile(const QUrl& url) const;

    // The cache file's name: the lumaveil id when it has the record-name form, else a hash of it, then
    // a tag of the item's version and checksum when it has either, then ".mov".
    static QString cacheFileName(const PlaylistItem& item);
    static bool isRecordName(const QString& identifier);

private:
    // The library file's path with every link resolved, once it passes the checks above.
    QString checkedSource(const QString& path) const;
    // The library file to copy the item from: its `url` when that is in the library's folders, else the
    // file of its id there when one exists, else its `url` (refused by checkedSource()).
    QString librarySource(const PlaylistItem& item) const;
    // Runs the probe on a worker thread; rethrows its error.
    tovrani::Task<> probe(QString path) const;

    QString m_cacheDirectory;
    Sources m_sources;
    // One preparation per cache file at a time: a second request for it waits, then finds the copy.
    std::map<QString, std::shared_ptr<tovrani::AsyncGate>> m_preparations;
};

} // namespace lumaveil
