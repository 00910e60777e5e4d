/*
 * Serves framed requests on a listening Unix socket, checking who a peer is before reading from
 * it. Accept threads run acceptLoop(), screen each connection against the policy and queue the
 * allowed ones in m_screened; takeScreened(), posted to the server's own thread, turns them into
 * Connection objects. There a connection reads one request, dispatch() runs its handler on m_pool,
 * and the framed reply is posted back and matched by serial. m_connections and m_closed belong to
 * the server's thread, while m_screened, the spare descriptor and the refusal counts are shared
 * with the accept threads under mutexes.
 */
#include "Platform/IPC/IpcServer.h"

#include "Platform/IPC/IpcFrame.h"

#include "TovraniFoundation/AppLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

// Each value has its own one-second window in logRefusal(), so a flood of one kind does not hide
// the others from the log.
enum Refusal { refusedPeer, refusedBusy, refusedReplaced, refusedNoDescriptors, refusedDeadline, refusedUnread };

// kindFromName() in the client reads these names back, so the two must change together; it has no
// entry for "connectionFailed" and turns it into remoteFailure.
QString errorKindName(IpcError::Kind kind)
{
    switch (kind) {
    case IpcError::Kind::connectionFailed: return QStringLiteral("connectionFailed");
    case IpcError::Kind::peerRejected: return QStringLiteral("peerRejected");
    case IpcError::Kind::timedOut: return QStringLiteral("timedOut");
    case IpcError::Kind::unknownRoute: return QStringLiteral("unknownRoute");
    case IpcError::Kind::decodingFailed: return QStringLiteral("decodingFailed");
    case IpcError::Kind::remoteFailure: return QStringLiteral("remoteFailure");
    }
    return QStringLiteral("remoteFailure");
}

QByteArray errorFrame(IpcError::Kind kind, const QString& message)
{
    PlistValue reply(plist_new_dict());
    IpcFrame::setString(reply.get(), "error", message);
    IpcFrame::setString(reply.get(), "errorKind", errorKindName(kind));
    return IpcFrame::encode(reply);
}

