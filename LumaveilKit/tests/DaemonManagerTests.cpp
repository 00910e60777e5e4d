#include "AerialTestSupport.h"

#include "LumaveilKit/Aerial/AerialError.h"
#include "LumaveilKit/Daemon/DaemonClient.h"
#include "LumaveilKit/Daemon/DaemonManager.h"

#include "XPCRoutes/Routes.h"

#include "Platform/IPC/IpcServer.h"
#include "Platform/Log/LogSink.h"
#include "Platform/System/ServiceRegistration.h"

#include "TovraniFoundation/Concurrency/Clock.h"

#include "Testing/TestFiles.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace lumaveil;
using platform::ServiceStatus;
using tovrani::testing::waitUntil;

namespace {

// The description of the error the task ends with, or none when it succeeds. (QCoro's waitFor never
// returns when a task throws, so the error is caught inside a coroutine.)
tovrani::Task<std::optional<QString>> failureOf(tovrani::Task<> task)
{
    try {
        co_await task;
    } catch (const tovrani::Error& error) {
        co_return error.localizedDescription();
    }
    co_return std::nullopt;
}

std::optional<QString> waitForFailure(tovrani::Task<> task)
{
    auto guarded = failureOf(std::move(task));
    return tovrani::waitFor(guarded);
}

// A daemon in this process that answers the routes; `answering` false leaves its socket path empty.
struct DaemonFixture {
    explicit DaemonFixture(bool answering = true)
    {
        if (!answering)
            return;
        platform::IpcPeerPolicy policy;
        policy.allowedUids.insert(getuid());
        policy.allowedExecutables << QCoreApplication::applicationFilePath();
        server = std::make_unique<platform::IpcServer>(policy);
        server->handle<QString, QString>(Routes::ping(), [](const QString& m, const platform::PeerCredentials&) { return m; });
        server->handle<platform::NoMessage, bool>(
            Routes::fixLegacyFilePermissions(), [](const platform::NoMessage&, const platform::PeerCredentials&) { return true; });
        server->listen(socketPath());
    }

    // Other tests of this program expect no client before a manager of their own exists.
    ~DaemonFixture() { DaemonClient::setShared(nullptr); }

    QString socketPath() const { return dir.filePath(QStringLiteral("daemon.sock")); }

    std::shared_ptr<DaemonManager> create(std::optional<QString> identifier = std::nullopt)
    {
        DaemonManager::Dependencies dependencies;
        dependencies.makeService = [this](const QString& id) {
            serviceIdentifier = id;
            return service;
        };
        dependencies.makeClient = [this](const QString& id) {
            return std::make_shared<DaemonClient>(id, platform::IpcEndpoint{socketPath(), getuid(), getuid(), tovrani::Milliseconds(10000)});
        };
        dependencies.clock = &clock;
        return DaemonManager::create(std::move(identifier), std::move(dependencies));
    }

    QTemporaryDir dir;
    std::unique_ptr<platform::IpcServer> server;
    std::shared_ptr<platform::FakeServiceRegistration> service = std::make_shared<platform::FakeServiceRegistration>();
    QString serviceIdentifier;
    tovrani::FakeClock clock;
};

bool settled(const DaemonManager& manager)
{
    return manager.status() != DaemonStatus::loading && !manager.hasInstallTask();
}

} // namespace

TEST(DaemonManager, PublishesLoadingThenTheCheckedStatus)
{
    const struct {
        ServiceStatus service;
        bool answering;
        DaemonStatus expected;
    } cases[] = {
        {ServiceStatus::requiresApproval, true, DaemonStatus::requiresApproval},
        {ServiceStatus::enabled, true, DaemonStatus::connected},
    };
    for (const auto& c : cases) {
        DaemonFixture fixture(c.answering);
        fixture.service->currentStatus = c.service;
        auto manager = fixture.create();
        std::vector<DaemonStatus> seen;
        auto subscription = manager->statusPublisher().sink([&](const DaemonStatus& s) { seen.push_back(s); });
        ASSERT_TRUE(waitUntil([&] { return settled(*manager); }));
        EXPECT_EQ(seen, (std::vector<DaemonStatus>{DaemonStatus::loading, c.expected}));
        EXPECT_EQ(fixture.service->registerCount, 0) << "a usable daemon is left alone";
        EXPECT_EQ(fixture.service->unregisterCount, 0);
    }
}

