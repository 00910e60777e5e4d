/*
 * Compares running wallpaper agent processes with the installed agent's path and version, and
 * couples the result to the player's state. The constructor fills in unset collaborators, reads
 * that reference and spawns a start-up task, which takes a first process list, clears out
 * unsuitable agents, launches one if none was valid and subscribes to changes last. After that,
 * process lists drive the running flag, a playing state without an agent causes a launch, and
 * losing the agent during playback stops playback. Process lists are filtered by folders before
 * validity is judged. Coroutines and subscriptions share an alive flag that the destructor clears,
 * so code resuming after a suspension checks it before touching members.
 */
#include "Lumaveil/App/Services/ClientManager.h"

#include "Lumaveil/App/Services/PublisherAwait.h"
#include "Lumaveil/Playback/PlayerManager.h"
#include "Platform/Log/LogSink.h"
#include "Platform/System/InstalledProgram.h"
#include "Platform/System/TerminationRequests.h"
#include "TovraniFoundation/AppLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace lumaveil {

namespace {

// Only visible Qt Quick windows count; other top-level windows, or a Quick window that is still
// hidden, do not end the wait in showAlert.
bool hasShownWindow()
{
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (qobject_cast<QQuickWindow*>(window) && window->isVisible())
            return true;
    return false;
}

// The application's alert; a launch at start-up can fail before the main window is up, so it waits
// (at most ten seconds) for a window to show in.
tovrani::Task<> showAlert(tovrani::Clock* clock, tovrani::Alert alert)
{
    // The window is checked before each sleep, so an application that is already visible shows the
    // alert at once. After 100 sleeps of 100 ms the alert runs even without a window.
    for (int tries = 0; tries < 100 && !hasShownWindow(); ++tries) {
        auto wait = tovrani::sleep(*clock, tovrani::Milliseconds(100));
        co_await std::move(wait);
    }
    auto answer = tovrani::DialogService::shared().runAlert(std::move(alert));
    co_await std::move(answer);
}

QString dateText(const std::optional<QDateTime>& date)
{
    // Covers both a missing date and a present but invalid one, such as the launch date of a
    // process whose start could not be determined.
    if (!date || !date->isValid())
        return QStringLiteral("unknown");
    return date->toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

tovrani::BundleInfo infoOf(const platform::InstalledProgram& program)
{
    return tovrani::BundleInfo(program.identifier, program.version, program.build);
}

// Resolves symbolic links so that two spellings of one file compare equal. canonicalFilePath()
// gives an empty string for a path that does not exist; the path is then returned as it came,
// which keeps it usable in comparisons and messages.
QString canonical(const QString& path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? path : resolved;
}

// Where a program with `environment` keeps each kind of folder: the variable's value, or where an unset
// (or relative, hence ignored) one leaves it, below the same home.
QStringList foldersOf(const QProcessEnvironment& environment)
{
    const QString home = QDir::cleanPath(environment.value(QStringLiteral("HOME")));
    QStringList folders;
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "LUMAVEIL_SYSTEM_ROOT"}) {
        const QString value = environment.value(QString::fromLatin1(variable));
        // An absolute value is normalised, so "/data//cfg/" and "/data/cfg" match. With
        // HOME=/home/u and XDG_DATA_HOME unset the entry reads "XDG_DATA_HOME below /home/u": a
        // token for comparison, not a path to open. Two programs without the variable therefore
        // match only if their homes match.
        folders << (QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QStringLiteral("%1 below %2").arg(QLatin1String(variable), home));
    }
    return folders;
}

// An environment block is a few kilobytes; one larger than this is not read.
constexpr qint64 maxEnvironmentBytes = 1024 * 1024;

} // namespace

bool ClientManager::sameFolders(const QProcessEnvironment& one, const QProcessEnvironment& other)
{
    // The lists hold one entry per variable in a fixed order, so equality means that all the kinds
    // of folder agree; a single difference separates the two programs.
    return foldersOf(one) == foldersOf(other);
}

