/*
 * Registers a daemon with the platform's service manager and derives one status from the service's
 * answer plus a ping through the client. create() publishes the shared client and manager, then
 * queues a first check on the main thread, which starts an install when the registration looks
 * broken. Concurrent reinstall() calls wait on one InstallRun, which runInstall() takes through
 * unregistering, a pause, registering and a status update before it wakes them. The coroutines
 * that touch the manager's state hold a shared_ptr to it, so it must be owned by one before
 * start() is called.
 */
#include "LumaveilKit/Daemon/DaemonManager.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/MainThread.h"

#include <mutex>

namespace lumaveil {

namespace {

// Guards only the sharedManager pointer, not the state of the manager it points to.
std::mutex sharedMutex;
std::shared_ptr<DaemonManager> sharedManager;

// The states in which the first check reinstalls and an install unregisters first.
// requiresApproval is not among them, so a reinstall() in that state goes straight to registering.
bool needsRecovery(DaemonStatus status)
{
    return status == DaemonStatus::notRegistered || status == DaemonStatus::insecure || status == DaemonStatus::notFound;
}

QString describe(const std::exception& error)
{
    if (const auto* known = dynamic_cast<const tovrani::Error*>(&error))
        return known->localizedDescription();
    return QString::fromUtf8(error.what());
}

// The process-wide client; a cleared one fails the call instead of crashing it.
std::shared_ptr<DaemonClient> sharedClient()
{
    auto client = DaemonClient::shared();
    if (!client)
        throw tovrani::Error(QStringLiteral("No daemon client"));
    return client;
}

} // namespace

QString daemonStatusRawValue(DaemonStatus status)
{
    switch (status) {
    case DaemonStatus::loading: return QStringLiteral("loading");
    case DaemonStatus::notRegistered: return QStringLiteral("notRegistered");
    case DaemonStatus::insecure: return QStringLiteral("insecure");
    case DaemonStatus::requiresApproval: return QStringLiteral("requiresApproval");
    case DaemonStatus::notFound: return QStringLiteral("notFound");
    case DaemonStatus::connected: return QStringLiteral("connected");
    }
    // Reached only by a value outside the enumerators, which gives a null string.
    return {};
}

std::optional<DaemonStatus> daemonStatusFromRawValue(const QString& rawValue)
{
    // Compares against daemonStatusRawValue() so that the spellings live in one place. A new
    // status must be added to this list too, or its string will not parse back. The match is
    // exact: "Connected" gives nullopt.
    for (DaemonStatus status : {DaemonStatus::loading, DaemonStatus::notRegistered, DaemonStatus::insecure, DaemonStatus::requiresApproval,
             DaemonStatus::notFound, DaemonStatus::connected}) {
        if (daemonStatusRawValue(status) == rawValue)
            return status;
    }
    return std::nullopt;
}

DaemonInstallError::DaemonInstallError(DaemonStatus status, std::optional<QString> registrationError)
    : m_status(status)
    , m_registrationError(std::move(registrationError))
{
    QString text = QStringLiteral("Daemon installation failed. Final status: ") + daemonStatusRawValue(status);
    // A status of notFound without a registration error gives the first line only; with one, the
    // error follows on a second line.
    if (m_registrationError)
        text += QStringLiteral("\nRegistration error: ") + *m_registrationError;
    setDescription(text);
}

DaemonManager::DaemonManager(QString daemonIdentifier, std::shared_ptr<platform::ServiceRegistration> service, tovrani::Clock& clock)
    : m_daemonIdentifier(std::move(daemonIdentifier))
    , m_service(std::move(service))
    , m_clock(clock)
{
}

std::shared_ptr<DaemonManager> DaemonManager::create(std::optional<QString> daemonIdentifier, Dependencies dependencies)
{
    tovrani::registerLogEmoji(QStringLiteral("\U0001F4E1"));
    const QString identifier = daemonIdentifier.value_or(QString::fromLatin1(defaultDaemonIdentifier));
    auto service =
        dependencies.makeService ? dependencies.makeService(identifier) : std::make_shared<platform::SystemdServiceRegistration>(identifier);
    tovrani::Clock& clock = dependencies.clock ? *dependencies.clock : tovrani::Clock::system();
    // The constructor is private, so make_shared cannot reach it. The shared_ptr must exist before
    // start(), which calls shared_from_this().
    std::shared_ptr<DaemonManager> manager(new DaemonManager(identifier, std::move(service), clock));
    // Set before start(), because the first check pings through DaemonClient::shared().
    DaemonClient::setShared(dependencies.makeClient ? dependencies.makeClient(identifier) : std::make_shared<DaemonClient>(identifier));
    {
        std::lock_guard guard(sharedMutex);
        sharedManager = manager;
    }
    // Called after the lock is released, so code that runs from here can call shared() without
    // blocking on the same mutex.
    manager->start();
    return manager;
}

std::shared_ptr<DaemonManager> DaemonManager::shared()
{
    // The caller gets its own reference, which stays valid if a later create() replaces the
    // manager. It is null before the first create().
    std::lock_guard guard(sharedMutex);
    return sharedManager;
}

void DaemonManager::start()
{
    auto self = shared_from_this();
    // The captured reference keeps the manager alive until the queued check has run.
    tovrani::runOnMain([self] { tovrani::spawn(self->firstCheck(), QStringLiteral("Daemon first check")); });
}

tovrani::Task<> DaemonManager::firstCheck()
{
    auto self = shared_from_this();
    co_await self->updateStatus();
    if (needsRecovery(self->status())) {
        tovrani::logInfo(QStringLiteral("Daemon first status was ") + daemonStatusRawValue(self->status()) + QStringLiteral(", recovering..."));
        // The outcome is not awaited here: the install is spawned on its own and needs no waiter
        // to go on.
        auto ignored = self->reinstall();
        Q_UNUSED(ignored);
    }
}

// Only an enabled service needs the second step, the ping: enabled with an answer is connected,
// enabled without one is insecure. The other service states map directly.
tovrani::Task<> DaemonManager::updateStatus()
{
    auto self = shared_from_this();
    co_await tovrani::resumeOnMain();
    const platform::ServiceStatus serviceStatus = co_await self->m_service->status();
    // This starting value also stands for a service status that matches no case below.
    DaemonStatus next = DaemonStatus::notRegistered;
    switch (serviceStatus) {
    case platform::ServiceStatus::notRegistered: next = DaemonStatus::notRegistered; break;
    case platform::ServiceStatus::enabled:
        next = DaemonStatus::connected;
        try {
            co_await sharedClient()->ping();
        } catch (const std::exception&) {
            // Any standard exception ends here, a missing client included, so insecure means
            // "enabled but not answering", whatever the cause.
            next = DaemonStatus::insecure;
        }
        // Whatever thread the ping ended on, the status that follows from it is written on the
        // main thread.
        co_await tovrani::resumeOnMain();
        break;
    case platform::ServiceStatus::requiresApproval: next = DaemonStatus::requiresApproval; break;
    case platform::ServiceStatus::notFound: next = DaemonStatus::notFound; break;
    }
    self->m_status = next;
    // Polled while unconnected: each status is logged when it first shows.
    if (self->m_loggedStatus != next) {
        self->m_loggedStatus = next;
        tovrani::logInfo(QStringLiteral("Updated Daemon status: ") + daemonStatusRawValue(next));
    }
}

tovrani::Task<bool> DaemonManager::isConnected()
{
    auto self = shared_from_this();
    co_await self->updateStatus();
    co_return self->status() == DaemonStatus::connected;
}

namespace {

// Suspends a coroutine until an install run is finished. It works through two callbacks because
// InstallRun is private to DaemonManager and cannot be named here.
struct InstallAwaiter {
    std::function<bool()> isFinished;
    std::function<void(std::coroutine_handle<>)> addWaiter;
    bool await_ready() const { return isFinished(); }
    void await_suspend(std::coroutine_handle<> handle) const { addWaiter(handle); }
    void await_resume() const {}
};

} // namespace

tovrani::Task<> DaemonManager::awaitInstall(std::shared_ptr<InstallRun> run)
{
    // Both lambdas own the run, so it outlives the manager's own reference to it. If it has
    // already finished, nothing is added to the waiters and the coroutine goes straight on.
    InstallAwaiter awaiter{[run] { return run->finished; }, [run](std::coroutine_handle<> h) { run->waiters.push_back(h); }};
    co_await awaiter;
    // The failure stays in the run, so every waiter rethrows it, as does one that arrives after
    // the end.
    if (run->failure)
        std::rethrow_exception(run->failure);
}

// Not a coroutine itself: the install is joined or started at the call, not when the returned task
// is awaited. Two calls in a row therefore share one run.
tovrani::Task<> DaemonManager::reinstall()
{
    // The run may finish (and clear m_installRun) before spawn() returns: await our own reference.
    std::shared_ptr<InstallRun> run = m_installRun;
    if (!run) {
        run = m_installRun = std::make_shared<InstallRun>();
        tovrani::spawn(runInstall(run), QStringLiteral("Daemon install"));
    }
    return awaitInstall(run);
}

// Errors from unregistering and registering do not end the run. The status read afterwards decides
// whether it succeeded.
tovrani::Task<> DaemonManager::runInstall(std::shared_ptr<InstallRun> run)
{
    auto self = shared_from_this();
    co_await tovrani::resumeOnMain();
    tovrani::logInfo(QStringLiteral("Daemon reinstalling with status ") + daemonStatusRawValue(self->status()));
    if (needsRecovery(self->status())) {
        bool unregistered = false;
        try {
            co_await self->unregisterService();
            unregistered = true;
        } catch (const std::exception& error) {
            tovrani::logError(QStringLiteral("Unregistering daemon failed: ") + describe(error));
        }
        // The pause follows only a successful removal. If it is interrupted, registration still
        // goes ahead.
        if (unregistered) {
            try {
                auto settling = tovrani::sleep(self->m_clock, tovrani::Milliseconds(500));
                co_await std::move(settling);
            } catch (const std::exception& error) {
                tovrani::logWarn(QStringLiteral("The pause after unregistering was interrupted: ") + tovrani::AppLogger::errorText(error));
            }
        }
    }
    // Kept for the final error. If registering throws but the status then reads connected, the run
    // still counts as a success.
    std::optional<QString> registrationError;
    try {
        co_await self->registerService();
    } catch (const std::exception& error) {
        registrationError = describe(error);
        tovrani::logError(QStringLiteral("Registering daemon failed: ") + *registrationError);
    }
    co_await self->updateStatus();
    co_await tovrani::resumeOnMain();
    // Cleared before the waiters resume, so one that calls reinstall() again starts a new run
    // instead of joining this finished one.
    self->m_installRun.reset();
    const DaemonStatus final = self->status();
    // requiresApproval counts as success, since what remains is the approval and not the
    // installation.
    if (final != DaemonStatus::connected && final != DaemonStatus::requiresApproval)
        run->failure = std::make_exception_ptr(DaemonInstallError(final, registrationError));
    // The failure must be in place by now, because awaitInstall() reads it as soon as it resumes.
    run->finished = true;
    // The list is moved out first, so nothing a resumed coroutine does can change the vector being
    // walked.
    const auto waiters = std::exchange(run->waiters, {});
    for (auto waiter : waiters)
        waiter.resume();
}

tovrani::Task<> DaemonManager::registerService()
{
    auto self = shared_from_this();
    tovrani::logInfo(QStringLiteral("Registering daemon: ") + self->m_daemonIdentifier);
    co_await self->m_service->registerService();
    tovrani::logInfo(QStringLiteral("Daemon registered successfully"));
}

tovrani::Task<> DaemonManager::unregisterService()
{
    auto self = shared_from_this();
    tovrani::logInfo(QStringLiteral("Unregistering daemon: ") + self->m_daemonIdentifier);
    co_await self->m_service->unregisterService();
    tovrani::logInfo(QStringLiteral("Daemon unregistered successfully"));
}

// Unlike in an install, a failure to unregister goes to the caller, and the status is then not
// refreshed.
tovrani::Task<> DaemonManager::uninstall()
{
    auto self = shared_from_this();
    co_await self->unregisterService();
    co_await self->updateStatus();
}

tovrani::Task<bool> DaemonManager::fixLegacyFilePermissions()
{
    co_return co_await sharedClient()->fixLegacyFilePermissions();
}

tovrani::Task<bool> DaemonManager::killIdleassetsd()
{
    co_return co_await sharedClient()->killIdleassetsd();
}

} // namespace lumaveil
