/*
 * Turns a playlist item into the URL of a playable local video, normally a private copy in the
 * cache folder. A request enters through cachedURL(), which derives the file name from the item,
 * takes a gate for that file, probes a copy already there and otherwise has prepareCachedFile()
 * find, check, probe and copy the library file. Copies are written under a marked temporary name
 * and renamed when complete, so a final name stands for a finished copy. A CacheError or a
 * cancellation reaches the caller, while other copy failures fall back to the library file. The
 * last function words such errors for the user.
 */
#include "LumaveilWallpaper/CacheManager.h"

#include "LumaveilKit/VideoPlaybackPreparation.h"
#include "LumaveilWallpaper/AgentText.h"
#include "Platform/Media/MediaAsset.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/FileURL.h"
#include "TovraniFoundation/SimpleError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace lumaveil {

namespace {

// Part of each temporary copy's name. The constructor's sweep pattern spells the same text out, so
// the two must change together.
constexpr const char* tempMarker = "_temp_";

// `length` counts hex digits of the 64 that SHA-256 gives, so 32 keeps 128 bits and 16 keeps 64.
QString hashText(const QString& text, int length)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(length));
}

} // namespace

CacheManager::CacheManager(QString cacheDirectory) : CacheManager(std::move(cacheDirectory), Sources()) {}

CacheManager::CacheManager(QString cacheDirectory, Sources sources)
    : m_cacheDirectory(QDir(cacheDirectory).absolutePath())
    , m_sources(std::move(sources))
{
    for (QString& folder : m_sources.folders) {
        // Compared with resolved paths: a folder that is itself reached through a link still counts.
        const QString resolved = QFileInfo(folder).canonicalFilePath();
        // A folder that does not exist yet has an empty canonical path, so its normalised absolute
        // path stands in.
        folder = resolved.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : resolved;
    }
    // Filled in before any request, because calling an empty std::function would throw.
    if (!m_sources.copy)
        m_sources.copy = &VideoPlaybackPreparation::prepare;
    if (!m_sources.probe)
        m_sources.probe = &CacheManager::probeVideo;
    QDir().mkpath(m_cacheDirectory);
    const QDir folder(m_cacheDirectory);
    // Matches the names prepareCachedFile() builds. Finished copies do not match, since
    // isRecordName() refuses ids that contain the marker.
    for (const QString& name : folder.entryList({QStringLiteral("*_temp_*.mov")}, QDir::Files | QDir::Hidden))
        QFile::remove(folder.filePath(name));
    tovrani::logInfo(QStringLiteral("[CacheManager]: CacheManager initialized"));
    tovrani::logInfo(QStringLiteral("[CacheManager]: Cache directory: ") + m_cacheDirectory);
}

CacheManager& CacheManager::shared()
{
    // A throw leaves the static uninitialised, so the next call tries to make the folder again.
    static CacheManager* instance = [] {
        try {
            return new CacheManager(tovrani::FileURL::makeUserAppSupportDirectory(QStringLiteral(".cache")).toLocalFile());
        } catch (const tovrani::Error& error) {
            throw tovrani::SimpleError::error(QStringLiteral("Failed to create cache directory: ") + error.localizedDescription());
        }
    }();
    return *instance;
}

QStringList CacheManager::defaultSourceFolders()
{
    // The main application's data folder, as docs/contract.md fixes it: "Lumaveil" in the user's data folder.
    try {
        return {tovrani::FileURL::userCacheDirectory().toLocalFile() + QStringLiteral("/Lumaveil/Library/Assets")};
    } catch (const tovrani::Error& error) {
        tovrani::logError(QStringLiteral("[CacheManager]: No library folder to copy from: ") + error.localizedDescription());
        // With no folders nothing counts as inside the library, so checkedSource() refuses every
        // path.
        return {};
    }
}