std::optional<QProcessEnvironment> ClientManager::environmentOf(int pid, const QString& procPath)
{
    QFile file(QStringLiteral("%1/%2/environ").arg(procPath).arg(pid));
    // A pid of zero or below names no single process, so the file is not even opened for it.
    if (pid <= 0 || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Asking for one byte beyond the limit tells a block of exactly 1048576 bytes, which is
    // accepted, from a longer one, which is refused rather than parsed in truncated form.
    const QByteArray block = file.read(maxEnvironmentBytes + 1);
    if (block.size() > maxEnvironmentBytes)
        return std::nullopt;
    QProcessEnvironment environment;
    // The entries are NUL-separated. A NUL at the end of the block yields an empty last piece,
    // which has no '=' and is skipped below.
    for (const QByteArray& entry : block.split('\0')) {
        const qsizetype equals = entry.indexOf('=');
        // Splits at the first '=' only: "A=b=c" becomes A with the value "b=c". Entries without
        // '=' or with an empty name are dropped.
        if (equals > 0)
            environment.insert(QString::fromLocal8Bit(entry.left(equals)), QString::fromLocal8Bit(entry.mid(equals + 1)));
    }
    return environment;
}

ClientManager::ClientManager(Library* library, QObject* parent) : ClientManager(library, Environment{}, parent) {}

// The defaults depend on their order: the install root must be known before the agent is looked
// up, the clock before the alert default captures it, and m_clients must be set before startUp()
// is spawned, because that task reads it.
ClientManager::ClientManager(Library* library, Environment environment, QObject* parent)
    : QObject(parent)
    , m_library(library)
    , m_environment(std::move(environment))
{
    tovrani::registerLogEmoji(QStringLiteral("🌌"));
    if (m_environment.installRoot.isEmpty())
        m_environment.installRoot = platform::currentInstallRoot();
    if (!m_environment.launch) {
        // Reports failure through `error` and an empty result; launchClient() turns these into the
        // alert.
        m_environment.launch = [](const QString& executable, QString& error) -> std::optional<qint64> {
            qint64 pid = 0;
            QProcess process;
            process.setProgram(executable);
            process.setStandardInputFile(QProcess::nullDevice());
            // The agent outlives the application: it writes to this terminal only while the application runs.
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QString::fromLatin1(platform::standardErrorOwnerVariable), QString::number(QCoreApplication::applicationPid()));
            process.setProcessEnvironment(environment);
            if (!process.startDetached(&pid)) {
                error = process.errorString();
                return std::nullopt;
            }
            return pid;
        };
    }
    if (!m_environment.requestTermination)
        m_environment.requestTermination = [](const QString& pids) { platform::TerminationRequests::send(pids); };
    if (!m_environment.clock)
        m_environment.clock = &tovrani::Clock::system();
    if (!m_environment.presentError) {
        // Captures the clock pointer by value, so the clock must have been chosen by now and must
        // outlive the alerts.
        m_environment.presentError = [clock = m_environment.clock](tovrani::Alert alert) { return showAlert(clock, std::move(alert)); };
    }

    const auto program = platform::readInstalledProgram(m_environment.installRoot, clientBundleIdentifier);
    // Both the bundle information and the executable it names must exist; the message below tells
    // which of the two was missing.
    if (!program || !QFileInfo(program->executablePath).isFile()) {
        const QString path = platform::bundleFilePath(m_environment.installRoot, clientBundleIdentifier);
        const QString message =
            program
                ? QStringLiteral("The wallpaper agent %1 named by %2 is missing; the installation is incomplete.").arg(program->executablePath, path)
                : QStringLiteral("The wallpaper agent's bundle information %1 is missing or unreadable; the installation is incomplete.").arg(path);
        tovrani::logCritical(message);
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        // The constructor does not return from here, so no ClientManager exists with an empty
        // agent path or version.
        std::exit(EXIT_FAILURE);
    }
    // Stored in resolved form, because isValidClient() compares it with the resolved path of each
    // running agent.
    m_clientUrl = canonical(program->executablePath);
    m_clientInfo = infoOf(*program);
    tovrani::logInfo(QStringLiteral("Wallpaper Client Manager initialized for ") + m_clientInfo.debugDescription());

    // Must come before the next check, which would otherwise install the environment comparison
    // for a supplied list of agents too.
    if (!m_environment.sharesFolders && m_environment.clients)
        m_environment.sharesFolders = [](const Client&) { return true; };
    if (!m_environment.sharesFolders) {
        // This program's environment is copied once, here; later changes to it do not affect the
        // comparison.
        m_environment.sharesFolders = [own = QProcessEnvironment::systemEnvironment()](const Client& client) {
            const auto theirs = environmentOf(client.application.processIdentifier);
            // An agent whose environment cannot be read is taken as this program's, as before.
            return !theirs || sameFolders(own, *theirs);
        };
    }
    if (m_environment.clients) {
        m_clients = m_environment.clients;
    } else {
        tovrani::AppObserver::Options options;
        options.installRoot = m_environment.installRoot;
        m_ownObserver = std::make_unique<tovrani::AppObserver>(clientBundleIdentifier, options);
        // Points into the observer that m_ownObserver keeps alive, so that observer must not be
        // replaced while m_clients is in use.
        m_clients = &m_ownObserver->clients;
    }
    tovrani::spawn(startUp(), QStringLiteral("ClientManager start-up"));
}