// The agent polls the status while the daemon is not connected: each status is logged when it first shows.
TEST(DaemonManager, RepeatedChecksLogAStatusOnlyWhenItChanges)
{
    DaemonFixture fixture;
    fixture.service->currentStatus = ServiceStatus::requiresApproval;
    platform::ScopedLogCapture capture;
    auto manager = fixture.create();
    ASSERT_TRUE(waitUntil([&] { return settled(*manager); }));
    const auto updated = [&] {
        QStringList lines;
        for (const platform::LogRecord& record : capture.records()) {
            if (record.message.contains(QStringLiteral("Updated Daemon status: ")))
                lines << record.message.section(QStringLiteral("Updated Daemon status: "), 1);
        }
        return lines;
    };
    for (int poll = 0; poll < 3; ++poll)
        tovrani::waitFor(manager->updateStatus());
    fixture.service->currentStatus = ServiceStatus::notFound;
    tovrani::waitFor(manager->updateStatus());
    tovrani::waitFor(manager->updateStatus());
    fixture.service->currentStatus = ServiceStatus::enabled;
    tovrani::waitFor(manager->updateStatus());
    EXPECT_EQ(manager->status(), DaemonStatus::connected);
    EXPECT_EQ(updated(), (QStringList{"requiresApproval", "notFound", "connected"}));
}

TEST(DaemonManager, UnansweredDaemonIsReregisteredHalfASecondAfterUnregistering)
{
    DaemonFixture fixture(false);
    fixture.service->currentStatus = ServiceStatus::enabled;
    fixture.service->statusAfterRegister = ServiceStatus::enabled;
    auto manager = fixture.create();
    ASSERT_TRUE(waitUntil([&] { return fixture.service->unregisterCount == 1; }));
    auto joined = manager->reinstall();
    auto again = manager->reinstall();
    fixture.clock.advance(tovrani::Milliseconds(499));
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.service->registerCount, 0);
    fixture.clock.advance(tovrani::Milliseconds(1));
    // Still no answer after registering: the install fails, once, for every caller.
    EXPECT_EQ(waitForFailure(std::move(joined)), QStringLiteral("Daemon installation failed. Final status: insecure"));
    EXPECT_EQ(waitForFailure(std::move(again)), QStringLiteral("Daemon installation failed. Final status: insecure"));
    EXPECT_EQ(fixture.service->registerCount, 1);
    EXPECT_EQ(manager->status(), DaemonStatus::insecure);
    EXPECT_FALSE(manager->hasInstallTask());
}

TEST(DaemonManager, InstallOutcomeDependsOnlyOnTheFinalStatus)
{
    const struct {
        ServiceStatus afterUnregister;
        std::optional<QString> expectedFailure;
    } cases[] = {
        {ServiceStatus::notRegistered, QStringLiteral("Daemon installation failed. Final status: notRegistered\nRegistration error: Access denied")},
        {ServiceStatus::requiresApproval, std::nullopt},
    };
    for (const auto& c : cases) {
        DaemonFixture fixture;
        fixture.service->currentStatus = ServiceStatus::notFound;
        fixture.service->statusAfterUnregister = c.afterUnregister;
        fixture.service->registerFailure = QStringLiteral("Access denied");
        platform::ScopedLogCapture capture;
        auto manager = fixture.create();
        ASSERT_TRUE(waitUntil([&] { return manager->hasInstallTask(); }));
        auto install = manager->reinstall();
        fixture.clock.advance(tovrani::Milliseconds(500));
        EXPECT_EQ(waitForFailure(std::move(install)), c.expectedFailure);
        // The registration error is logged, and said once in its line.
        int logged = 0;
        for (const platform::LogRecord& record : capture.records()) {
            if (!record.message.contains(QStringLiteral("Access denied")))
                continue;
            ++logged;
            EXPECT_EQ(record.message.count(QStringLiteral("Access denied")), 1) << record.message.toStdString();
        }
        EXPECT_GE(logged, 1);
    }
}

TEST(DaemonManager, ReinstallThatFinishesBeforeReturningStillReportsItsOutcome)
{
    // With an approved-pending service nothing waits: the whole install runs inside reinstall().
    DaemonFixture fixture;
    fixture.service->currentStatus = ServiceStatus::requiresApproval;
    fixture.service->statusAfterRegister = ServiceStatus::requiresApproval;
    auto manager = fixture.create();
    ASSERT_TRUE(waitUntil([&] { return settled(*manager); }));
    EXPECT_EQ(waitForFailure(manager->reinstall()), std::nullopt);
    EXPECT_EQ(fixture.service->registerCount, 1);
    EXPECT_FALSE(manager->hasInstallTask());

    fixture.service->statusAfterRegister = ServiceStatus::notFound;
    EXPECT_EQ(waitForFailure(manager->reinstall()), QStringLiteral("Daemon installation failed. Final status: notFound"));
    EXPECT_FALSE(manager->hasInstallTask());
}

TEST(DaemonManager, FailedUninstallLeavesTheStatus)
{
    DaemonFixture fixture;
    fixture.service->currentStatus = ServiceStatus::requiresApproval;
    auto manager = fixture.create();
    ASSERT_TRUE(waitUntil([&] { return settled(*manager); }));
    fixture.service->unregisterFailure = QStringLiteral("Busy");
    fixture.service->currentStatus = ServiceStatus::enabled;
    const int checks = fixture.service->statusCount;
    EXPECT_EQ(waitForFailure(manager->uninstall()), QStringLiteral("Busy"));
    EXPECT_EQ(manager->status(), DaemonStatus::requiresApproval);
    EXPECT_EQ(fixture.service->statusCount, checks);
}