QString CacheManager::checkedSource(const QString& path) const
{
    const QFileInfo info(path);
    // Links are resolved before the comparison, so a link inside the library that leads elsewhere
    // is refused. The path is empty when the file does not exist, which also counts as outside.
    const QString resolved = info.canonicalFilePath();
    // The added slash makes the match end at a folder boundary: "/data/Assets2/a.mov" is not
    // inside "/data/Assets".
    const bool inside = std::any_of(m_sources.folders.begin(), m_sources.folders.end(),
        [&](const QString& folder) { return !resolved.isEmpty() && resolved.startsWith(folder + QLatin1Char('/')); });
    if (!inside)
        throw CacheError::preparationFailed(QStringLiteral("%1 is not in the library's folders").arg(path));
    const QFileInfo target(resolved);
    if (!target.isFile() || target.isSymLink())
        throw CacheError::preparationFailed(QStringLiteral("%1 is not a regular file").arg(path));
    // A file of exactly maxBytes passes.
    if (target.size() > m_sources.maxBytes)
        throw CacheError::preparationFailed(QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(m_sources.maxBytes));
    return resolved;
}

bool CacheManager::isRecordName(const QString& identifier)
{
    // The whole text: "$" alone would also match before a trailing newline.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9][A-Za-z0-9_-]{0,127}")));
    // The id "beach_temp_2" fits the pattern, but its copy "beach_temp_2.mov" would be deleted by
    // the constructor's sweep at the next start, so it is refused here and cacheFileName() hashes
    // it instead.
    return pattern.match(identifier).hasMatch() && !identifier.contains(QLatin1String(tempMarker));
}

QString CacheManager::cacheFileName(const PlaylistItem& item)
{
    QString name = isRecordName(item.lumaveilId) ? item.lumaveilId : QStringLiteral("id-") + hashText(item.lumaveilId, 32);
    // A new version or checksum gives a new name, so an updated video is copied afresh instead of
    // matching the old copy. The newline keeps the two fields apart: version "1" with checksum
    // "23" and version "12" with checksum "3" hash differently.
    if (!item.appVersion.isEmpty() || item.checksum)
        name += QLatin1Char('-') + hashText(item.appVersion + QLatin1Char('\n') + item.checksum.value_or(QString()), 16);
    return name + QStringLiteral(".mov");
}

void CacheManager::probeVideo(const QString& path)
{
    const QFileInfo info(path);
    // QFileInfo reports size 0 for a missing file too, so that case also ends here as damaged.
    if (info.size() == 0)
        throw CacheError::damaged(path, QStringLiteral("the file is empty"));
    std::optional<platform::VideoTrackInfo> track;
    try {
        track = platform::MediaAsset::fromFile(path)->loadVideoTrack();
    } catch (const tovrani::Error& error) {
        throw CacheError::damaged(path, error.localizedDescription());
    }
    // A track without a positive width and height counts as no video at all.
    if (!track || track->naturalWidth <= 0 || track->naturalHeight <= 0)
        throw CacheError::damaged(path, QStringLiteral("no video track"));
}

tovrani::Task<> CacheManager::probe(QString path) const
{
    // The worker's exception travels through this pointer because QtConcurrent would replace a
    // type not derived from QException with QUnhandledException, and cachedURL() needs to
    // recognise CacheError.
    auto failure = std::make_shared<std::exception_ptr>();
    // The probe and path are captured by value, so the worker does not touch this object.
    QFuture<void> probing = QtConcurrent::run([probe = m_sources.probe, path, failure] {
        try {
            probe(path);
        } catch (...) {
            *failure = std::current_exception();
        }
    });
    co_await probing;
    if (*failure)
        std::rethrow_exception(*failure);
}

bool CacheManager::isCacheFile(const QUrl& url) const
{
    // Compares the parent folder as text: a file in a subfolder does not count, and the file need
    // not exist.
    return url.isLocalFile() && QFileInfo(url.toLocalFile()).absolutePath() == m_cacheDirectory;
}

