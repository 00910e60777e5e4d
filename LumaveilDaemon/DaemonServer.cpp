#include "LumaveilDaemon/DaemonServer.h"

#include "LumaveilDaemon/LegacyStorePermissions.h"
#include "LumaveilDaemon/LogThrottle.h"

#include "XPCRoutes/Routes.h"

#include "Platform/IPC/IpcClient.h"
#include "Platform/IPC/IpcFrame.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Error.h"

#include <QDir>
#include <QFile>

#include <systemd/sd-daemon.h>

#include <cerrno>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace lumaveil {

DaemonServerOptions DaemonServerOptions::fromArguments(const QStringList& arguments, const QString& executableFolder)
{
    DaemonServerOptions options;
    bool hasUids = false;
    bool hasExecutables = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        auto value = [&]() -> QString {
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty())
                throw tovrani::Error(QStringLiteral("Missing value for ") + name);
            return arguments[++i];
        };
        if (name == QLatin1String("--socket")) {
            options.socketPath = value();
        } else if (name == QLatin1String("--allow-uid")) {
            bool ok = false;
            const QString text = value();
            const uint uid = text.toUInt(&ok);
            if (!ok)
                throw tovrani::Error(QStringLiteral("Invalid uid: ") + text);
            options.peerPolicy.allowedUids.insert(uid_t(uid));
            hasUids = true;
        } else if (name == QLatin1String("--allow-executable")) {
            options.peerPolicy.allowedExecutables << value();
            hasExecutables = true;
        } else if (name == QLatin1String("--system-root")) {
            options.systemRoot = platform::SystemRoot(value());
        } else {
            throw tovrani::Error(QStringLiteral("Unknown argument: ") + name);
        }
    }
    if (!hasUids)
        options.peerPolicy.allowsRegularUsers = true;
    if (!hasExecutables)
        options.peerPolicy.allowedExecutables << executableFolder + QStringLiteral("/LumaveilWallpaper");
    if (options.socketPath.isEmpty()) {
        if (sd_listen_fds(1) >= 1)
            options.listeningDescriptor = SD_LISTEN_FDS_START;
        else
            options.socketPath = platform::IpcEndpoint::systemSocketPath(QString::fromLatin1(Routes::machServiceName));
    }
    return options;
}

std::optional<platform::SystemRoot> DaemonServerOptions::fixedSystemRootFromEnvironment()
{
    const QString root = qEnvironmentVariable("LUMAVEIL_SYSTEM_ROOT");
    if (root.isEmpty())
        return std::nullopt;
    return platform::SystemRoot(root);
}

