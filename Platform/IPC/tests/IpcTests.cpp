/*
 * Runs an IpcServer and its clients in one process, over a Unix socket in a temporary folder, and
 * checks which calls get through and how the others fail. ServerFixture supplies the socket path,
 * the client's endpoint and two routes whose handlers count their runs, so a test can tell a
 * request refused before its handler from one that was handled. Ordinary calls go through
 * IpcClient, and failureKind turns an expected failure into a value to compare. RawConnection
 * sends hand-made bytes instead, and framesOf decodes what the server wrote back.
 */
#include "Platform/IPC/IpcClient.h"
#include "Platform/IPC/IpcFrame.h"
#include "Platform/IPC/IpcServer.h"

#include "TovraniFoundation/Concurrency/Clock.h"

#include "Testing/HostilePlists.h"
#include "Testing/RawConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

const Route<QString, QString> echoRoute{QStringLiteral("echo")};
const Route<NoMessage, bool> flagRoute{QStringLiteral("flag")};

// Admits this user running this very executable. Client and server share the process, so a plain
// call meets both conditions, and a test can break one of them at a time.
IpcPeerPolicy thisProcessPolicy()
{
    IpcPeerPolicy policy;
    policy.allowedUids.insert(getuid());
    policy.allowedExecutables << QCoreApplication::applicationFilePath();
    return policy;
}

// The order of the members matters: socketPath is built from dir. The folder is removed together
// with the fixture.
struct ServerFixture {
    QTemporaryDir dir;
    QString socketPath = dir.filePath(QStringLiteral("service.sock"));
    // A count of 0 after a refused call shows that the refusal came before any handler of the
    // fixture.
    std::atomic<int> handled{0};

    // The two uids are the ones required of the serving peer and of the folder that holds the
    // socket. Both are this user here; a test changes one of them in its copy to provoke a
    // refusal.
    IpcEndpoint endpoint(tovrani::Milliseconds deadline = tovrani::Milliseconds(10000)) const
    {
        return IpcEndpoint{socketPath, getuid(), getuid(), deadline};
    }

    // The handlers capture `this`, so the fixture must outlive the server. The tests declare the
    // fixture first, which destroys it last.
    void addRoutes(IpcServer& server)
    {
        server.handle<QString, QString>(echoRoute, [this](const QString& message, const PeerCredentials& peer) {
            ++handled;
            // The uid in the reply is the one the server saw, so comparing the text also checks
            // that the peer's credentials reached the handler.
            return message + QStringLiteral(" from uid ") + QString::number(peer.uid);
        });
        server.handle<NoMessage, bool>(flagRoute, [this](const NoMessage&, const PeerCredentials&) {
            ++handled;
            return true;
        });
    }
};

// QCoro's waitFor never returns when the task throws, so the failure is caught inside a coroutine.
template <typename T>
tovrani::Task<std::optional<IpcError::Kind>> catchKind(tovrani::Task<T> task)
{
    try {
        co_await task;
    } catch (const IpcError& error) {
        co_return error.kind();
    }
    // No value means that the call succeeded, which failureKind reports as a test failure.
    co_return std::nullopt;
}

// Runs a call to its end and returns how it failed. If the call succeeds, a failure is recorded
// and remoteFailure returned, a kind that no caller here expects, so the caller's comparison fails
// as well.
template <typename T>
IpcError::Kind failureKind(tovrani::Task<T> task)
{
    auto guarded = catchKind(std::move(task));
    const std::optional<IpcError::Kind> kind = tovrani::waitFor(guarded);
    if (!kind) {
        ADD_FAILURE() << "the call did not fail";
        return IpcError::Kind::remoteFailure;
    }
    return *kind;
}

} // namespace

