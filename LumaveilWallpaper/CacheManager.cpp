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

namespace lumaveil {

namespace {

constexpr const char* tempMarker = "_temp_";

QString hashText(const QString& text, int length)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(length));
}

} // namespace

CacheManager::CacheManager(QString cacheDirectory) : m_cacheDirectory(QDir(cacheDirectory).absolutePath())
{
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
    const QString temporary = QDir(m_cacheDirectory)
                                  .filePath(cacheFileName(item).chopped(4) + QLatin1String(tempMarker)
                                            + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".mov"));
    struct RemoveTemporary {
        QString path;
        ~RemoveTemporary() { QFile::remove(path); }
    } cleanup{temporary};

    const QUrl sourceURL = item.url;
    const QUrl temporaryURL = QUrl::fromLocalFile(temporary);
    // The worker reports through shared state, and the future is a named local: GCC 12 mishandles
    // temporaries and references that live across a co_await.
    auto failure = std::make_shared<std::exception_ptr>();
    QFuture<void> copying = QtConcurrent::run([sourceURL, temporaryURL, token, failure] {
        try {
            VideoPlaybackPreparation::prepare(sourceURL, temporaryURL, token);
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
