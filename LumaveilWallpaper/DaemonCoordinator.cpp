/*
 * Decides whether this system needs the daemon and, if so, keeps the shared "daemonConnected"
 * setting in step with the daemon's status. start() makes the decision, and initializeDaemon()
 * creates the manager, subscribes to its status and asks for a first update. While the daemon is
 * not connected, a polling loop keeps asking the manager to update. The loop does not handle the
 * result itself: changes come back through the subscription to handleStatus(), which writes the
 * setting and stops the loop on connection. The current loop's cancellation token is the handle
 * through which it is stopped or replaced.
 */
#include "LumaveilWallpaper/DaemonCoordinator.h"

#include "Lumaveil/Playback/SharedSettings.h"
#include "LumaveilWallpaper/AgentText.h"
#include "Platform/System/SystemVersion.h"
#include "TovraniFoundation/AppLogger.h"

#include <QPointer>

namespace lumaveil {

namespace {

platform::DefaultsKey<bool> boolKey(platform::UserDefaults& suite, const char* name, bool fallback)
{
    return platform::DefaultsKey<bool>(QString::fromLatin1(name), fallback, suite);
}

} // namespace

DaemonCoordinator& DaemonCoordinator::shared()
{
    // Never deleted, so the destructor does not run for this instance.
    static DaemonCoordinator* instance = new DaemonCoordinator(Environment{&SharedSettings::suite(), &tovrani::Clock::system(),
        [] {
            return platform::SystemVersion::isAtLeast(platform::SystemRoot::fromEnvironment(), {26, 0, 0});
        },
        []() -> std::shared_ptr<DaemonManaging> { return DaemonManager::create(); }});
    return *instance;
}

DaemonCoordinator::DaemonCoordinator(Environment environment, QObject* parent) : QObject(parent), m_env(std::move(environment))
{
    tovrani::registerLogEmoji(QStringLiteral("\U0001F6F0\uFE0F"));
    tovrani::logInfo(QStringLiteral("DaemonCoordinator observers setup complete (no dynamic observers needed)"));
}

DaemonCoordinator::~DaemonCoordinator()
{
    // The polling loop holds the manager and not this object, so it would keep running without
    // this cancel.
    if (m_statusPollingTask)
        m_statusPollingTask->cancel();
}

void DaemonCoordinator::start()
{
    tovrani::logInfo(QStringLiteral("=== DaemonCoordinator Starting ==="));
    const bool needed = shouldInitializeDaemon();
    tovrani::logInfo(QStringLiteral("shouldInitializeDaemon returned: ") + AgentText::boolText(needed));
    if (needed) {
        tovrani::logInfo(QStringLiteral("System requires daemon - initializing"));
        initializeDaemon();
    } else {
        tovrani::logInfo(QStringLiteral("System doesn't require daemon - skipping initialization"));
    }
    // Evaluates shouldInitializeDaemon() again, so the log shows its reasoning twice per start.
    logCurrentState();
}

bool DaemonCoordinator::shouldInitializeDaemon()
{
    const bool forceLegacy = boolKey(*m_env.suite, "forceLegacyAerials", false).value();
    tovrani::logInfo(QStringLiteral("shouldInitializeDaemon - forceLegacy: ") + AgentText::boolText(forceLegacy));
    // The setting outranks the system version: on 26.1 the daemon is needed when it is true and
    // not needed when it is false, while on 15.0 it is needed either way.
    if (forceLegacy) {
        tovrani::logInfo(QStringLiteral("Force legacy enabled, daemon needed"));
        return true;
    }
    if (m_env.isModernSystem()) {
        tovrani::logInfo(QStringLiteral("macOS 26.0+, no daemon needed"));
        return false;
    }
    tovrani::logInfo(QStringLiteral("Legacy macOS, daemon needed"));
    return true;
}

void DaemonCoordinator::initializeDaemon()
{
    // A second call must not subscribe again, or each status would be handled twice.
    if (m_daemonManager) {
        tovrani::logInfo(QStringLiteral("Daemon manager already exists"));
        return;
    }
    tovrani::logInfo(QStringLiteral("Initializing daemon manager"));
    m_daemonManager = m_env.makeManager();
    // The coordinator then stays without a manager, and restartStatusPolling() returns at once.
    if (!m_daemonManager) {
        tovrani::logError(QStringLiteral("Failed to create daemon manager"));
        return;
    }
    tovrani::logInfo(QStringLiteral("Daemon manager created successfully, initial status: ") + daemonStatusRawValue(m_daemonManager->status()));
    // Becomes null when the coordinator is destroyed, so a late status or a resumed coroutine does
    // not reach a dead object.
    QPointer<DaemonCoordinator> self(this);
    // Subscribed before the first update below, so a change which that update publishes is not
    // missed.
    m_cancellables.push_back(m_daemonManager->statusPublisher().sink([self](const DaemonStatus& status) {
        if (self)
            self->handleStatus(status);
    }));
    const bool connected = m_daemonManager->status() == DaemonStatus::connected;
    // The stored setting can outlast a run, so it is overwritten now rather than left at an
    // earlier value until a status arrives.
    boolKey(*m_env.suite, "daemonConnected", false).set(connected);
    tovrani::logInfo(QStringLiteral("Set initial daemon connection status to ") + AgentText::boolText(connected));
    // Takes its values as parameters because a coroutine copies those into its frame, whereas
    // captures would be lost with the lambda object when this function returns.
    auto run = [](QPointer<DaemonCoordinator> self, std::shared_ptr<DaemonManaging> manager) -> tovrani::Task<> {
        tovrani::logInfo(QStringLiteral("About to call manager.updateStatus(), current status: ") + daemonStatusRawValue(manager->status()));
        auto update = manager->updateStatus();
        co_await std::move(update);
        tovrani::logInfo(QStringLiteral("Initial status update completed, new status: ") + daemonStatusRawValue(manager->status()));
        if (manager->status() == DaemonStatus::connected) {
            tovrani::logInfo(QStringLiteral("Status is connected, no polling needed"));
        } else {
            tovrani::logInfo(
                QStringLiteral("Status is not connected (") + daemonStatusRawValue(manager->status()) + QStringLiteral("), starting polling"));
            // The coordinator may have been destroyed while the update was awaited.
            if (self)
                self->startStatusPolling();
        }
    };
    tovrani::spawn(run(self, m_daemonManager), QStringLiteral("Daemon status"));
}

void DaemonCoordinator::handleStatus(DaemonStatus status)
{
    auto key = boolKey(*m_env.suite, "daemonConnected", false);
    // Read before set() below replaces it, since the log line and the branch further down need the
    // previous value.
    const bool old = key.value();
    const bool connected = status == DaemonStatus::connected;
    key.set(connected);
    // The same status can arrive again and again while polling; this keeps repeats from filling
    // the log, while the setting is still written each time.
    const bool repeated = m_handledStatus == status;
    m_handledStatus = status;
    if (!repeated)
        tovrani::logInfo(
            QStringLiteral("Daemon connected changed from ") + AgentText::boolText(old) + QStringLiteral(" to ") + AgentText::boolText(connected));
    if (connected) {
        stopStatusPolling();
        tovrani::logInfo(QStringLiteral("Daemon connected! Stopping status polling."));
    } else if (!old) {
        if (!repeated)
            tovrani::logInfo(QStringLiteral("Daemon disconnected! Restarting status polling."));
        restartStatusPolling(!repeated);
    }
}

// Changes no state. The value of shouldInitializeDaemon is worked out afresh here, not remembered
// from start().
void DaemonCoordinator::logCurrentState()
{
    tovrani::logInfo(QStringLiteral("=== DaemonCoordinator Current State ==="));
    tovrani::logInfo(QStringLiteral("enableAerialCreation: ") + AgentText::boolText(boolKey(*m_env.suite, "enableAerialCreation", true).value()));
    tovrani::logInfo(QStringLiteral("forceLegacyAerials: ") + AgentText::boolText(boolKey(*m_env.suite, "forceLegacyAerials", false).value()));
    tovrani::logInfo(QStringLiteral("shouldInitializeDaemon: ") + AgentText::boolText(shouldInitializeDaemon()));
    tovrani::logInfo(QStringLiteral("hasDaemonManager: ") + AgentText::boolText(m_daemonManager != nullptr));
    if (m_daemonManager)
        tovrani::logInfo(QStringLiteral("daemonStatus: ") + daemonStatusRawValue(m_daemonManager->status()));
    tovrani::logInfo(QStringLiteral("========================================"));
}

void DaemonCoordinator::startStatusPolling()
{
    restartStatusPolling(true);
}

void DaemonCoordinator::restartStatusPolling(bool announce)
{
    if (!m_daemonManager)
        return;
    // The previous loop is cancelled before a new one starts, so that loops do not pile up and
    // poll side by side.
    if (m_statusPollingTask)
        m_statusPollingTask->cancel();
    if (announce)
        tovrani::logInfo(QStringLiteral("Starting daemon status polling..."));
    // Each loop gets a token of its own, because a cancelled one cannot be used again.
    tovrani::CancellationToken token;
    m_statusPollingTask = token;
    // Receives all it needs as arguments and no pointer to the coordinator, so it can outlive it
    // briefly. The clock is a raw pointer and must outlive the loop.
    auto run = [](std::shared_ptr<DaemonManaging> manager, tovrani::Clock* clock, tovrani::CancellationToken token,
                   std::shared_ptr<std::optional<DaemonStatus>> logged) -> tovrani::Task<> {
        while (!token.isCancelled()) {
            try {
                // Waits before polling, so the first poll comes one pollInterval after the start.
                // Cancellation cuts the wait short by throwing.
                auto pause = tovrani::sleep(*clock, pollInterval, token);
                co_await std::move(pause);
            } catch (const tovrani::CancellationError&) {
                co_return;
            }
            // Catches a cancellation that arrived after the wait had ended but before this
            // coroutine resumed.
            if (token.isCancelled())
                co_return;
            // Cancelling does not interrupt an update already under way; the loop ends at its next
            // token check.
            auto update = manager->updateStatus();
            co_await std::move(update);
            const DaemonStatus polled = manager->status();
            // Empty at first, so the first poll is logged. The value is shared between successive
            // loops, so a restart does not log an unchanged status again.
            if (*logged != polled) {
                *logged = polled;
                tovrani::logInfo(QStringLiteral("Polled daemon status: ") + daemonStatusRawValue(polled));
            }
        }
    };
    tovrani::spawn(run(m_daemonManager, m_env.clock, token, m_polledStatus), QStringLiteral("Daemon polling"));
}

void DaemonCoordinator::stopStatusPolling()
{
    tovrani::logInfo(QStringLiteral("Stopping daemon status polling."));
    if (m_statusPollingTask)
        m_statusPollingTask->cancel();
    // Must follow cancel(), since this drops the coordinator's handle on the loop.
    m_statusPollingTask.reset();
    // Empties the optional that the pointer refers to, not the pointer itself, so the loops keep
    // sharing one record.
    m_polledStatus->reset();
}

} // namespace lumaveil