namespace {

// One entry of the password database.
std::optional<passwd> accountOf(uid_t uid, std::vector<char>& buffer)
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    buffer.resize(size_t(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (!found)
        return std::nullopt;
    return entry;
}

} // namespace

std::optional<QString> DaemonServerOptions::homeFromPasswordDatabase(uid_t uid)
{
    std::vector<char> buffer;
    const std::optional<passwd> account = accountOf(uid, buffer);
    if (!account || !account->pw_dir || !*account->pw_dir)
        return std::nullopt;
    return QFile::decodeName(account->pw_dir);
}

std::optional<QString> DaemonServerOptions::nameFromPasswordDatabase(uid_t uid)
{
    std::vector<char> buffer;
    const std::optional<passwd> account = accountOf(uid, buffer);
    if (!account || !account->pw_name || !*account->pw_name)
        return std::nullopt;
    return QString::fromLocal8Bit(account->pw_name);
}

DaemonServer& DaemonServer::shared()
{
    static DaemonServer server;
    return server;
}

DaemonServer::DaemonServer(platform::ProcessControl& processControl) : m_processControl(processControl)
{
    tovrani::registerLogEmoji(QStringLiteral("\U0001F3AC"));
}

DaemonServer::~DaemonServer() = default;

void DaemonServer::start(const DaemonServerOptions& options)
{
    tovrani::logInfo(QStringLiteral("Starting LumaveilDaemon service"));
    prepare(options);
    if (options.listeningDescriptor)
        m_server->listen(*options.listeningDescriptor);
    else
        m_server->listen(options.socketPath);
}

void DaemonServer::prepare(const DaemonServerOptions& options)
{
    m_systemRoot = options.systemRoot;
    m_homeOfUser = options.homeOfUser;
    m_nameOfUser = options.nameOfUser;
    if (m_systemRoot)
        tovrani::logInfo(QStringLiteral("Serving the system root ") + m_systemRoot->rootPath());
    else
        tovrani::logInfo(QStringLiteral("Serving each caller's own system root"));
    auto server = std::make_unique<platform::IpcServer>(options.peerPolicy);
    server->setErrorHandler(
        [](const platform::IpcError& error) { tovrani::logError(QStringLiteral("XPC Server error: ") + error.localizedDescription()); });
    m_server = std::move(server);
    registerRoutes();
}

void DaemonServer::registerRoutes()
{
    // Callers choose how often these lines are written: each kind at most a few times a second per uid.
    m_server->handle<QString, QString>(Routes::ping(), [](const QString& message, const platform::PeerCredentials& peer) {
        LogThrottle::shared().info(peer.uid, "ping", QStringLiteral("Daemon received ping: ") + platform::IpcFrame::excerpt(message));
        return QStringLiteral("LumaveilDaemon received: ") + message;
    });
    m_server->handle<platform::NoMessage, bool>(
        Routes::fixLegacyFilePermissions(), [this](const platform::NoMessage&, const platform::PeerCredentials& peer) {
            LogThrottle& log = LogThrottle::shared();
            log.info(peer.uid, "fixing", QStringLiteral("Fixing legacy file permissions"));
            const bool fixed = fixLegacyFilePermissions(peer);
            log.info(peer.uid, "fixResult",
                QStringLiteral("Legacy file permissions fix result: ") + (fixed ? QStringLiteral("true") : QStringLiteral("false")));
            return fixed;
        });
    m_server->handle<platform::NoMessage, bool>(Routes::killIdleassetsd(), [this](const platform::NoMessage&, const platform::PeerCredentials& peer) {
        LogThrottle& log = LogThrottle::shared();
        log.info(peer.uid, "killing", QStringLiteral("Killing idleassetsd process"));
        try {
            const bool killed = killIdleassetsd(peer);
            log.info(
                peer.uid, "killResult", QStringLiteral("Kill idleassetsd result: ") + (killed ? QStringLiteral("true") : QStringLiteral("false")));
            return killed;
        } catch (const tovrani::Error& error) {
            log.error(peer.uid, "killFailed", QStringLiteral("Failed to kill idleassetsd: ") + error.localizedDescription());
            return false;
        }
    });
}

bool DaemonServer::fixLegacyFilePermissions(const platform::PeerCredentials& peer) const
{
    if (m_systemRoot)
        return LegacyStorePermissions(*m_systemRoot, peer.uid, peer.gid).repair();
    const std::optional<QString> home = m_homeOfUser ? m_homeOfUser(peer.uid) : std::nullopt;
    if (!home || !QDir::isAbsolutePath(*home)) {
        LogThrottle::shared().error(peer.uid, "repairFailed", QStringLiteral("Failed to set permissions: uid %1 has no home folder").arg(peer.uid));
        return false;
    }
    return LegacyStorePermissions::inHomeOf(*home, peer.uid, peer.gid).repair();
}

bool DaemonServer::killIdleassetsd(const platform::PeerCredentials& peer) const
{
    // Only the caller's own processes: anything more is not the caller's to end.
    const std::optional<QString> user = m_nameOfUser ? m_nameOfUser(peer.uid) : std::nullopt;
    if (!user)
        throw tovrani::Error(QStringLiteral("uid %1 has no account").arg(peer.uid));
    const platform::ProcessResult result = m_processControl.killall({QStringLiteral("-u"), *user, QStringLiteral("idleassetsd")});
    if (!result.started)
        throw tovrani::Error(QStringLiteral("Could not launch killall: ") + result.errorText);
    // Its exit status is not examined: with no idleassetsd running there is nothing to restart, which
    // is as good as a restart.
    LogThrottle::shared().info(peer.uid, "killed", QStringLiteral("Killed idleassetsd process"));
    return true;
}

} // namespace lumaveil