TEST(Ipc, TypedRoutesRoundTripAndTheServerSeesThePeer)
{
    ServerFixture fixture;
    IpcServer server(thisProcessPolicy());
    fixture.addRoutes(server);
    server.listen(fixture.socketPath);

    IpcClient client(fixture.endpoint());
    EXPECT_EQ(tovrani::waitFor(client.send(echoRoute, QStringLiteral("hello"))), QStringLiteral("hello from uid %1").arg(getuid()));
    // An empty text is a message like any other: the reply is the bare suffix, starting with its
    // space.
    EXPECT_EQ(tovrani::waitFor(client.send(echoRoute, QString())), QStringLiteral(" from uid %1").arg(getuid()));
    EXPECT_TRUE(tovrani::waitFor(client.send(flagRoute)));

    // Same path, other reply type: a different route.
    const Route<QString, bool> mismatched{QStringLiteral("echo")};
    EXPECT_EQ(failureKind(client.send(mismatched, QStringLiteral("x"))), IpcError::Kind::unknownRoute);
    // Two echoes and one flag were handled; the mismatched call added nothing.
    EXPECT_EQ(fixture.handled.load(), 3);
}

// Each policy differs from the accepting one in a single list, so the uid check and the executable
// check are each shown to refuse without help from the other.
TEST(Ipc, ServerRefusesPeersOutsideItsPolicyBeforeAnyHandlerRuns)
{
    IpcPeerPolicy otherUid = thisProcessPolicy();
    otherUid.allowedUids = {getuid() + 1};
    IpcPeerPolicy otherExecutable = thisProcessPolicy();
    otherExecutable.allowedExecutables = {QStringLiteral("/usr/bin/true")};

    for (const IpcPeerPolicy& policy : {otherUid, otherExecutable}) {
        // A new fixture for each policy starts the count at 0 and gives the server a fresh path.
        ServerFixture fixture;
        IpcServer server(policy);
        fixture.addRoutes(server);
        server.listen(fixture.socketPath);
        IpcClient client(fixture.endpoint());
        EXPECT_EQ(failureKind(client.send(flagRoute)), IpcError::Kind::peerRejected);
        EXPECT_EQ(fixture.handled.load(), 0);
    }
}

// The server's policy would admit all these calls; it is the client that refuses, because of the
// serving uid, the folder's owner or the folder's mode. The mode is changed last, since the folder
// stays open to everyone afterwards and would spoil the other two checks.
TEST(Ipc, ClientRefusesAServiceOfAnotherUserOrInAnOpenFolder)
{
    ServerFixture fixture;
    IpcServer server(thisProcessPolicy());
    fixture.addRoutes(server);
    server.listen(fixture.socketPath);

    IpcEndpoint wrongPeer = fixture.endpoint();
    wrongPeer.requiredPeerUid = getuid() + 1;
    EXPECT_EQ(failureKind(IpcClient(wrongPeer).send(flagRoute)), IpcError::Kind::peerRejected);

    IpcEndpoint wrongOwner = fixture.endpoint();
    wrongOwner.requiredFolderOwner = 0;
    // Run as root, the temporary folder does belong to uid 0, so the endpoint would be right and
    // the call would succeed.
    if (getuid() != 0) {
        EXPECT_EQ(failureKind(IpcClient(wrongOwner).send(flagRoute)), IpcError::Kind::peerRejected);
    }

    // With mode 0777 any user could put another socket in place of this one, so matching uids are
    // not enough for the client.
    ASSERT_EQ(chmod(QFile::encodeName(fixture.dir.path()).constData(), 0777), 0);
    EXPECT_EQ(failureKind(IpcClient(fixture.endpoint()).send(flagRoute)), IpcError::Kind::peerRejected);
    EXPECT_EQ(fixture.handled.load(), 0);
}

TEST(Ipc, MissingServiceFailsToConnect)
{
    ServerFixture fixture;
    // The folder exists and is in order, but nobody has made the socket file in it.
    EXPECT_EQ(failureKind(IpcClient(fixture.endpoint()).send(flagRoute)), IpcError::Kind::connectionFailed);
}