// One attempt to hand a short frame to a connection that is about to be closed.
void sendOnce(int descriptor, const QByteArray& frame)
{
    (void)::send(descriptor, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// The refusal a peer that fails the policy is offered; built once, as strangers may connect at will.
const QByteArray& rejectionFrame()
{
    // A local static is initialised once even when several accept threads arrive here together,
    // and is only read afterwards.
    static const QByteArray frame =
        errorFrame(IpcError::Kind::peerRejected, QStringLiteral("The service refused the connection: the client failed its identity check"));
    return frame;
}

// Holds one place in the descriptor table, which acceptConnections() gives up when the table is
// full; -1 when the open fails.
int openSpareDescriptor()
{
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

bool IpcPeerPolicy::allowsUid(uid_t uid) const
{
    // Both ends of the range count. With a range of 1000 to 60000, uid 1000 passes and uid 999
    // passes only if it is listed.
    return allowedUids.count(uid) || (allowsRegularUsers && uid >= firstRegularUid && uid <= lastRegularUid);
}

bool IpcPeerPolicy::allows(const PeerCredentials& peer) const
{
    if (!allowsUid(peer.uid) || peer.executablePath.isEmpty())
        return false;
    for (const QString& executable : allowedExecutables) {
        // Resolved on each check, so links are followed as they stand now. An entry whose file
        // does not exist gives an empty path and matches nobody.
        const QString canonical = QFileInfo(executable).canonicalFilePath();
        if (!canonical.isEmpty() && canonical == peer.executablePath)
            return true;
    }
    return false;
}

// One accepted connection of an allowed peer: reads exactly one request frame before its deadline, waits
// for the handler, writes the reply, and is closed. Reading stops at the end of the request, so whatever
// a peer sends after it stays in the kernel's buffer and is dropped with the connection.
class IpcServer::Connection {
public:
    // A valid request goes through all three; a frame that cannot be read goes from reading
    // straight to writing. makeRoomFor() replaces a connection only while it is reading.
    enum class Phase { reading, handling, writing };

    Connection(IpcServer& server, int descriptor, PeerCredentials peer, quint64 serial)
        : server(server)
        , descriptor(descriptor)
        , peer(std::move(peer))
        , serial(serial)
        , readable(descriptor, QSocketNotifier::Read)
        , writable(descriptor, QSocketNotifier::Write)
    {
        // A socket has room to write nearly all the time, so this notifier would fire without end;
        // flush() turns it on only when the kernel's buffer is full.
        writable.setEnabled(false);
        deadline.setSingleShot(true);
        QObject::connect(&readable, &QSocketNotifier::activated, &readable, [this] { read(); });
        QObject::connect(&writable, &QSocketNotifier::activated, &writable, [this] { flush(); });
        QObject::connect(&deadline, &QTimer::timeout, &deadline, [this] { expire(); });
        deadline.start(server.m_limits.requestDeadline);
    }
    ~Connection() { closeDescriptor(); }

    // Gives the descriptor back at once; the object itself may be deleted later.
    void closeDescriptor()
    {
        // The notifiers stop before the close, because the kernel may give the same number to the
        // next connection. Setting -1 lets the destructor call this again without a second close.
        readable.setEnabled(false);
        writable.setEnabled(false);
        deadline.stop();
        if (descriptor >= 0)
            ::close(descriptor);
        descriptor = -1;
    }

    void read()
    {
        static thread_local char chunk[64 << 10];
        while (phase == Phase::reading) {
            // First 4 bytes for the length, then the payload: 100,000 bytes come as 65,536 and
            // 34,464 if all is there. It is at least 1 here, so a recv() of 0 means the end of the
            // stream.
            const qsizetype wanted = qMin<qsizetype>(reader.missingBytes(), qsizetype(sizeof chunk));
            const ssize_t got = ::recv(descriptor, chunk, size_t(wanted), MSG_DONTWAIT);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            // close() only parks this object in m_closed, so it is still alive while this method
            // returns.
            if (got <= 0) {
                // The peer left before its request was complete.
                server.close(this);
                return;
            }
            reader.append(chunk, qsizetype(got));
            if (reader.missingBytes() > 0)
                continue;
            std::optional<PlistValue> request;
            try {
                request = reader.next();
            } catch (const IpcError& error) {
                server.reportError(error);
                reply(errorFrame(error.kind(), error.localizedDescription()));
                return;
            }
            if (!request) {
                continue; // the length arrived; now the payload
            }
            // Set before dispatch(), which may call reply() at once for an unknown route and move
            // the phase on to writing. From here makeRoomFor() leaves the connection alone, and no
            // deadline runs while the handler works.
            phase = Phase::handling;
            readable.setEnabled(false);
            deadline.stop();
            reader = IpcFrame::Reader(); // the request's bytes are not needed any more
            server.dispatch(this, std::move(*request));
            return;
        }
    }

    void reply(QByteArray frame)
    {
        phase = Phase::writing;
        readable.setEnabled(false);
        pending = std::move(frame);
        deadline.start(server.m_limits.replyDeadline);
        flush();
    }

    void flush()
    {
        while (!pending.isEmpty()) {
            const ssize_t sent = ::send(descriptor, pending.constData(), size_t(pending.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                writable.setEnabled(true);
                // Reported once per connection, and only after the flag is set, as replyWaits()
                // counts this one through it.
                if (!waitsForReader) {
                    waitsForReader = true;
                    server.replyWaits(this);
                }
                return;
            }
            if (sent < 0)
                break; // the peer is gone
            pending.remove(0, qsizetype(sent));
        }
        server.close(this);
    }

    void expire()
    {
        // The timer is stopped while a handler runs, so the other branch means writing. No error
        // frame is sent there: it would land in the middle of the reply already begun.
        if (phase == Phase::reading) {
            server.logRefusal(refusedDeadline, QStringLiteral("Closed a connection from pid %1: no complete request within %2 ms")
                                                   .arg(peer.pid)
                                                   .arg(server.m_limits.requestDeadline.count()));
            sendOnce(descriptor, errorFrame(IpcError::Kind::timedOut, QStringLiteral("The request did not arrive in time.")));
        } else {
            server.logRefusal(refusedDeadline, QStringLiteral("Closed a connection from pid %1: the reply was not taken within %2 ms")
                                                   .arg(peer.pid)
                                                   .arg(server.m_limits.replyDeadline.count()));
        }
        server.close(this);
    }

    IpcServer& server;
    int descriptor;
    const PeerCredentials peer;
    // Lets a reply from the pool find its connection without keeping a pointer to an object that
    // may be gone.
    const quint64 serial;
    Phase phase = Phase::reading;
    // Part of the reply is waiting for the peer to read it.
    bool waitsForReader = false;
    IpcFrame::Reader reader;
    QByteArray pending;
    QSocketNotifier readable;
    QSocketNotifier writable;
    QTimer deadline;
};

IpcServer::IpcServer(IpcPeerPolicy policy, QObject* parent) : IpcServer(std::move(policy), IpcServerLimits{}, parent) {}

IpcServer::IpcServer(IpcPeerPolicy policy, IpcServerLimits limits, QObject* parent) : QObject(parent), m_policy(std::move(policy)), m_limits(limits)
{
    // Each of these limits is at least 1. With acceptsPerWake at 0 no connection would be taken,
    // and replyWaits() relies on maxUnreadRepliesPerUid being 1 or more to have a second entry to
    // pick.
    m_limits.maxConnections = qMax(1, m_limits.maxConnections);
    m_limits.maxConnectionsPerUid = qMax(1, m_limits.maxConnectionsPerUid);
    m_limits.maxUnreadRepliesPerUid = qMax(1, m_limits.maxUnreadRepliesPerUid);
    m_limits.acceptsPerWake = qMax(1, m_limits.acceptsPerWake);
    m_limits.listenBacklog = qMax(1, m_limits.listenBacklog);
    m_spareDescriptor = openSpareDescriptor();
}

IpcServer::~IpcServer()
{
    // The accept threads use the listener, the spare descriptor and the mutexes, so they end
    // before any of these goes. Handlers still running are waited for after the connections have
    // been closed.
    stopAccepting();
    m_connections.clear();
    m_closed.clear();
    m_pool.waitForDone();
    if (m_listener >= 0) {
        ::close(m_listener);
        // Only the file this server made: a newer server may have replaced it.
        struct stat current {};
        const QByteArray path = QFile::encodeName(m_socketPath);
        if (m_ownsSocketFile && lstat(path.constData(), &current) == 0 && current.st_dev == m_socketFile.first
            && current.st_ino == m_socketFile.second)
            ::unlink(path.constData());
    }
    if (m_spareDescriptor >= 0)
        ::close(m_spareDescriptor);
}

namespace {

// The socket's folder, made when missing: only its last level (0755), and only inside a folder of this
// user or root, so that a mistyped path never makes a tree of folders, and no one else's folder holds it.
void prepareSocketFolder(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    struct stat info {};
    if (::stat(name.constData(), &info) == 0) {
        if (!S_ISDIR(info.st_mode))
            throw IpcError(IpcError::Kind::connectionFailed, QStringLiteral("The socket folder %1 is not a folder").arg(folder));
        return;
    }
    const QString parent = QFileInfo(folder).path();
    struct stat parentInfo {};
    if (::stat(QFile::encodeName(parent).constData(), &parentInfo) != 0 || !S_ISDIR(parentInfo.st_mode))
        throw IpcError(IpcError::Kind::connectionFailed,
            QStringLiteral("Cannot create the socket folder %1: the folder %2 that holds it does not exist").arg(folder, parent));
    if (parentInfo.st_uid != 0 && parentInfo.st_uid != ::geteuid())
        throw IpcError(IpcError::Kind::connectionFailed,
            QStringLiteral("Cannot create the socket folder %1: the folder %2 that holds it belongs to another user").arg(folder, parent));
    if (::mkdir(name.constData(), 0755) != 0 && errno != EEXIST)
        throw IpcError(IpcError::Kind::connectionFailed, QStringLiteral("Cannot create the socket folder %1: %2").arg(folder, errnoText(errno)));
}

} // namespace

void IpcServer::listen(const QString& socketPath)
{
    prepareSocketFolder(QFileInfo(socketPath).absolutePath());
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An equal size is refused too, as the path needs an ending null, which the zeroed address
    // supplies. On Linux sun_path has 108 bytes, so 107 are the most.
    if (size_t(path.size()) >= sizeof(address.sun_path))
        throw IpcError(IpcError::Kind::connectionFailed, QStringLiteral("The socket path %1 is too long").arg(socketPath));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    struct stat existing {};
    // A socket file left by an earlier run would make bind() fail with EADDRINUSE. Anything but a
    // socket is left in place and refused.
    if (lstat(path.constData(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode))
            throw IpcError(IpcError::Kind::connectionFailed, QStringLiteral("%1 exists and is not a socket").arg(socketPath));
        ::unlink(path.constData());
    }
    // Non-blocking because several threads may poll the same listener: one that comes too late
    // gets EAGAIN instead of hanging in accept4(), out of reach of the stop signal.
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0)
        throw IpcError(IpcError::Kind::connectionFailed, QStringLiteral("Cannot listen at %1: %2").arg(socketPath, errnoText(errno)));
    // Every local user may connect; the peer check decides whom the server serves.
    const mode_t previous = ::umask(0111);
    // Under this mask the file gets mode 0777 & ~0111 = 0666, and connecting needs write
    // permission. The mask belongs to the whole process, so it is put back straight after.
    const bool bound = ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    const int bindError = errno;
    ::umask(previous);
    if (!bound || ::listen(descriptor, m_limits.listenBacklog) != 0) {
        const int error = bound ? errno : bindError;
        ::close(descriptor);
        if (bound)
            ::unlink(path.constData());
        throw IpcError(IpcError::Kind::connectionFailed, QStringLiteral("Cannot listen at %1: %2").arg(socketPath, errnoText(error)));
    }
    m_socketPath = socketPath;
    struct stat created {};
    m_ownsSocketFile = lstat(path.constData(), &created) == 0;
    m_socketFile = {created.st_dev, created.st_ino};
    startAccepting(descriptor);
}

void IpcServer::listen(int listeningDescriptor)
{
    int accepting = 0;
    socklen_t length = sizeof(accepting);
    // SO_ACCEPTCONN is nonzero only after listen() was called on the socket. A descriptor refused
    // here stays the caller's; one handed to startAccepting() is closed by the destructor.
    if (::getsockopt(listeningDescriptor, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &length) != 0 || !accepting)
        throw IpcError(
            IpcError::Kind::connectionFailed, QStringLiteral("Cannot serve socket %1: it is not a listening socket").arg(listeningDescriptor));
    const int flags = ::fcntl(listeningDescriptor, F_GETFL);
    ::fcntl(listeningDescriptor, F_SETFL, flags | O_NONBLOCK);
    ::fcntl(listeningDescriptor, F_SETFD, FD_CLOEXEC);
    sockaddr_un address{};
    socklen_t addressLength = sizeof(address);
    // strnlen() is bounded because a path may fill sun_path without an ending null. The destructor
    // does not remove this path, as m_ownsSocketFile is false.
    if (::getsockname(listeningDescriptor, reinterpret_cast<sockaddr*>(&address), &addressLength) == 0 && address.sun_family == AF_UNIX)
        m_socketPath = QFile::decodeName(QByteArray(address.sun_path, qsizetype(strnlen(address.sun_path, sizeof(address.sun_path)))));
    m_ownsSocketFile = false;
    startAccepting(listeningDescriptor);
}

void IpcServer::startAccepting(int descriptor)
{
    m_listener = descriptor;
    // One write makes this readable and no thread reads it back, so it stays readable and wakes
    // every accept thread.
    m_stopAccepting = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_stopAccepting < 0)
        throw IpcError(IpcError::Kind::connectionFailed, QStringLiteral("Cannot serve %1: %2").arg(m_socketPath, errnoText(errno)));
    // By default a quarter of the hardware threads, from 1 to 4: 2 give 0 and are raised to 1, 8
    // give 2, 32 give 8 and are cut to 4.
    const int threads = m_limits.acceptThreads > 0 ? m_limits.acceptThreads : std::clamp(QThread::idealThreadCount() / 4, 1, 4);
    for (int i = 0; i < threads; ++i)
        m_acceptors.emplace_back([this] { acceptLoop(); });
}

void IpcServer::stopAccepting()
{
    if (m_stopAccepting >= 0) {
        const quint64 one = 1;
        [[maybe_unused]] const auto written = ::write(m_stopAccepting, &one, sizeof one);
    }
    for (std::thread& acceptor : m_acceptors)
        acceptor.join();
    m_acceptors.clear();
    if (m_stopAccepting >= 0)
        ::close(std::exchange(m_stopAccepting, -1));
    // Connections that passed the screen but were not yet taken have no Connection to close them.
    // A takeScreened() still posted then finds an empty list.
    std::lock_guard lock(m_screenedMutex);
    for (const auto& [descriptor, peer] : m_screened)
        ::close(descriptor);
    m_screened.clear();
}

void IpcServer::acceptLoop()
{
    pollfd waits[2] = {{m_listener, POLLIN, 0}, {m_stopAccepting, POLLIN, 0}};
    int pause = 0;
    for (;;) {
        // pause is in milliseconds. Only the stop descriptor is polled here, so the wait ends
        // early when the server does.
        if (pause > 0) {
            // Nothing to take a connection with: look again shortly instead of spinning on a readable socket.
            if (::poll(&waits[1], 1, pause) > 0)
                return;
            std::lock_guard lock(m_spareMutex);
            if (m_spareDescriptor < 0)
                m_spareDescriptor = openSpareDescriptor();
        }
        if (::poll(waits, 2, -1) < 0) {
            pause = errno == EINTR ? 0 : 100;
            continue;
        }
        if (waits[1].revents)
            return;
        // A wake without POLLIN means the listener is in error and would wake poll() again at
        // once, hence the 100 ms.
        pause = waits[0].revents & POLLIN ? acceptConnections() : 100;
    }
}

// Returns how many milliseconds acceptLoop() is to pause: 0 to wait for the next connection, 100
// when trying again at once would likely fail the same way.
int IpcServer::acceptConnections()
{
    // A bounded batch, then a look at whether the server is ending.
    for (int accepted = 0; accepted < m_limits.acceptsPerWake;) {
        const int descriptor = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor >= 0) {
            ++accepted;
            screen(descriptor);
            continue;
        }
        const int error = errno;
        // These concern the call or one connection that broke in the queue, not the listener, and
        // do not use up the batch.
        if (error == EINTR || error == ECONNABORTED || error == EPROTO)
            continue;
        if (error == EAGAIN || error == EWOULDBLOCK)
            return 0;
        if (error != EMFILE && error != ENFILE) {
            tovrani::logError(QStringLiteral("Cannot accept a connection on %1: %2").arg(m_socketPath, errnoText(error)));
            return 100;
        }
        // Out of descriptors: give up the spare one for a moment to take the connection off the queue and
        // close it, rather than leaving it to make the socket readable forever.
        logRefusal(refusedNoDescriptors, QStringLiteral("Refused a connection: out of file descriptors"));
        // One spare serves all accept threads, so closing, accepting and reopening form one step
        // under the lock. The reopening may still fail if something else takes the freed place.
        std::lock_guard lock(m_spareMutex);
        if (m_spareDescriptor < 0)
            return 100;
        ::close(m_spareDescriptor);
        const int refused = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        const int refusedError = errno;
        if (refused >= 0)
            ::close(refused);
        m_spareDescriptor = openSpareDescriptor();
        if (refused >= 0) {
            ++accepted;
            continue;
        }
        // The queue was empty (accept reports the missing descriptor first): the next connection wakes
        // the thread and is refused the same way.
        return m_spareDescriptor >= 0 && (refusedError == EAGAIN || refusedError == EWOULDBLOCK) ? 0 : 100;
    }
    return 0;
}

void IpcServer::screen(int descriptor)
{
    // The uid first, from one system call: a stranger costs nothing more and is not kept waiting.
    std::optional<PeerCredentials> credentials = peerCredentials(descriptor, false);
    if (credentials && m_policy.allowsUid(credentials->uid))
        credentials->executablePath = executableOfProcess(credentials->pid);
    if (!credentials || !m_policy.allows(*credentials)) {
        // Its text is made only when it is written: strangers come by the hundred thousand.
        if (!refusalLeftOut(refusedPeer)) {
            const QString who = credentials
                                    ? QStringLiteral("pid %1, uid %2%3")
                                          .arg(credentials->pid)
                                          .arg(credentials->uid)
                                          .arg(credentials->executablePath.isEmpty() ? QString() : QStringLiteral(", ") + credentials->executablePath)
                                    : QStringLiteral("an unidentified peer");
            logRefusal(refusedPeer, QStringLiteral("Refused connection from ") + who);
        }
        sendOnce(descriptor, rejectionFrame());
        ::close(descriptor);
        return;
    }
    std::lock_guard lock(m_screenedMutex);
    // A uid's connections on their way are bounded as those being served are: past its share the
    // newcomer takes the place of its oldest one, so one uid's flood cannot pile up for the server's thread.
    const uid_t uid = credentials->uid;
    const auto mine = [uid](const std::pair<int, PeerCredentials>& entry) { return entry.second.uid == uid; };
    // With a limit of 4 and 4 waiting, the oldest is closed and the newcomer brings the count back
    // to 4. Entries are in order of arrival, so the first match is the oldest.
    if (std::count_if(m_screened.begin(), m_screened.end(), mine) >= m_limits.maxConnectionsPerUid) {
        const auto oldest = std::find_if(m_screened.begin(), m_screened.end(), mine);
        logRefusal(refusedReplaced, QStringLiteral("Closed the connection from pid %1, uid %2, that waited longest: uid %2 has %3 more on their way")
                                        .arg(oldest->second.pid)
                                        .arg(uid)
                                        .arg(m_limits.maxConnectionsPerUid));
        ::close(oldest->first);
        m_screened.erase(oldest);
    }
    m_screened.emplace_back(descriptor, std::move(*credentials));
    // One posted call takes the whole list, so only the first entry since the last take posts it.
    // takeScreened() clears the flag under the same lock as the swap, so an entry added just after
    // it posts anew.
    if (!std::exchange(m_takeScheduled, true))
        QMetaObject::invokeMethod(
            this, [this] { takeScreened(); }, Qt::QueuedConnection);
}

void IpcServer::takeScreened()
{
    std::vector<std::pair<int, PeerCredentials>> screened;
    {
        std::lock_guard lock(m_screenedMutex);
        screened.swap(m_screened);
        m_takeScheduled = false;
    }
    for (auto& [descriptor, peer] : screened)
        admit(descriptor, std::move(peer));
}

void IpcServer::handleRaw(const QString& path, const QString& messageType, const QString& replyType, RawHandler handler)
{
    // A second handler for the same three names replaces the first; a request already running
    // keeps the old one through its shared pointer.
    m_routes[{path, messageType, replyType}] = std::make_shared<RawHandler>(std::move(handler));
}

void IpcServer::reportError(const IpcError& error)
{
    if (!m_errorHandler)
        return;
    // Peers cause these at will: at most one a second per kind, with a count of those left out.
    Refusals& reported = m_reportedErrors[int(error.kind())];
    // Of 50 errors of a kind within a second, one is reported and 49 are counted; the next after
    // that second carries "(and 49 more like it)".
    if (reported.lastLogged.isValid() && reported.lastLogged.elapsed() < 1000) {
        ++reported.leftOut;
        return;
    }
    // Counter and timer are reset before the handler is called, so an error it causes falls into
    // the new window.
    const int leftOut = std::exchange(reported.leftOut, 0);
    reported.lastLogged.start();
    if (leftOut == 0)
        m_errorHandler(error);
    else
        m_errorHandler(IpcError(error.kind(), error.localizedDescription() + QStringLiteral(" (and %1 more like it)").arg(leftOut)));
}

// A true answer also counts the refusal as left out, so the caller must drop it; a false one
// changes nothing.
bool IpcServer::refusalLeftOut(int kind)
{
    std::lock_guard lock(m_refusalsMutex);
    return refusalLeftOutLocked(kind);
}

// The caller holds m_refusalsMutex, as logRefusal() does for the whole of its check and write.
bool IpcServer::refusalLeftOutLocked(int kind)
{
    Refusals& refusals = m_refusals[kind];
    if (!refusals.lastLogged.isValid() || refusals.lastLogged.elapsed() >= 1000)
        return false;
    ++refusals.leftOut;
    return true;
}

void IpcServer::logRefusal(int kind, const QString& text, tovrani::LogLocation location)
{
    std::lock_guard lock(m_refusalsMutex);
    if (refusalLeftOutLocked(kind))
        return;
    Refusals& refusals = m_refusals[kind];
    const QString more = refusals.leftOut > 0 ? QStringLiteral(" (and %1 more like it)").arg(refusals.leftOut) : QString();
    tovrani::logWarn(text + more, location);
    refusals.lastLogged.start();
    refusals.leftOut = 0;
}

void IpcServer::admit(int descriptor, PeerCredentials peer)
{
    if (!makeRoomFor(peer.uid)) {
        logRefusal(refusedBusy,
            QStringLiteral("Refused a connection from pid %1, uid %2: its connections are all being answered").arg(peer.pid).arg(peer.uid));
        sendOnce(descriptor, errorFrame(IpcError::Kind::remoteFailure, QStringLiteral("The service is busy; try again.")));
        ::close(descriptor);
        return;
    }
    // Serials only grow, so a late reply cannot reach a newer connection.
    static quint64 serials = 0;
    // Added at the end: makeRoomFor() and replyWaits() take the list to be in order of arrival.
    m_connections.push_back(std::make_unique<Connection>(*this, descriptor, peer, ++serials));
    // A client writes its request right after connecting: it is often there already.
    m_connections.back()->read();
}

bool IpcServer::makeRoomFor(uid_t uid)
{
    std::map<uid_t, int> held;
    for (const auto& connection : m_connections)
        ++held[connection->peer.uid];
    const int mine = held[uid];
    const bool overOwnShare = mine >= m_limits.maxConnectionsPerUid;
    if (!overOwnShare && int(m_connections.size()) < m_limits.maxConnections)
        return true;
    // Past its own share a uid replaces one of its own; past the total, the newcomer takes the place of
    // one of its own or of a uid holding more connections than it does, from the uid holding the most.
    // Only a connection still sending its request is replaced (the oldest): the others are being answered.
    auto victim = m_connections.end();
    int victimHeld = -1;
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        const Connection& connection = **it;
        if (connection.phase != Connection::Phase::reading)
            continue;
        const uid_t owner = connection.peer.uid;
        // With uid A holding 2, B holding 6 and C holding 2 at the total limit, a newcomer of A
        // may replace one of A or B, but not of C, as 2 is not more than 2. B holds the most and
        // loses its oldest one still reading.
        const bool candidate = owner == uid || (!overOwnShare && held[owner] > mine);
        // The strict comparison keeps the first, and so the oldest, of the uid holding the most.
        if (candidate && held[owner] > victimHeld) {
            victim = it;
            victimHeld = held[owner];
        }
    }
    if (victim == m_connections.end())
        return false;
    logRefusal(refusedReplaced,
        QStringLiteral("Closed the connection from pid %1, uid %2, that waited longest for its request: uid %2 holds %3 of %4 connections")
            .arg((*victim)->peer.pid)
            .arg((*victim)->peer.uid)
            .arg(held[(*victim)->peer.uid])
            .arg(m_connections.size()));
    // Destroyed at once, not parked as close() does: this runs on behalf of a newcomer, not inside
    // one of the victim's methods. The destructor closes the descriptor.
    m_connections.erase(victim);
    return true;
}

