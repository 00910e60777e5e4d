// Which interests a published profile shows: interests not yet synced (the device's own choice, then the
// identity's outbox) stay shown over the record's through loads and saves made for other reasons.
#include "LumaveilKit/tests/ProfileTestSupport.h"

#include "Platform/Cloud/tests/AwaitTask.h"

#include <gtest/gtest.h>

using namespace lumaveil;
using namespace profiletest;
using cloudtest::await;

namespace {

using Interests = std::set<LumaveilInterest>;

} // namespace

TEST(ProfileInterestsTest, UnsyncedInterestsStayShownThroughLoadsAndSaves)
{
    struct Case {
        const char* name;
        // No value means the device has nothing waiting. An empty set is different: it is a choice
        // of no interests and must hide the record's.
        std::optional<Interests> device;
        std::optional<Interests> outbox;
        Interests shown;
    };
    const Interests record{LumaveilInterest::anime};
    // The three sets have no interest in common, so the value shown tells which source it came
    // from.
    const Interests chosen{LumaveilInterest::nature, LumaveilInterest::scifi};
    const Interests handedOver{LumaveilInterest::gaming};
    const Case cases[] = {
        {"nothing pending: the record's", std::nullopt, std::nullopt, record},
        {"the device's choice", chosen, std::nullopt, chosen},
        {"the device's choice, even none", Interests{}, std::nullopt, Interests{}},
        {"handed to the outbox, not yet pushed", std::nullopt, handedOver, handedOver},
        {"a newer device choice over the outbox's", chosen, handedOver, chosen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManagerFixture f;
        auto seeded = f.store->seedProfile("_alice");
        seeded->setValue("interests", platform::FieldValue(QStringList{"anime"}));
        f.store->store(seeded);
        // The callback refers to c, which outlives the fixture because f is created and destroyed
        // within the same pass of the loop.
        if (c.device)
            f.manager.pendingDeviceInterests = [&c] { return c.device; };
        if (c.outbox)
            f.outbox->setPendingInterests(*c.outbox, f.identity());

        await(f.manager.loadProfile());
        EXPECT_EQ(f.manager.interests.value(), c.shown);
        // Saves a different field, so the record that comes back still carries "anime" and must
        // not replace what is shown.
        await(f.manager.setFavorite(QStringLiteral("x"), true));
        EXPECT_EQ(f.manager.favorites.value(), QStringList{QStringLiteral("x")});
        EXPECT_EQ(f.manager.interests.value(), c.shown);
        // A save that changes nothing publishes the record it started from.
        await(f.manager.setFavorite(QStringLiteral("x"), true));
        EXPECT_EQ(f.manager.interests.value(), c.shown);
        // The unsynced interests are only laid over the record for display. Saving a favorite must
        // not write them to the server, which still holds the seeded value.
        EXPECT_EQ(UserProfileRecord(f.store->server.at(QStringLiteral("profile-_alice"))).interests(), QStringList{QStringLiteral("anime")});
    }
}

// Once synced (nothing pending any more), the record's interests are shown again.
TEST(ProfileInterestsTest, TheRecordsInterestsReturnOnceNothingIsPending)
{
    ManagerFixture f;
    f.store->seedProfile("_alice");
    bool pending = true;
    // Reads the flag through a reference at each call, so clearing it below takes effect without
    // setting a new callback.
    f.manager.pendingDeviceInterests = [&]() -> std::optional<Interests> {
        return pending ? std::optional<Interests>(Interests{LumaveilInterest::cute}) : std::nullopt;
    };
    await(f.manager.loadProfile());
    EXPECT_EQ(f.manager.interests.value(), Interests{LumaveilInterest::cute});
    pending = false;
    // With nothing pending, the interests just saved are shown. Had the earlier choice been
    // remembered, this would still give cute.
    await(f.manager.setInterests({LumaveilInterest::abstract}, f.identity()));
    EXPECT_EQ(f.manager.interests.value(), Interests{LumaveilInterest::abstract});
}
