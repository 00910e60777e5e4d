#pragma once

#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/Error.h"

#include <QDBusConnection>
#include <QString>

#include <optional>

namespace platform {

// What the service manager says about a registered service.
enum class ServiceStatus { notRegistered, enabled, requiresApproval, notFound };

QString serviceStatusName(ServiceStatus status);

// The service manager's own failure, with its message.
class ServiceRegistrationError : public tovrani::Error {
public:
    explicit ServiceRegistrationError(QString message) : Error(std::move(message)) {}
    QString typeName() const override { return QStringLiteral("ServiceRegistrationError"); }
};

// Registration of a system service with the service manager.
class ServiceRegistration {
public:
    virtual ~ServiceRegistration() = default;
    // Never fails: a service manager that cannot be asked reports notRegistered.
    virtual tovrani::Task<ServiceStatus> status() = 0;
    // Throw ServiceRegistrationError with the service manager's message.
    virtual tovrani::Task<> registerService() = 0;
    virtual tovrani::Task<> unregisterService() = 0;
};

// systemd: the service `<name>.service` with its socket `<name>.socket`, reached through the manager's
// D-Bus API on the system bus. Registering enables both and starts the socket; polkit decides whether
// the caller may. The service unit's file state gives the status: enabled -> enabled, any other state
// of a present unit -> requiresApproval, no unit file -> notFound. A manager that cannot be asked is
// logged once per condition (status is polled), and its answering again once.
class SystemdServiceRegistration final : public ServiceRegistration {
public:
    explicit SystemdServiceRegistration(QString serviceName, QDBusConnection connection = QDBusConnection::systemBus());

    QString serviceUnit() const { return m_serviceName + QStringLiteral(".service"); }
    QString socketUnit() const { return m_serviceName + QStringLiteral(".socket"); }

    tovrani::Task<ServiceStatus> status() override;
    tovrani::Task<> registerService() override;
    tovrani::Task<> unregisterService() override;

    // The mapping of a unit file state (absent: the unit file does not exist).
    static ServiceStatus statusForUnitFileState(const std::optional<QString>& state);

    // Why the last status() could not ask the service manager ("Service manager unreachable: ...");
    // none when it answered.
    const std::optional<QString>& lastProblem() const { return m_reportedProblem; }

private:
    tovrani::Task<QDBusMessage> callManager(const QString& method, const QList<QVariant>& arguments);
    void reportProblem(const QString& text);

    QString m_serviceName;
    QDBusConnection m_connection;
    // The last problem logged by status().
    std::optional<QString> m_reportedProblem;
};

// A service manager in memory for tests.
class FakeServiceRegistration final : public ServiceRegistration {
public:
    ServiceStatus currentStatus = ServiceStatus::notRegistered;
    // Status after a successful registerService() / unregisterService().
    ServiceStatus statusAfterRegister = ServiceStatus::enabled;
    ServiceStatus statusAfterUnregister = ServiceStatus::notRegistered;
    // When set, the call throws ServiceRegistrationError with this message and changes nothing.
    std::optional<QString> registerFailure;
    std::optional<QString> unregisterFailure;
    int statusCount = 0;
    int registerCount = 0;
    int unregisterCount = 0;

    tovrani::Task<ServiceStatus> status() override;
    tovrani::Task<> registerService() override;
    tovrani::Task<> unregisterService() override;
};

} // namespace platform
