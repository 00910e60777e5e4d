#include "Platform/System/ScreenLockMonitor.h"

#include <QDBusConnection>

namespace platform {

ScreenLockMonitor& ScreenLockMonitor::system()
{
    static SessionScreenLockMonitor* monitor = new SessionScreenLockMonitor();
    return *monitor;
}

SessionScreenLockMonitor::SessionScreenLockMonitor(QObject* parent) : ScreenLockMonitor(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    for (const QString& service : {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("org.gnome.ScreenSaver")}) {
        const QString path = service == QLatin1String("org.gnome.ScreenSaver") ? QStringLiteral("/org/gnome/ScreenSaver")
                                                                                : QStringLiteral("/org/freedesktop/ScreenSaver");
        bus.connect(QString(), path, service, QStringLiteral("ActiveChanged"), this, SLOT(activeChanged(bool)));
    }
}

} // namespace platform
