#pragma once

#include "Platform/IPC/IpcServer.h"
#include "Platform/System/ProcessControl.h"
#include "Platform/System/SystemRoot.h"

#include <QString>
#include <QStringList>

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
    platform::SystemRoot systemRoot = platform::SystemRoot::fromEnvironment();

    // Reads --socket PATH, --allow-uid UID, --allow-executable PATH (both repeatable) and
    // --system-root PATH. Without them: the socket handed over by systemd, else
    // /run/lumaveil/com.tovrani.LumaveilDaemon.sock; regular login users; the agent installed next to
    // the daemon (`executableFolder`/LumaveilWallpaper). Throws tovrani::Error on a malformed argument.
    static DaemonServerOptions fromArguments(const QStringList& arguments, const QString& executableFolder);
};

// The privileged helper: serves the three routes of Routes on its socket.
class DaemonServer {
public:
    static DaemonServer& shared();

    explicit DaemonServer(platform::ProcessControl& processControl = platform::ProcessControl::system());
    virtual ~DaemonServer();

    // Creates the server, installs its error handler, registers the routes and listens. Serving happens
    // in the caller's event loop. Throws platform::IpcError when the socket cannot be served.
    virtual void start(const DaemonServerOptions& options);
    virtual void registerRoutes();

    // Gives the legacy aerial store to the verified peer; false on any failure.
    bool fixLegacyFilePermissions(const platform::PeerCredentials& peer) const;
    // Ends idleassetsd; true only when killall found and signalled it. Throws when killall cannot run.
    bool killIdleassetsd() const;

private:
    platform::ProcessControl& m_processControl;
    platform::SystemRoot m_systemRoot = platform::SystemRoot::fromEnvironment();
    std::unique_ptr<platform::IpcServer> m_server;
};

} // namespace lumaveil
