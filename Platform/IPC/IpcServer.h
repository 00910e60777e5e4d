#pragma once

#include "Platform/IPC/IpcError.h"
#include "Platform/IPC/IpcValue.h"
#include "Platform/IPC/PeerCredentials.h"
#include "Platform/IPC/Route.h"

#include "TovraniFoundation/AppLogger.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <chrono>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include <sys/types.h>

class QSocketNotifier;

namespace platform {

// Who may talk to a service: the peer's uid must be allowed and its executable (/proc/<pid>/exe)
// must be one of the allowed executables. The uid is what the kernel vouches for; the executable is
// only a first filter (a process of that uid can run the allowed program with code of its own loaded).
struct IpcPeerPolicy {
    // The uid range of regular login users.
    static constexpr uid_t firstRegularUid = 1000;
    static constexpr uid_t lastRegularUid = 60000;

    std::set<uid_t> allowedUids;
    bool allowsRegularUsers = false;
    QStringList allowedExecutables;

    // The uid alone: what a peer must pass before anything more is looked at.
    bool allowsUid(uid_t uid) const;
    bool allows(const PeerCredentials& peer) const;
};

// What one server spends on its peers. Each uid has its own share, so that one user's clients cannot
// crowd out another's.
struct IpcServerLimits {
    // Connections served at once. Past it, a new connection takes the place of the oldest one still
    // sending its request among those of a uid that holds more connections than the newcomer's; when
    // there is none, the new one is refused as busy.
    int maxConnections = 32;
    // Connections of one uid at once. Past it, a new one of that uid takes the place of that uid's
    // oldest one still sending its request, or is refused as busy.
    int maxConnectionsPerUid = 4;
    // Replies of one uid waiting for their peer to read them. Past it, the oldest waiting one of that
    // uid is dropped with its connection.
    int maxUnreadRepliesPerUid = 2;
    // Connections one accepting thread takes off the listening queue before it looks for the end again.
    int acceptsPerWake = 64;
    // Threads that take connections off the listening queue and refuse strangers there, off the event
    // loop: under a flood of connections from many processes they drain the queue fast enough that a
    // client finds room in it; they sleep while nobody connects. 0: a quarter of the processors, one to
    // four.
    int acceptThreads = 0;
    // The listening queue. Short, so that a client that connects waits behind few others: a flood
    // finds the queue full rather than making everyone wait behind thousands of its connections.
    int listenBacklog = 16;
    // From accepting a connection until its request has arrived, and again for the reply to be taken.
    std::chrono::milliseconds requestDeadline{5000};
    std::chrono::milliseconds replyDeadline{5000};
};

// Serves typed routes on a Unix stream socket, one request and its reply per connection. Each request's
// handler runs on the server's thread pool; its reply goes back on the connection it came from. A
// connection whose peer fails the policy is refused as it is accepted: one error reply is offered
// without waiting and it is closed, before its request is read. Running out of file descriptors refuses
// connections; the server keeps listening.
class IpcServer : public QObject {
    Q_OBJECT

public:
    template <typename Message, typename Reply>
    using Handler = std::function<Reply(const Message&, const PeerCredentials&)>;
    using RawHandler = std::function<PlistValue(plist_t message, const PeerCredentials& peer)>;

    explicit IpcServer(IpcPeerPolicy policy, QObject* parent = nullptr);
    IpcServer(IpcPeerPolicy policy, IpcServerLimits limits, QObject* parent = nullptr);
    ~IpcServer() override;

    // Listens at `socketPath`, replacing a stale socket. A missing folder is made (0755), the last level
    // only and only inside a folder of this user or root. Throws IpcError(connectionFailed).
    void listen(const QString& socketPath);
    // Serves an already listening socket (socket activation).
    void listen(int listeningDescriptor);
    QString socketPath() const { return m_socketPath; }

