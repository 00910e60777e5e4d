#include "Platform/System/ServiceRegistration.h"

#include "TovraniFoundation/AppLogger.h"

#include <QDBusMessage>
#include <QDBusPendingCall>

#include <qcoro/qcorodbuspendingcall.h>

namespace platform {

namespace {
const QString systemdService = QStringLiteral("org.freedesktop.systemd1");
const QString systemdPath = QStringLiteral("/org/freedesktop/systemd1");
const QString managerInterface = QStringLiteral("org.freedesktop.systemd1.Manager");
constexpr int callTimeoutMs = 30000;

bool isMissingUnitError(const QDBusMessage& reply)
{
    const QString name = reply.errorName();
    return name == QLatin1String("org.freedesktop.systemd1.NoSuchUnit") || name == QLatin1String("org.freedesktop.DBus.Error.FileNotFound")
           || reply.errorMessage().contains(QLatin1String("No such file or directory"));
}
} // namespace

QString serviceStatusName(ServiceStatus status)
{
    switch (status) {
    case ServiceStatus::notRegistered: return QStringLiteral("notRegistered");
    case ServiceStatus::enabled: return QStringLiteral("enabled");
    case ServiceStatus::requiresApproval: return QStringLiteral("requiresApproval");
    case ServiceStatus::notFound: return QStringLiteral("notFound");
    }
    return QStringLiteral("notRegistered");
}

SystemdServiceRegistration::SystemdServiceRegistration(QString serviceName, QDBusConnection connection)
    : m_serviceName(std::move(serviceName))
    , m_connection(std::move(connection))
{
}

ServiceStatus SystemdServiceRegistration::statusForUnitFileState(const std::optional<QString>& state)
{
    if (!state || state->isEmpty())
        return ServiceStatus::notFound;
    if (*state == QLatin1String("enabled") || *state == QLatin1String("enabled-runtime"))
        return ServiceStatus::enabled;
    return ServiceStatus::requiresApproval;
}

void SystemdServiceRegistration::reportProblem(const QString& text)
{
    // Status is polled: a problem is logged when it first shows and again only when it changes.
    if (m_reportedProblem == text)
        return;
    m_reportedProblem = text;
    tovrani::logWarn(text);
}

tovrani::Task<QDBusMessage> SystemdServiceRegistration::callManager(const QString& method, const QList<QVariant>& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(systemdService, systemdPath, managerInterface, method);
    message.setArguments(arguments);
    message.setInteractiveAuthorizationAllowed(true);
    QDBusPendingCall call = m_connection.asyncCall(message, callTimeoutMs);
    co_return co_await call;
}

tovrani::Task<ServiceStatus> SystemdServiceRegistration::status()
{
    if (!m_connection.isConnected()) {
        reportProblem(QStringLiteral("Service manager unreachable: ") + m_connection.lastError().message());
        co_return ServiceStatus::notRegistered;
    }
    const QList<QVariant> arguments{serviceUnit()};
    const QString method = QStringLiteral("GetUnitFileState");
    const QDBusMessage reply = co_await callManager(method, arguments);
    if (reply.type() == QDBusMessage::ErrorMessage && !isMissingUnitError(reply)) {
        reportProblem(QStringLiteral("Service state of ") + serviceUnit() + QStringLiteral(" unavailable: ") + reply.errorMessage());
        co_return ServiceStatus::notRegistered;
    }
    if (m_reportedProblem) {
        tovrani::logInfo(QStringLiteral("Service manager answers again about ") + serviceUnit());
        m_reportedProblem.reset();
    }
    if (reply.type() == QDBusMessage::ErrorMessage)
        co_return ServiceStatus::notFound;
    const QList<QVariant> values = reply.arguments();
    co_return statusForUnitFileState(values.isEmpty() ? std::optional<QString>() : values.first().toString());
}

tovrani::Task<> SystemdServiceRegistration::registerService()
{
    if (!m_connection.isConnected())
        throw ServiceRegistrationError(QStringLiteral("The service manager is unreachable: ") + m_connection.lastError().message());
    const QStringList units{serviceUnit(), socketUnit()};
    const QList<QVariant> enableArguments{units, false, false};
    const QString enable = QStringLiteral("EnableUnitFiles");
    QDBusMessage reply = co_await callManager(enable, enableArguments);
    if (reply.type() == QDBusMessage::ErrorMessage)
        throw ServiceRegistrationError(reply.errorMessage());
    const QString reload = QStringLiteral("Reload");
    const QList<QVariant> noArguments;
    reply = co_await callManager(reload, noArguments);
    if (reply.type() == QDBusMessage::ErrorMessage)
        throw ServiceRegistrationError(reply.errorMessage());
    const QList<QVariant> startArguments{socketUnit(), QStringLiteral("replace")};
    const QString start = QStringLiteral("StartUnit");
    reply = co_await callManager(start, startArguments);
    if (reply.type() == QDBusMessage::ErrorMessage)
        throw ServiceRegistrationError(reply.errorMessage());
}

tovrani::Task<> SystemdServiceRegistration::unregisterService()
{
    if (!m_connection.isConnected())
        throw ServiceRegistrationError(QStringLiteral("The service manager is unreachable: ") + m_connection.lastError().message());
    const QStringList stopped{socketUnit(), serviceUnit()};
    for (const QString& unit : stopped) {
        const QList<QVariant> stopArguments{unit, QStringLiteral("replace")};
        const QString stop = QStringLiteral("StopUnit");
        const QDBusMessage reply = co_await callManager(stop, stopArguments);
        if (reply.type() == QDBusMessage::ErrorMessage && !isMissingUnitError(reply))
            throw ServiceRegistrationError(reply.errorMessage());
    }
    const QStringList units{serviceUnit(), socketUnit()};
    const QList<QVariant> disableArguments{units, false};
    const QString disable = QStringLiteral("DisableUnitFiles");
    const QDBusMessage reply = co_await callManager(disable, disableArguments);
    if (reply.type() == QDBusMessage::ErrorMessage)
        throw ServiceRegistrationError(reply.errorMessage());
}

tovrani::Task<ServiceStatus> FakeServiceRegistration::status()
{
    ++statusCount;
    co_return currentStatus;
}

tovrani::Task<> FakeServiceRegistration::registerService()
{
    ++registerCount;
    if (registerFailure)
        throw ServiceRegistrationError(*registerFailure);
    currentStatus = statusAfterRegister;
    co_return;
}

tovrani::Task<> FakeServiceRegistration::unregisterService()
{
    ++unregisterCount;
    if (unregisterFailure)
        throw ServiceRegistrationError(*unregisterFailure);
    currentStatus = statusAfterUnregister;
    co_return;
}

} // namespace platform
