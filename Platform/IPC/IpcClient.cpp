/*
 * Carries one request to a local service and brings the reply back to an awaiting coroutine.
 * sendRaw() checks the socket's place on disk, frames the request and awaits a CallAwaiter, which
 * opens a fresh socket and ties its signals and the deadline to a CallState. Once connected, the
 * CallState checks the peer's uid, writes the request and feeds what arrives to a frame reader. A
 * reply, an error frame, a closed connection and the deadline all end in finish(), where the first
 * to come settles the call and the rest are ignored.
 */
#include "Platform/IPC/IpcClient.h"

#include "Platform/IPC/IpcFrame.h"
#include "Platform/IPC/PeerCredentials.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QProcessEnvironment>

#include <coroutine>
#include <exception>
#include <memory>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QString IpcEndpoint::systemSocketPath(const QString& serviceName)
{
    return QStringLiteral("/run/lumaveil/") + serviceName + QStringLiteral(".sock");
}

QString IpcEndpoint::userSocketPath(const QString& serviceName)
{
    // An unset and an empty variable are treated alike: for uid 1000 and a service named sync the
    // path is then /tmp/lumaveil-runtime-1000/lumaveil/sync.sock.
    QString runtime = QProcessEnvironment::systemEnvironment().value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (runtime.isEmpty())
        runtime = QStringLiteral("/tmp/lumaveil-runtime-%1").arg(getuid());
    return runtime + QStringLiteral("/lumaveil/") + serviceName + QStringLiteral(".sock");
}

IpcEndpoint IpcEndpoint::systemService(const QString& serviceName)
{
    return IpcEndpoint{systemSocketPath(serviceName), 0, 0, tovrani::Milliseconds(10000)};
}

// The clock is kept by address, so it has to outlive the client and the calls it starts.
IpcClient::IpcClient(IpcEndpoint endpoint, tovrani::Clock& clock) : m_endpoint(std::move(endpoint)), m_clock(&clock) {}