// Connecting uses the real event loop while the deadline runs on a fake clock, so the test covers
// ten seconds without waiting for them.
TEST(Ipc, HungServiceFailsTheCallAtItsDeadline)
{
    ServerFixture fixture;
    QLocalServer hung;
    ASSERT_TRUE(hung.listen(fixture.socketPath));
    QList<QLocalSocket*> accepted;
    // Accepted sockets are kept but neither read nor answered, which is what makes the service
    // look hung. They are children of the QLocalServer and are deleted with it.
    QObject::connect(&hung, &QLocalServer::newConnection, [&] { accepted << hung.nextPendingConnection(); });

    tovrani::FakeClock clock;
    IpcClient client(fixture.endpoint(tovrani::Milliseconds(10000)), clock);
    // The call is started without waitFor, which would block here and leave nobody to advance the
    // clock.
    auto task = client.send(flagRoute);
    // The connection has to be accepted before the clock moves. The bound of 20 rounds lets a
    // connection that never arrives fail the assertion below instead of looping for ever.
    for (int i = 0; i < 20 && accepted.isEmpty(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(accepted.size(), 1);

    // One millisecond short of the 10,000 the call must still be pending; the next one, 9999 + 1,
    // reaches the deadline and ends it.
    clock.advance(tovrani::Milliseconds(9999));
    QCoreApplication::processEvents();
    EXPECT_FALSE(task.isReady());
    clock.advance(tovrani::Milliseconds(1));
    EXPECT_EQ(failureKind(std::move(task)), IpcError::Kind::timedOut);
}

namespace {

using tovrani::testing::RawConnection;

// The frames a connection received, decoded in order.
std::vector<PlistValue> framesOf(const QByteArray& bytes)
{
    IpcFrame::Reader reader;
    reader.append(bytes);
    std::vector<PlistValue> frames;
    // The loop ends when no whole frame is left, so a cut-off tail is not reported. A frame that
    // breaks the limits throws out of next instead.
    while (std::optional<PlistValue> frame = reader.next())
        frames.push_back(std::move(*frame));
    return frames;
}

// The type names are plain text, so a test can announce one type and send a message of another.
QByteArray requestFrame(const QString& route, const QString& messageType, const QString& replyType, PlistValue message)
{
    return IpcFrame::encodeRequest(route, messageType, replyType, std::move(message));
}

// "String" is spelled out as it appears on the wire; it has to equal the type name of QString for
// the server to find the echo route.
QByteArray echoFrame(const QString& text)
{
    return requestFrame(echoRoute.path, QStringLiteral("String"), QStringLiteral("String"), IpcCodec<QString>::encode(text));
}

} // namespace

// Each bad frame must be refused by next with decodingFailed and a text that names the limit it
// broke. Frames of the same shapes within the limits follow, to show that the size is refused and
// not the shape.
TEST(IpcFrame, RefusesFramesOutsideTheContractWithoutBuildingThem)
{
    using namespace tovrani::testing;
    PlistValue array(plist_new_array());
    PlistValue xmlRequest(plist_new_dict());
    IpcFrame::setString(xmlRequest.get(), "route", QStringLiteral("echo"));
    char* xml = nullptr;
    uint32_t xmlLength = 0;
    plist_to_xml(xmlRequest.get(), &xml, &xmlLength);
    // QByteArray copies the bytes, so the buffer that plist_to_xml allocated can be freed right
    // after.
    const QByteArray xmlPayload(xml, qsizetype(xmlLength));
    std::free(xml);

    struct Case {
        const char* name;
        QByteArray frame;
        const char* text; // a part of the error's text
    };
    // The sizes lie close to the limits where that is practical: 65 levels against 64, and 21
    // references to 204,800 bytes, which make 4,300,800 against 4,194,304. The last two cases are
    // a length without payload. The length is four bytes, high byte first, so 00100001 is
    // 1,048,577, one more than 1 MiB.
    const Case cases[] = {
        {"a request in XML", ipcFrame(xmlPayload), "not a binary property list"},
        {"100,000 nested arrays", ipcFrame(deepBinaryRequest("echo", 100000)), "nested more than 64 levels"},
        {"65 nested arrays", ipcFrame(deepBinaryRequest("echo", 65)), "nested more than 64 levels"},
        {"a shared array copied 2^40 times", ipcFrame(sharedBinaryPlist(40)), "more than 65536 values"},
        // 245 KB that a copying parser turns into 2 GB.
        {"10,000 references to one 200 KiB text", ipcFrame(sharedTextRequest("ping", 200 << 10, 10000)), "more than 4194304 bytes"},
        {"references to one large data object", ipcFrame(sharedBinaryText("message", 200 << 10, 21, true)), "more than 4194304 bytes"},
        {"an array at the top", IpcFrame::encode(array), "is an array, not a dictionary"},
        {"no payload", QByteArray(4, '\0'), "announces 0 bytes"},
        {"more than 1 MiB", QByteArray::fromHex("00100001"), "announces 1048577 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IpcFrame::Reader reader;
        reader.append(c.frame);
        // Nothing is missing even for the frames that consist of a length alone: a length out of
        // range is refused at once, not after waiting for its payload.
        EXPECT_EQ(reader.missingBytes(), 0);
        try {
            reader.next();
            ADD_FAILURE() << "accepted";
        } catch (const IpcError& error) {
            EXPECT_EQ(error.kind(), IpcError::Kind::decodingFailed);
            EXPECT_TRUE(error.localizedDescription().contains(QLatin1String(c.text))) << error.localizedDescription().toStdString();
        }
    }

    // Within the limits the same shapes read.
    IpcFrame::Reader reader;
    // 60 levels stay under 64, and 20 references to 204,800 bytes make 4,096,000, under 4,194,304.
    // The third frame is cut to two bytes, half of its length field.
    reader.append(
        ipcFrame(deepBinaryRequest("echo", 60)) + ipcFrame(sharedTextRequest("echo", 200 << 10, 20)) + ipcFrame(sharedBinaryPlist(2)).left(2));
    EXPECT_TRUE(reader.next());
    EXPECT_TRUE(reader.next());
    // Until the length is complete the reader can ask only for the rest of it: 4 - 2 = 2 bytes.
    EXPECT_EQ(reader.missingBytes(), 2);
}

// The frame is refused as it is read, before anything builds or copies its message, with an error reply.
TEST(Ipc, ARequestExpandingPastTheBoundGetsAnErrorReply)
{
    ServerFixture fixture;
    IpcServer server(thisProcessPolicy());
    fixture.addRoutes(server);
    server.listen(fixture.socketPath);
    RawConnection connection(fixture.socketPath);
    ASSERT_TRUE(connection.send(tovrani::testing::ipcFrame(tovrani::testing::sharedTextRequest("echo", 200 << 10, 10000))));
    // The server closes the connection after its reply, so at the end all it wrote has arrived and
    // can be decoded.
    ASSERT_TRUE(connection.waitForEnd());
    const std::vector<PlistValue> frames = framesOf(connection.received());
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(IpcFrame::stringField(frames[0].get(), "errorKind"), QStringLiteral("decodingFailed"));
    EXPECT_TRUE(IpcFrame::stringField(frames[0].get(), "error").contains(QLatin1String("bytes")))
        << IpcFrame::stringField(frames[0].get(), "error").toStdString();
    EXPECT_EQ(fixture.handled.load(), 0);
    // The server goes on serving.
    IpcClient client(fixture.endpoint());
    EXPECT_EQ(tovrani::waitFor(client.send(echoRoute, QStringLiteral("after"))), QStringLiteral("after from uid %1").arg(getuid()));
}

// Makes the same mistake on each side: first a handler replies with a Boolean where text is
// declared, then a peer sends one as the message. The client reports the first and the server the
// second, in the same words except for "reply" and "message".
TEST(Ipc, WrongTypesAreNamedForTheMessageAndForTheReply)
{
    ServerFixture fixture;
    IpcServer server(thisProcessPolicy());
    fixture.addRoutes(server);
    // A route that answers with a Boolean although it is declared to answer with text.
    server.handleRaw(QStringLiteral("liar"), QStringLiteral("none"), QStringLiteral("String"),
        [](plist_t, const PeerCredentials&) { return IpcCodec<bool>::encode(true); });
    server.listen(fixture.socketPath);
    QString replyText;
    // The captured reference lives in the lambda object and not in the coroutine's frame, so
    // `capture` must exist until the task has finished. If the call succeeds, replyText stays
    // empty and the comparison below fails.
    auto capture = [&replyText](tovrani::Task<QString> task) -> tovrani::Task<void> {
        try {
            co_await task;
        } catch (const IpcError& error) {
            replyText = error.localizedDescription();
        }
    };
    IpcClient client(fixture.endpoint());
    // The call finds the raw route because the type names agree: "none" for NoMessage and "String"
    // for QString.
    auto liar = capture(client.send(Route<NoMessage, QString>{QStringLiteral("liar")}));
    tovrani::waitFor(liar);
    EXPECT_EQ(replyText, QStringLiteral("The reply of route liar is unreadable: expected a text (String), found a Boolean"));

    RawConnection connection(fixture.socketPath);
    // The frame announces a String, so the route matches and the failure arises only when the
    // message is decoded.
    ASSERT_TRUE(connection.send(requestFrame(echoRoute.path, QStringLiteral("String"), QStringLiteral("String"), IpcCodec<bool>::encode(false))));
    ASSERT_TRUE(connection.waitForEnd());
    const std::vector<PlistValue> frames = framesOf(connection.received());
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(IpcFrame::stringField(frames[0].get(), "errorKind"), QStringLiteral("decodingFailed"));
    EXPECT_EQ(IpcFrame::stringField(frames[0].get(), "error"),
        QStringLiteral("The message of route echo is unreadable: expected a text (String), found a Boolean"));
    // The liar handler does not count its runs, so this speaks for echo alone: an unreadable
    // message never reached it.
    EXPECT_EQ(fixture.handled.load(), 0);
}

TEST(Ipc, EachConnectionCarriesOneRequestAndItsReply)
{
    ServerFixture fixture;
    IpcServer server(thisProcessPolicy());
    fixture.addRoutes(server);
    server.listen(fixture.socketPath);

    // Pipelined requests: the first is answered, the connection closed, the rest never read.
    RawConnection connection(fixture.socketPath);
    ASSERT_TRUE(connection.send(echoFrame(QStringLiteral("one")) + echoFrame(QStringLiteral("two")) + echoFrame(QStringLiteral("three"))));
    ASSERT_TRUE(connection.waitForEnd());
    const std::vector<PlistValue> frames = framesOf(connection.received());
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(IpcFrame::stringField(frames[0].get(), "reply"), QStringLiteral("one from uid %1").arg(getuid()));
    EXPECT_EQ(fixture.handled.load(), 1);

    // A frame delivered byte by byte is still one request.
    RawConnection slow(fixture.socketPath);
    const QByteArray frame = echoFrame(QStringLiteral("slow"));
    // One send for each byte makes the server gather the length and the payload across many reads.
    for (char byte : frame)
        ASSERT_TRUE(slow.send(QByteArray(1, byte)));
    ASSERT_TRUE(slow.waitForEnd());
    ASSERT_EQ(framesOf(slow.received()).size(), 1u);
    // The server may drop its side a little after the peer sees the end, so the count is polled
    // while events are processed.
    QTRY_COMPARE(server.connectionCount(), 0);
}

TEST(Ipc, IdleAndSlowConnectionsAreClosedAtTheirDeadlineAndNewCallsAreServed)
{
    ServerFixture fixture;
    IpcServerLimits limits;
    limits.maxConnections = 4;
    // This deadline runs in real time; it is short so that the test can wait for it, and the 5000
    // ms waits below leave ample room.
    limits.requestDeadline = std::chrono::milliseconds(300);
    IpcServer server(thisProcessPolicy(), limits);
    fixture.addRoutes(server);
    server.listen(fixture.socketPath);

    // Ten idle peers and one that sends half a frame: never more than four are held, and the oldest
    // waiting one gives way, so a real call is served at once.
    std::vector<RawConnection> idle;
    for (int i = 0; i < 10; ++i)
        idle.emplace_back(fixture.socketPath);
    // Opened last, so it is the newest. After eleven arrivals the four places hold the last three
    // idle peers and this one; the real call then displaces the oldest idle peer. This one
    // therefore stays until its deadline and gets the timedOut error checked below.
    RawConnection partial(fixture.socketPath);
    ASSERT_TRUE(partial.send(echoFrame(QStringLiteral("never finished")).left(20)));
    QTRY_VERIFY(server.connectionCount() > 0);
    EXPECT_LE(server.connectionCount(), 4);
    EXPECT_EQ(tovrani::waitFor(IpcClient(fixture.endpoint()).send(echoRoute, QStringLiteral("served"))),
        QStringLiteral("served from uid %1").arg(getuid()));

    // Every one of them ends: replaced, or closed at the deadline with a timedOut error.
    for (RawConnection& connection : idle)
        ASSERT_TRUE(connection.waitForEnd(5000));
    ASSERT_TRUE(partial.waitForEnd(5000));
    const std::vector<PlistValue> frames = framesOf(partial.received());
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(IpcFrame::stringField(frames[0].get(), "errorKind"), QStringLiteral("timedOut"));
    QTRY_COMPARE(server.connectionCount(), 0);
    // Only the real call was handled; the half frame never became a request.
    EXPECT_EQ(fixture.handled.load(), 1);
}

TEST(Ipc, OutOfFileDescriptorsTheServerRefusesConnectionsAndKeepsListening)
{
    ServerFixture fixture;
    IpcServerLimits limits;
    // Far above the 60 clients, so that the server runs out of descriptors and not of places.
    limits.maxConnections = 10000;
    IpcServer server(thisProcessPolicy(), limits);
    fixture.addRoutes(server);
    server.listen(fixture.socketPath);

    // The clients take their descriptors first; then the limit leaves the server room for only a few
    // more. The limit bounds descriptor numbers, so it is placed past the fifth free number, wherever
    // inherited descriptors and holes lie.
    std::vector<RawConnection> idle(60);
    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &original), 0);
    // fcntl fails for a number that is not open, so the loop counts free numbers and stops one
    // past the fifth. With 0 to 69 open it counts 70 to 74 and leaves limit at 75, the first
    // number the process may no longer use.
    rlim_t limit = 0;
    for (int free = 0; free < 5; ++limit)
        free += fcntl(int(limit), F_GETFD) == -1 ? 1 : 0;
    // A limit at or above the present one would lower nothing, and the test would prove nothing.
    ASSERT_LT(limit, original.rlim_cur);
    {
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again without privileges.
        rlimit lowered = original;
        lowered.rlim_cur = limit;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
        for (RawConnection& connection : idle) {
            ASSERT_TRUE(connection.connectTo(fixture.socketPath));
            // A Unix connect succeeds once it is queued, before the server accepts it. Handling
            // events after each one lets the server take it from the queue, or fail to, while
            // descriptors are short.
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &original), 0);
    }
    // Sixty peers competed for five free numbers, so at least one of them must see its connection
    // end.
    QTRY_VERIFY(std::any_of(idle.begin(), idle.end(), [](RawConnection& c) {
        c.pump();
        return c.ended();
    }));
    EXPECT_TRUE(QFileInfo(fixture.socketPath).exists());
    // Ends the remaining idle connections before the real call; that call shows that the server
    // still accepts after the shortage.
    idle.clear();
    EXPECT_EQ(tovrani::waitFor(IpcClient(fixture.endpoint()).send(echoRoute, QStringLiteral("still here"))),
        QStringLiteral("still here from uid %1").arg(getuid()));
}

