#include "TovraniCore/System/AppObserver.h"

#include "Platform/System/InstalledProgram.h"
#include "Platform/System/ProcessExitWatcher.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/MainThread.h"

#include <QFileInfo>
#include <QThreadPool>

#include <atomic>
#include <mutex>

namespace tovrani {

namespace {

using Matched = std::map<int, platform::RunningProcess>;

std::optional<BundleInfo> bundleInfo(const std::optional<platform::InstalledProgram>& program)
{
    if (!program)
        return std::nullopt;
    return BundleInfo(program->identifier, program->version, program->build);
}

AppObserver::Clients clientRecords(const Matched& matched, const std::optional<BundleInfo>& info)
{
    AppObserver::Clients clients;
    for (const auto& [pid, process] : matched)
        clients.emplace(pid, AppObserver::Client{process, info});
    return clients;
}

} // namespace

// What the scans share with the thread that runs them. One scan runs at a time.
struct AppObserver::ScanState {
    QString identifier;
    QString root;
    QString procPath;
    std::atomic<bool> isScanning = false;
    // Read and written on the main thread only; cleared when the observer goes.
    AppObserver* owner = nullptr;
    // Touched only by the scan that runs.
    std::optional<Matched> lastMatched;
    QString executablePath;
    std::optional<QDateTime> bundleFileModified;
    qint64 bundleFileSize = -1;

    // The executable the installation names. The file is read again only when it changed; while it is
    // unreadable the last executable it named stays.
    QString installedExecutable()
    {
        const QFileInfo file(platform::bundleFilePath(root, identifier));
        const std::optional<QDateTime> modified = file.exists() ? std::optional(file.lastModified()) : std::nullopt;
        if (modified != bundleFileModified || file.size() != bundleFileSize) {
            bundleFileModified = modified;
            bundleFileSize = file.size();
            if (const auto program = platform::readInstalledProgram(root, identifier)) {
                const QString canonical = QFileInfo(program->executablePath).canonicalFilePath();
                executablePath = canonical.isEmpty() ? program->executablePath : canonical;
            }
        }
        return executablePath;
    }

    Matched matchingApplications()
    {
        Matched matched;
        for (const platform::RunningProcess& process : platform::processesRunning(installedExecutable(), procPath))
            matched.insert_or_assign(process.processIdentifier, process);
        return matched;
    }

    // Read from disk every time; nothing is cached between runs.
    std::optional<BundleInfo> readBundleInfo() const { return bundleInfo(platform::readInstalledProgram(root, identifier)); }
};

AppObserver::AppObserver(QString bundleIdentifier, QObject* parent) : AppObserver(std::move(bundleIdentifier), Options{}, parent) {}

AppObserver::AppObserver(QString bundleIdentifier, Options options, QObject* parent)
    : QObject(parent)
    , m_bundleIdentifier(std::move(bundleIdentifier))
    , m_options(std::move(options))
    , m_clock(Clock::system())
    , m_scan(std::make_shared<ScanState>())
{
    if (m_options.installRoot.isEmpty())
        m_options.installRoot = platform::currentInstallRoot();
    m_scan->identifier = m_bundleIdentifier;
    m_scan->root = m_options.installRoot;
    m_scan->procPath = m_options.procPath;
    m_scan->owner = this;
    logInfo(QStringLiteral("Starting AppObserver for ") + m_bundleIdentifier + QLatin1Char('.'));
    QPointer<AppObserver> self(this);
    runOnMain([self] {
        if (!self)
            return;
        self->initialScan();
        self->observeRunningApplications();
    });
}

AppObserver::~AppObserver()
{
    m_timer.cancel();
    m_scan->owner = nullptr;
}

QString AppObserver::versionText(const std::optional<BundleInfo>& info)
{
    return info ? info->versionString() : QStringLiteral("Unknown");
}

void AppObserver::initialScan()
{
    // The scan state is not shared with a worker yet.
    Clients found = clientRecords(m_scan->matchingApplications(), m_scan->readBundleInfo());
    const size_t count = found.size();
    clients = std::move(found);
    logInfo(QStringLiteral("Initial client scan complete: Found %1 clients.").arg(count));
}

void AppObserver::observeRunningApplications()
{
    scheduleScan();
}

// One scan per interval, off the main thread; a scan still running when the next one is due makes
// that one wait for the interval after.
void AppObserver::scheduleScan()
{
    QPointer<AppObserver> self(this);
    m_timer = m_clock.schedule(m_options.scanInterval, [self] {
        if (!self)
            return;
        self->scheduleScan();
        const std::shared_ptr<ScanState> scan = self->m_scan;
        if (scan->isScanning.exchange(true))
            return;
        QThreadPool::globalInstance()->start([scan] {
            Matched matched = scan->matchingApplications();
            // Other programs' launches and exits give the same result: no bundle reading, no update.
            if (scan->lastMatched && *scan->lastMatched == matched) {
                scan->isScanning = false;
                return;
            }
            scan->lastMatched = matched;
            Clients records = clientRecords(matched, scan->readBundleInfo());
            scan->isScanning = false;
            runOnMain([scan, records = std::move(records)]() mutable {
                if (scan->owner)
                    scan->owner->updateClients(std::move(records));
            });
        });
    });
}

void AppObserver::updateClients(Clients newClients)
{
    const Clients& current = clients.value();
    for (const auto& [pid, record] : current) {
        if (newClients.contains(pid))
            continue;
        m_terminationWatchers.erase(pid);
        logInfo(QStringLiteral("Client (PID: %1, version %2) no longer running").arg(pid).arg(versionText(record.info)));
    }
    for (const auto& [pid, record] : newClients) {
        if (current.contains(pid))
            continue;
        observeTermination(record.application, pid, record.info);
        logInfo(QStringLiteral("Client (PID: %1, version %2) started").arg(pid).arg(versionText(record.info)));
    }
    clients = std::move(newClients);
}

void AppObserver::observeTermination(const platform::RunningProcess& application, int pid, std::optional<BundleInfo> bundleInfo)
{
    auto watcher = std::make_unique<platform::ProcessExitWatcher>(application);
    connect(watcher.get(), &platform::ProcessExitWatcher::exited, this, [this, pid, bundleInfo] {
        // Deleting the watcher inside its own signal is left to the next turn.
        if (auto it = m_terminationWatchers.find(pid); it != m_terminationWatchers.end()) {
            it->second.release()->deleteLater();
            m_terminationWatchers.erase(it);
        }
        Clients remaining = clients.value();
        remaining.erase(pid);
        clients = std::move(remaining);
        logInfo(QStringLiteral("Client (PID: %1, version %2) terminated").arg(pid).arg(versionText(bundleInfo)));
    });
    m_terminationWatchers.insert_or_assign(pid, std::move(watcher));
}

} // namespace tovrani