// Only marks the object as gone. Suspended coroutines hold their own reference to the flag and can
// still read it after the members have been destroyed.
ClientManager::~ClientManager()
{
    *m_alive = false;
}

PlayerManager& ClientManager::playerManager() const
{
    return m_environment.playerManager ? *m_environment.playerManager : PlayerManager::shared();
}

// Each step relies on the one before: the first list sets the running flag, old agents get time to
// quit before a new one starts, and started() is emitted last. A failed launch holds this task
// until its alert is dismissed, so started() comes after that too.
tovrani::Task<> ClientManager::startUp()
{
    // A shared copy of the flag lives in the coroutine itself; after a suspension, reading m_alive
    // through a destroyed object would not be possible.
    auto alive = m_alive;
    auto update = initialUpdate();
    co_await std::move(update);
    if (!*alive)
        co_return;
    // The pids are collected before the quit request is sent, so the wait covers agents that leave
    // the list quickly as well as slow ones.
    std::set<int> invalid;
    for (const auto& [pid, client] : ownClients(m_clients->value())) {
        if (!isValidClient(client))
            invalid.insert(pid);
    }
    terminateInvalidClients(false);
    if (!invalid.empty()) {
        auto quitting = waitForClientsToQuit(std::move(invalid));
        co_await std::move(quitting);
        if (!*alive)
            co_return;
    }
    // Launches only if the initial update found no valid agent. Agents found invalid above never
    // set the running flag, so replacing them leads here to a launch.
    auto ensure = ensureClientRunning(true);
    co_await std::move(ensure);
    if (!*alive)
        co_return;
    // Subscribing last keeps playback and process changes during the clean-up and first launch
    // from starting a competing launch or stopping playback.
    setupObservers();
    m_started = true;
    Q_EMIT started();
}

tovrani::Task<> ClientManager::initialUpdate()
{
    auto alive = m_alive;
    NextValue<Clients> next(m_clients->publisher(), 1);
    const std::optional<Clients> clients = co_await next;
    // If no list arrives the running flag keeps its initial false, and start-up goes on to launch
    // an agent.
    if (!*alive || !clients)
        co_return;
    // Set before the signal, so a slot reading the property sees the new value.
    m_isClientRunning = anyValid(*clients);
    Q_EMIT isClientRunningChanged();
    tovrani::logInfo(QStringLiteral("Received initial update from Client observer: %1 clients, isRunning: %2")
                         .arg(clients->size())
                         .arg(boolText(m_isClientRunning.value())));
}

// Keeps the agents that share this program's folders. The answer is looked up once per process and
// remembered, since this runs for each list received and the default lookup reads the process's
// environment.
ClientManager::Clients ClientManager::ownClients(const Clients& clients)
{
    Clients own;
    for (const auto& [pid, client] : clients) {
        // A pid can be reused, so the start time is part of the key: pid 500 started at 10 and pid
        // 500 started at 90 are two processes, each asked about separately.
        const std::pair key{pid, client.application.startTime};
        auto known = m_sharesFolders.find(key);
        if (known == m_sharesFolders.end()) {
            // Reached once per process, which also limits the message below to one per foreign
            // agent instead of one per list.
            known = m_sharesFolders.emplace(key, m_environment.sharesFolders(client)).first;
            if (!known->second)
                tovrani::logInfo(QStringLiteral("Client %1 works in other folders (another copy of Lumaveil); leaving it alone").arg(pid));
        }
        if (known->second)
            own.insert({pid, client});
    }
    // Agents that have ended are forgotten.
    std::erase_if(m_sharesFolders, [&clients](const auto& entry) {
        // An entry goes when its pid is absent or now belongs to a process with another start
        // time, which keeps the map no larger than the current list.
        const auto found = clients.find(entry.first.first);
        return found == clients.end() || found->second.application.startTime != entry.first.second;
    });
    return own;
}