void IpcServer::replyWaits(Connection* connection)
{
    std::vector<Connection*> waiting;
    for (const auto& other : m_connections)
        if (other->peer.uid == connection->peer.uid && other->waitsForReader)
            waiting.push_back(other.get());
    if (int(waiting.size()) <= m_limits.maxUnreadRepliesPerUid)
        return;
    // Oldest first: m_connections is in order of arrival.
    Connection* dropped = waiting.front() == connection ? waiting[1] : waiting.front();
    // With a limit of 2, the third waiting reply costs the uid its oldest one. The calling
    // connection is spared, since its flush() is still running.
    logRefusal(refusedUnread, QStringLiteral("Dropped the reply to pid %1, uid %2: %3 of its replies were waiting to be read")
                                  .arg(dropped->peer.pid)
                                  .arg(dropped->peer.uid)
                                  .arg(waiting.size()));
    close(dropped);
}

void IpcServer::close(Connection* connection)
{
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if (it->get() == connection) {
            // The descriptor goes back now, while the object waits in m_closed: callers are often
            // its own methods, and destroying it here would pull it from under them.
            connection->closeDescriptor();
            if (m_closed.empty())
                QMetaObject::invokeMethod(
                    this, [this] { m_closed.clear(); }, Qt::QueuedConnection);
            m_closed.push_back(std::move(*it));
            m_connections.erase(it);
            return;
        }
    }
}