TEST(Ipc, AServerRemovesOnlyTheSocketFileItMade)
{
    ServerFixture fixture;
    {
        IpcServer server(thisProcessPolicy());
        server.listen(fixture.socketPath);
        EXPECT_TRUE(QFileInfo::exists(fixture.socketPath));
    }
    EXPECT_FALSE(QFileInfo::exists(fixture.socketPath));

    // A second server took the path over: the first one leaves the new file alone when it ends.
    auto first = std::make_unique<IpcServer>(thisProcessPolicy());
    first->listen(fixture.socketPath);
    IpcServer second(thisProcessPolicy());
    fixture.addRoutes(second);
    second.listen(fixture.socketPath);
    // If the first server removed whatever lies at its path, the second one's socket would vanish
    // here and the call below could not connect.
    first.reset();
    EXPECT_EQ(tovrani::waitFor(IpcClient(fixture.endpoint()).send(echoRoute, QStringLiteral("second"))),
        QStringLiteral("second from uid %1").arg(getuid()));
}

namespace {

// A child process running as `uid` that opens `count` connections, sends `frame` on each and never reads
// a reply, until it is ended. Bare system calls only after fork.
class FloodAs {
public:
    FloodAs(uid_t uid, const QString& socketPath, const QByteArray& frame, int count)
    {
        // The path and address are prepared before the fork, because the child of a process with
        // threads may only make async-signal-safe calls, and encoding the name allocates memory.
        const QByteArray path = QFile::encodeName(socketPath);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // At most one byte less than sun_path is copied, so the zeroed structure still ends the
        // path with a null.
        std::memcpy(address.sun_path, path.constData(), size_t(qMin<qsizetype>(path.size(), sizeof(address.sun_path) - 1)));
        // The pipe keeps the child alive: its read returns when the last write end closes. The
        // child must therefore close its own copy of that end, or it would wait for ever.
        int hold[2];
        if (::pipe(hold) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            ::close(hold[1]);
            // The groups and the gid go first, because after setuid the child no longer has the
            // right to change them.
            if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
                ::_exit(2);
            // The sockets are left open, so each connection lasts until the server closes it or
            // the child exits.
            for (int i = 0; i < count; ++i) {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
                    continue;
                for (qsizetype sent = 0; sent < frame.size();) {
                    // send may take only part of the frame, hence the loop. MSG_NOSIGNAL turns a
                    // connection closed by the server into an error return; otherwise SIGPIPE
                    // would kill the child and end its other connections too.
                    const ssize_t n = ::send(fd, frame.constData() + sent, size_t(frame.size() - sent), MSG_NOSIGNAL);
                    if (n <= 0)
                        break;
                    sent += n;
                }
            }
            char byte = 0;
            (void)::read(hold[0], &byte, 1); // until the parent closes its end
            ::_exit(0);
        }
        ::close(hold[0]);
        m_hold = hold[1];
    }
    ~FloodAs()
    {
        // The pipe has to be closed before waitpid: the child exits only when its read ends, so
        // the other order would block for ever.
        if (m_hold >= 0)
            ::close(m_hold);
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
    }
    // Says that the fork succeeded, not that the child changed its uid or connected; the test
    // learns that from the count of handled requests.
    bool started() const { return m_child > 0; }

private:
    // Stays -1 when the pipe or the fork fails, and the destructor then waits for nobody.
    pid_t m_child = -1;
    int m_hold = -1;
};

} // namespace

