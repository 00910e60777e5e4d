#pragma once

#include "Platform/IPC/IpcError.h"
#include "Platform/IPC/IpcValue.h"
#include "Platform/IPC/Route.h"

#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <QString>

#include <sys/types.h>

namespace platform {

// Where a service listens and who must be listening there.
struct IpcEndpoint {
    QString socketPath;
    // The uid the listening process must run as.
    uid_t requiredPeerUid = 0;
    // The owner of the socket's folder, which must also not be writable by group or others.
    uid_t requiredFolderOwner = 0;
    // Every call fails with IpcError(timedOut) when no reply has come by then.
    tovrani::Milliseconds deadline{10000};

    // /run/lumaveil/<service name>.sock: a service running as root.
    static QString systemSocketPath(const QString& serviceName);
    // $XDG_RUNTIME_DIR/lumaveil/<service name>.sock: a service of the current user.
    static QString userSocketPath(const QString& serviceName);
    // A root service: peer uid 0 in a root-owned folder.
    static IpcEndpoint systemService(const QString& serviceName);
};

// Sends requests on typed routes, one connection per call. Calls are made on a thread with an event loop
// (the main thread); they may overlap. Every failure is an IpcError.
class IpcClient {
public:
    explicit IpcClient(IpcEndpoint endpoint, tovrani::Clock& clock = tovrani::Clock::system());

    const IpcEndpoint& endpoint() const { return m_endpoint; }

    template <typename Message, typename Reply>
    tovrani::Task<Reply> send(Route<Message, Reply> route, Message message = {}) const
    {
        // Arguments are built before the co_await: GCC 12 mishandles temporaries inside it.
        PlistValue encoded = IpcCodec<Message>::encode(message);
        tovrani::Task<PlistValue> call = sendRaw(route.path, route.messageTypeName(), route.replyTypeName(), std::move(encoded));
        PlistValue reply = co_await call;
        try {
            co_return IpcCodec<Reply>::decode(reply.get());
        } catch (const IpcError& error) {
            throw IpcError(error.kind(), QStringLiteral("The reply of route %1 is unreadable: %2").arg(route.path, error.localizedDescription()));
        }
    }

    // The untyped form: the reply value as the service sent it.
    tovrani::Task<PlistValue> sendRaw(QString route, QString messageType, QString replyType, PlistValue message) const;

private:
    IpcEndpoint m_endpoint;
    tovrani::Clock* m_clock;
};

} // namespace platform