QString CacheManager::librarySource(const PlaylistItem& item) const
{
    const QString path = item.url.isLocalFile() ? item.url.toLocalFile() : QString();
    const QString resolved = path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
    const bool inside = std::any_of(m_sources.folders.begin(), m_sources.folders.end(),
        [&](const QString& folder) { return !resolved.isEmpty() && resolved.startsWith(folder + QLatin1Char('/')); });
    // Returns the path as the item gave it, links unresolved; callers still have to pass it
    // through checkedSource().
    if (inside)
        return path;
    // The library names its videos by id, so an item whose folder moved is still found by its id.
    static const QRegularExpression libraryName(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9][A-Za-z0-9._-]{0,127}")));
    // Wider than isRecordName() in that dots are allowed, but a slash or a leading dot is not, so
    // an id such as "../x" cannot lead out of the folder.
    if (libraryName.match(item.lumaveilId).hasMatch()) {
        for (const QString& folder : m_sources.folders) {
            const QString candidate = QDir(folder).filePath(item.lumaveilId + QStringLiteral(".mov"));
            if (QFileInfo(candidate).isFile()) {
                tovrani::logInfo(QStringLiteral("[CacheManager]: ") + item.title + QStringLiteral(" names ")
                                 + (path.isEmpty() ? item.url.toString() : path) + QStringLiteral(", outside the library; using ") + candidate);
                return candidate;
            }
        }
    }
    // May be empty, when the URL is not a local file. prepareCachedFile() then reports the asset
    // as not found.
    return path;
}

tovrani::Task<QUrl> CacheManager::cachedURL(PlaylistItem item, tovrani::CancellationToken token)
{
    const QString destination = QDir(m_cacheDirectory).filePath(cacheFileName(item));
    if (QFileInfo(destination).absolutePath() != m_cacheDirectory)
        throw CacheError::preparationFailed(QStringLiteral("cache file outside the cache folder"));
    // Keyed by the cache file, so two items that map to the same name share one gate.
    std::shared_ptr<tovrani::AsyncGate>& slot = m_preparations[destination];
    if (!slot)
        slot = std::make_shared<tovrani::AsyncGate>();
    // This copy keeps the gate alive across the suspensions below, whatever happens to the map
    // entry.
    const std::shared_ptr<tovrani::AsyncGate> gate = slot;
    // Destroyed after the lease: the last request of a file forgets its gate.
    struct ForgetGate {
        std::map<QString, std::shared_ptr<tovrani::AsyncGate>>& gates;
        QString destination;
        std::shared_ptr<tovrani::AsyncGate> gate;
        ~ForgetGate()
        {
            const auto it = gates.find(destination);
            // With one request copying and a second waiting, the first leaves the entry in place
            // and the second erases it. Comparing the pointers spares a newer gate stored under
            // the same name.
            if (it != gates.end() && it->second == gate && !gate->isHeld() && gate->waiterCount() == 0)
                gates.erase(it);
        }
    } forget{m_preparations, destination, gate};
    auto acquiring = gate->acquire();
    // Held until the function ends, so probing, removal and copying of one file do not overlap
    // with another request for it.
    const tovrani::AsyncGate::Lease lease = co_await acquiring;
    if (QFileInfo::exists(destination)) {
        std::optional<CacheError> damage;
        try {
            auto probing = probe(destination);
            co_await std::move(probing);
        } catch (const CacheError& error) {
            // Only a CacheError condemns the copy; another exception from the probe leaves the
            // file in place and goes to the caller.
            damage = error;
        }
        if (!damage) {
            tovrani::logInfo(QStringLiteral("[CacheManager]: Using existing cached file for ") + item.title);
            co_return QUrl::fromLocalFile(destination);
        }
        tovrani::logWarn(
            QStringLiteral("[CacheManager]: Removing the cached copy of ") + item.title + QStringLiteral(": ") + damage->localizedDescription());
        QFile::remove(destination);
    }
    std::optional<QString> copyFailure;
    try {
        auto preparation = prepareCachedFile(item, destination, token);
        co_await std::move(preparation);
    } catch (const CacheError&) {
        // This is a verdict on the library file itself (missing, refused or damaged), so playing
        // that file instead would not help.
        throw;
    } catch (const tovrani::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        copyFailure = QString::fromUtf8(error.what());
        if (const auto* described = dynamic_cast<const tovrani::Error*>(&error))
            copyFailure = described->localizedDescription();
    }
    // Nothing was stored under the final name, so the next request tries the copy again. The
    // source is checked once more because it may have changed during the attempt, and this check
    // can still throw.
    if (copyFailure) {
        // The library file passed every check before the copy began: play it where it is for now.
        const QString source = checkedSource(librarySource(item));
        tovrani::logWarn(QStringLiteral("[CacheManager]: No copy of ") + item.title + QStringLiteral(" could be made (") + *copyFailure
                         + QStringLiteral("); playing the library file"));
        co_return QUrl::fromLocalFile(source);
    }
    co_return QUrl::fromLocalFile(destination);
}

