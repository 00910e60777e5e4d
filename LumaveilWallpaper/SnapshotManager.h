#pragma once

#include "Platform/Screens/Screen.h"
#include "Platform/DesktopPicture/DesktopPicture.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <deque>
#include <map>
#include <memory>
#include <optional>

namespace lumaveil {

// Turns captured frames into PNG files in the agent's "Snapshots" folder and makes each the desktop
// picture of its screen. The folder is emptied when the manager is made; afterwards at most the last two
// files of each screen are kept, and a frame whose save finishes after a newer one of the same screen is
// dropped. Main thread; encoding runs on a worker thread, and the desktop's own tools run one picture at
// a time on a thread of their own (a picture overtaken by a newer one of its screen is not set).
class SnapshotManager : public QObject {
    Q_OBJECT

public:
    static constexpr size_t keptFilesPerScreen = 2;

    // `snapshotsDir` none: every save fails with "Snapshot directory not initialized".
    SnapshotManager(std::optional<QString> snapshotsDir, std::unique_ptr<platform::DesktopPictureService> desktopPicture, QObject* parent = nullptr);
    // Waits for the picture being set, if any.
    ~SnapshotManager() override;

    static SnapshotManager& shared();
    // Makes and empties the folder; none (logged) when it cannot be made.
    static std::optional<QString> setupSnapshotsDirectory();

    const std::optional<QString>& snapshotsDir() const { return m_snapshotsDir; }

    // Schedules the save and the desktop picture; throws only when the screen has no display UUID.
    void applySnapshot(const QImage& image, const platform::ScreenRef& screen);
    // Encodes and writes one new file; returns its URL. Any thread.
    QUrl saveSnapshot(const QImage& image, const QUuid& screenUUID) const;
    void applyWallpaper(const QUrl& url, const platform::ScreenRef& screen);

Q_SIGNALS:
    void wallpaperApplied(const QUrl& url, const QUuid& screenUUID);

private:
    static QUrl writeSnapshot(const std::optional<QString>& snapshotsDir, const QImage& image);
    // On the desktop worker; request 0 is never overtaken.
    void setDesktopPicture(const QUrl& url, const platform::ScreenRef& screen, quint64 request);

    struct DesktopWorker;

    std::optional<QString> m_snapshotsDir;
    std::shared_ptr<DesktopWorker> m_desktop;
    std::map<QUuid, quint64> m_latestApplied;
    std::map<QUuid, std::deque<QString>> m_files;
    quint64 m_nextRequest = 0;
};

// One picture for every screen at once.
namespace DesktopPicture {

// Screen by screen in the given order; the first refusal is thrown and the screens after it keep their
// pictures. No screens: nothing happens.
void setOnAllScreens(const QUrl& url, const QList<platform::ScreenRef>& screens, platform::DesktopPictureService& desktopPicture);
// The system's screens and desktop.
void setOnAllScreens(const QUrl& url);

} // namespace DesktopPicture

} // namespace lumaveil