// Another allowed uid that fills the server with requests whose large replies it never reads takes only
// its own share: this uid's calls are still answered.
TEST(Ipc, OneUidsUnreadRepliesDoNotCrowdOutAnotherUid)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another uid";
    const uid_t flooder = 54324;
    IpcPeerPolicy policy = thisProcessPolicy();
    policy.allowedUids.insert(flooder);
    // QTemporaryDir opens its folder to the owner alone. Mode 0755 lets the other uid reach the
    // socket without giving it write access to the folder.
    ServerFixture fixture;
    ::chmod(QFile::encodeName(fixture.dir.path()).constData(), 0755);
    IpcServerLimits limits;
    // The twelve flooding connections can hold at most three of the six places, which leaves three
    // for this uid.
    limits.maxConnections = 6;
    limits.maxConnectionsPerUid = 3;
    // Both deadlines are far longer than the test, so no place is freed by a timeout and only the
    // share for each uid can let the calls through.
    limits.requestDeadline = std::chrono::milliseconds(60000);
    limits.replyDeadline = std::chrono::milliseconds(60000);
    IpcServer server(policy, limits);
    fixture.addRoutes(server);
    server.listen(fixture.socketPath);

    // 500,000 characters fit in a 1 MiB frame, and the echo makes the reply as large. That is more
    // than a socket buffer usually takes, so the reply stays unfinished while the child does not
    // read.
    const QByteArray frame = echoFrame(QString(500000, QLatin1Char('f')));
    FloodAs flood(flooder, fixture.socketPath, frame, 12);
    ASSERT_TRUE(flood.started());
    // Three handled requests mean that the flooder has filled its share; calls made earlier would
    // prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(fixture.handled.load() >= 3, 10000);
    IpcClient client(fixture.endpoint());
    for (int i = 0; i < 5; ++i) {
        try {
            EXPECT_EQ(tovrani::waitFor(client.send(echoRoute, QStringLiteral("mine"))), QStringLiteral("mine from uid %1").arg(getuid())) << i;
        } catch (const IpcError& error) {
            ADD_FAILURE() << "call " << i << ": " << error.localizedDescription().toStdString();
        }
    }
    // This uid's calls are over, so what remains is at most the flooder's three.
    EXPECT_LE(server.connectionCount(), 3);
}

