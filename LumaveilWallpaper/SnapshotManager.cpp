/*
 * Writes frames as PNG files and sets them, or a given image, as desktop pictures. A snapshot is
 * encoded on the global thread pool, returns to the application's thread for bookkeeping, and is
 * then set by a worker with a single thread. Request numbers let a late, older frame be dropped at
 * either of the last two stages. Success is reported through wallpaperApplied; failures past the
 * first checks are only logged. DesktopPicture is a direct route that sets the image on the
 * caller's thread, outside this queue.
 */
#include "LumaveilWallpaper/SnapshotManager.h"

#include "LumaveilWallpaper/AgentText.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Screens/ScreenProvider.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/OffMain.h"
#include "TovraniFoundation/FileURL.h"
#include "TovraniFoundation/SimpleError.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QThreadPool>

#include <mutex>

namespace lumaveil {

namespace {

// Chooses the desktop (which runs its tools) on the first picture, on the thread that sets it.
class LazyDesktopPicture final : public platform::DesktopPictureService {
public:
    void setDesktopImage(const QUrl& imageFile, const platform::DesktopScreen& screen) override
    {
        // If makeDefault throws, m_service stays empty and the next picture tries again.
        if (!m_service)
            m_service = makeDefault();
        m_service->setDesktopImage(imageFile, screen);
    }

private:
    std::unique_ptr<platform::DesktopPictureService> m_service;
};

} // namespace

// The service is used only on the worker's one thread.
struct SnapshotManager::DesktopWorker {
    std::unique_ptr<platform::DesktopPictureService> service;
    QThreadPool thread;
    // Guards newest, which the application's thread writes and the worker's thread reads.
    std::mutex mutex;
    std::map<QUuid, quint64> newest;
    // Only on the worker's thread.
    std::optional<QString> lastFailure;

    explicit DesktopWorker(std::unique_ptr<platform::DesktopPictureService> desktopPicture) : service(std::move(desktopPicture))
    {
        // One thread makes pictures go up in the order they were queued and lets the service do
        // without a lock.
        thread.setMaxThreadCount(1);
    }
    void noteNewest(const QUuid& uuid, quint64 request)
    {
        const std::lock_guard lock(mutex);
        newest[uuid] = request;
    }
    bool overtaken(const QUuid& uuid, quint64 request)
    {
        const std::lock_guard lock(mutex);
        // Only a higher number overtakes: with 6 noted, request 4 is overtaken and 6 itself is
        // not. An unknown screen gets an entry of 0, which overtakes nothing.
        return newest[uuid] > request;
    }
};

SnapshotManager::SnapshotManager(
    std::optional<QString> snapshotsDir, std::unique_ptr<platform::DesktopPictureService> desktopPicture, QObject* parent)
    : QObject(parent)
    , m_snapshotsDir(std::move(snapshotsDir))
    , m_desktop(std::make_shared<DesktopWorker>(std::move(desktopPicture)))
{
}

SnapshotManager::~SnapshotManager()
{
    // Blocks until the pictures already queued have been set or dropped.
    m_desktop->thread.waitForDone();
}

SnapshotManager& SnapshotManager::shared()
{
    // Never destroyed: quitting does not wait for a desktop tool.
    static SnapshotManager* instance = new SnapshotManager(setupSnapshotsDirectory(), std::make_unique<LazyDesktopPicture>());
    return *instance;
}

// Without a folder the manager still works for applyWallpaper, while each snapshot fails in
// writeSnapshot. Failing to empty the folder is milder: it is used as it is. Leftovers from an
// earlier run have to go here, since m_files knows only files of this run.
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
    // Thrown to the caller before any work is queued; errors in encoding or writing come later and
    // only reach the log.
    if (!screen->uuid())
        throw tovrani::SimpleError::error(QStringLiteral("Screen ") + screen->name() + QStringLiteral(" missing id"));
    const QUuid uuid = *screen->uuid();
    // Numbered in call order, because pool jobs can finish in another: if request 2 is written
    // before request 1, then 1 arrives to find 2 applied, and its file is deleted.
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
        // Brings the result to the application's thread, where m_latestApplied and m_files are
        // used without a lock.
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
                // Noted before the picture is queued, so older requests still waiting on the
                // worker are skipped instead of being shown briefly.
                self->m_desktop->noteNewest(uuid, request);
                self->setDesktopPicture(url, screen, request);
                auto& files = self->m_files[uuid];
                files.push_back(url.toLocalFile());
                // Files are appended as they are applied, so the front is the oldest and the
                // picture just queued is at the back.
                while (files.size() > keptFilesPerScreen) {
                    QFile::remove(files.front());
                    files.pop_front();
                }
            },
            Qt::QueuedConnection);
    });
}

