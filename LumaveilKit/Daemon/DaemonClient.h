#pragma once

#include "Platform/IPC/IpcClient.h"

#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <QString>

#include <memory>

namespace lumaveil {

// The calling side of the helper daemon's three routes. Each call is one request and one reply; every
// failure of the messaging layer (no daemon, a daemon that fails the identity check, no reply before the
// deadline, an undecodable reply) is thrown unchanged as platform::IpcError.
class DaemonClient : public std::enable_shared_from_this<DaemonClient> {
public:
    static constexpr const char* pingMessage = "Ping from Lumaveil app";

    // The root daemon of service `identifier`: its socket under /run/lumaveil/, peer uid 0 in a
    // root-owned folder.
    explicit DaemonClient(QString identifier);
    DaemonClient(QString identifier, platform::IpcEndpoint endpoint, tovrani::Clock& clock = tovrani::Clock::system());

    const QString& identifier() const { return m_identifier; }
    const platform::IpcClient& client() const { return m_client; }

    tovrani::Task<QString> ping();
    tovrani::Task<bool> fixLegacyFilePermissions();
    tovrani::Task<bool> killIdleassetsd();

    // The client in use, set when a DaemonManager is created; empty before.
    static std::shared_ptr<DaemonClient> shared();
    static void setShared(std::shared_ptr<DaemonClient> client);

private:
    QString m_identifier;
    platform::IpcClient m_client;
};

} // namespace lumaveil
