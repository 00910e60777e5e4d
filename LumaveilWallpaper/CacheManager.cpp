#include "LumaveilWallpaper/CacheManager.h"

#include "LumaveilKit/VideoPlaybackPreparation.h"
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

constexpr const char* tempMarker = "_temp_";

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
        folder = resolved.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : resolved;
    }
    if (!m_sources.copy)
        m_sources.copy = &VideoPlaybackPreparation::prepare;
    QDir().mkpath(m_cacheDirectory);
    const QDir folder(m_cacheDirectory);
    for (const QString& name : folder.entryList({QStringLiteral("*_temp_*.mov")}, QDir::Files | QDir::Hidden))
        QFile::remove(folder.filePath(name));
    tovrani::logInfo(QStringLiteral("[CacheManager]: CacheManager initialized"));
    tovrani::logInfo(QStringLiteral("[CacheManager]: Cache directory: ") + m_cacheDirectory);
}

CacheManager& CacheManager::shared()
{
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
        return {};
    }
}

QString CacheManager::checkedSource(const QString& path) const
{
    const QFileInfo info(path);
    const QString resolved = info.canonicalFilePath();
    const bool inside = std::any_of(m_sources.folders.begin(), m_sources.folders.end(),
        [&](const QString& folder) { return !resolved.isEmpty() && resolved.startsWith(folder + QLatin1Char('/')); });
    if (!inside)
        throw CacheError::preparationFailed(QStringLiteral("%1 is not in the library's folders").arg(path));
    const QFileInfo target(resolved);
    if (!target.isFile() || target.isSymLink())
        throw CacheError::preparationFailed(QStringLiteral("%1 is not a regular file").arg(path));
    if (target.size() > m_sources.maxBytes)
        throw CacheError::preparationFailed(QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(m_sources.maxBytes));
    return resolved;
}

bool CacheManager::isRecordName(const QString& identifier)
{
    // The whole text: "$" alone would also match before a trailing newline.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9][A-Za-z0-9_-]{0,127}")));
    return pattern.match(identifier).hasMatch() && !identifier.contains(QLatin1String(tempMarker));
}

QString CacheManager::cacheFileName(const PlaylistItem& item)
{
    QString name = isRecordName(item.lumaveilId) ? item.lumaveilId : QStringLiteral("id-") + hashText(item.lumaveilId, 32);
    if (!item.appVersion.isEmpty() || item.checksum)
        name += QLatin1Char('-') + hashText(item.appVersion + QLatin1Char('\n') + item.checksum.value_or(QString()), 16);
    return name + QStringLiteral(".mov");
}

tovrani::Task<QUrl> CacheManager::cachedURL(PlaylistItem item, tovrani::CancellationToken token)
{
    const QString destination = QDir(m_cacheDirectory).filePath(cacheFileName(item));
    if (QFileInfo(destination).absolutePath() != m_cacheDirectory)
        throw CacheError::preparationFailed(QStringLiteral("cache file outside the cache folder"));
    if (QFileInfo::exists(destination)) {
        tovrani::logInfo(QStringLiteral("[CacheManager]: Using existing cached file for ") + item.title);
        co_return QUrl::fromLocalFile(destination);
    }
    tovrani::logInfo(QStringLiteral("[CacheManager]: Preparing ") + item.title + QStringLiteral(" from Library assets"));
    auto preparation = prepareCachedFile(item, destination, token);
    co_await std::move(preparation);
    co_return QUrl::fromLocalFile(destination);
}

tovrani::Task<> CacheManager::prepareCachedFile(PlaylistItem item, QString destination, tovrani::CancellationToken token)
{
    const QString source = item.url.isLocalFile() ? item.url.toLocalFile() : QString();
    if (source.isEmpty() || !QFileInfo::exists(source))
        throw CacheError::assetNotFound(source.isEmpty() ? item.url.toString() : source);
    const QString checked = checkedSource(source);
    const QString temporary = QDir(m_cacheDirectory)
                                  .filePath(cacheFileName(item).chopped(4) + QLatin1String(tempMarker)
                                            + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".mov"));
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
    if (token.isCancelled())
        throw tovrani::CancellationError();
    QFile copy(temporary);
    if (!copy.rename(destination)) {
        if (QFileInfo::exists(destination)) {
            tovrani::logInfo(QStringLiteral("[CacheManager]: Cache file already exists, skipping move"));
            co_return;
        }
        throw CacheError::preparationFailed(QStringLiteral("could not move the copy into the cache: ") + copy.errorString());
    }
}

} // namespace lumaveil
