/*
 * Turns inotify events on the requested paths and their folders into one debounced callback on
 * another object's thread. The public methods pass their work to a worker on the monitor's own
 * thread and wait for it, so the watches, timers and pending events are handled in one place. An
 * event is recorded under the name of the watched path and restarts two timers: one posts the
 * callback, the other installs the watches again from the requested list. Shutting down must run
 * on that thread while its event loop is still alive.
 */
#include "LumaveilKit/Wallpaper/WallpaperFileMonitor.h"

#include "TovraniFoundation/AppLogger.h"

#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>

#include <map>
#include <set>

#include <cerrno>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace lumaveil {

namespace {

constexpr uint32_t watchMask =
    IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_MOVED_FROM | IN_MOVED_TO;

// Event names in the order they are tested. A folder's entries changing counts as a write of the folder.
QStringList eventNames(uint32_t mask)
{
    QStringList names;
    if (mask & (IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO))
        names << QStringLiteral("write");
    if (mask & IN_DELETE_SELF)
        names << QStringLiteral("delete");
    if (mask & IN_MOVE_SELF)
        names << QStringLiteral("rename");
    if (mask & IN_ATTRIB)
        names << QStringLiteral("attrib");
    // The kernel reports an unmount unasked, so the flag is not part of watchMask.
    if (mask & IN_UNMOUNT)
        names << QStringLiteral("revoke");
    // A queue overflow fits none of the tests and ends up here, so the list is never empty.
    if (names.isEmpty())
        names << QStringLiteral("unknown");
    return names;
}

// Makes paths comparable as text: "/a//b/../c" becomes "/a/c". Symbolic links are not resolved.
QString standardized(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString parentOf(const QString& path)
{
    return standardized(QFileInfo(path).path());
}

// Climbs from the path's folder until one exists: for "/a/b/c/f" with only "/a" present it tries
// "/a/b/c" and "/a/b", then returns "/a". The root folder counts as no result, so a missing path
// never leads to a watch on "/".
std::optional<QString> nearestExistingParent(const QString& path)
{
    QString candidate = parentOf(path);
    if (candidate == QLatin1String("/"))
        return std::nullopt;
    for (;;) {
        const QFileInfo info(candidate);
        if (info.exists() && info.isDir())
            return candidate;
        const QString parent = parentOf(candidate);
        if (parent == candidate || parent == QLatin1String("/"))
            return std::nullopt;
        candidate = parent;
    }
}

QStringList watchCandidates(const QStringList& paths)
{
    std::set<QString> candidates;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.exists()) {
            candidates.insert(path);
            // A file is watched along with its folder, because a replacement by rename shows up in
            // the folder. The set keeps a folder shared by two files from being listed twice.
            if (!info.isDir())
                candidates.insert(parentOf(path));
            continue;
        }
        if (const auto parent = nearestExistingParent(path)) {
            candidates.insert(*parent);
            tovrani::logInfo(QStringLiteral("Wallpaper monitor using existing parent for missing path ") + path + QStringLiteral(": ") + *parent);
        } else {
            tovrani::logInfo(QStringLiteral("Wallpaper monitor skipping missing path with no existing parent: ") + path);
        }
    }
    return QStringList(candidates.begin(), candidates.end());
}

} // namespace

// Holds the inotify descriptor and the monitoring state. Apart from construction and destruction,
// its methods run on the monitor's thread.
class WallpaperFileMonitor::Worker : public QObject {
public:
    Worker(QObject* callbackContext, tovrani::Milliseconds debounceInterval, std::function<void()> onChange, tovrani::Clock& clock)
        : m_callbackContext(callbackContext)
        , m_debounceInterval(debounceInterval)
        , m_onChange(std::move(onChange))
        , m_clock(clock)
        , m_alive(std::make_shared<std::atomic<bool>>(true))
    {
    }

