#pragma once

#include "TovraniFoundation/Concurrency/Clock.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QUrl>

#include <functional>
#include <memory>

namespace lumaveil {

// Watches files and folders for changes other processes make and calls `onChange` once per burst,
// `debounceInterval` after its last event. A missing path is watched through its nearest existing
// parent folder; after every burst all watches are opened again, so a file that was deleted or replaced
// is watched again at its path. All state lives on the monitor's own thread; `onChange` runs on the
// thread of `callbackContext`.
class WallpaperFileMonitor {
public:
    static constexpr const char* queueLabel = "com.tovrani.lumaveil.wallpaper-file-monitor";

    WallpaperFileMonitor(QObject* callbackContext, tovrani::Milliseconds debounceInterval, std::function<void()> onChange,
        tovrani::Clock& clock = tovrani::Clock::system());
    ~WallpaperFileMonitor();
    WallpaperFileMonitor(const WallpaperFileMonitor&) = delete;
    WallpaperFileMonitor& operator=(const WallpaperFileMonitor&) = delete;

    // Replaces whatever was watched by `urls`; drops a pending callback of the previous list. Waits for
    // the monitor's thread, or runs at once when called on it.
    void startMonitoring(const QList<QUrl>& urls);
    void stopMonitoring();

    // The paths watched right now, in ascending order.
    QStringList watchedPaths() const;
    // Handles every event the kernel has queued so far (and anything posted to the monitor before),
    // then returns. Lets tests on a fake clock know that the events of their writes were seen.
    void drainEventsForTesting();

private:
    class Worker;

    void runOnQueue(const std::function<void()>& work) const;

    QThread m_thread;
    std::shared_ptr<Worker> m_worker;
};

} // namespace lumaveil
