#pragma once

#include "LumaveilKit/Daemon/DaemonClient.h"

#include "Platform/System/ServiceRegistration.h"

#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/Error.h"
#include "TovraniFoundation/Publisher.h"

#include <QString>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumaveil {

enum class DaemonStatus { loading, notRegistered, insecure, requiresApproval, notFound, connected };

QString daemonStatusRawValue(DaemonStatus status);
std::optional<DaemonStatus> daemonStatusFromRawValue(const QString& rawValue);

// An install that ended with a status other than connected or requiresApproval.
class DaemonInstallError : public tovrani::Error {
public:
    DaemonInstallError(DaemonStatus status, std::optional<QString> registrationError);
    DaemonStatus status() const { return m_status; }
    const std::optional<QString>& registrationError() const { return m_registrationError; }
    QString typeName() const override { return QStringLiteral("DaemonInstallError"); }

private:
    DaemonStatus m_status;
    std::optional<QString> m_registrationError;
};

// What the agent holds of the daemon manager.
class DaemonManaging {
public:
    virtual ~DaemonManaging() = default;
    virtual DaemonStatus status() const = 0;
    virtual tovrani::Publisher<DaemonStatus> statusPublisher() const = 0;
    virtual tovrani::Task<> reinstall() = 0;
    virtual tovrani::Task<> updateStatus() = 0;
    virtual tovrani::Task<> uninstall() = 0;
    virtual tovrani::Task<bool> fixLegacyFilePermissions() = 0;
    virtual tovrani::Task<bool> killIdleassetsd() = 0;
};

// What a DaemonManager is built over; empty members take the real services.
struct DaemonManagerDependencies {
    // The service manager's entry for an identifier; default: systemd.
    std::function<std::shared_ptr<platform::ServiceRegistration>(const QString&)> makeService;
    // The daemon client for an identifier; default: the root daemon's socket.
    std::function<std::shared_ptr<DaemonClient>(const QString&)> makeClient;
    tovrani::Clock* clock = nullptr;
};

// Registers the helper daemon with the service manager, keeps its status and repairs a broken
// registration. Lives on the main thread. Creating one replaces DaemonClient::shared() and
// DaemonManager::shared().
class DaemonManager : public DaemonManaging, public std::enable_shared_from_this<DaemonManager> {
public:
    static constexpr const char* defaultDaemonIdentifier = "com.tovrani.LumaveilDaemon";

    using Dependencies = DaemonManagerDependencies;

    // Creates the manager, publishes it as shared() and starts the first check.
    static std::shared_ptr<DaemonManager> create(std::optional<QString> daemonIdentifier = std::nullopt, Dependencies dependencies = {});
    static std::shared_ptr<DaemonManager> shared();

    const QString& daemonIdentifier() const { return m_daemonIdentifier; }
    platform::ServiceRegistration& service() const { return *m_service; }
    bool hasInstallTask() const { return m_installRun != nullptr; }

    DaemonStatus status() const override { return m_status.value(); }
    tovrani::Publisher<DaemonStatus> statusPublisher() const override { return m_status.publisher(); }
    // Joins the install in flight or starts one; the returned task fails with DaemonInstallError.
    tovrani::Task<> reinstall() override;
    tovrani::Task<> updateStatus() override;
    // The one answer to "is the helper connected": its status checked now is connected (its unit is
    // enabled and it answers). The agent publishes the same status as "daemonConnected".
    tovrani::Task<bool> isConnected();
    tovrani::Task<> uninstall() override;
    tovrani::Task<bool> fixLegacyFilePermissions() override;
    tovrani::Task<bool> killIdleassetsd() override;

    tovrani::Task<> registerService();
    tovrani::Task<> unregisterService();

private:
    struct InstallRun {
        bool finished = false;
        std::exception_ptr failure;
        std::vector<std::coroutine_handle<>> waiters;
    };

    DaemonManager(QString daemonIdentifier, std::shared_ptr<platform::ServiceRegistration> service, tovrani::Clock& clock);
    void start();
    tovrani::Task<> firstCheck();
    tovrani::Task<> runInstall(std::shared_ptr<InstallRun> run);
    static tovrani::Task<> awaitInstall(std::shared_ptr<InstallRun> run);

    tovrani::Published<DaemonStatus> m_status{DaemonStatus::loading};
    std::optional<DaemonStatus> m_loggedStatus;
    QString m_daemonIdentifier;
    std::shared_ptr<platform::ServiceRegistration> m_service;
    tovrani::Clock& m_clock;
    std::shared_ptr<InstallRun> m_installRun;
};

} // namespace lumaveil