    ~Worker() override
    {
        m_alive->store(false);
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // On the monitor's thread.
    void open(const std::weak_ptr<Worker>& self)
    {
        m_self = self;
        // Non-blocking, because readEvents reads until nothing is left and a blocking read would
        // hold up the thread there. If this fails, m_fd stays -1 and installWatches watches
        // nothing.
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd < 0) {
            tovrani::logError(QStringLiteral("Wallpaper monitor could not start inotify: ") + QString::fromLocal8Bit(strerror(errno)));
            return;
        }
        // Created here and not in the constructor, since a socket notifier must belong to the
        // thread whose event loop serves it.
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        QObject::connect(m_notifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
    }

    void start(const QStringList& paths)
    {
        m_requestedPaths = paths;
        cancelTimers();
        m_pendingEvents.clear();
        installWatches(paths);
    }

    void stop()
    {
        m_requestedPaths.clear();
        cancelTimers();
        m_pendingEvents.clear();
        removeWatches();
    }

    void shutDown()
    {
        stop();
        // A callback already posted to the context's thread checks this flag before it calls
        // onChange.
        m_alive->store(false);
        delete m_notifier;
        m_notifier = nullptr;
    }

    QStringList watchedPaths() const
    {
        QStringList paths;
        for (const auto& [descriptor, path] : m_watches)
            paths << path;
        paths.sort();
        return paths;
    }

    void readEvents()
    {
        if (m_fd < 0)
            return;
        // The alignment is needed for the cast below. The kernel hands out whole events only, so
        // the walk never meets a split one; each takes its fixed header plus len bytes of padded
        // name.
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            const ssize_t length = ::read(m_fd, buffer, sizeof(buffer));
            if (length <= 0)
                return;
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                offset += ssize_t(sizeof(inotify_event) + event->len);
                handleEvent(*event);
            }
        }
    }