// A stranger costs the server one accept: it is refused before it sends anything, holds no place among
// the connections served, and reads the refusal.
TEST(Ipc, AStrangerIsRefusedAsItConnectsWithoutWaitingForItsRequest)
{
    IpcPeerPolicy otherUid = thisProcessPolicy();
    otherUid.allowedUids = {getuid() + 1};
    ServerFixture fixture;
    IpcServerLimits limits;
    // A minute for the request against the 5 seconds of waitForEnd below: a stranger whose
    // connection ends in time was refused at once, not timed out.
    limits.requestDeadline = std::chrono::milliseconds(60000);
    IpcServer server(otherUid, limits);
    fixture.addRoutes(server);
    server.listen(fixture.socketPath);
    std::vector<RawConnection> strangers;
    for (int i = 0; i < 40; ++i) {
        strangers.emplace_back(fixture.socketPath);
        ASSERT_TRUE(strangers.back().waitForEnd(5000)) << "a stranger was kept waiting for its request";
        EXPECT_EQ(server.connectionCount(), 0);
    }
    // The stranger sent nothing, yet it receives a whole error frame, so its client can tell a
    // refusal from a broken connection.
    const std::vector<PlistValue> frames = framesOf(strangers.front().received());
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(IpcFrame::stringField(frames[0].get(), "errorKind"), QStringLiteral("peerRejected"));
    EXPECT_EQ(fixture.handled.load(), 0);
}
