#include "Platform/System/SleepMonitor.h"

#include <QDBusConnection>

namespace platform {

SleepMonitor& SleepMonitor::system()
{
    static LogindSleepMonitor* monitor = new LogindSleepMonitor();
    return *monitor;
}

LogindSleepMonitor::LogindSleepMonitor(QObject* parent) : LogindSleepMonitor(QDBusConnection::systemBus(), parent) {}

LogindSleepMonitor::LogindSleepMonitor(QDBusConnection bus, QObject* parent) : SleepMonitor(parent)
{
    bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
        QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
}

void LogindSleepMonitor::prepareForSleep(bool start)
{
    if (start)
        Q_EMIT willSleep();
    else
        Q_EMIT didWake();
}

} // namespace platform