private:
    void handleEvent(const inotify_event& event)
    {
        QString key;
        // On overflow events were lost and no watch is named, so the burst is recorded under "*"
        // and still leads to a callback and a rearm.
        if (event.mask & IN_Q_OVERFLOW) {
            key = QStringLiteral("*");
        } else {
            // The end of a watch we removed ourselves, or of one on a path that went away.
            if (event.mask & IN_IGNORED)
                return;
            // Events queued before their watch was removed no longer have an entry and are
            // dropped.
            const auto found = m_watches.find(event.wd);
            if (found == m_watches.end())
                return;
            // Events are grouped by the watched path's own last name, not by the entry that
            // changed: a new file in "/a/b" is recorded as b=write.
            key = QFileInfo(found->second).fileName();
            if (key.isEmpty())
                key = found->second;
        }
        for (const QString& name : eventNames(event.mask & ~(IN_ISDIR | IN_IGNORED)))
            m_pendingEvents[key].insert(name);
        // Each event restarts both timers: with an interval of 500 ms and events at 0, 200 and 400
        // ms, they run out at 900 ms.
        scheduleDebouncedCallback();
        scheduleRearm();
    }

    // Runs `work` on the monitor's thread when a timer fires, if the monitor is still there.
    tovrani::TimerHandle scheduleOnQueue(void (Worker::*work)())
    {
        // The timer holds only a weak pointer, so a pending timer does not keep the worker alive.
        // The posted call locks it again because the worker may go between the two steps.
        std::weak_ptr<Worker> weak = m_self;
        return m_clock.schedule(m_debounceInterval, [weak, work] {
            if (auto worker = weak.lock())
                QMetaObject::invokeMethod(
                    worker.get(),
                    [weak, work] {
                        if (auto w = weak.lock())
                            (w.get()->*work)();
                    },
                    Qt::QueuedConnection);
        });
    }

    void scheduleDebouncedCallback()
    {
        m_debounce.cancel();
        m_debounce = scheduleOnQueue(&Worker::fireCallback);
    }

    void scheduleRearm()
    {
        m_rearm.cancel();
        m_rearm = scheduleOnQueue(&Worker::rearm);
    }

    void fireCallback()
    {
        m_debounce = {};
        QStringList parts;
        for (const auto& [key, names] : m_pendingEvents)
            parts << key + QLatin1Char('=') + QStringList(names.begin(), names.end()).join(QLatin1Char('+'));
        m_pendingEvents.clear();
        tovrani::logInfo(
            QStringLiteral("Wallpaper monitor observed changes: ") + (parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "))));
        if (!m_callbackContext)
            return;
        // Copied so that the posted call touches no member: the worker may be gone when it runs.
        auto onChange = m_onChange;
        auto alive = m_alive;
        QMetaObject::invokeMethod(
            m_callbackContext,
            [onChange, alive] {
                if (alive->load())
                    onChange();
            },
            Qt::QueuedConnection);
    }

    void rearm()
    {
        m_rearm = {};
        // The candidates are worked out afresh, so a missing file first watched through a parent
        // folder is watched itself once it exists.
        if (!m_requestedPaths.isEmpty())
            installWatches(m_requestedPaths);
    }

    void cancelTimers()
    {
        m_debounce.cancel();
        m_rearm.cancel();
        m_debounce = {};
        m_rearm = {};
    }

    void removeWatches()
    {
        // For a deleted file the kernel has already dropped the watch; the failing call is
        // ignored.
        for (const auto& [descriptor, path] : m_watches)
            inotify_rm_watch(m_fd, descriptor);
        m_watches.clear();
    }

    void installWatches(const QStringList& paths)
    {
        removeWatches();
        if (m_fd < 0)
            return;
        for (const QString& path : watchCandidates(paths)) {
            const int descriptor = inotify_add_watch(m_fd, QFile::encodeName(path).constData(), watchMask);
            if (descriptor < 0) {
                tovrani::logWarn(QStringLiteral("Wallpaper monitor could not open path: ") + path);
                continue;
            }
            // Paths leading to the same file, for example through a symbolic link, share one
            // descriptor; the later path then replaces the earlier one here.
            m_watches[descriptor] = path;
            tovrani::logInfo(QStringLiteral("Wallpaper monitor watching: ") + path);
        }
    }

    QPointer<QObject> m_callbackContext;
    tovrani::Milliseconds m_debounceInterval;
    std::function<void()> m_onChange;
    tovrani::Clock& m_clock;
    std::shared_ptr<std::atomic<bool>> m_alive;
    std::weak_ptr<Worker> m_self;
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    // The paths as requested, not as watched; empty after a stop, which makes rearm do nothing.
    QStringList m_requestedPaths;
    std::map<int, QString> m_watches;
    std::map<QString, std::set<QString>> m_pendingEvents;
    tovrani::TimerHandle m_debounce;
    tovrani::TimerHandle m_rearm;
};

WallpaperFileMonitor::WallpaperFileMonitor(
    QObject* callbackContext, tovrani::Milliseconds debounceInterval, std::function<void()> onChange, tovrani::Clock& clock)
    : m_worker(std::make_shared<Worker>(callbackContext, debounceInterval, std::move(onChange), clock))
{
    m_thread.setObjectName(QString::fromLatin1(queueLabel));
    m_worker->moveToThread(&m_thread);
    m_thread.start();
    std::weak_ptr<Worker> weak = m_worker;
    runOnQueue([this, weak] { m_worker->open(weak); });
}

WallpaperFileMonitor::~WallpaperFileMonitor()
{
    // Must come first: it needs the running event loop, and the notifier has to be deleted on its
    // own thread. The worker is released only after the thread has ended.
    runOnQueue([this] { m_worker->shutDown(); });
    m_thread.quit();
    m_thread.wait();
    m_worker.reset();
}

void WallpaperFileMonitor::runOnQueue(const std::function<void()>& work) const
{
    // A blocking call to the current thread would deadlock, so work already on it runs directly.
    // Because the other branch waits, the work may refer to the caller's locals, as watchedPaths
    // does.
    if (QThread::currentThread() == &m_thread)
        work();
    else
        QMetaObject::invokeMethod(m_worker.get(), work, Qt::BlockingQueuedConnection);
}

void WallpaperFileMonitor::startMonitoring(const QList<QUrl>& urls)
{
    QStringList paths;
    std::set<QString> seen;
    for (const QUrl& url : urls) {
        // Duplicates are looked for after cleaning, so "/a/c" and "/a/b/../c" count once.
        const QString path = standardized(url.toLocalFile());
        if (seen.insert(path).second)
            paths << path;
    }
    paths.sort();
    runOnQueue([this, paths] { m_worker->start(paths); });
}

void WallpaperFileMonitor::stopMonitoring()
{
    runOnQueue([this] { m_worker->stop(); });
}

QStringList WallpaperFileMonitor::watchedPaths() const
{
    QStringList paths;
    runOnQueue([this, &paths] { paths = m_worker->watchedPaths(); });
    return paths;
}

void WallpaperFileMonitor::drainEventsForTesting()
{
    runOnQueue([this] { m_worker->readEvents(); });
}

} // namespace lumaveil
