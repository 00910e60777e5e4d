#include "LumaveilWallpaper/SnapshotManager.h"

#include "LumaveilWallpaper/AgentText.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Screens/ScreenProvider.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/FileURL.h"
#include "TovraniFoundation/SimpleError.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QThreadPool>

namespace lumaveil {

SnapshotManager::SnapshotManager(
    std::optional<QString> snapshotsDir, std::unique_ptr<platform::DesktopPictureService> desktopPicture, QObject* parent)
    : QObject(parent)
    , m_snapshotsDir(std::move(snapshotsDir))
    , m_desktopPicture(std::move(desktopPicture))
{
}

SnapshotManager& SnapshotManager::shared()
{
    static SnapshotManager* instance = new SnapshotManager(setupSnapshotsDirectory(), platform::DesktopPictureService::makeDefault());
    return *instance;
}

std::optional<QString> SnapshotManager::setupSnapshotsDirectory()
{
    QUrl folder;
    try {
        folder = tovrani::FileURL::makeUserAppSupportDirectory(QStringLiteral("Snapshots"));
    } catch (const std::exception& error) {
        tovrani::logWarn(QStringLiteral("Error setting up snapshot directory: ") + AgentText::describe(error));
        return std::nullopt;
    }
    try {
        tovrani::FileURL::removeAllFiles(folder);
    } catch (const std::exception& error) {
        tovrani::logWarn(QStringLiteral("Could not empty the snapshot directory: ") + AgentText::describe(error));
    }
    return folder.toLocalFile();
}

void SnapshotManager::applySnapshot(const QImage& image, const platform::ScreenRef& screen)
{
    tovrani::logInfo(QStringLiteral("Applying snapshot for screen ") + screen->name());
    if (!screen->uuid())
        throw tovrani::SimpleError::error(QStringLiteral("Screen ") + screen->name() + QStringLiteral(" missing id"));
    const QUuid uuid = *screen->uuid();
    const quint64 request = ++m_nextRequest;
    QPointer<SnapshotManager> self(this);
    // The work item holds its own copy of the folder, so it never reaches into a manager that is gone.
    QThreadPool::globalInstance()->start([self, folder = m_snapshotsDir, image, uuid, screen, request] {
        QUrl url;
        try {
            url = writeSnapshot(folder, image);
        } catch (const std::exception& error) {
            tovrani::logWarn(QStringLiteral("Failed to save snapshot: ") + AgentText::describe(error));
            return;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, url, uuid, screen, request] {
                if (!self) {
                    QFile::remove(url.toLocalFile());
                    return;
                }
                // A newer frame of this screen already went up: this one is stale.
                if (self->m_latestApplied.count(uuid) && self->m_latestApplied[uuid] > request) {
                    QFile::remove(url.toLocalFile());
                    return;
                }
                self->m_latestApplied[uuid] = request;
                self->applyWallpaper(url, screen);
                auto& files = self->m_files[uuid];
                files.push_back(url.toLocalFile());
                while (files.size() > keptFilesPerScreen) {
                    QFile::remove(files.front());
                    files.pop_front();
                }
            },
            Qt::QueuedConnection);
    });
}

QUrl SnapshotManager::saveSnapshot(const QImage& image, const QUuid&) const
{
    return writeSnapshot(m_snapshotsDir, image);
}

QUrl SnapshotManager::writeSnapshot(const std::optional<QString>& snapshotsDir, const QImage& image)
{
    if (!snapshotsDir)
        throw tovrani::SimpleError::error(QStringLiteral("Snapshot directory not initialized"));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG") || data.isEmpty())
        throw tovrani::SimpleError::error(QStringLiteral("Failed to convert CGImage to PNG data"));
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");
    const QString path = QDir(*snapshotsDir).filePath(name);
    platform::writeFileAtomically(path, data);
    tovrani::logInfo(QStringLiteral("Saved snapshot ") + name);
    return QUrl::fromLocalFile(path);
}

void SnapshotManager::applyWallpaper(const QUrl& url, const platform::ScreenRef& screen)
{
    tovrani::logInfo(QStringLiteral("Setting Desktop Picture to ") + url.toString() + QStringLiteral(" for ") + screen->name());
    try {
        if (m_desktopPicture)
            m_desktopPicture->setDesktopImage(url, platform::DesktopScreen::from(*screen));
        Q_EMIT wallpaperApplied(url, screen->uuid().value_or(QUuid()));
    } catch (const std::exception& error) {
        tovrani::logWarn(QStringLiteral("Error setting desktop picture: ") + AgentText::describe(error));
    }
}

void DesktopPicture::setOnAllScreens(const QUrl& url, const QList<platform::ScreenRef>& screens, platform::DesktopPictureService& desktopPicture)
{
    for (const platform::ScreenRef& screen : screens) {
        tovrani::logInfo(QStringLiteral("Set desktop image for screen ") + screen->name());
        desktopPicture.setDesktopImage(url, platform::DesktopScreen::from(*screen));
    }
}

void DesktopPicture::setOnAllScreens(const QUrl& url)
{
    const QList<platform::ScreenRef> screens = platform::ScreenProvider::system().screens();
    if (screens.isEmpty())
        return;
    const auto desktopPicture = platform::DesktopPictureService::makeDefault();
    setOnAllScreens(url, screens, *desktopPicture);
}

} // namespace lumaveil