namespace {

// Runs a handler and frames what it returned, or the error it threw. A reply past the frame limit is
// an error rather than a frame the client would refuse.
QByteArray runHandler(const IpcServer::RawHandler& handler, plist_t message, const PeerCredentials& peer, std::optional<IpcError>& failure)
{
    try {
        PlistValue reply = handler(message, peer);
        PlistValue dictionary(plist_new_dict());
        plist_dict_set_item(dictionary.get(), "reply", reply.release());
        QByteArray frame = IpcFrame::encode(dictionary);
        // The 4 bytes of length are not payload. The limit is 1,048,576 bytes and includes the
        // dictionary around the reply.
        if (frame.size() - 4 <= IpcFrame::maxPayloadBytes)
            return frame;
        failure = IpcError(IpcError::Kind::remoteFailure, QStringLiteral("The reply is larger than a message may be."));
    } catch (const IpcError& error) {
        failure = error;
    } catch (const std::exception& error) {
        failure = IpcError(IpcError::Kind::remoteFailure, QString::fromUtf8(error.what()));
    }
    return errorFrame(failure->kind(), failure->localizedDescription());
}

} // namespace

std::shared_ptr<IpcServer::RawHandler> IpcServer::routeOf(const PlistValue& request, QByteArray& refusal)
{
    // Path, message type and reply type must all match, so a client built with another type for
    // the same path gets unknownRoute and not a misread message.
    const RouteKey key{IpcFrame::stringField(request.get(), "route"), IpcFrame::stringField(request.get(), "messageType"),
        IpcFrame::stringField(request.get(), "replyType")};
    const auto found = m_routes.find(key);
    if (found != m_routes.end())
        return found->second;
    const IpcError error(IpcError::Kind::unknownRoute,
        QStringLiteral("The service does not serve the route %1 (%2 -> %3)")
            .arg(IpcFrame::excerpt(std::get<0>(key)), IpcFrame::excerpt(std::get<1>(key)), IpcFrame::excerpt(std::get<2>(key))));
    reportError(error);
    refusal = errorFrame(error.kind(), error.localizedDescription());
    return nullptr;
}