tovrani::Task<> CacheManager::prepareCachedFile(PlaylistItem item, QString destination, tovrani::CancellationToken token)
{
    const QString source = librarySource(item);
    // Tested before checkedSource(), which would report a missing file as outside the library
    // rather than as not found.
    if (source.isEmpty() || !QFileInfo::exists(source))
        throw CacheError::assetNotFound(source.isEmpty() ? item.url.toString() : source);
    const QString checked = checkedSource(source);
    // Said once a copy can begin: a missing or refused file is the caller's to report.
    tovrani::logInfo(QStringLiteral("[CacheManager]: Preparing ") + item.title + QStringLiteral(" from Library assets"));
    // A damaged video is never copied: it would only be kept and fail to play.
    auto probing = probe(checked);
    co_await std::move(probing);
    // Placed in the cache folder itself so that the final step is a rename within one folder.
    // chopped(4) drops ".mov": "beach.mov" becomes "beach_temp_<UUID>.mov".
    const QString temporary = QDir(m_cacheDirectory)
                                  .filePath(cacheFileName(item).chopped(4) + QLatin1String(tempMarker)
                                            + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".mov"));
    // Covers every way out, including exceptions. After a successful rename the path no longer
    // exists and the removal does nothing.
    struct RemoveTemporary {
        QString path;
        ~RemoveTemporary() { QFile::remove(path); }
    } cleanup{temporary};

    const QUrl sourceURL = QUrl::fromLocalFile(checked);
    const QUrl temporaryURL = QUrl::fromLocalFile(temporary);
    // The worker reports through shared state, and the future is a named local: GCC 12 mishandles
    // temporaries and references that live across a co_await.
    auto failure = std::make_shared<std::exception_ptr>();
    QFuture<void> copying = QtConcurrent::run([copy = m_sources.copy, sourceURL, temporaryURL, token, failure] {
        try {
            copy(sourceURL, temporaryURL, token);
        } catch (...) {
            *failure = std::current_exception();
        }
    });
    co_await copying;
    if (*failure)
        std::rethrow_exception(*failure);
    // The copy function may return normally after a cancellation, and a possibly partial file must
    // not get the final name.
    if (token.isCancelled())
        throw tovrani::CancellationError();
    QFile copy(temporary);
    // QFile::rename() does not overwrite, so an existing destination makes it fail. That file is
    // then kept, and the temporary copy is removed by `cleanup`.
    if (!copy.rename(destination)) {
        if (QFileInfo::exists(destination)) {
            tovrani::logInfo(QStringLiteral("[CacheManager]: Cache file already exists, skipping move"));
            co_return;
        }
        // Not a CacheError, so cachedURL() answers it by playing the library file.
        throw tovrani::FileError(QStringLiteral("could not move the copy into the cache: ") + copy.errorString());
    }
}

} // namespace lumaveil

namespace lumaveil {

QString AgentText::preparationProblem(const QString& title, const std::exception& error)
{
    const QString quoted = QStringLiteral("\u201C%1\u201D").arg(title);
    // The kind picks the sentence: damaged and missing files get fixed wording without a path,
    // while a refused file also shows its reason.
    if (const auto* cache = dynamic_cast<const CacheError*>(&error)) {
        switch (cache->kind()) {
        case CacheError::Kind::damaged: return QStringLiteral("%1 can\u2019t be played: its video file is damaged.").arg(quoted);
        case CacheError::Kind::assetNotFound:
            return QStringLiteral("%1 can\u2019t be played: its video file is missing from the library.").arg(quoted);
        case CacheError::Kind::preparationFailed: return QStringLiteral("%1 can\u2019t be played: %2").arg(quoted, cache->localizedDescription());
        }
    }
    // The two-argument arg() substitutes in a single pass, so a title containing "%2" is shown as
    // it is.
    return QStringLiteral("%1 can\u2019t be played: %2").arg(quoted, describe(error));
}

} // namespace lumaveil