bool ClientManager::anyValid(const Clients& clients)
{
    for (const auto& [pid, client] : ownClients(clients)) {
        if (isValidClient(client))
            return true;
    }
    return false;
}

// Works out which version a process runs. Bundle information on disk describes the installed
// files, not the process, so it counts only if the executable has not changed since launch. An
// empty result means the version could not be determined.
std::optional<tovrani::BundleInfo> ClientManager::getRunningProcessBundleInfo(const Client& client)
{
    const QString identifier = client.info && client.info->id ? *client.info->id : clientBundleIdentifier;
    const QString executable = client.application.executablePath;
    if (identifier.isEmpty() || executable.isEmpty())
        return std::nullopt;
    if (QFileInfo::exists(executable)) {
        struct stat info {};
        if (::stat(QFile::encodeName(executable).constData(), &info) != 0) {
            tovrani::logError(QStringLiteral("Failed to check executable modification date: ") + QString::fromLocal8Bit(std::strerror(errno)));
            return std::nullopt;
        }
        // Whole seconds and nanoseconds are joined to milliseconds: 100 s and 250000000 ns give
        // 100250.
        const QDateTime modified = QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000, Qt::UTC);
        const QDateTime launched = client.application.launchDate();
        // The deleted flag catches an executable that was replaced at the same path, even by a
        // file with an older date. Without a valid launch date the time comparison is skipped, and
        // equal times count as unchanged.
        if (client.application.isExecutableDeleted || (launched.isValid() && modified > launched)) {
            tovrani::logInfo(QStringLiteral("Executable was modified after process launch - process is outdated"));
            tovrani::logInfo(QStringLiteral("Executable date: %1, Launch date: %2").arg(dateText(modified), dateText(launched)));
            // Placeholder version and build that differ from ordinary installed ones, so the
            // comparison in isValidClient() fails and the agent is replaced.
            return tovrani::BundleInfo(identifier, QStringLiteral("outdated"), QStringLiteral("outdated"));
        }
        tovrani::logInfo(QStringLiteral("Executable date: %1, Launch date: %2").arg(dateText(modified), dateText(launched)));
    }
    // The root is derived from the process's own executable, so an agent from another installation
    // is described by that installation's information.
    const auto program = platform::readInstalledProgram(platform::installRoot(executable), identifier);
    if (!program)
        return std::nullopt;
    return infoOf(*program);
}

// An agent is valid when it runs the installed executable and its identifier, version and build
// match the installed ones. Undetermined information counts as invalid.
bool ClientManager::isValidClient(const Client& client)
{
    const QString& executable = client.application.executablePath;
    if (executable.isEmpty() || canonical(executable) != m_clientUrl || !QFileInfo(executable).isFile())
        return false;
    const auto info = getRunningProcessBundleInfo(client);
    return info && *info == m_clientInfo;
}