    template <typename Message, typename Reply>
    void handle(const Route<Message, Reply>& route, Handler<Message, Reply> handler)
    {
        const QString path = route.path;
        handleRaw(route.path, route.messageTypeName(), route.replyTypeName(), [handler, path](plist_t message, const PeerCredentials& peer) {
            Message decoded;
            try {
                decoded = IpcCodec<Message>::decode(message);
            } catch (const IpcError& error) {
                throw IpcError(error.kind(), QStringLiteral("The message of route %1 is unreadable: %2").arg(path, error.localizedDescription()));
            }
            return IpcCodec<Reply>::encode(handler(decoded, peer));
        });
    }
    void handleRaw(const QString& path, const QString& messageType, const QString& replyType, RawHandler handler);

    // Called on the server's thread for failures of connections and handlers, at most once a second per
    // kind (the text then counts those left out); serving goes on.
    void setErrorHandler(std::function<void(const IpcError&)> handler) { m_errorHandler = std::move(handler); }

    // What a connection sends back for `frame` (a length and its payload) from `peer`, with the handler
    // run on the calling thread: the whole request path without a socket, for fuzzing.
    QByteArray answer(const QByteArray& frame, const PeerCredentials& peer);

    // Connections open now (being read, handled or answered).
    int connectionCount() const { return int(m_connections.size()); }

private:
    using RouteKey = std::tuple<QString, QString, QString>;
    class Connection;
    friend class Connection;

    void startAccepting(int descriptor);
    void stopAccepting();
    // One accepting thread: waits for connections until stopAccepting().
    void acceptLoop();
    // Takes connections off the queue until it is empty; a pause in milliseconds when none can be taken
    // now (out of descriptors), else 0.
    int acceptConnections();
    // On an accepting thread: refuses a peer that fails the policy, else hands the connection to the
    // server's thread.
    void screen(int descriptor);
    // On the server's thread: the connections the accepting threads handed over.
    void takeScreened();
    void admit(int descriptor, PeerCredentials peer);
    void dispatch(Connection* connection, PlistValue request);
    // A reply of `connection` waits for its peer: drops that uid's oldest waiting reply past the limit.
    void replyWaits(Connection* connection);
    // Makes room for a new connection of `uid` within the limits, closing the one it replaces; false
    // when there is none to replace (the newcomer is refused as busy).
    bool makeRoomFor(uid_t uid);
    // The handler of the request's route; none, with the error reply in `refusal`, for an unknown route.
    std::shared_ptr<RawHandler> routeOf(const PlistValue& request, QByteArray& refusal);
    void close(Connection* connection);
    void reportError(const IpcError& error);
    // Logs at most one line a second per kind of refusal, with the count of those left out.
    void logRefusal(int kind, const QString& text, tovrani::LogLocation location = {});
    // Counts a refusal inside its kind's quiet second: true when it is left out of the log.
    bool refusalLeftOut(int kind);
    bool refusalLeftOutLocked(int kind);

    IpcPeerPolicy m_policy;
    IpcServerLimits m_limits;
    int m_listener = -1;
    bool m_ownsSocketFile = false;
    std::pair<dev_t, ino_t> m_socketFile{};
    QString m_socketPath;
    std::vector<std::thread> m_acceptors;
    // Readable once the accepting threads are to end.
    int m_stopAccepting = -1;
    // Held open so that a connection can still be accepted and refused when descriptors run out.
    int m_spareDescriptor = -1;
    std::mutex m_spareMutex;
    // Connections of peers that passed the policy, on their way to the server's thread.
    std::mutex m_screenedMutex;
    std::vector<std::pair<int, PeerCredentials>> m_screened;
    bool m_takeScheduled = false;
    // Oldest first.
    std::list<std::unique_ptr<Connection>> m_connections;
    // Closed, deleted from the event loop (a connection may be closed inside its own notifier's handler).
    std::vector<std::unique_ptr<Connection>> m_closed;
    struct Refusals {
        QElapsedTimer lastLogged;
        int leftOut = 0;
    };
    // Written by the server's thread and the accepting threads.
    std::mutex m_refusalsMutex;
    std::map<int, Refusals> m_refusals;
    std::map<int, Refusals> m_reportedErrors;
    QThreadPool m_pool;
    std::map<RouteKey, std::shared_ptr<RawHandler>> m_routes;
    std::function<void(const IpcError&)> m_errorHandler;
};

} // namespace platform
