/*
 * Sends ActiveChanged signals under the freedesktop and the GNOME screensaver names over the
 * session bus, and checks that one monitor follows both and reports only real changes.
 */
#include "Platform/System/ScreenLockMonitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

TEST(ScreenLockMonitorTest, FollowsBothScreensaverSignalsOnTheSessionBus)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus";
    SessionScreenLockMonitor monitor;
    QSignalSpy changes(&monitor, &ScreenLockMonitor::lockedChanged);
    const auto activeChanged = [&](const char* path, const char* interface, bool active) {
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(path), QString::fromLatin1(interface), QStringLiteral("ActiveChanged"));
        signal << active;
        ASSERT_TRUE(bus.send(signal));
    };
    activeChanged("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", true);
    // Delivery needs the event loop, so the state is polled while events run, for up to 5 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(monitor.isLocked(), 5000);
    activeChanged("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", true);
    activeChanged("/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", false);
    QTRY_VERIFY_WITH_TIMEOUT(!monitor.isLocked(), 5000);
    // A repeated state is no change.
    activeChanged("/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", true);
    QTRY_VERIFY_WITH_TIMEOUT(monitor.isLocked(), 5000);
    // Five steps in the state's history, four of them signals: unlocked, true, true, false, true.
    // The second true changes nothing, which leaves three changes.
    EXPECT_EQ(changes.count(), 3);
}