// The whole exchange without a socket: one frame in, one frame out, with the handler run on the
// calling thread. Bytes after the first frame are ignored.
QByteArray IpcServer::answer(const QByteArray& frame, const PeerCredentials& peer)
{
    IpcFrame::Reader reader;
    reader.append(frame);
    std::optional<PlistValue> request;
    try {
        request = reader.next();
    } catch (const IpcError& error) {
        reportError(error);
        return errorFrame(error.kind(), error.localizedDescription());
    }
    if (!request)
        return errorFrame(IpcError::Kind::decodingFailed, QStringLiteral("The message is incomplete."));
    if (!m_policy.allows(peer))
        return errorFrame(IpcError::Kind::peerRejected, QStringLiteral("The service refused the connection: the client failed its identity check"));
    QByteArray refusal;
    const std::shared_ptr<RawHandler> handler = routeOf(*request, refusal);
    if (!handler)
        return refusal;
    std::optional<IpcError> failure;
    QByteArray reply = runHandler(*handler, plist_dict_get_item(request->get(), "message"), peer, failure);
    if (failure)
        reportError(*failure);
    return reply;
}

void IpcServer::dispatch(Connection* connection, PlistValue request)
{
    QByteArray refusal;
    const std::shared_ptr<RawHandler> handler = routeOf(request, refusal);
    if (!handler) {
        connection->reply(refusal);
        return;
    }
    // The handler reads the message inside the request it came in: nothing is copied.
    const auto owned = std::make_shared<PlistValue>(std::move(request));
    const PeerCredentials peer = connection->peer;
    const quint64 serial = connection->serial;
    const QPointer<IpcServer> server(this);
    m_pool.start([handler, owned, peer, serial, server] {
        std::optional<IpcError> failure;
        const QByteArray frame = runHandler(*handler, plist_dict_get_item(owned->get(), "message"), peer, failure);
        // Connections, their notifiers and the error handler belong to the server's thread, so the
        // pool thread only posts the frame there.
        QMetaObject::invokeMethod(
            server,
            [server, serial, frame, failure] {
                if (!server)
                    return;
                if (failure)
                    server->reportError(*failure);
                for (const auto& connection : server->m_connections)
                    if (connection->serial == serial) {
                        // reply() may close connections and so change the list being walked, which
                        // is why the loop ends here. Without a match the frame is dropped.
                        connection->reply(frame);
                        return;
                    }
            },
            Qt::QueuedConnection);
    });
}

} // namespace platform
