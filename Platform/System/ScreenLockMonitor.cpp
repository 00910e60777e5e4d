#include "Platform/System/ScreenLockMonitor.h"

#include <QDBusConnection>

namespace platform {

ScreenLockMonitor& ScreenLockMonitor::system()
{
    static SessionScreenLockMonitor* monitor = new SessionScreenLockMonitor();
    return *monitor;
}

SessionScreenLockMonitor::SessionScreenLockMonitor(QObject* parent) : SessionScreenLockMonitor(QDBusConnection::sessionBus(), parent) {}

SessionScreenLockMonitor::SessionScreenLockMonitor(QDBusConnection bus, QObject* parent) : ScreenLockMonitor(parent)
{
    for (const QString& service : {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("org.gnome.ScreenSaver")}) {
        const QString path = service == QLatin1String("org.gnome.ScreenSaver") ? QStringLiteral("/org/gnome/ScreenSaver")
                                                                               : QStringLiteral("/org/freedesktop/ScreenSaver");
        bus.connect(QString(), path, service, QStringLiteral("ActiveChanged"), this, SLOT(activeChanged(bool)));
    }
}

} // namespace platform