TEST(DaemonManager, IdentifierNamesTheServiceAndTheSharedClient)
{
    DaemonFixture fixture;
    fixture.service->currentStatus = ServiceStatus::enabled;
    auto manager = fixture.create(QStringLiteral("com.example.OtherDaemon"));
    EXPECT_EQ(DaemonManager::shared(), manager);
    EXPECT_EQ(fixture.serviceIdentifier, QStringLiteral("com.example.OtherDaemon"));
    ASSERT_TRUE(DaemonClient::shared());
    EXPECT_EQ(DaemonClient::shared()->identifier(), QStringLiteral("com.example.OtherDaemon"));
    ASSERT_TRUE(waitUntil([&] { return settled(*manager); }));
    auto fixed = manager->fixLegacyFilePermissions();
    EXPECT_TRUE(tovrani::waitFor(fixed));

    // The real client of an identifier talks to the root daemon's socket.
    const DaemonClient real(QStringLiteral("com.example.OtherDaemon"));
    EXPECT_EQ(real.client().endpoint().socketPath, QStringLiteral("/run/lumaveil/com.example.OtherDaemon.sock"));
    EXPECT_EQ(real.client().endpoint().requiredPeerUid, 0u);
    EXPECT_EQ(daemonStatusFromRawValue(QStringLiteral("requiresApproval")), DaemonStatus::requiresApproval);

    // Without a shared client the forwarded operations fail instead of crashing.
    DaemonClient::setShared(nullptr);
    auto noClient = [](tovrani::Task<bool> task) -> tovrani::Task<std::optional<QString>> {
        try {
            co_await task;
        } catch (const tovrani::Error& error) {
            co_return error.localizedDescription();
        }
        co_return std::nullopt;
    };
    auto fixFailure = noClient(manager->fixLegacyFilePermissions());
    EXPECT_EQ(tovrani::waitFor(fixFailure), QStringLiteral("No daemon client"));
    auto killFailure = noClient(manager->killIdleassetsd());
    EXPECT_EQ(tovrani::waitFor(killFailure), QStringLiteral("No daemon client"));
    EXPECT_FALSE(daemonStatusFromRawValue(QStringLiteral("Connected")));
}

// A helper that answers while its unit is not enabled is not connected: for the settings (the status the
// agent publishes) and for the aerial store alike, so a validation writes nothing to the legacy store.
TEST(DaemonManager, OneAnswerToWhetherTheHelperIsConnected)
{
    const struct {
        ServiceStatus unit;
        bool connected;
    } cases[] = {{ServiceStatus::requiresApproval, false}, {ServiceStatus::enabled, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.unit));
        DaemonFixture fixture;
        fixture.service->currentStatus = c.unit;
        auto manager = fixture.create();
        ASSERT_TRUE(waitUntil([&] { return settled(*manager); }));
        auto checking = manager->isConnected();
        EXPECT_EQ(tovrani::waitFor(checking), c.connected);
        EXPECT_EQ(manager->status() == DaemonStatus::connected, c.connected);
        auto calls = AerialDaemonCalls::sharedClient();
        ASSERT_TRUE(calls);
        auto asking = calls->ping();
        EXPECT_EQ(tovrani::waitFor(asking), c.connected) << "the aerial store's answer";
    }

    DaemonFixture fixture;
    fixture.service->currentStatus = ServiceStatus::requiresApproval;
    auto manager = fixture.create();
    ASSERT_TRUE(waitUntil([&] { return settled(*manager); }));
    test::AerialWorld world;
    auto environment = world.environment();
    environment.daemonClient = &AerialDaemonCalls::sharedClient;
    // Time passes only for the test's steps, never for the helper's real reply.
    environment.daemonCallTimeout = std::chrono::hours(24);
    AerialManager aerials(AerialSystemMode::legacy, std::move(environment));
    const auto& paths = aerials.paths();
    test::writeFile(paths.legacyManifestPath, test::systemCatalog());
    QDir().mkpath(paths.legacyVideosPath);
    QDir().mkpath(paths.legacySnapshotsPath);
    const QByteArray catalogBefore = test::readFile(paths.legacyManifestPath);
    try {
        test::drive(aerials.validateAndRepair({world.lumaveil(QStringLiteral("aaa"), QStringLiteral("S"))},
                        {{QStringLiteral("S"), QStringLiteral("aaa")}}, AerialReconcileReason::fileChanged, true, true, QUuid::createUuid()),
            world.clock);
        ADD_FAILURE() << "validated through a helper that is not connected";
    } catch (const std::exception& error) {
        const auto* aerial = dynamic_cast<const AerialError*>(&error);
        EXPECT_TRUE(aerial && aerial->kind() == AerialError::Kind::daemonUnavailable) << error.what();
    }
    EXPECT_EQ(test::readFile(paths.legacyManifestPath), catalogBefore);
    EXPECT_FALSE(QFile::exists(paths.legacyVideosPath + QStringLiteral("/aaa.mov")));
    EXPECT_EQ(world.store->writes, 0);
}