// Encodes and writes on the calling thread and throws on failure. The file is not entered in
// m_files, so the limit per screen does not remove it.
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
    // Encoding in memory first means a null image or a failed conversion throws before any file
    // exists.
    if (image.isNull() || !image.save(&buffer, "PNG") || data.isEmpty())
        throw tovrani::SimpleError::error(QStringLiteral("Failed to convert CGImage to PNG data"));
    // A fresh name for each picture keeps the deletion of a stale frame from hitting the file on
    // display.
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");
    const QString path = QDir(*snapshotsDir).filePath(name);
    platform::writeFileAtomically(path, data);
    tovrani::logInfo(QStringLiteral("Saved snapshot ") + name);
    return QUrl::fromLocalFile(path);
}

void SnapshotManager::applyWallpaper(const QUrl& url, const platform::ScreenRef& screen)
{
    // Request 0 stands for no number: such a picture is never dropped as overtaken and leaves the
    // newest number alone. A snapshot queued after it still replaces it.
    setDesktopPicture(url, screen, 0);
}

void SnapshotManager::setDesktopPicture(const QUrl& url, const platform::ScreenRef& screen, quint64 request)
{
    tovrani::logInfo(QStringLiteral("Setting Desktop Picture to ") + url.toString() + QStringLiteral(" for ") + screen->name());
    const QUuid uuid = screen->uuid().value_or(QUuid());
    // Copied out of the screen here, so the worker's job does not need the screen object.
    const platform::DesktopScreen target = platform::DesktopScreen::from(*screen);
    QPointer<SnapshotManager> self(this);
    tovrani::detail::UnwaitedGate::shared().openFor(QCoreApplication::instance());
    // The worker holds itself: a manager destroyed meanwhile waits for it, the shared one never goes.
    m_desktop->thread.start([worker = m_desktop, self, url, uuid, target, request] {
        if (request != 0 && worker->overtaken(uuid, request))
            return;
        std::optional<QString> failure;
        try {
            // No service counts as success: failure stays empty and wallpaperApplied is still
            // emitted.
            if (worker->service)
                worker->service->setDesktopImage(url, target);
        } catch (const std::exception& error) {
            failure = AgentText::describe(error);
        }
        // The same refusal again is no new state: a warning when it begins, then info lines.
        const bool repeated = failure && failure == worker->lastFailure;
        // Success stores an empty value, so the same error warns anew afterwards: refused,
        // refused, set, refused logs a warning, an info line, nothing, a warning. The memory is
        // shared by all screens.
        worker->lastFailure = failure;
        if (failure) {
            const QString message = QStringLiteral("Error setting desktop picture: ") + *failure;
            if (repeated)
                tovrani::logInfo(message);
            else
                tovrani::logWarn(message);
            return;
        }
        tovrani::detail::UnwaitedGate::shared().post([self, url, uuid] {
            if (self)
                Q_EMIT self->wallpaperApplied(url, uuid);
        });
    });
}

void DesktopPicture::setOnAllScreens(const QUrl& url, const QList<platform::ScreenRef>& screens, platform::DesktopPictureService& desktopPicture)
{
    // Runs in the caller's thread. An exception for one screen reaches the caller and leaves the
    // remaining screens unset.
    for (const platform::ScreenRef& screen : screens) {
        tovrani::logInfo(QStringLiteral("Set desktop image for screen ") + screen->name());
        desktopPicture.setDesktopImage(url, platform::DesktopScreen::from(*screen));
    }
}

void DesktopPicture::setOnAllScreens(const QUrl& url)
{
    const QList<platform::ScreenRef> screens = platform::ScreenProvider::system().screens();
    // Returns before makeDefault, so no desktop service is created when there is no screen to set.
    if (screens.isEmpty())
        return;
    const auto desktopPicture = platform::DesktopPictureService::makeDefault();
    setOnAllScreens(url, screens, *desktopPicture);
}

} // namespace lumaveil
