#pragma once

#include "Platform/IPC/IpcServer.h"
#include "Platform/System/ProcessControl.h"
#include "Platform/System/SystemRoot.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace lumaveil {

// Where the daemon listens and whom it serves.
struct DaemonServerOptions {
    // The socket to create; ignored when a listening descriptor is handed over.
    QString socketPath;
    // A socket the service manager already listens on (socket activation).
    std::optional<int> listeningDescriptor;
    platform::IpcPeerPolicy peerPolicy;
    // One system root for every caller (--system-root, or $LUMAVEIL_SYSTEM_ROOT). Without it each call
    // is served in the calling user's own system root: the documented default under their home folder.
    std::optional<platform::SystemRoot> systemRoot = fixedSystemRootFromEnvironment();
    // The home folder of a user (the password database); none for an unknown user.
    std::function<std::optional<QString>(uid_t)> homeOfUser = homeFromPasswordDatabase;
    // The login name of a user (the password database); none for an unknown user.
    std::function<std::optional<QString>(uid_t)> nameOfUser = nameFromPasswordDatabase;

    // Reads --socket PATH, --allow-uid UID, --allow-executable PATH (both repeatable) and
    // --system-root PATH. Without them: the socket handed over by systemd, else
    // /run/lumaveil/com.tovrani.LumaveilDaemon.sock; regular login users; the agent installed next to
    // the daemon (`executableFolder`/LumaveilWallpaper). Throws tovrani::Error on a malformed argument.
    static DaemonServerOptions fromArguments(const QStringList& arguments, const QString& executableFolder);

    static std::optional<platform::SystemRoot> fixedSystemRootFromEnvironment();
    static std::optional<QString> homeFromPasswordDatabase(uid_t uid);
    static std::optional<QString> nameFromPasswordDatabase(uid_t uid);
};

// The privileged helper: serves the three routes of Routes on its socket. Any process of an allowed uid
// may call it (the executable check is only a first filter), so every route acts only for the calling
// uid: on that user's own files, or on that user's own processes.
class DaemonServer {
public:
    static DaemonServer& shared();

    explicit DaemonServer(platform::ProcessControl& processControl = platform::ProcessControl::system());
    virtual ~DaemonServer();

    // Creates the server, installs its error handler and registers the routes, without listening.
    void prepare(const DaemonServerOptions& options);
    // prepare(), then listens. Serving happens in the caller's event loop. Throws platform::IpcError when
    // the socket cannot be served.
    virtual void start(const DaemonServerOptions& options);
    virtual void registerRoutes();
    // Closes the server, which removes the socket file it made.
    void stop() { m_server.reset(); }
    // The server prepare() made; null before.
    platform::IpcServer* server() const { return m_server.get(); }

    // Gives the legacy aerial store to the verified peer; false on any failure.
    bool fixLegacyFilePermissions(const platform::PeerCredentials& peer) const;
    // Ends the peer's own idleassetsd processes once killall has run, whether or not one was running:
    // true. Throws when killall cannot be launched or the peer's uid has no account.
    bool killIdleassetsd(const platform::PeerCredentials& peer) const;

private:
    platform::ProcessControl& m_processControl;
    std::optional<platform::SystemRoot> m_systemRoot = DaemonServerOptions::fixedSystemRootFromEnvironment();
    std::function<std::optional<QString>(uid_t)> m_homeOfUser = DaemonServerOptions::homeFromPasswordDatabase;
    std::function<std::optional<QString>(uid_t)> m_nameOfUser = DaemonServerOptions::nameFromPasswordDatabase;
    std::unique_ptr<platform::IpcServer> m_server;
};

} // namespace lumaveil
