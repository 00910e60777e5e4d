/*
 * Checks that display UUIDs follow the monitor rather than list order or connector, that the
 * connector decides where EDID cannot, and that the providers reuse snapshots and announce
 * changes. The QScreenProvider test needs a running QGuiApplication with at least one screen.
 */
#include "Platform/Screens/FakeScreenProvider.h"
#include "Platform/Screens/QScreenProvider.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

using platform::DisplayIdentity;
using platform::displayUUIDs;

TEST(DisplayUUID, FollowsTheMonitorNotTheConnector)
{
    const DisplayIdentity dell{"DP-1", "DEL", "U2720Q", "ABC123"};
    const DisplayIdentity lg{"HDMI-1", "GSM", "27UK850", "XYZ"};
    const auto first = displayUUIDs({dell, lg});
    // Same monitors in another order, one of them on another connector, in another process run.
    const DisplayIdentity dellMoved{"DP-2", "DEL", "U2720Q", "ABC123"};
    const auto second = displayUUIDs({lg, dellMoved});
    // The second list is reversed, so index 0 of one belongs to index 1 of the other.
    EXPECT_EQ(first[0], second[1]);
    EXPECT_EQ(first[1], second[0]);
    EXPECT_NE(first[0], first[1]);
    // Name-based SHA-1 UUIDs are version 5, the kind createUuidV5() makes.
    EXPECT_EQ(first[0].version(), QUuid::Sha1);
}

TEST(DisplayUUID, ConnectorBreaksTiesAndNamesDisplaysWithoutEdid)
{
    // The empty serial number still leaves manufacturer and model, so hasEdid() is true and both
    // twins share one EDID key.
    const DisplayIdentity twinA{"DP-1", "DEL", "P2419H", ""};
    const DisplayIdentity twinB{"DP-2", "DEL", "P2419H", ""};
    const auto twins = displayUUIDs({twinA, twinB});
    EXPECT_NE(twins[0], twins[1]);
    EXPECT_EQ(displayUUIDs({twinB, twinA})[1], twins[0]);

    const DisplayIdentity virtual0{"screen", "", "", ""};
    const DisplayIdentity virtual1{"DUMMY1", "", "", ""};
    const auto virtuals = displayUUIDs({virtual0, virtual1});
    EXPECT_NE(virtuals[0], virtuals[1]);
    // A connector key does not depend on the other displays present.
    EXPECT_EQ(displayUUIDs({virtual0})[0], virtuals[0]);
    EXPECT_FALSE(virtuals[0].isNull());
}

TEST(QScreenProvider, GivesEveryScreenAStableIdentity)
{
    platform::QScreenProvider first;
    platform::QScreenProvider second;
    const auto screens = first.screens();
    ASSERT_EQ(screens.size(), QGuiApplication::screens().size());
    ASSERT_FALSE(screens.isEmpty());
    for (qsizetype i = 0; i < screens.size(); ++i) {
        ASSERT_TRUE(screens[i]->uuid());
        // Two providers share no cache, so equal UUIDs have to come from the computation.
        EXPECT_EQ(screens[i]->uuid(), second.screens()[i]->uuid());
    }
    // The same snapshot object while nothing changed, so screens compare by identity.
    EXPECT_EQ(first.screens()[0], screens[0]);
    ASSERT_TRUE(first.mainScreen());
    EXPECT_EQ(first.mainScreen()->qscreen(), QGuiApplication::primaryScreen());
}

TEST(FakeScreenProvider, AnnouncesEveryChange)
{
    platform::FakeScreenProvider provider;
    int changes = 0;
    auto subscription = provider.screenParametersDidChange().sink([&](const tovrani::Void&) { ++changes; });
    const auto a = platform::FakeScreenProvider::makeScreen("A", QUuid::createUuid());
    const auto b = platform::FakeScreenProvider::makeScreen("B", QUuid::createUuid());
    provider.setScreens({a, b});
    // No main screen is set yet, so the first one counts.
    EXPECT_EQ(provider.mainScreen(), a);
    provider.setMainScreen(b);
    provider.changeParameters();
    // One each from setScreens(), setMainScreen() and changeParameters().
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(provider.mainScreen(), b);
}
