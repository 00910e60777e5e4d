// The systemd registration's status over a bus of the test's own: a service manager that cannot be asked
// is logged once per condition however often the status is polled.
#include "Platform/Log/LogSink.h"
#include "Platform/System/ServiceRegistration.h"
#include "TovraniCore/tests/SystemTestBus.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>

namespace {

using platform::ServiceStatus;
using platform::SystemdServiceRegistration;

// org.freedesktop.systemd1.Manager's GetUnitFileState, answered from `state` (empty: no such unit).
class FakeSystemdManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.systemd1.Manager")

public:
    QString state = QStringLiteral("enabled");

public Q_SLOTS:
    QString GetUnitFileState(const QString& unit)
    {
        if (state.isEmpty())
            sendErrorReply(QStringLiteral("org.freedesktop.systemd1.NoSuchUnit"), QStringLiteral("No such file or directory: ") + unit);
        return state;
    }
};

class ServiceRegistrationBus : public SystemTestBus {
protected:
    ServiceStatus status(SystemdServiceRegistration& registration) { return tovrani::waitFor(registration.status()); }

    static int warningsStarting(const platform::ScopedLogCapture& capture, const QString& start)
    {
        int count = 0;
        for (const auto& record : capture.records())
            count += record.priority == platform::LogPriority::warning && record.message.contains(start);
        return count;
    }
    static int linesContaining(const platform::ScopedLogCapture& capture, const QString& text)
    {
        int count = 0;
        for (const auto& record : capture.records())
            count += record.message.contains(text);
        return count;
    }
};

} // namespace

TEST_F(ServiceRegistrationBus, AnUnreachableManagerIsLoggedOncePerConditionWhileTheStatusIsPolled)
{
    platform::ScopedLogCapture capture;

    // No bus at all: every poll answers notRegistered, one warning.
    SystemdServiceRegistration offline(
        QStringLiteral("com.example.Helper"), QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus")));
    for (int poll = 0; poll < 3; ++poll)
        EXPECT_EQ(status(offline), ServiceStatus::notRegistered);
    EXPECT_EQ(warningsStarting(capture, QStringLiteral("Service manager unreachable: ")), 1);
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));

    // A bus without a service manager: the same, with the bus's own error.
    SystemdServiceRegistration helper(QStringLiteral("com.example.Helper"), *observer);
    const QString unavailable = QStringLiteral("Service state of com.example.Helper.service unavailable: ");
    for (int poll = 0; poll < 3; ++poll)
        EXPECT_EQ(status(helper), ServiceStatus::notRegistered);
    EXPECT_EQ(warningsStarting(capture, unavailable), 1);

    // The manager appears: its answers count, and its coming back is logged once.
    FakeSystemdManager manager;
    ASSERT_TRUE(sender->registerObject(QStringLiteral("/org/freedesktop/systemd1"), &manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(sender->registerService(QStringLiteral("org.freedesktop.systemd1")));
    EXPECT_EQ(status(helper), ServiceStatus::enabled);
    manager.state.clear();
    EXPECT_EQ(status(helper), ServiceStatus::notFound);
    EXPECT_EQ(linesContaining(capture, QStringLiteral("Service manager answers again about com.example.Helper.service")), 1);

    // It goes away again: that is a change, logged once more.
    ASSERT_TRUE(sender->unregisterService(QStringLiteral("org.freedesktop.systemd1")));
    for (int poll = 0; poll < 2; ++poll)
        EXPECT_EQ(status(helper), ServiceStatus::notRegistered);
    EXPECT_EQ(warningsStarting(capture, unavailable), 2);
}

#include "ServiceRegistrationTests.moc"