namespace {

// Refuses a socket that an untrusted user could have put in place.
void checkSocketLocation(const IpcEndpoint& endpoint)
{
    const QString folder = QFileInfo(endpoint.socketPath).absolutePath();
    struct stat folderInfo {};
    // lstat() does not follow a link in the last place of the path, so a link to a folder fails
    // the S_ISDIR test below.
    if (lstat(QFile::encodeName(folder).constData(), &folderInfo) != 0)
        throw IpcError(IpcError::Kind::connectionFailed,
            QStringLiteral("No service listens at %1: %2").arg(endpoint.socketPath, QString::fromLocal8Bit(std::strerror(errno))));
    // Mode 0755 passes, as 0755 & 0022 is 0; mode 0775 leaves 0020 and is refused, since its group
    // could swap the socket.
    if (!S_ISDIR(folderInfo.st_mode) || folderInfo.st_uid != endpoint.requiredFolderOwner || (folderInfo.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw IpcError(
            IpcError::Kind::peerRejected, QStringLiteral("The socket folder %1 is not a folder owned by uid %2 and closed to other writers")
                                              .arg(folder)
                                              .arg(endpoint.requiredFolderOwner));
    struct stat socketInfo {};
    if (lstat(QFile::encodeName(endpoint.socketPath).constData(), &socketInfo) != 0)
        throw IpcError(IpcError::Kind::connectionFailed,
            QStringLiteral("No service listens at %1: %2").arg(endpoint.socketPath, QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISSOCK(socketInfo.st_mode))
        throw IpcError(IpcError::Kind::peerRejected, QStringLiteral("%1 is not a socket").arg(endpoint.socketPath));
}

// Reads the names that errorKindName() writes on the server. "connectionFailed", an unknown name
// and an empty one all come out as remoteFailure.
IpcError::Kind kindFromName(const QString& name)
{
    if (name == QLatin1String("unknownRoute"))
        return IpcError::Kind::unknownRoute;
    if (name == QLatin1String("peerRejected"))
        return IpcError::Kind::peerRejected;
    if (name == QLatin1String("decodingFailed"))
        return IpcError::Kind::decodingFailed;
    if (name == QLatin1String("timedOut"))
        return IpcError::Kind::timedOut;
    return IpcError::Kind::remoteFailure;
}

// One request and its reply over a fresh connection. Resumes the awaiting coroutine exactly once, from
// the socket's event loop.
struct CallState : std::enable_shared_from_this<CallState> {
    IpcEndpoint endpoint;
    QByteArray request;
    // Owned from await_suspend() until finish() takes it and leaves null, so no code may use it
    // once finished is true.
    QLocalSocket* socket = nullptr;
    IpcFrame::Reader reader;
    bool sent = false;
    bool finished = false;
    // A second descriptor of the connected socket (see drainRefusal); -1 when none.
    int spareDescriptor = -1;
    PlistValue reply;
    std::exception_ptr failure;
    std::coroutine_handle<> handle;
    tovrani::TimerHandle deadline;

    ~CallState()
    {
        if (spareDescriptor >= 0)
            ::close(spareDescriptor);
    }

    void fail(IpcError::Kind kind, const QString& message) { finish(std::make_exception_ptr(IpcError(kind, message))); }

    void finish(std::exception_ptr error)
    {
        // Signals, the deadline and a bad frame may each try to end the call, but a coroutine
        // handle may be resumed only once per suspension.
        if (finished)
            return;
        finished = true;
        failure = error;
        deadline.cancel();
        if (spareDescriptor >= 0)
            ::close(std::exchange(spareDescriptor, -1));
        QLocalSocket* s = std::exchange(socket, nullptr);
        // The handlers go first: abort() can emit signals that would lead back into this object.
        s->disconnect();
        s->abort();
        auto h = handle;
        // Resume after the socket's signal handlers have returned, then let the socket go.
        QMetaObject::invokeMethod(
            s,
            [h, s] {
                // Only the copies are used here, since resuming may run the coroutine to its end
                // and release the CallState.
                delete s;
                h.resume();
            },
            Qt::QueuedConnection);
    }

    void onConnected()
    {
        const auto peer = peerCredentials(int(socket->socketDescriptor()));
        if (!peer) {
            fail(IpcError::Kind::peerRejected, QStringLiteral("The service at %1 gave no credentials").arg(endpoint.socketPath));
            return;
        }
        // Checked before the request is written, so a process under another uid does not receive
        // its contents.
        if (peer->uid != endpoint.requiredPeerUid) {
            fail(IpcError::Kind::peerRejected,
                QStringLiteral("The service at %1 runs as uid %2, not uid %3").arg(endpoint.socketPath).arg(peer->uid).arg(endpoint.requiredPeerUid));
            return;
        }
        // Taken before the write, which may itself fail and close the socket. If no descriptor is
        // to be had this is -1 and drainRefusal() does nothing.
        spareDescriptor = ::fcntl(int(socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
        sent = true;
        socket->write(request);
    }

    void onReadyRead()
    {
        reader.append(socket->readAll());
        consume();
    }

    // A service that refuses a peer does so as it accepts the connection, without reading the request:
    // writing the request may then fail, and the socket closes with the refusal unread. A second
    // descriptor of the socket, taken once connected, keeps that refusal readable.
    void drainRefusal()
    {
        if (spareDescriptor < 0)
            return;
        char buffer[4096];
        ssize_t got = 0;
        // MSG_DONTWAIT keeps the event loop from blocking: the loop ends at 0, the end of the
        // stream, or at -1, when nothing is left to read or the read failed.
        while ((got = ::recv(spareDescriptor, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
            reader.append(buffer, qsizetype(got));
        consume();
    }

    void consume()
    {
        try {
            std::optional<PlistValue> frame = reader.next();
            if (!frame)
                return;
            if (plist_t value = plist_dict_get_item(frame->get(), "reply")) {
                // The item belongs to frame, which is freed on leaving this block, so the reply
                // needs its own copy.
                reply = PlistValue(plist_copy(value));
                finish(nullptr);
                return;
            }
            const QString message = IpcFrame::stringField(frame->get(), "error");
            fail(kindFromName(IpcFrame::stringField(frame->get(), "errorKind")),
                message.isEmpty() ? QStringLiteral("The service sent neither a reply nor an error") : message);
        } catch (const IpcError& error) {
            finish(std::make_exception_ptr(error));
        }
    }

    void onClosed()
    {
        // A service may reply and close at once, so bytes already received are tried before the
        // close counts as a failure.
        if (socket->bytesAvailable() > 0)
            onReadyRead();
        if (!finished)
            drainRefusal();
        // This has to come before the message is built: after finish() socket is null and
        // errorString() could not be called.
        if (finished)
            return;
        fail(IpcError::Kind::connectionFailed, sent ? QStringLiteral("The connection to %1 closed before the reply").arg(endpoint.socketPath)
                                                    : QStringLiteral("Could not connect to %1: %2").arg(endpoint.socketPath, socket->errorString()));
    }
};

struct CallAwaiter {
    CallAwaiter(std::shared_ptr<CallState> callState, tovrani::Clock* callClock) : state(std::move(callState)), clock(callClock) {}

    std::shared_ptr<CallState> state;
    tovrani::Clock* clock;

    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        state->handle = handle;
        state->socket = new QLocalSocket();
        QLocalSocket* socket = state->socket;
        CallState* s = state.get();
        QObject::connect(socket, &QLocalSocket::connected, socket, [s] { s->onConnected(); });
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [s] { s->onReadyRead(); });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, [s] { s->onClosed(); });
        QObject::connect(socket, &QLocalSocket::errorOccurred, socket, [s](QLocalSocket::LocalSocketError) {
            if (!s->finished)
                s->onClosed();
        });
        // The clock's callback touches no call state itself; it posts to the socket's thread, and
        // the weak pointer there finds nothing if the state has gone by then.
        std::weak_ptr<CallState> weak = state;
        const QPointer<QLocalSocket> target(socket);
        state->deadline = clock->schedule(state->endpoint.deadline, [weak, target] {
            if (!target)
                return;
            QMetaObject::invokeMethod(
                target,
                [weak] {
                    if (auto s = weak.lock())
                        s->fail(IpcError::Kind::timedOut,
                            QStringLiteral("No reply from %1 within %2 ms").arg(s->endpoint.socketPath).arg(s->endpoint.deadline.count()));
                },
                Qt::QueuedConnection);
        });
        // Comes last because a failure can be reported inside this call: finish() then needs the
        // handle, the socket and the timer it cancels already in place. The resume it queues runs
        // from the event loop, after await_suspend() has returned.
        socket->connectToServer(state->endpoint.socketPath, QIODevice::ReadWrite);
    }
    void await_resume() const
    {
        if (state->failure)
            std::rethrow_exception(state->failure);
    }
};

} // namespace

tovrani::Task<PlistValue> IpcClient::sendRaw(QString route, QString messageType, QString replyType, PlistValue message) const
{
    auto state = std::make_shared<CallState>();
    state->endpoint = m_endpoint;
    tovrani::Clock* clock = m_clock;
    checkSocketLocation(state->endpoint);

    state->request = IpcFrame::encodeRequest(route, messageType, replyType, std::move(message));

    // A named awaiter: GCC 12 mishandles the lifetime of locals used in a braced temporary here.
    CallAwaiter awaiter(state, clock);
    co_await awaiter;
    co_return std::move(state->reply);
}

} // namespace platform
