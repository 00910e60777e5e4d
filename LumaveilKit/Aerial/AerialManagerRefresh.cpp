// Service refresh, process control and the helper daemon's routes.
#include "LumaveilKit/Aerial/AerialManager.h"

#include "LumaveilKit/Aerial/AerialDeadline.h"
#include "LumaveilKit/Aerial/AerialError.h"
#include "LumaveilKit/Aerial/AerialFiles.h"
#include "LumaveilKit/Aerial/AerialLog.h"

#include <QRegularExpression>

#include <cerrno>
#include <QStringDecoder>

namespace lumaveil {

namespace log = aerialLog;
using namespace std::chrono_literals;

// Sends one of two requests, chosen by the flag, and hands back the daemon's own yes or no. A
// missing client and a missed deadline both surface as daemonUnavailable, so callers need to
// handle only one kind of absence.
tovrani::Task<bool> AerialManager::callDaemon(bool killIdleassetsd)
{
    auto client = m_daemonClient();
    if (!client)
        throw AerialError::daemonUnavailable();
    auto call = killIdleassetsd ? client->killIdleassetsd() : client->fixLegacyFilePermissions();
    // A daemon that never answers must not hold the gate for good.
    std::function<std::exception_ptr()> onTimeout = [] { return std::make_exception_ptr(AerialError::daemonUnavailable()); };
    auto bounded = withDeadline<bool>(std::move(call), *m_clock, m_daemonCallTimeout, std::move(onTimeout));
    co_return co_await std::move(bounded);
}

// Turns a missing client, a failed ping and a timeout into false, so that callers can ask without
// handling errors. Cancellation is the exception and still propagates.
tovrani::Task<bool> AerialManager::isHelperReachable()
{
    auto client = m_daemonClient();
    if (!client)
        co_return false;
    std::function<std::exception_ptr()> onTimeout = [] { return std::make_exception_ptr(AerialError::daemonUnavailable()); };
    try {
        auto bounded = withDeadline<bool>(client->ping(), *m_clock, m_daemonCallTimeout, std::move(onTimeout));
        co_return co_await std::move(bounded);
    } catch (const std::exception& error) {
        log::info(QStringLiteral("The helper daemon did not answer a ping: ") + log::describe(error));
    }
    // The handler above may have swallowed the error of a cancelled call. Checking again keeps
    // cancellation from being reported as an unreachable helper.
    throwIfCancelled();
    co_return false;
}

tovrani::Task<bool> AerialManager::requestLegacyPermissionRepair()
{
    if (!m_daemonClient())
        throw AerialError::daemonUnavailable();
    auto awaited30 = callDaemon(false);
    co_return co_await std::move(awaited30);
}

// Deleting the database is best effort: if it fails, the reason is logged and the services are
// refreshed regardless.
tovrani::Task<> AerialManager::refreshLegacyStagedAssets()
{
    if (AerialFiles::exists(m_paths.legacyAerialDatabasePath)) {
        try {
            AerialFiles::remove(m_paths.legacyAerialDatabasePath);
        } catch (const std::exception& error) {
            log::warning(QStringLiteral("Could not remove Aerial.sqlite: ") + log::describe(error));
        }
    }
    auto awaited31 = refreshServicesForStagedAssets();
    co_await std::move(awaited31);
}

tovrani::Task<> AerialManager::refreshStagedAssets()
{
    if (m_mode == AerialSystemMode::legacy) {
        auto legacy = refreshLegacyStagedAssets();
        co_await std::move(legacy);
    } else {
        auto modern = refreshServicesForStagedAssets();
        co_await std::move(modern);
    }
}

// Finishes a refresh that an earlier run left marked as pending. It returns false if there is no
// marker and true once the refresh is done and the marker is gone.
tovrani::Task<bool> AerialManager::completePendingAssetRefresh(QString markerPath)
{
    if (!AerialFiles::exists(markerPath))
        co_return false;
    throwIfCancelled();
    auto refresh = refreshStagedAssets();
    co_await std::move(refresh);
    throwIfCancelled();
    // The marker goes last. If the refresh throws or is cancelled, the marker stays and the next
    // call tries again.
    AerialFiles::remove(markerPath);
    co_return true;
}

// Legacy mode has the daemon kill idleassetsd, waits, and then kills the agent itself; a missing
// daemon or a refused kill ends the refresh with an error. The other mode does not use the daemon
// and picks one of three restarts of differing thoroughness.
tovrani::Task<> AerialManager::refreshServicesForStagedAssets()
{
    setDiagnosticStep(Step::serviceRefresh);
    log::info(QStringLiteral("Starting service refresh for staged assets in ") + aerialModeName(m_mode) + QStringLiteral(" mode"));
    throwIfCancelled();
    if (m_mode == AerialSystemMode::legacy) {
        if (!m_daemonClient()) {
            log::warning(QStringLiteral("DaemonClient not available for killing idleassetsd"));
            throw AerialError::daemonUnavailable();
        }
        auto awaited32 = callDaemon(true);
        const bool killed = co_await std::move(awaited32);
        if (!killed) {
            log::warning(QStringLiteral("Failed to kill idleassetsd via daemon"));
            throw AerialError::daemonUnavailable();
        }
        log::info(QStringLiteral("Successfully killed idleassetsd via daemon"));
        // Ten pauses of 500 ms make 5 seconds between the two kills. Splitting the wait lets a
        // cancellation be noticed between pauses instead of only at the end.
        for (int k = 0; k < 10; ++k) {
            throwIfCancelled();
            co_await sleep(500ms);
        }
        killProcess(QLatin1String(agentProcessName));
        log::info(QStringLiteral("Refreshed and observed services reload for staged assets in legacy mode"));
        co_return;
    }
    // Three pauses of 500 ms give 1.5 seconds before any process is stopped, with a cancellation
    // check ahead of each.
    for (int k = 0; k < 3; ++k) {
        throwIfCancelled();
        co_await sleep(500ms);
    }
    // A modern system restarts the extension and the agent and waits for them. An older one with a
    // marker restarts and awaits the agent alone; without a marker the agent is just killed, with
    // no wait for its return.
    if (isModernSystem()) {
        auto awaited33 = restartWallpaperServices(true);
        co_await std::move(awaited33);
    } else if (AerialFiles::exists(m_paths.serviceRefreshMarkerPath)) {
        auto awaited34 = restartWallpaperServices(false);
        co_await std::move(awaited34);
    } else
        killProcess(QLatin1String(agentProcessName));
    log::info(QStringLiteral("Refreshed and observed services reload for staged assets in modern mode"));
}

// The same failure has two outcomes: on a modern system it throws and stops the refresh, on an
// older one it is logged and the caller carries on.
void AerialManager::killProcess(const QString& name)
{
    const bool modern = isModernSystem();
    const auto result = m_processControl->killall({name});
    if (!result.started) {
        if (modern)
            throw AerialFileError(QStringLiteral("launch"), QLatin1String(platform::killallPath), ENOENT);
        log::warning(QStringLiteral("Could not launch killall for ") + name + QStringLiteral(": ") + result.errorText);
        return;
    }
    if (result.timedOut) {
        // A hung killall is a failed stop, never a confirmed absence.
        const QString message = QStringLiteral("Could not terminate %1: killall did not finish in time").arg(name);
        if (modern)
            throw AerialError::invalidManifest(message);
        log::warning(message + QStringLiteral(" (") + result.errorText + QStringLiteral("); continuing as on older systems"));
        return;
    }
    // A crashed killall maps to -1, so a leftover exit status cannot pass for success. Status 1 is
    // accepted beside 0 because killall also reports it when no process matched, and a service
    // that was not running should not fail the refresh.
    const int status = result.crashed ? -1 : result.exitStatus;
    if (status == 0 || status == 1) {
        log::info(QStringLiteral("Terminated or confirmed absent: %1 (status: %2)").arg(name).arg(status));
        return;
    }
    if (modern)
        throw AerialError::invalidManifest(QStringLiteral("Could not terminate %1 (status %2)").arg(name).arg(status));
    log::warning(QStringLiteral("Could not terminate %1 (status %2); continuing as on older systems").arg(name).arg(status));
}

// Lists the current PIDs of processes whose name matches exactly. A pgrep that cannot start gives
// an empty set, the same answer as no match, while one that hangs throws.
std::set<int> AerialManager::processIdentifiers(const QString& name) const
{
    const auto result = m_processControl->pgrep({QStringLiteral("-x"), name});
    if (!result.started) {
        log::warning(QStringLiteral("Could not inspect process ") + name + QStringLiteral(": ") + result.errorText);
        return {};
    }
    // A hung pgrep says nothing about the process: reading it as "not running" would end an exit wait early.
    if (result.timedOut) {
        log::warning(QStringLiteral("Could not inspect process ") + name + QStringLiteral(": ") + result.errorText);
        throw AerialError::invalidManifest(QStringLiteral("Could not inspect process %1: pgrep did not finish in time").arg(name));
    }
    // pgrep exits with 1 when nothing matched, so a non-zero status is an ordinary empty answer.
    if (result.crashed || result.exitStatus != 0)
        return {};
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    std::set<int> identifiers;
    const QString text = QString::fromUtf8(result.standardOutput);
    for (const QString& piece : text.split(whitespace, Qt::SkipEmptyParts)) {
        // Output "412\n977\n" becomes {412, 977}. Pieces that are not whole numbers are skipped,
        // and a number too large for int passes the pattern but is dropped by the ok flag.
        if (!number.match(piece).hasMatch())
            continue;
        bool ok = false;
        const int value = piece.toInt(&ok, 10);
        if (ok)
            identifiers.insert(value);
    }
    return identifiers;
}

// Waits for particular PIDs, not for the name to vanish, because the system may start a successor
// under the same name. Waiting on {412} ends as soon as the list reads {530}. An empty set returns
// at once, and passing the deadline throws.
tovrani::Task<> AerialManager::waitForProcessExit(std::set<int> identifiers, QString name, tovrani::Milliseconds timeout)
{
    if (identifiers.empty())
        co_return;
    const auto deadline = m_clock->now() + timeout;
    for (;;) {
        if (m_clock->now() >= deadline)
            throw AerialError::invalidManifest(name + QStringLiteral(" did not exit during the wallpaper service refresh"));
        throwIfCancelled();
        const auto current = processIdentifiers(name);
        const bool anyLeft = std::any_of(identifiers.begin(), identifiers.end(), [&](int pid) { return current.contains(pid); });
        if (!anyLeft)
            co_return;
        co_await sleep(100ms);
    }
}

// Polls until a PID outside the excluded set shows up: with {412} excluded and {412, 530} running,
// it returns 530. If several are new, the lowest wins because the set is ordered.
tovrani::Task<int> AerialManager::waitForProcessRelaunch(QString name, std::set<int> excluding, tovrani::Milliseconds timeout)
{
    const auto deadline = m_clock->now() + timeout;
    for (;;) {
        if (m_clock->now() >= deadline)
            throw AerialError::invalidManifest(name + QStringLiteral(" did not relaunch after the wallpaper service refresh"));
        throwIfCancelled();
        for (int pid : processIdentifiers(name)) {
            if (!excluding.contains(pid))
                co_return pid;
        }
        co_await sleep(200ms);
    }
}

// Stops the extension, then the agent, then any extension that came back in between, and finally
// waits for new instances. The individual waits allow up to 5 + 5 + 5 + 8 + 8 = 31 seconds in
// total before the last of them gives up.
tovrani::Task<> AerialManager::restartWallpaperServices(bool includingAerialsExtension)
{
    const QString extension = QLatin1String(extensionProcessName);
    const QString agent = QLatin1String(agentProcessName);
    // Both snapshots must precede the first kill. Taken later, they could contain an already
    // relaunched process, which would then be treated as an old one.
    const auto e0 = processIdentifiers(extension);
    const auto a0 = processIdentifiers(agent);
    if (includingAerialsExtension) {
        killProcess(extension);
        auto awaited35 = waitForProcessExit(e0, extension, 5s);
        co_await std::move(awaited35);
    }
    killProcess(agent);
    auto awaited36 = waitForProcessExit(a0, agent, 5s);
    co_await std::move(awaited36);
    auto excluded = e0;
    if (includingAerialsExtension) {
        // The extension may have been started again while the old agent was still exiting. That
        // instance is stopped too and its PID joins the excluded ones: with e0 {100} and e1 {140},
        // only a third one such as 170 counts as relaunched.
        const auto e1 = processIdentifiers(extension);
        if (!e1.empty()) {
            excluded.insert(e1.begin(), e1.end());
            killProcess(extension);
            auto awaited37 = waitForProcessExit(e1, extension, 5s);
            co_await std::move(awaited37);
        }
    }
    // An agent that was not running before is not expected back, and waiting for it could end in a
    // timeout error after 8 seconds.
    if (!a0.empty()) {
        auto awaited38 = waitForProcessRelaunch(agent, a0, 8s);
        co_await std::move(awaited38);
    }
    // The extension's return is awaited only if both it and the agent were running at the start.
    if (includingAerialsExtension && !e0.empty() && !a0.empty()) {
        auto awaited39 = waitForProcessRelaunch(extension, excluded, 8s);
        co_await std::move(awaited39);
    }
}

} // namespace lumaveil
