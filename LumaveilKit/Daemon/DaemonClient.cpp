/*
 * Sends three kinds of request to the helper daemon over one IPC client and keeps a process-wide
 * pointer to the client in use, guarded by a mutex.
 */
#include "LumaveilKit/Daemon/DaemonClient.h"

#include "XPCRoutes/Routes.h"

#include "TovraniFoundation/AppLogger.h"

#include <mutex>

namespace lumaveil {

namespace {
std::mutex sharedMutex;
std::shared_ptr<DaemonClient> sharedClient;
} // namespace

DaemonClient::DaemonClient(QString identifier) : DaemonClient(identifier, platform::IpcEndpoint::systemService(identifier)) {}

DaemonClient::DaemonClient(QString identifier, platform::IpcEndpoint endpoint, tovrani::Clock& clock)
    : m_identifier(std::move(identifier))
    , m_client(std::move(endpoint), clock)
{
    tovrani::logInfo(QStringLiteral("LumaveilDaemon client initialized with identifier: ") + m_identifier);
}

tovrani::Task<QString> DaemonClient::ping()
{
    // Keeps this object and its IPC client alive until the reply arrives, even if the caller drops
    // its pointer. shared_from_this needs a shared_ptr owner already and throws std::bad_weak_ptr
    // without one.
    auto self = shared_from_this();
    const auto route = Routes::ping();
    const QString message = QString::fromLatin1(pingMessage);
    co_return co_await self->m_client.send(route, message);
}

tovrani::Task<bool> DaemonClient::fixLegacyFilePermissions()
{
    auto self = shared_from_this();
    const auto route = Routes::fixLegacyFilePermissions();
    co_return co_await self->m_client.send(route);
}

tovrani::Task<bool> DaemonClient::killIdleassetsd()
{
    auto self = shared_from_this();
    const auto route = Routes::killIdleassetsd();
    co_return co_await self->m_client.send(route);
}

std::shared_ptr<DaemonClient> DaemonClient::shared()
{
    std::lock_guard guard(sharedMutex);
    // The copy is made under the lock; its holder keeps that client even after setShared replaces
    // it.
    return sharedClient;
}

void DaemonClient::setShared(std::shared_ptr<DaemonClient> client)
{
    std::lock_guard guard(sharedMutex);
    sharedClient = std::move(client);
}

} // namespace lumaveil