// Sends one quit request for the agents in this program's folders: the invalid ones, or with
// `forceAll` all of them, without checking or logging reasons. It returns without waiting for them
// to end; startUp() does that separately.
void ClientManager::terminateInvalidClients(bool forceAll)
{
    QStringList pids;
    for (const auto& [pid, client] : ownClients(m_clients->value())) {
        if (!forceAll && isValidClient(client))
            continue;
        pids << QString::number(pid);
        if (forceAll)
            continue;
        const QString prefix = QStringLiteral("Client %1").arg(pid);
        const QString& executable = client.application.executablePath;
        // The branches follow the order of the checks in isValidClient(), so the log names the
        // first condition that failed.
        if (executable.isEmpty()) {
            tovrani::logInfo(prefix + QStringLiteral(" has no bundle URL"));
        } else if (canonical(executable) != m_clientUrl) {
            tovrani::logInfo(prefix + QStringLiteral(" has wrong bundle URL: %1 != %2").arg(executable, m_clientUrl));
        } else if (const auto running = getRunningProcessBundleInfo(client)) {
            tovrani::logInfo(
                prefix
                + QStringLiteral(" version mismatch - Running: %1, Expected: %2").arg(running->debugDescription(), m_clientInfo.debugDescription()));
        } else {
            tovrani::logInfo(prefix + QStringLiteral(" couldn't get running bundle info"));
        }
    }
    // With nothing to end, no request is sent, so the receiver never gets an empty pid list.
    if (pids.isEmpty())
        return;
    const QString list = pids.join(QLatin1Char(','));
    tovrani::logInfo(QStringLiteral("Terminating invalid clients: (%1)").arg(list));
    m_environment.requestTermination(list);
}

// Connects three streams: process lists to the running flag, player configuration to launching,
// and changes of the running flag to stopping playback. Calling it twice would register the last
// two handlers twice.
void ClientManager::setupObservers()
{
    // The handlers hold the flag weakly, so a subscription does not prolong its life; a failed
    // lock means the same as a cleared flag.
    std::weak_ptr<bool> alive = m_alive;
    m_runningSubscription = m_clients->publisher().sink([this, alive](const Clients& clients) {
        const auto lock = alive.lock();
        // The alive test comes first because anyValid() uses members and must not run once the
        // object is gone.
        const bool running = lock && *lock && anyValid(clients);
        // Many lists leave the answer unchanged; returning here limits the signal to real
        // transitions.
        if (!lock || !*lock || running == m_isClientRunning.value())
            return;
        m_isClientRunning = running;
        Q_EMIT isClientRunningChanged();
    });
    playerManager()
        .configuration()
        .publisher()
        .sink([this, alive](const PlayerConfiguration& configuration) {
            if (const auto lock = alive.lock(); lock && *lock)
                handlePlaybackStateChange(configuration.playbackState);
        })
        .store(m_cancellables);
    // The first delivered value is dropped, so the handler reacts to later transitions and not to
    // the state at subscription.
    m_isClientRunning.publisher()
        .removeDuplicates()
        .dropFirst()
        .sink([this, alive](bool running) {
            if (const auto lock = alive.lock(); lock && *lock)
                handleClientRunningStateChange(running);
        })
        .store(m_cancellables);
}

void ClientManager::handlePlaybackStateChange(PlaybackState state)
{
    // Configuration updates that do not report playing, or that arrive while an agent runs, need
    // no launch.
    if (state != PlaybackState::playing || m_isClientRunning.value())
        return;
    tovrani::logInfo(QStringLiteral("Playback is active, but client is not running. Launching client..."));
    // Spawned because this handler cannot suspend. Repeated updates while playing may come here
    // again during a launch; launchClient() turns them away.
    tovrani::spawn(launchClient(false), QStringLiteral("Wallpaper client launch"));
}

void ClientManager::handleClientRunningStateChange(bool running)
{
    // Acts only on the change to not running during playback; an agent that ends while playback is
    // paused or stopped changes nothing.
    if (running || playerManager().configuration().value().playbackState != PlaybackState::playing)
        return;
    tovrani::logInfo(QStringLiteral("Client quit while playback was active - stopping playback"));
    // An update carrying the stopped state does not pass the check in handlePlaybackStateChange(),
    // so the agent is not relaunched until playing is reported again.
    playerManager().setPlaybackState(PlaybackState::stopped);
}

tovrani::Task<> ClientManager::ensureClientRunning(bool forceNewInstance)
{
    tovrani::logInfo(QStringLiteral("Valid client running: ") + boolText(m_isClientRunning.value()));
    if (!m_isClientRunning.value()) {
        auto launch = launchClient(forceNewInstance);
        co_await std::move(launch);
    }
}

