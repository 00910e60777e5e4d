#include "Platform/System/SleepMonitor.h"

#include <QDBusConnection>

namespace platform {

SleepMonitor& SleepMonitor::system()
{
    static LogindSleepMonitor* monitor = new LogindSleepMonitor();
    return *monitor;
}

LogindSleepMonitor::LogindSleepMonitor(QObject* parent) : SleepMonitor(parent)
{
    QDBusConnection::systemBus().connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                         QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                                         this, SLOT(prepareForSleep(bool)));
}

void LogindSleepMonitor::prepareForSleep(bool start)
{
    if (start)
        Q_EMIT willSleep();
    else
        Q_EMIT didWake();
}

} // namespace platform
