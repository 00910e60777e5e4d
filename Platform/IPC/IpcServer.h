#pragma once

#include "Platform/IPC/IpcError.h"
#include "Platform/IPC/IpcValue.h"
#include "Platform/IPC/PeerCredentials.h"
#include "Platform/IPC/Route.h"

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include <sys/types.h>

namespace platform {

// Who may talk to a service: the peer's uid must be allowed and its executable (/proc/<pid>/exe)
// must be one of the allowed executables.
struct IpcPeerPolicy {
    // The uid range of regular login users.
    static constexpr uid_t firstRegularUid = 1000;
    static constexpr uid_t lastRegularUid = 60000;

    std::set<uid_t> allowedUids;
    bool allowsRegularUsers = false;
    QStringList allowedExecutables;

    bool allows(const PeerCredentials& peer) const;
};

// Serves typed routes on a Unix stream socket. Each request's handler runs on the server's thread pool;
// its reply goes back on the connection it came from. A connection whose peer fails the policy gets one
// error reply and is closed before any handler runs.
class IpcServer : public QObject {
    Q_OBJECT

public:
    template <typename Message, typename Reply>
    using Handler = std::function<Reply(const Message&, const PeerCredentials&)>;
    using RawHandler = std::function<PlistValue(plist_t message, const PeerCredentials& peer)>;

    explicit IpcServer(IpcPeerPolicy policy, QObject* parent = nullptr);
    ~IpcServer() override;

    // Listens at `socketPath`, creating its folder (0755) when missing and replacing a stale socket.
    // Throws IpcError(connectionFailed).
    void listen(const QString& socketPath);
    // Serves an already listening socket (socket activation).
    void listen(int listeningDescriptor);
    QString socketPath() const { return m_server.fullServerName(); }

    template <typename Message, typename Reply>
    void handle(const Route<Message, Reply>& route, Handler<Message, Reply> handler)
    {
        handleRaw(route.path, route.messageTypeName(), route.replyTypeName(), [handler](plist_t message, const PeerCredentials& peer) {
            return IpcCodec<Reply>::encode(handler(IpcCodec<Message>::decode(message), peer));
        });
    }
    void handleRaw(const QString& path, const QString& messageType, const QString& replyType, RawHandler handler);

    // Called on the server's thread for every failure of a connection or a handler; serving goes on.
    void setErrorHandler(std::function<void(const IpcError&)> handler) { m_errorHandler = std::move(handler); }

private:
    using RouteKey = std::tuple<QString, QString, QString>;

    void acceptConnections();
    void serve(class QLocalSocket* socket, const PeerCredentials& peer);
    void dispatch(class QLocalSocket* socket, const PeerCredentials& peer, PlistValue request);
    void reportError(const IpcError& error);

    IpcPeerPolicy m_policy;
    QLocalServer m_server;
    QThreadPool m_pool;
    std::map<RouteKey, std::shared_ptr<RawHandler>> m_routes;
    std::function<void(const IpcError&)> m_errorHandler;
};

} // namespace platform