tovrani::Task<bool> ClientManager::waitForClient(qint64 processIdentifier)
{
    // The launch is complete once the observer reports the new agent (or the wait gives up).
    if (m_clients->value().count(int(processIdentifier)))
        co_return true;
    // Lists without the new pid are filtered out, so unrelated agents coming or going do not end
    // the wait early.
    const auto appeared =
        m_clients->publisher().filter([processIdentifier](const Clients& clients) { return clients.count(int(processIdentifier)) > 0; });
    NextValue<Clients> next(appeared, 0, launchTimeout, *m_environment.clock);
    const std::optional<Clients> clients = co_await next;
    // False means the time-out of 10000 ms passed first. No member is read after the suspension,
    // so no alive check is needed here.
    co_return clients.has_value();
}

tovrani::Task<> ClientManager::waitForClientsToQuit(std::set<int> processIdentifiers)
{
    // The pids are copied into the predicate, which serves both the immediate check and the
    // filter. For {12, 34}, a list still holding 34 does not satisfy it; a list with only 56 does.
    auto noneLeft = [processIdentifiers](const Clients& clients) {
        return std::none_of(processIdentifiers.begin(), processIdentifiers.end(), [&clients](int pid) { return clients.count(pid) > 0; });
    };
    // Covers agents that have already gone, for which no further list might arrive.
    if (noneLeft(m_clients->value()))
        co_return;
    const auto gone = m_clients->publisher().filter(noneLeft);
    NextValue<Clients> next(gone, 0, launchTimeout, *m_environment.clock);
    const std::optional<Clients> clients = co_await next;
    if (!clients)
        tovrani::logWarn(QStringLiteral("Invalid clients are still running after the wait; launching anyway"));
}

tovrani::Alert ClientManager::launchFailureAlert(const QString& executable, const QString& error)
{
    tovrani::Alert alert;
    alert.messageText = QStringLiteral("The wallpaper agent couldn't be started");
    // Both values are filled in by a single arg() call, so a "%2" inside the path stays as it is.
    alert.informativeText = QStringLiteral("%1 could not be run: %2\n\nYour library and settings are unchanged. Lumaveil tries again the next "
                                           "time playback starts; reinstalling Lumaveil restores a missing or damaged agent.")
                                .arg(executable, error.isEmpty() ? QStringLiteral("unknown error") : error);
    alert.style = tovrani::Alert::Style::critical;
    return alert;
}

// Runs one launch at a time and keeps m_isLaunching set until the agent has appeared, the wait has
// timed out or the failure alert was dismissed. Concurrent callers return at once, without waiting
// for the launch in flight.
tovrani::Task<> ClientManager::launchClient(bool forceNewInstance)
{
    Q_UNUSED(forceNewInstance) // every launch starts a new process; a running one is never reused
    if (m_isLaunching) {
        tovrani::logInfo(QStringLiteral("Client launch already in progress, skipping duplicate launch request."));
        co_return;
    }
    auto alive = m_alive;
    // Set before the first suspension, so that a call arriving while this one waits sees it.
    m_isLaunching = true;
    tovrani::logInfo(QStringLiteral("Launching wallpaper client..."));
    QString error;
    const auto pid = m_environment.launch(m_clientUrl, error);
    if (pid) {
        tovrani::logInfo(QStringLiteral("Wallpaper client launched successfully: %1 - %2")
                             .arg(*pid)
                             .arg(m_clientInfo.id.value_or(QStringLiteral("<unknown bundle id>"))));
        // A started process is not yet in the list, and the running flag may still be false;
        // holding the launch open here stops another playing update from starting a second agent.
        // The result is not used, so a time-out also ends the launch and lets a later update try
        // again.
        auto wait = waitForClient(*pid);
        co_await std::move(wait);
    } else {
        tovrani::logWarn(QStringLiteral("Failed to launch wallpaper client"));
        tovrani::logError(QStringLiteral("Unable to start %1: %2").arg(m_clientUrl, error));
        // The launch stays in flight until the alert is dismissed: no second alert stacks on it.
        auto shown = m_environment.presentError(launchFailureAlert(m_clientUrl, error));
        co_await std::move(shown);
        // The alert can stay open for a long time, and this object may be destroyed meanwhile.
        if (!*alive)
            co_return;
    }
    // The success path has not checked the flag since its wait, so it is tested before the member
    // is written.
    if (*alive)
        m_isLaunching = false;
}

} // namespace lumaveil
