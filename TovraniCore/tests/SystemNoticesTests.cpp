/*
 * Checks that D-Bus signals from logind and the screensaver reach SystemPublisher's subscribers,
 * and that DeviceInfo gives a stable, derived record. The bus tests build a monitor on the
 * fixture's observer connection, subscribe to it, then send signals from the other connection.
 * Delivery runs through the event loop, so bus results are waited for. The DeviceInfo tests need
 * no bus.
 */
#include "TovraniCore/System/DeviceInfo.h"
#include "TovraniCore/SystemPublisher.h"

#include "Platform/Screens/FakeScreenProvider.h"
#include "Platform/System/MachineIdentity.h"
#include "Platform/System/ScreenLockMonitor.h"
#include "Platform/System/SleepMonitor.h"
#include "TovraniCore/tests/SystemTestBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovrani;

namespace {

using SystemPublisherTest = SystemTestBus;

} // namespace

TEST_F(SystemPublisherTest, LogindWakeGivesDidWakeAndScreensChangedOnce)
{
    // The fake logind owns logind's name, so the monitor takes its signals.
    ASSERT_TRUE(sender->registerService(QStringLiteral("org.freedesktop.login1")));
    platform::LogindSleepMonitor monitor(*observer);
    platform::FakeScreenProvider screens;
    int wakes = 0;
    int screenChanges = 0;
    const Cancellable wakeSubscription = SystemPublisher::didWake(monitor).sink([&wakes](const Void&) { ++wakes; });
    const Cancellable screensSubscription =
        SystemPublisher::screensChanged(screens, monitor).sink([&screenChanges](const Void&) { ++screenChanges; });
    QSignalSpy sleeps(&monitor, &platform::SleepMonitor::willSleep);

    // PrepareForSleep carries false after waking and true before sleeping, so this is a wake with
    // no sleep seen before it.
    send("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", false);
    QTRY_COMPARE_WITH_TIMEOUT(wakes, 1, 5000);
    // Going to sleep again is no wake; its arrival shows the wake was not delivered twice.
    send("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", true);
    ASSERT_TRUE(sleeps.wait(5000));
    EXPECT_EQ(wakes, 1);
    // The wake alone feeds screensChanged; had the sleep notice done so too, this would be 2.
    EXPECT_EQ(screenChanges, 1);

    screens.changeParameters();
    EXPECT_EQ(screenChanges, 2) << "a screen-parameter change counts too";
    EXPECT_EQ(wakes, 1);
}

TEST_F(SystemPublisherTest, ScreensaverActiveChangedGivesScreenLocked)
{
    platform::SessionScreenLockMonitor monitor(*observer);
    std::vector<bool> values;
    Cancellable subscription = SystemPublisher::screenLocked(monitor).sink([&values](const bool& isLocked) { values.push_back(isLocked); });
    EXPECT_TRUE(values.empty()) << "nothing while no notice is posted";

    send("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", true);
    send("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", false);
    QTRY_COMPARE_WITH_TIMEOUT(values.size(), size_t(2), 5000);
    // The extra parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(values, (std::vector<bool>{true, false}));

    subscription.cancel();
    // The spy sits on the monitor itself. It proves that the third signal arrived, so an unchanged
    // count means the subscription has ended and not that the message is still on its way.
    QSignalSpy changes(&monitor, &platform::ScreenLockMonitor::lockedChanged);
    send("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", true);
    ASSERT_TRUE(changes.wait(5000));
    EXPECT_EQ(values.size(), 2u) << "a cancelled subscription receives nothing";
}

TEST(DeviceInfoTest, TheUuidIsDerivedAndNotTheRawMachineId)
{
    QFile machineID(QStringLiteral("/etc/machine-id"));
    if (!machineID.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no machine id";
    const QByteArray raw = machineID.readAll().trimmed().toLower();
    const auto info = DeviceInfo::current();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->uuid.size(), 36);
    EXPECT_EQ(info->uuid, info->uuid.toUpper());
    // With the dashes gone and the case lowered, a raw id that was merely reformatted as a UUID
    // would compare equal and fail here.
    EXPECT_NE(info->uuid.toLower().remove(QLatin1Char('-')).toLatin1(), raw);
    EXPECT_EQ(DeviceInfo::current(), info) << "the same machine gives the same record";
    EXPECT_FALSE(info->osVersion.isEmpty());
}

TEST(DeviceInfoTest, OperatingSystemVersionComesFromOsReleaseAndTheKernel)
{
    struct Case {
        QByteArray osRelease;
        QString expected;
    };
    // NAME and VERSION_ID make up the text, with the kernel release in brackets; PRETTY_NAME is
    // passed over, or the first case would show bookworm. Values may be bare, in double quotes or
    // in single quotes with escapes. A missing VERSION_ID leaves no gap between NAME and the
    // bracket.
    const Case cases[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n",
            QStringLiteral("Debian GNU/Linux 12 (6.1.0-18-amd64)")},
        {"NAME=Fedora\nVERSION_ID=40\n", QStringLiteral("Fedora 40 (6.1.0-18-amd64)")},
        {"NAME='Arch \\'Linux\\''\n", QStringLiteral("Arch 'Linux' (6.1.0-18-amd64)")},
        {"", QStringLiteral("(6.1.0-18-amd64)")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.osRelease.toStdString());
        EXPECT_EQ(platform::MachineIdentity::operatingSystemVersion(test.osRelease, QStringLiteral("6.1.0-18-amd64")), test.expected);
    }
}

TEST(DeviceInfoTest, CodesComparesAndDescribesItself)
{
    const DeviceInfo info{QStringLiteral("0C2B5F0E-6B7A-4D5E-9C7B-2E0F9A1B3C4D"), QStringLiteral("Debian GNU/Linux 12 (6.1.0)"), QStringLiteral("")};
    EXPECT_EQ(info.debugDescription(),
        QStringLiteral("DeviceInfo:\nUUID: 0C2B5F0E-6B7A-4D5E-9C7B-2E0F9A1B3C4D\nOS Version: Debian GNU/Linux 12 (6.1.0)\nModel: "));
    const JSON json = info;
    // The whole text is compared, so the key order counts as well. The j delimiter is needed
    // because the OS version ends in a bracket and a quote, which would close a plain raw string.
    EXPECT_EQ(json.dump(), R"j({"uuid":"0C2B5F0E-6B7A-4D5E-9C7B-2E0F9A1B3C4D","osVersion":"Debian GNU/Linux 12 (6.1.0)","model":""})j");
    EXPECT_EQ(json.get<DeviceInfo>(), info);
    EXPECT_EQ(qHash(json.get<DeviceInfo>()), qHash(info));
    // The model key is absent here, and decoding throws instead of filling in a default.
    EXPECT_THROW((void)JSON::parse(R"({"uuid":"a","osVersion":"b"})").get<DeviceInfo>(), DecodingError);
}
