/*
 * Ties a container identifier to a record store in a local folder and to the account settings that
 * say whether someone is signed in. CloudContainer::make() derives the folder from the identifier,
 * moves a store still lying under the unshortened identifier, and then builds the container on the
 * new path. The account methods and the database's user lookup read the same shared settings
 * object, so a sign-out shows in both.
 */
#include "Platform/Cloud/EmbeddedCloudContainer.h"

#include "Platform/Cloud/CloudError.h"

#include "TovraniFoundation/AppLogger.h"

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

EmbeddedCloudContainer::EmbeddedCloudContainer(QString identifier, QString rootPath, std::shared_ptr<CloudAccountSettings> settings)
    : m_identifier(std::move(identifier))
    , m_settings(std::move(settings))
{
    connect(m_settings.get(), &CloudAccountSettings::accountChanged, this, &CloudContainer::accountChanged);
    // The callback holds the settings weakly, so a database that outlives this container does not
    // keep them alive; once they are gone it answers as if signed out.
    std::weak_ptr<CloudAccountSettings> weakSettings = m_settings;
    m_database = std::make_shared<EmbeddedCloudDatabase>(std::move(rootPath), [weakSettings]() -> std::optional<QString> {
        auto settings = weakSettings.lock();
        if (!settings || settings->isSignedOut())
            return std::nullopt;
        return settings->userRecordName();
    });
}

QString EmbeddedCloudContainer::cloudFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/lumaveil/cloud");
}

// "iCloud.notes" gives "notes", while "notes" comes back unchanged. A bare "iCloud." is also kept
// whole, since an empty name would make the cloud folder itself the root.
QString EmbeddedCloudContainer::rootFolderName(const QString& identifier)
{
    const QString earlierPrefix = QStringLiteral("iCloud.");
    return identifier.startsWith(earlierPrefix) && identifier.size() > earlierPrefix.size() ? identifier.mid(earlierPrefix.size()) : identifier;
}

QString EmbeddedCloudContainer::defaultRootPath(const QString& identifier)
{
    return cloudFolder() + QLatin1Char('/') + rootFolderName(identifier);
}

void EmbeddedCloudContainer::moveEarlierRoot(const QString& cloudFolder, const QString& identifier)
{
    const QString name = rootFolderName(identifier);
    if (name == identifier)
        return;
    const QString earlier = cloudFolder + QLatin1Char('/') + identifier;
    const QString current = cloudFolder + QLatin1Char('/') + name;
    const QByteArray earlierPath = QFile::encodeName(earlier);
    // lstat looks at the link itself, so even a link whose target is gone counts as an earlier
    // store.
    struct stat info {};
    if (::lstat(earlierPath.constData(), &info) != 0)
        return;
    // A link (the user moved the store and linked it) is moved itself: a rename never writes through it.
    if (!S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode)) {
        tovrani::logWarn(QStringLiteral("The earlier record store %1 is no folder; it is left as it is").arg(earlier));
        return;
    }
    // No replacing: a store already under the new name (even an empty folder) is never written over.
    if (::renameat2(AT_FDCWD, earlierPath.constData(), AT_FDCWD, QFile::encodeName(current).constData(), RENAME_NOREPLACE) == 0) {
        tovrani::logInfo(QStringLiteral("Moved the record store from %1 to %2").arg(earlier, current));
        return;
    }
    // Saved at once, because building and logging the messages below may overwrite errno.
    const int error = errno;
    // Neither failure is thrown: the caller goes on with the new path, and the earlier store stays
    // where it was.
    if (error == EEXIST)
        tovrani::logWarn(QStringLiteral("Both %1 and %2 hold a record store; %2 is used and %1 is left untouched").arg(earlier, current));
    else
        tovrani::logError(QStringLiteral("The record store %1 could not be moved to %2: %3; %2 is used")
                              .arg(earlier, current, QString::fromLocal8Bit(std::strerror(error))));
}

tovrani::Task<AccountStatus> EmbeddedCloudContainer::accountStatus(OperationConfiguration)
{
    co_return m_settings->isSignedOut() ? AccountStatus::noAccount : AccountStatus::available;
}

tovrani::Task<RecordID> EmbeddedCloudContainer::userRecordID(OperationConfiguration)
{
    if (m_settings->isSignedOut())
        throw CloudError(CloudError::Code::notAuthenticated);
    co_return RecordID(m_settings->userRecordName());
}

void EmbeddedCloudContainer::setSignedOut(bool signedOut)
{
    if (m_settings->isSignedOut() == signedOut)
        return;
    m_settings->setSignedOut(signedOut);
}

std::shared_ptr<CloudContainer> CloudContainer::make(const QString& identifier)
{
    // Must come before the container is built: a folder already present at the new path would make
    // the move refuse.
    EmbeddedCloudContainer::moveEarlierRoot(EmbeddedCloudContainer::cloudFolder(), identifier);
    return std::make_shared<EmbeddedCloudContainer>(
        identifier, EmbeddedCloudContainer::defaultRootPath(identifier), DefaultsCloudAccountSettings::standard());
}

} // namespace platform
