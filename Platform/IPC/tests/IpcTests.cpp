#include "Platform/IPC/IpcClient.h"
#include "Platform/IPC/IpcServer.h"

#include "TovraniFoundation/Concurrency/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

const Route<QString, QString> echoRoute{QStringLiteral("echo")};
const Route<NoMessage, bool> flagRoute{QStringLiteral("flag")};

IpcPeerPolicy thisProcessPolicy()
{
    IpcPeerPolicy policy;
    policy.allowedUids.insert(getuid());
    policy.allowedExecutables << QCoreApplication::applicationFilePath();
    return policy;
}

struct ServerFixture {
    QTemporaryDir dir;
    QString socketPath = dir.filePath(QStringLiteral("service.sock"));
    std::atomic<int> handled{0};

    IpcEndpoint endpoint(tovrani::Milliseconds deadline = tovrani::Milliseconds(10000)) const
    {
        return IpcEndpoint{socketPath, getuid(), getuid(), deadline};
    }

    void addRoutes(IpcServer& server)
    {
        server.handle<QString, QString>(echoRoute, [this](const QString& message, const PeerCredentials& peer) {
            ++handled;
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
    co_return std::nullopt;
}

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
    EXPECT_EQ(tovrani::waitFor(client.send(echoRoute, QString())), QStringLiteral(" from uid %1").arg(getuid()));
    EXPECT_TRUE(tovrani::waitFor(client.send(flagRoute)));

    // Same path, other reply type: a different route.
    const Route<QString, bool> mismatched{QStringLiteral("echo")};
    EXPECT_EQ(failureKind(client.send(mismatched, QStringLiteral("x"))), IpcError::Kind::unknownRoute);
    EXPECT_EQ(fixture.handled.load(), 3);
}

TEST(Ipc, ServerRefusesPeersOutsideItsPolicyBeforeAnyHandlerRuns)
{
    IpcPeerPolicy otherUid = thisProcessPolicy();
    otherUid.allowedUids = {getuid() + 1};
    IpcPeerPolicy otherExecutable = thisProcessPolicy();
    otherExecutable.allowedExecutables = {QStringLiteral("/usr/bin/true")};

    for (const IpcPeerPolicy& policy : {otherUid, otherExecutable}) {
        ServerFixture fixture;
        IpcServer server(policy);
        fixture.addRoutes(server);
        server.listen(fixture.socketPath);
        IpcClient client(fixture.endpoint());
        EXPECT_EQ(failureKind(client.send(flagRoute)), IpcError::Kind::peerRejected);
        EXPECT_EQ(fixture.handled.load(), 0);
    }
}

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
    if (getuid() != 0) {
        EXPECT_EQ(failureKind(IpcClient(wrongOwner).send(flagRoute)), IpcError::Kind::peerRejected);
    }

    ASSERT_EQ(chmod(QFile::encodeName(fixture.dir.path()).constData(), 0777), 0);
    EXPECT_EQ(failureKind(IpcClient(fixture.endpoint()).send(flagRoute)), IpcError::Kind::peerRejected);
    EXPECT_EQ(fixture.handled.load(), 0);
}

TEST(Ipc, MissingServiceFailsToConnect)
{
    ServerFixture fixture;
    EXPECT_EQ(failureKind(IpcClient(fixture.endpoint()).send(flagRoute)), IpcError::Kind::connectionFailed);
}

TEST(Ipc, HungServiceFailsTheCallAtItsDeadline)
{
    ServerFixture fixture;
    QLocalServer hung;
    ASSERT_TRUE(hung.listen(fixture.socketPath));
    QList<QLocalSocket*> accepted;
    QObject::connect(&hung, &QLocalServer::newConnection, [&] { accepted << hung.nextPendingConnection(); });

    tovrani::FakeClock clock;
    IpcClient client(fixture.endpoint(tovrani::Milliseconds(10000)), clock);
    auto task = client.send(flagRoute);
    for (int i = 0; i < 20 && accepted.isEmpty(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(accepted.size(), 1);

    clock.advance(tovrani::Milliseconds(9999));
    QCoreApplication::processEvents();
    EXPECT_FALSE(task.isReady());
    clock.advance(tovrani::Milliseconds(1));
    EXPECT_EQ(failureKind(std::move(task)), IpcError::Kind::timedOut);
}
