/*
 * Runs ProfileManager, its record rules and its outbox of pending favourites against a scripted
 * store and a fake clock, so no test needs a network or real waiting. A test starts one or more
 * coroutines, holds them at a chosen cloud call with a gate, changes something meanwhile, then
 * opens the gate and checks the outcome. Entries pushed to the store's gate lists and save script
 * are used up in order, one per call, so they must be queued before the call they are meant for.
 * What reached the cloud is read from the store's server map and call counters, what the user
 * would see from the manager's published values.
 */
#include "LumaveilKit/tests/ProfileTestSupport.h"

#include "LumaveilKit/Cloud/CloudKitError.h"
#include "LumaveilKit/Profile/LiveUserProfileCloudStore.h"
#include "Platform/Cloud/tests/AwaitTask.h"
#include "Testing/FullDisk.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>

using namespace lumaveil;
using namespace profiletest;
using namespace std::chrono_literals;
using cloudtest::await;
using cloudtest::awaitFailure;
using cloudtest::waitUntil;
using platform::CloudError;
using platform::RecordPtr;

namespace {

// The record name is also the key under which the scripted store keeps a record in its server map.
QString nameOf(const RecordPtr& record)
{
    return record->recordID().recordName;
}

// Keeps the stored order, which the reorder tests rely on. A record without the field, or with
// something other than a list in it, gives an empty list.
QStringList favoriteNames(const RecordPtr& record)
{
    QStringList names;
    for (const auto& reference : UserProfileRecord(record).favorites())
        names << reference.recordID.recordName;
    return names;
}

// Returns the pointer held by the store, not a copy, so a test that sets a value on it changes
// what the next fetch sees. The profile must already be stored, since at() does not create an
// entry.
RecordPtr serverProfile(ManagerFixture& f, const QString& user = QStringLiteral("_alice"))
{
    return f.store->server.at(QStringLiteral("profile-") + user);
}

// Gives queued events a bounded chance to run, for checks that something did not happen, where
// waitUntil would have no condition to wait for. Each round handles events for about 2 ms at most
// and returns sooner when none are waiting.
void spin(int rounds = 20)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
}

} // namespace

// Identity --------------------------------------------------------------------------------------------

TEST(ProfileIdentityTest, OverlappingRefreshesShareOneLookupAndAnotherUserMovesTheCounters)
{
    ManagerFixture f;
    auto gate = makeGate();
    // Holds the first lookup open so that the second refresh surely arrives while it is in flight.
    // Without the gate the first could finish early and the second would rightly make a lookup of
    // its own, giving two calls.
    f.store->userGates.push_back(gate);
    auto first = start(f.manager.refreshIdentity());
    auto second = start(f.manager.refreshIdentity());
    open(gate);
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }));
    ASSERT_FALSE(first->error) << qPrintable(first->errorText());
    ASSERT_FALSE(second->error) << qPrintable(second->errorText());
    EXPECT_EQ(*first->value, f.identity());
    EXPECT_EQ(*second->value, f.identity());
    EXPECT_EQ(f.store->userCalls, 1);
    // A first lookup adopts the identity without moving the counters or the published state.
    EXPECT_EQ(f.manager.identityGeneration(), 0u);
    EXPECT_EQ(f.manager.profileRevision(), 0u);
    EXPECT_EQ(f.manager.favoritesState.value(), ProfileManager::FavoritesState::unresolved);
    EXPECT_EQ(f.manager.activeIdentity(), f.identity());

    // From here an identity is already adopted, so a different answer counts as a change of user:
    // generation and revision both go from 0 to 1 and the favourites become invalidated instead of
    // unresolved.
    f.store->user = QStringLiteral("_bob");
    EXPECT_EQ(await(f.manager.refreshIdentity()), f.identity(QStringLiteral("_bob")));
    EXPECT_EQ(f.manager.identityGeneration(), 1u);
    EXPECT_EQ(f.manager.profileRevision(), 1u);
    EXPECT_EQ(f.manager.favoritesState.value(), ProfileManager::FavoritesState::invalidated);
    EXPECT_EQ(f.manager.currentAccountSession().previouslyConfirmedUserRecordName, QStringLiteral("_bob"));

    // An account that cannot write is reported as unavailable, even though the store still has a
    // user name to give.
    f.store->canWrite = false;
    const auto refused = awaitFailure<CloudKitError>(f.manager.refreshIdentity());
    EXPECT_EQ(refused.errorCase(), CloudKitError::Case::accountNotAvailable);
}

// The lookup itself succeeds here. What fails both waiters is that the account signal came between
// its start and its answer, so the answer can no longer be matched to the current account.
TEST(ProfileIdentityTest, AnAccountChangeDuringALookupFailsEveryWaiterAndRunsTheCallbackOnce)
{
    ManagerFixture f;
    int callbacks = 0;
    f.manager.onAccountChange = [&callbacks]() -> tovrani::Task<> {
        ++callbacks;
        co_return;
    };
    auto gate = makeGate();
    f.store->userGates.push_back(gate);
    auto first = start(f.manager.refreshIdentity());
    auto second = start(f.manager.refreshIdentity());
    // Has to come after both refreshes have started and before the gate opens, otherwise there
    // would be no lookup for the change to interrupt.
    Q_EMIT f.store->notifier.accountChanged();
    open(gate);
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }));
    for (const auto* waiter : {first.get(), second.get()}) {
        ASSERT_TRUE(waiter->error);
        EXPECT_EQ(waiter->errorText(), QStringLiteral("The community account changed while updating the profile"));
    }
    // Two waiters fail, but the callback belongs to the account change, so it runs once and not
    // once per waiter.
    EXPECT_EQ(callbacks, 1);
    // The late answer must not be adopted. The generation moves from 0 to 1 because of the signal
    // alone.
    EXPECT_FALSE(f.manager.activeIdentity());
    EXPECT_EQ(f.manager.identityGeneration(), 1u);
}

// A session records the environment, the generation and the last confirmed user at the time it was
// taken. The cases below break one of these at a time and expect identityChanged for each.
TEST(ProfileIdentityTest, SessionsAreConfirmedOnlyUnderTheirGenerationAndUser)
{
    ManagerFixture f;
    // No confirmed user yet: any signed-in user is accepted while the generation holds.
    const auto fresh = f.manager.currentAccountSession();
    EXPECT_FALSE(fresh.previouslyConfirmedUserRecordName);
    EXPECT_EQ(await(f.manager.currentIdentity(fresh)), f.identity());

    const auto taken = f.manager.currentAccountSession();
    Q_EMIT f.store->notifier.accountChanged();
    // Counted after the signal, so the comparison below covers nothing but the check of the
    // session. An outdated generation is recognised locally and must not cost a cloud call.
    const int calls = f.store->cloudCalls();
    const auto stale = awaitFailure<UserProfileStoreError>(f.manager.currentIdentity(taken));
    EXPECT_EQ(stale.errorCase(), UserProfileStoreError::Case::identityChanged);
    EXPECT_EQ(f.store->cloudCalls(), calls);

    // Taken after the change, so its generation is current and the foreign environment is the one
    // thing that can refuse it. This too is decided without asking the cloud.
    auto otherProgram = f.manager.currentAccountSession();
    otherProgram.environmentIdentifier = QStringLiteral("com.example.other");
    EXPECT_EQ(awaitFailure<UserProfileStoreError>(f.manager.currentIdentity(otherProgram)).errorCase(), UserProfileStoreError::Case::identityChanged);
    EXPECT_EQ(f.store->cloudCalls(), calls);

    // Another user than the confirmed one.
    await(f.manager.refreshIdentity());
    const auto alice = f.manager.currentAccountSession();
    // Generation and environment still match, so this mismatch can be found only by asking the
    // store. The call fails for the old session, yet the user it found becomes the active one.
    f.store->user = QStringLiteral("_bob");
    EXPECT_EQ(awaitFailure<UserProfileStoreError>(f.manager.currentIdentity(alice)).errorCase(), UserProfileStoreError::Case::identityChanged);
    EXPECT_EQ(f.manager.activeIdentity(), f.identity(QStringLiteral("_bob")));
}

TEST(ProfileIdentityTest, TheRecheckActivatesAnotherUserAndFails)
{
    ManagerFixture f;
    // A recheck that passes confirms the expected user without adopting it, which is why there is
    // still no active identity afterwards.
    EXPECT_NO_THROW(await(f.manager.ensureIdentityCurrent(QStringLiteral("_alice"), 0)));
    EXPECT_FALSE(f.manager.activeIdentity());
    const int calls = f.store->cloudCalls();
    // The current generation is 0, so the expected 7 fails before any lookup.
    EXPECT_THROW(await(f.manager.ensureIdentityCurrent(QStringLiteral("_alice"), 7)), UserProfileStoreError);
    EXPECT_EQ(f.store->cloudCalls(), calls);
    f.store->user = QStringLiteral("_bob");
    // The generation matches but the store now answers with another user. Although no identity was
    // active before, this moves the generation to 1 and invalidates the favourites, unlike a plain
    // first lookup, because the caller had already worked under a different user.
    EXPECT_THROW(await(f.manager.ensureIdentityCurrent(QStringLiteral("_alice"), 0)), UserProfileStoreError);
    EXPECT_EQ(f.manager.activeIdentity(), f.identity(QStringLiteral("_bob")));
    EXPECT_EQ(f.manager.identityGeneration(), 1u);
    EXPECT_EQ(f.manager.favoritesState.value(), ProfileManager::FavoritesState::invalidated);
}

// A manager destroyed while one of its coroutines waits is not read again: the coroutine ends with a
// cancellation when the wait is over.
TEST(ProfileIdentityTest, AManagerGoneDuringAnAwaitEndsTheRecheckAndTheWriteWithACancellation)
{
    // Covers two places where a coroutine can be suspended: inside a write that has reached its
    // save, and inside the identity recheck that waits for a user lookup.
    for (const bool heldAtSave : {false, true}) {
        SCOPED_TRACE(heldAtSave ? "a write held at its save" : "the recheck held at its lookup");
        ManagerFixture f;
        f.store->seedProfile("_alice");
        // A separate manager on the fixture's store, outbox and clock, so that it can be destroyed
        // while everything the suspended coroutine still waits on stays alive.
        auto manager = std::make_unique<ProfileManager>(f.store, f.outbox, true, f.clock);
        auto gate = makeGate();
        std::unique_ptr<Started<void>> running;
        if (heldAtSave) {
            f.store->saveGates.push_back(gate);
            running = start(manager->setDisplayName(QStringLiteral("Ann")));
            // The write has steps before its save, so the test waits until the save is counted. In
            // the other branch start() has already run the recheck up to its lookup, and a plain
            // check is enough.
            ASSERT_TRUE(waitUntil([&] { return f.store->saveCalls == 1; }));
        } else {
            f.store->userGates.push_back(gate);
            running = start(manager->ensureIdentityCurrent(QStringLiteral("_alice"), 0));
            ASSERT_EQ(f.store->userCalls, 1);
        }
        ASSERT_FALSE(running->done);
        // The order matters: the manager must be gone before the gate opens, so that the coroutine
        // resumes without it.
        manager.reset();
        open(gate);
        ASSERT_TRUE(waitUntil([&] { return running->done; }));
        EXPECT_FALSE(running->value);
        bool cancelled = false;
        try {
            // Rethrowing an empty exception_ptr is undefined, hence the guard. A coroutine that
            // ended without an error, or with another kind of error, leaves the flag false and
            // fails the expectation below with its error text.
            if (running->error)
                std::rethrow_exception(running->error);
        } catch (const tovrani::CancellationError&) {
            cancelled = true;
        } catch (...) {
        }
        EXPECT_TRUE(cancelled) << qPrintable(running->errorText());
    }
}

// Matching is case-sensitive, so "Anime" is dropped just like the unknown "x". The repeated
// "nature" collapses in the set, which leaves two of the five values.
TEST(ProfileIdentityTest, InterestsMatchRawValuesExactly)
{
    const auto interests = ProfileManager::interestsFromRawValues({"sci-fi", "Anime", "nature", "nature", "x"});
    EXPECT_EQ(interests, (std::set<LumaveilInterest>{LumaveilInterest::scifi, LumaveilInterest::nature}));
}

TEST(ProfileIdentityTest, ErrorTextsIdentityCodingAndSessionEquality)
{
    // A missing creator is spelled out as "none" in the text instead of leaving a gap.
    EXPECT_TRUE(UserProfileStoreError::untrustedCreator("U", std::nullopt).localizedDescription().endsWith("(expected U, got none)"));
    EXPECT_EQ(UserProfileStoreError::wrongUserReference("U", QStringLiteral("V")).localizedDescription(),
        "The profile belongs to a different account (expected U, got V)");
    EXPECT_EQ(UserProfileStoreError::invalidRecord("profile-U", "x").localizedDescription(),
        "CloudKit returned an unexpected profile record (expected profile-U, got x)");

    const UserProfileIdentity identity{"iCloud.com.tovrani.Lumaveil", "com.tovrani.Lumaveil", "_u"};
    // The encoded form is compared as a whole string, so key names and their order are fixed by
    // this check. Decoding is looser: it goes by key name, accepts any order and ignores the extra
    // "x".
    tovrani::JSON json = identity;
    EXPECT_EQ(
        json.dump(), R"({"containerIdentifier":"iCloud.com.tovrani.Lumaveil","environmentIdentifier":"com.tovrani.Lumaveil","userRecordName":"_u"})");
    const auto reordered = tovrani::JSON::parse(
        R"({"userRecordName":"_u","environmentIdentifier":"com.tovrani.Lumaveil","containerIdentifier":"iCloud.com.tovrani.Lumaveil","x":1})");
    EXPECT_EQ(reordered.get<UserProfileIdentity>(), identity);
    // A number where a string belongs is an error, not something to convert or to replace with an
    // empty name.
    EXPECT_THROW(
        (void)tovrani::JSON::parse(R"({"containerIdentifier":"c","environmentIdentifier":2,"userRecordName":"u"})").get<UserProfileIdentity>(),
        tovrani::DecodingError);

    // Equality includes the generation and the confirmed user, so two sessions of the same
    // environment differ once the account has changed or a user has been confirmed.
    const UserProfileAccountSession a{"c", "e", 1, std::nullopt};
    EXPECT_EQ(a, (UserProfileAccountSession{"c", "e", 1, std::nullopt}));
    EXPECT_NE(a, (UserProfileAccountSession{"c", "e", 2, std::nullopt}));
    EXPECT_NE(a, (UserProfileAccountSession{"c", "e", 1, QStringLiteral("u")}));
}

TEST(ProfileRecordRulesTest, TheTrustRule)
{
    namespace Rules = UserProfileRecordRules;
    auto good = platform::makeRecord("UserProfile", platform::RecordID("profile-_u"));
    // The third system field is the creator, which the trust rule depends on. This record has no
    // user reference and still passes, so a missing reference is tolerated while a missing
    // creator, further down, is not.
    good->setSystemFields({{}, {}, platform::RecordID("_u"), {}, {}});
    EXPECT_NO_THROW(Rules::validateProfileRecord(*good, "_u"));
    auto placeholder = good->copy();
    // CloudKit may name the current user by a default placeholder instead of the real record name,
    // so this creator also counts as the user's own.
    placeholder->setSystemFields({{}, {}, platform::RecordID(platform::currentUserDefaultName), {}, {}});
    EXPECT_NO_THROW(Rules::validateProfileRecord(*placeholder, "_u"));

    // Checks for the exact error case, since a record could be refused for the wrong reason and
    // still look right. A record that is accepted reaches ADD_FAILURE, as no exception skips it.
    auto expectCase = [](const platform::Record& record, UserProfileStoreError::Case expected) {
        try {
            UserProfileRecordRules::validateProfileRecord(record, "_u");
            ADD_FAILURE() << "accepted";
        } catch (const UserProfileStoreError& error) {
            EXPECT_EQ(error.errorCase(), expected) << qPrintable(error.localizedDescription());
        }
    };
    // The creator is right here, so the name is the only reason left to refuse the record.
    auto otherName = platform::makeRecord("UserProfile", platform::RecordID("profile-_v"));
    otherName->setSystemFields({{}, {}, platform::RecordID("_u"), {}, {}});
    expectCase(*otherName, UserProfileStoreError::Case::invalidRecord);
    // This record also lacks a creator, yet invalidRecord is expected, which fixes the order: type
    // and name are checked before the creator.
    auto wrongType = platform::makeRecord("Users", platform::RecordID("profile-_u"));
    expectCase(*wrongType, UserProfileStoreError::Case::invalidRecord);
    // Differs from the accepted record in its user reference alone.
    auto pointsElsewhere = good->copy();
    pointsElsewhere->setValue("user", platform::FieldValue(platform::Reference{platform::RecordID("_v")}));
    expectCase(*pointsElsewhere, UserProfileStoreError::Case::wrongUserReference);
    // With the right type and name and no user reference, the missing creator is what decides.
    auto noCreator = platform::makeRecord("UserProfile", platform::RecordID("profile-_u"));
    expectCase(*noCreator, UserProfileStoreError::Case::untrustedCreator);
    auto otherCreator = good->copy();
    otherCreator->setSystemFields({{}, {}, platform::RecordID("_v"), {}, {}});
    expectCase(*otherCreator, UserProfileStoreError::Case::untrustedCreator);

    // A template keeps its fields but never the user it points to.
    auto templateRecord = platform::makeRecord("UserProfile", platform::RecordID("profile-_u"));
    templateRecord->setValue("public", platform::FieldValue(false));
    // Points to another user on purpose: the new profile must refer to the user it is made for, or
    // it would fail the trust rule itself. The "public" flag shows that other fields of the
    // template are carried over.
    templateRecord->setValue("user", platform::FieldValue(platform::Reference{platform::RecordID("_v")}));
    const auto made = Rules::makeProfileRecord("_u", nullptr, templateRecord);
    EXPECT_FALSE(UserProfileRecord(made).isPublic());
    EXPECT_EQ(UserProfileRecord(made).user()->recordID.recordName, "_u");
    EXPECT_TRUE(UserProfileRecord(made).favorites().empty());

    // A detached copy shares nothing with its source.
    auto copy = Rules::detachedCopy(good);
    copy->setValue("displayName", platform::FieldValue(QStringLiteral("changed")));
    EXPECT_FALSE(good->value("displayName"));
}

// Mutations -------------------------------------------------------------------------------------------

TEST(ProfileMutationTest, MutationTable)
{
    using M = ProfileManager::ProfileMutation;
    // "changes" is the result expected from apply(), and "favorites" the full list afterwards,
    // starting from a, b, c in every row.
    struct Case {
        const char* name;
        M mutation;
        bool changes;
        QStringList favorites;
    };
    const QStringList abc{"a", "b", "c"};
    // Reordering works with partial lists: for {"c", "x", "a"} the unknown x is dropped, c and a
    // come first, and the unlisted b follows at the end, giving c, a, b. A list of unknown names
    // alone therefore changes nothing. Clearing the avatar reports a change even on a record that
    // has none.
    const std::vector<Case> cases{
        {"add present", M::addFavorite("a"), false, abc},
        {"add new", M::addFavorite("d"), true, {"a", "b", "c", "d"}},
        {"remove", M::removeFavorite("b"), true, {"a", "c"}},
        {"remove absent", M::removeFavorite("x"), false, abc},
        {"set present", M::setFavorite("d", true), true, {"a", "b", "c", "d"}},
        {"set absent", M::setFavorite("a", false), true, {"b", "c"}},
        {"set absent of absent", M::setFavorite("x", false), false, abc},
        {"reorder", M::reorderFavorites({"c", "x", "a"}), true, {"c", "a", "b"}},
        {"reorder same", M::reorderFavorites(abc), false, abc},
        {"reorder unknown", M::reorderFavorites({"x"}), false, abc},
        {"name", M::setDisplayName("n"), true, abc},
        {"clear avatar", M::clearAvatar(), true, abc},
    };
    for (const auto& c : cases) {
        auto record = platform::makeRecord("UserProfile", platform::RecordID("profile-_u"));
        record->setValue("favorites", platform::FieldValue(std::vector<platform::Reference>{platform::Reference{platform::RecordID("a")},
                                          platform::Reference{platform::RecordID("b")}, platform::Reference{platform::RecordID("c")}}));
        record->setValue("bio", platform::FieldValue(QStringLiteral("old")));
        // Filling the record marks its fields as changed. Clearing the marks first means that any
        // key found afterwards was touched by the mutation, which the rows without a change need.
        record->clearChangedKeys();
        EXPECT_EQ(c.mutation.apply(*record), c.changes) << c.name;
        EXPECT_EQ(favoriteNames(record), c.favorites) << c.name;
        if (!c.changes) {
            EXPECT_TRUE(record->changedKeys().isEmpty()) << c.name;
        }
    }

    auto empty = platform::makeRecord("UserProfile", platform::RecordID("profile-_u"));
    // Removing a favourite from a record without the field must not create an empty list there, as
    // that would be a change in itself.
    EXPECT_FALSE(M::setFavorite("x", false).apply(*empty));
    EXPECT_FALSE(empty->value("favorites"));
    EXPECT_TRUE(M::setFavorite("x", true).apply(*empty));
    EXPECT_EQ(favoriteNames(empty), QStringList{"x"});
    empty->setValue("bio", platform::FieldValue(QStringLiteral("b")));
    // No value means that the field is removed, not that an empty text is stored.
    EXPECT_TRUE(M::setBio(std::nullopt).apply(*empty));
    EXPECT_FALSE(empty->value("bio"));
    EXPECT_TRUE(M::setInterests({"abstract", "anime"}).apply(*empty));
    EXPECT_EQ(UserProfileRecord(empty).interests(), (QStringList{"abstract", "anime"}));
    // A list field holding something else reads as empty and is replaced whole.
    empty->setValue("library", platform::FieldValue(QStringLiteral("junk")));
    EXPECT_TRUE(M::addLibraryItem("l").apply(*empty));
    EXPECT_EQ(UserProfileRecord(empty).library().size(), 1u);
}

TEST(ProfileMutationTest, MovedElements)
{
    // The destination is an index in the list before anything is taken out. Moving index 0 to 3 in
    // a, b, c puts a behind the last element. Several moved elements keep their relative order: 1
    // and 3 to 0 gives b, d, a, c.
    EXPECT_EQ(ProfileManager::movedElements({"a", "b", "c"}, {0}, 3), (QStringList{"b", "c", "a"}));
    EXPECT_EQ(ProfileManager::movedElements({"a", "b", "c", "d"}, {1, 3}, 0), (QStringList{"b", "d", "a", "c"}));
    EXPECT_EQ(ProfileManager::movedElements({"a", "b", "c"}, {2}, 1), (QStringList{"a", "c", "b"}));
}

// Write pipeline --------------------------------------------------------------------------------------

TEST(ProfileWriteTest, FiveConflictsEndWithTheRetryLimit)
{
    ManagerFixture f;
    f.store->seedProfile("_alice");
    // Each conflict carries the stored record, as a real one would, so the manager can reapply the
    // edit to it and save again. Five entries use up all the attempts; the store would accept a
    // sixth save, so success here would mean that the limit is gone.
    for (int i = 0; i < 5; ++i)
        f.store->saveScript.push_back(
            [](const RecordPtr& record, ScriptedStore& store) -> RecordPtr { throw ScriptedStore::conflictWith(store.server.at(nameOf(record))); });
    platform::ScopedLogCapture capture;
    const auto error = awaitFailure<UserProfileStoreError>(f.manager.setDisplayName("Ann"));
    EXPECT_EQ(error.localizedDescription(), "The profile changed too many times while it was being updated");
    // The line is also written after the fifth conflict, so it counts conflicts and not further
    // saves.
    EXPECT_EQ(countLines(capture, "ℹ️ UserProfile: reapplied mutation after conflict"), 5);
    EXPECT_EQ(f.store->saveCalls, 5);
    EXPECT_FALSE(f.manager.cachedProfile());
}

TEST(ProfileWriteTest, AConflictFromAnotherCreatorEndsAfterTheFirstSave)
{
    ManagerFixture f;
    f.store->seedProfile("_alice");
    f.store->saveScript.push_back([](const RecordPtr& record, ScriptedStore& store) -> RecordPtr {
        auto foreign = store.server.at(nameOf(record))->copy();
        // The server copy in the conflict goes through the trust rule before the edit is applied
        // to it. A foreign creator makes that fail, so no second save is sent.
        foreign->setSystemFields({{}, {}, platform::RecordID("_mallory"), {}, {}});
        throw ScriptedStore::conflictWith(foreign);
    });
    const auto error = awaitFailure<UserProfileStoreError>(f.manager.setDisplayName("Ann"));
    EXPECT_EQ(error.errorCase(), UserProfileStoreError::Case::untrustedCreator);
    EXPECT_EQ(f.store->saveCalls, 1);
}

TEST(ProfileWriteTest, ALostResponseAfterTheChangeWasStoredReturnsFalseWithoutALine)
{
    ManagerFixture f;
    f.store->seedProfile("_alice");
    // Stores the record and then fails, so the cloud has the change while the caller sees only an
    // error.
    f.store->saveScript.push_back([](const RecordPtr& record, ScriptedStore& store) -> RecordPtr {
        store.store(record);
        throw CloudError(CloudError::Code::serverResponseLost);
    });
    platform::ScopedLogCapture capture;
    // False means that there was nothing left to change: the item is already in the stored
    // profile, so applying the mutation again has no effect and no second save follows. The
    // library is still published, as the last check shows.
    EXPECT_FALSE(await(f.manager.mutateProfile(std::nullopt, ProfileManager::ProfileMutation::addLibraryItem("lv-1"))));
    EXPECT_EQ(countLines(capture, "UserProfile:"), 0);
    EXPECT_EQ(f.store->saveCalls, 1);
    EXPECT_TRUE(f.manager.isInLibrary("lv-1"));
}

TEST(ProfileWriteTest, AProfileDeletedDuringAnEditIsCreatedAgainOnce)
{
    ManagerFixture f;
    auto seeded = f.store->seedProfile("_alice", {"fav"});
    // The profile vanishes between the fetch and the save, and the save reports an unknown item.
    // The script has one entry, so the save that creates the profile again goes through.
    f.store->saveScript.push_back([](const RecordPtr& record, ScriptedStore& store) -> RecordPtr {
        store.server.erase(nameOf(record));
        throw CloudError(CloudError::Code::unknownItem);
    });
    platform::ScopedLogCapture capture;
    // The setter yields no value, so then() supplies one for the expectation. A failed write would
    // throw out of await before that.
    EXPECT_TRUE(await(f.manager.setDisplayName("Ann").then([] { return true; })));
    EXPECT_EQ(countLines(capture, "⚠️ UserProfile: recreated profile deleted during mutation"), 1);
    EXPECT_EQ(countLines(capture, "✅ UserProfile: created missing profile profile-_alice"), 1);
    const auto stored = serverProfile(f);
    EXPECT_EQ(UserProfileRecord(stored).displayName(), QStringLiteral("Ann"));
    // The favourite was not part of this edit. It survives because the new profile is built from
    // the one known before the deletion and not from a blank record.
    EXPECT_EQ(favoriteNames(stored), QStringList{"fav"});
}

TEST(ProfileWriteTest, AWriteQueuedBehindA40SecondWriteTimesOutWithoutACloudCall)
{
    // The calls of one write alone.
    int singleWriteCalls = 0;
    {
        ManagerFixture f;
        f.store->seedProfile("_alice");
        await(f.manager.setDisplayName("a"));
        singleWriteCalls = f.store->cloudCalls();
    }
    ManagerFixture f;
    f.store->seedProfile("_alice");
    auto gate = makeGate();
    f.store->saveGates.push_back(gate);
    auto first = start(f.manager.setDisplayName("a"));
    ASSERT_TRUE(waitUntil([&] { return f.store->saveCalls == 1; }));
    auto second = start(f.manager.setDisplayName("b"));
    // The second write is already queued while the time passes, and its deadline counts from then,
    // not from its turn. When the first write ends, the second is too late and fails before
    // contacting the cloud. The first had its save under way and still succeeds.
    f.clock.advance(40s);
    open(gate);
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }));
    EXPECT_FALSE(first->error) << qPrintable(first->errorText());
    ASSERT_TRUE(second->error);
    EXPECT_EQ(CloudKitError::from(second->error).errorCase(), CloudKitError::Case::timedOut);
    // The total for both writes equals that of a single one, so the second added no call.
    EXPECT_EQ(f.store->cloudCalls(), singleWriteCalls);
}

// Writes are queued one behind the other. The single script entry is taken by the first save, and
// a refused permission is not retried, so the first fails. The second must still run and leave its
// own name on the server.
TEST(ProfileWriteTest, TwoEditsRunInOrderAndTheSecondRunsAfterTheFirstFails)
{
    ManagerFixture f;
    f.store->seedProfile("_alice");
    f.store->saveScript.push_back([](const RecordPtr&, ScriptedStore&) -> RecordPtr { throw CloudError(CloudError::Code::permissionFailure); });
    auto first = start(f.manager.setDisplayName("a"));
    auto second = start(f.manager.setDisplayName("b"));
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }));
    EXPECT_TRUE(first->error);
    EXPECT_FALSE(second->error) << qPrintable(second->errorText());
    EXPECT_EQ(UserProfileRecord(serverProfile(f)).displayName(), QStringLiteral("b"));
}

TEST(ProfileWriteTest, ARateLimitedSaveWaitsTheRetryAfterOnTheClock)
{
    ManagerFixture f;
    f.store->seedProfile("_alice");
    f.store->saveScript.push_back([](const RecordPtr&, ScriptedStore&) -> RecordPtr {
        CloudError error(CloudError::Code::requestRateLimited);
        error.setRetryAfterSeconds(3);
        throw error;
    });
    auto write = start(f.manager.setDisplayName("a"));
    // The pause has to be registered on the fake clock before time is advanced, otherwise the 3
    // seconds would pass before the wait begins and the write would hang.
    ASSERT_TRUE(waitUntil([&] { return f.clock.pendingCount() > 0; }));
    EXPECT_EQ(f.store->saveCalls, 1);
    // One millisecond short of the requested 3 seconds. Spinning gives a retry that comes too
    // early the chance to show up in the count; the remaining millisecond then releases it, for
    // two saves in all.
    f.clock.advance(2999ms);
    spin();
    EXPECT_EQ(f.store->saveCalls, 1);
    f.clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return write->done; }));
    EXPECT_FALSE(write->error) << qPrintable(write->errorText());
    EXPECT_EQ(f.store->saveCalls, 2);
}

TEST(ProfileWriteTest, ABusyServiceWhosePauseEndsPastTheDeadlineEndsTheWrite)
{
    ManagerFixture f;
    f.store->seedProfile("_alice");
    f.store->saveScript.push_back([](const RecordPtr&, ScriptedStore&) -> RecordPtr {
        CloudError error(CloudError::Code::serviceUnavailable);
        // A pause of 60 seconds would outlast the time allowed for a write, so the write ends at
        // once. The clock is not advanced here: a manager that waited anyway would not finish.
        error.setRetryAfterSeconds(60);
        throw error;
    });
    // The service's own error comes through, not the timeout that a write gets when it waited too
    // long in the queue.
    const auto error = awaitFailure<CloudError>(f.manager.setDisplayName("a"));
    EXPECT_EQ(error.code(), CloudError::Code::serviceUnavailable);
    EXPECT_EQ(f.store->saveCalls, 1);
}

TEST(ProfileWriteTest, ALoadOverlappingAPublishingWriteIsDiscarded)
{
    ManagerFixture f;
    f.store->seedProfile("_alice");
    await(f.manager.refreshIdentity());
    auto gate = makeGate();
    // The first gate holds the fetch of the load; the null entry lets the next fetch, made by the
    // write, pass.
    f.store->fetchGates = {gate, nullptr};
    platform::ScopedLogCapture capture;
    auto load = start(f.manager.loadProfile());
    // The load must have taken its gate before the write starts, or the write's fetch would be the
    // one held.
    ASSERT_TRUE(waitUntil([&] { return f.store->fetchCalls == 1; }));
    EXPECT_TRUE(f.manager.isLoading.value());
    // The write publishes "W" while the load is still waiting. The load then ends without an
    // error, but its result is dropped, because it could put an older profile in place of the
    // newer one.
    await(f.manager.setDisplayName("W"));
    open(gate);
    ASSERT_TRUE(waitUntil([&] { return load->done; }));
    EXPECT_FALSE(load->error) << qPrintable(load->errorText());
    EXPECT_EQ(countLines(capture, "ℹ️ ProfileManager.loadProfile: Discarded stale profile refresh"), 1);
    EXPECT_EQ(f.manager.profile.value()->displayName(), QStringLiteral("W"));
    EXPECT_FALSE(f.manager.isLoading.value());

    // A load asked for another identity than the current one is refused. The loading flag must be
    // cleared on this path as well as after a discarded result, or the interface would stay busy.
    const auto other = awaitFailure<UserProfileStoreError>(f.manager.loadProfile(f.identity("_bob")));
    EXPECT_EQ(other.errorCase(), UserProfileStoreError::Case::identityChanged);
    EXPECT_FALSE(f.manager.isLoading.value());
}

TEST(ProfileWriteTest, ALoadPublishesWithPendingFavouritesLaidOver)
{
    ManagerFixture f;
    f.store->seedProfile("_alice", {"a", "b"});
    auto record = serverProfile(f);
    record->setValue("interests", platform::FieldValue(QStringList{"anime", "nope"}));
    // Changes that have not reached the cloud win over the fetched list. The server has a, b; the
    // pending removal takes out a and the pending addition appends z, so b, z is shown. The
    // unknown interest set above is dropped when publishing.
    f.outbox->setPendingFavorite("a", false, f.identity());
    f.outbox->setPendingFavorite("z", true, f.identity());
    platform::ScopedLogCapture capture;
    await(f.manager.loadProfile());
    EXPECT_EQ(f.manager.favorites.value(), (QStringList{"b", "z"}));
    EXPECT_EQ(f.manager.favoritesState.value(), ProfileManager::FavoritesState::available);
    EXPECT_EQ(f.manager.interests.value(), std::set<LumaveilInterest>{LumaveilInterest::anime});
    EXPECT_EQ(countLines(capture, "✅ ProfileManager.loadProfile: Loaded profile, 2 favorites"), 1);
    // Publishing for an identity that is no longer active changes nothing.
    const auto revision = f.manager.profileRevision();
    // The first call has the wrong user, the second the right user but a generation one ahead.
    // Either mismatch is enough to ignore the record, which the unchanged revision shows.
    f.manager.publishProfile(record, f.identity("_bob"), f.manager.identityGeneration());
    f.manager.publishProfile(record, f.identity(), f.manager.identityGeneration() + 1);
    EXPECT_EQ(f.manager.profileRevision(), revision);
}

// Edits -----------------------------------------------------------------------------------------------

TEST(ProfileEditTest, AFavouriteWhoseSaveFailsStaysShownAndPending)
{
    ManagerFixture f;
    f.store->seedProfile("_alice");
    await(f.manager.loadProfile());
    // The save fails for good, but the outbox has taken the change, so the error is reported while
    // the heart stays and the wish is kept for later.
    f.store->saveScript.push_back([](const RecordPtr&, ScriptedStore&) -> RecordPtr { throw CloudError(CloudError::Code::permissionFailure); });
    EXPECT_THROW(await(f.manager.toggleFavorite("lv-1")), CloudError);
    EXPECT_EQ(f.manager.favorites.value(), QStringList{"lv-1"});
    EXPECT_TRUE(f.manager.isFavorite("lv-1"));
    EXPECT_EQ(f.outbox->pendingChanges(f.identity()).favoriteStates, (std::map<QString, bool>{{"lv-1", true}}));

    // This manager has no confirmed identity. A favourite could not be assigned to a user, so it
    // is refused before it is shown or queued.
    ManagerFixture signedOut;
    EXPECT_EQ(awaitFailure<CloudKitError>(signedOut.manager.setFavorite("lv-1", true)).errorCase(), CloudKitError::Case::accountNotAvailable);
    EXPECT_TRUE(signedOut.manager.favorites.value().isEmpty());
    EXPECT_TRUE(signedOut.outbox->pendingChanges(signedOut.identity()).isEmpty());
}

// On a full disk neither the profile nor the outbox keeps a favourite change: it is undone where it shows
// and reported as not saved, instead of a heart that claims what nothing stored.
TEST(ProfileEditTest, AFavouriteNothingCouldStoreIsUndoneAndReportedAsNotSaved)
{
    tovrani::testing::FullDisk disk;
    if (!disk.unavailableReason().isEmpty())
        GTEST_SKIP() << disk.unavailableReason().toStdString();
    // Only the outbox lives on the disk that will be full. The scripted store is in memory and
    // does not notice, which is why its failure is scripted separately below.
    auto outbox = std::make_shared<ProfileSyncOutbox>(std::make_shared<platform::UserDefaults>(QStringLiteral("profile-tests"), disk.path()));
    auto store = std::make_shared<ScriptedStore>();
    tovrani::FakeClock clock;
    ProfileManager manager{store, outbox, true, clock};
    store->seedProfile("_alice");
    await(manager.loadProfile());
    // Saved while there is still room: one favourite to remove later, and a second one so that its
    // position can be checked.
    await(manager.setFavorite("lv-a", true));
    await(manager.setFavorite("lv-b", true));
    const UserProfileIdentity identity{ProfileManager::containerIdentifier, ProfileManager::environmentIdentifier(), QStringLiteral("_alice")};

    disk.fill();
    struct Case {
        const char* id;
        bool present;
    };
    // Covers both directions. The removed lv-a is the first of two, so undoing it must put it back
    // in front; appending it would give lv-b, lv-a.
    for (const Case c : {Case{"lv-new", true}, Case{"lv-a", false}}) {
        SCOPED_TRACE(c.id);
        store->saveScript.push_back([](const RecordPtr&, ScriptedStore&) -> RecordPtr {
            throw CloudError(CloudError::Code::internalError, QStringLiteral("The cloud store failed: database or disk is full"));
        });
        // Differs from the failed save above, where the outbox kept the change and the cloud error
        // came through unchanged. Here nothing kept it, so the caller gets an error of its own
        // type that still carries the text of the cloud failure.
        const auto error = awaitFailure<FavoriteNotSavedError>(manager.setFavorite(c.id, c.present));
        EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("database or disk is full"))) << error.localizedDescription().toStdString();
        EXPECT_EQ(manager.favorites.value(), (QStringList{"lv-a", "lv-b"})) << "in its place, too";
        EXPECT_TRUE(outbox->pendingChanges(identity).isEmpty());
    }
}

TEST(ProfileEditTest, FavouriteThenUnfavouriteShowsTheSecondAndClearsOnlyAfterItsWrite)
{
    ManagerFixture f;
    f.store->seedProfile("_alice");
    await(f.manager.loadProfile());
    auto firstGate = makeGate();
    auto secondGate = makeGate();
    // One gate per save, so the test can look at the state after the first write has finished and
    // before the second has.
    f.store->saveGates = {firstGate, secondGate};
    auto favourite = start(f.manager.toggleFavorite("lv-1"));
    EXPECT_EQ(f.manager.favorites.value(), QStringList{"lv-1"});
    // Toggling goes by what is shown, not by what is stored. The first toggle already shows lv-1
    // though its save has not finished, so this one removes it.
    auto unfavourite = start(f.manager.toggleFavorite("lv-1"));
    EXPECT_TRUE(f.manager.favorites.value().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return f.store->saveCalls == 1; }));
    open(firstGate);
    ASSERT_TRUE(waitUntil([&] { return favourite->done; }));
    EXPECT_FALSE(favourite->error) << qPrintable(favourite->errorText());
    // The finished first write must not clear the pending entry, because by now the entry holds
    // the newer wish, false. That entry also keeps lv-1 hidden although the server has it at this
    // moment.
    EXPECT_EQ(f.outbox->pendingChanges(f.identity()).favoriteStates, (std::map<QString, bool>{{"lv-1", false}}));
    EXPECT_TRUE(f.manager.favorites.value().isEmpty());
    open(secondGate);
    ASSERT_TRUE(waitUntil([&] { return unfavourite->done; }));
    EXPECT_FALSE(unfavourite->error) << qPrintable(unfavourite->errorText());
    EXPECT_TRUE(f.outbox->pendingChanges(f.identity()).isEmpty());
    // The stored form is emptied too, so a later start finds nothing left to send.
    EXPECT_EQ(f.defaults->value(ProfileSyncOutbox::defaultStorageKey).toByteArray(), QByteArray("{}"));
    EXPECT_TRUE(favoriteNames(serverProfile(f)).isEmpty());
}

TEST(ProfileEditTest, TheAvatarIsCroppedEquallyAndLeavesNoFile)
{
    ManagerFixture f;
    f.store->seedProfile("_alice");
    QImage source(300, 100, QImage::Format_RGB32);
    source.fill(Qt::green);
    // Paints the left 100 columns red and the right 100 blue, leaving green in columns 100 to 199.
    // That is exactly the centred square of a 300 by 100 image, so a correct crop contains green
    // alone.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            source.setPixel(x, y, qRgb(255, 0, 0));
            source.setPixel(299 - x, y, qRgb(0, 0, 255));
        }
    QImage small, large;
    QString smallPath, largePath;
    // The files are read inside the save, as they exist only while the write runs. Storing the
    // record and returning the result lets the write finish normally.
    f.store->saveScript.push_back([&](const RecordPtr& record, ScriptedStore& store) -> RecordPtr {
        smallPath = record->value("avatarSmall")->get<CloudAsset>()->fileURL;
        largePath = record->value("avatarLarge")->get<CloudAsset>()->fileURL;
        small.load(smallPath);
        large.load(largePath);
        return store.store(record);
    });
    await(f.manager.setAvatar(source));
    EXPECT_EQ(small.size(), QSize(64, 64));
    EXPECT_EQ(large.size(), QSize(320, 320));
    for (const QImage* image : {&small, &large}) {
        // Looks close to both edges, where a crop shifted to one side would show red or blue. The
        // limits are loose because scaling and encoding can alter the colours slightly.
        for (int x : {1, image->width() - 2}) {
            const QRgb pixel = image->pixel(x, image->height() / 2);
            EXPECT_GT(qGreen(pixel), 200) << x;
            EXPECT_LT(qRed(pixel), 60) << x;
            EXPECT_LT(qBlue(pixel), 60) << x;
        }
    }
    EXPECT_TRUE(QFileInfo(smallPath).fileName().startsWith("avatar-small-"));
    EXPECT_TRUE(QFileInfo(largePath).fileName().startsWith("avatar-large-"));
    EXPECT_FALSE(QFileInfo::exists(smallPath));
    EXPECT_FALSE(QFileInfo::exists(largePath));
    // The directory that held the two files must be gone as well.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(smallPath).path()));

    const int saves = f.store->saveCalls;
    // An image without pixels fails while the small avatar is being made, before anything is
    // saved.
    const auto empty = awaitFailure<ProfileManagerError>(f.manager.setAvatar(QImage()));
    EXPECT_EQ(empty.localizedDescription(), "Failed to create small avatar");
    EXPECT_EQ(empty.code(), -1);
    EXPECT_EQ(f.store->saveCalls, saves);
}

TEST(ProfileEditTest, WebsiteAndBioTexts)
{
    ManagerFixture f;
    f.store->seedProfile("_alice");
    const auto refused = awaitFailure<ProfileManagerError>(f.manager.setWebsite(QStringLiteral("javascript:alert(1)")));
    EXPECT_EQ(refused.localizedDescription(), "Website must be an http or https address");
    EXPECT_EQ(f.store->saveCalls, 0);
    // One without a scheme, one with another scheme, and two without a host. Each is refused
    // before a save is made.
    for (const char* bad : {"example.com", "ftp://example.com", "https://", "http:///path"})
        EXPECT_THROW(await(f.manager.setWebsite(QString::fromLatin1(bad))), ProfileManagerError) << bad;
    EXPECT_EQ(f.store->saveCalls, 0);

    // Surrounding spaces are trimmed before the address is stored.
    await(f.manager.setWebsite(QStringLiteral("  https://example.com/me  ")));
    EXPECT_EQ(UserProfileRecord(serverProfile(f)).website(), QStringLiteral("https://example.com/me"));
    await(f.manager.setBio(QStringLiteral("hello")));
    EXPECT_EQ(UserProfileRecord(serverProfile(f)).bio(), QStringLiteral("hello"));
    // A null text removes the field from the record, so the profile has no value there, not an
    // empty one.
    await(f.manager.setWebsite(QString()));
    await(f.manager.setBio(QString()));
    EXPECT_FALSE(serverProfile(f)->value("website"));
    EXPECT_FALSE(serverProfile(f)->value("bio"));

    // Other users' pages only get a link from a valid address.
    auto foreign = platform::makeRecord("UserProfile", platform::RecordID("profile-_v"));
    // Set directly on the record, past the check in setWebsite, as another client could have
    // stored it. The check on reading is therefore needed in addition to the one on writing.
    foreign->setValue("website", platform::FieldValue(QStringLiteral("javascript:alert(1)")));
    EXPECT_FALSE(UserProfileRecord(foreign).websiteURL());
    foreign->setValue("website", platform::FieldValue(QStringLiteral("http://example.org")));
    EXPECT_EQ(UserProfileRecord(foreign).websiteURL(), QUrl("http://example.org"));
}

TEST(ProfileEditTest, ReorderLibraryAndInterests)
{
    ManagerFixture f;
    f.store->seedProfile("_alice", {"a", "b", "c"});
    await(f.manager.loadProfile());
    EXPECT_FALSE(f.manager.isInLibrary("lv-1"));
    // Uses the same index rule as movedElements: index 0 to position 3 puts a behind c.
    await(f.manager.reorderFavorites({0}, 3));
    EXPECT_EQ(f.manager.favorites.value(), (QStringList{"b", "c", "a"}));
    await(f.manager.addLibraryItem("lv-1", f.identity()));
    EXPECT_TRUE(f.manager.isInLibrary("lv-1"));
    // The caller states whose library it means, so an item chosen under one account cannot end up
    // in the profile of another.
    EXPECT_THROW(await(f.manager.addLibraryItem("lv-2", f.identity("_bob"))), UserProfileStoreError);
    // Given with anime first, but stored as abstract, anime, cute: the order on the server does
    // not depend on the order of the call.
    await(f.manager.setInterests({LumaveilInterest::anime, LumaveilInterest::cute, LumaveilInterest::abstract}));
    EXPECT_EQ(UserProfileRecord(serverProfile(f)).interests(), (QStringList{"abstract", "anime", "cute"}));
    EXPECT_EQ(f.manager.interests.value().size(), 3u);
}

TEST(ProfileLookupTest, OwnAndPublicProfilesAndAvatars)
{
    ManagerFixture f;
    f.store->seedProfile("_alice");
    auto other = f.store->seedProfile("_bob");
    const auto missing = awaitFailure<CloudKitError>(f.manager.fetchPublicProfile(QStringLiteral("_nobody")));
    EXPECT_EQ(missing.localizedDescription(), "Record not found");
    EXPECT_EQ(missing.errorCase(), CloudKitError::Case::recordNotFound);

    const auto own = await(f.manager.currentUserProfile());
    EXPECT_EQ(own.userId(), "_alice");
    EXPECT_EQ(await(f.manager.profileForUserRecordName("_alice")).userId(), "_alice");
    EXPECT_EQ(await(f.manager.profileForUserRecordName("_bob")).userId(), "_bob");

    QTemporaryDir dir;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString path = dir.filePath("small.png");
    ASSERT_TRUE(image.save(path));
    // The record is the one the store handed out, so setting a field is enough. With the small
    // image alone the avatar loads but the profile image does not, as it has no fallback to the
    // small one.
    other->setValue("avatarSmall", platform::FieldValue(CloudAsset{path}));
    EXPECT_TRUE(ProfileManager::loadAvatarImage(UserProfileRecord(other)));
    EXPECT_FALSE(ProfileManager::loadProfileImage(UserProfileRecord(other)));
    // An asset whose file is missing gives no image instead of an error.
    other->setValue("avatarLarge", platform::FieldValue(CloudAsset{dir.filePath("missing.png")}));
    EXPECT_FALSE(ProfileManager::loadProfileImage(UserProfileRecord(other)));
}

TEST(ProfileWriteTest, ATransientFailureWhileTheRecordVanishedCreatesItAgainWithoutTheDeletionLine)
{
    ManagerFixture f;
    f.store->seedProfile("_alice", {"fav"});
    // A network failure does not tell whether the save arrived, so the manager has to look at the
    // server and finds the profile gone. It creates it again with the old favourite, but without
    // the log line that belongs to a save answered with an unknown item.
    f.store->saveScript.push_back([](const RecordPtr& record, ScriptedStore& store) -> RecordPtr {
        store.server.erase(nameOf(record));
        throw CloudError(CloudError::Code::networkFailure);
    });
    platform::ScopedLogCapture capture;
    await(f.manager.setDisplayName("Ann"));
    EXPECT_EQ(countLines(capture, "recreated profile deleted during mutation"), 0);
    EXPECT_EQ(f.store->fetchCalls, 3); // start, refetch, and the second look
    EXPECT_EQ(UserProfileRecord(serverProfile(f)).displayName(), QStringLiteral("Ann"));
    EXPECT_EQ(favoriteNames(serverProfile(f)), QStringList{"fav"});
}

TEST(ProfileWriteTest, AConflictWithoutTheServerRecordFetchesIt)
{
    ManagerFixture f;
    f.store->seedProfile("_alice");
    f.store->saveScript.push_back([](const RecordPtr& record, ScriptedStore& store) -> RecordPtr {
        auto other = store.server.at(nameOf(record))->copy();
        other->setValue("bio", platform::FieldValue(QStringLiteral("from another Mac")));
        // The other edit is stored before the conflict is thrown, so that a fetch can find it. The
        // conflict carries no record, which leaves the fetch as the only way to get the newer
        // version.
        store.store(other);
        throw ScriptedStore::conflictWith(nullptr);
    });
    EXPECT_TRUE(await(f.manager.mutateProfile(std::nullopt, ProfileManager::ProfileMutation::setDisplayName("Ann"))));
    const UserProfileRecord stored(serverProfile(f));
    EXPECT_EQ(stored.displayName(), QStringLiteral("Ann"));
    // The display name is applied on top of the fetched record, so the bio written elsewhere
    // survives. Saving the older local copy again would have lost it.
    EXPECT_EQ(stored.bio(), QStringLiteral("from another Mac"));
}

TEST(ProfileRecordRulesTest, ACreationThatNeverReachesTheServerGivesUpAfterThreeSaves)
{
    auto store = std::make_shared<ScriptedStore>();
    // Each of the three saves fails without storing anything, so every look at the server finds no
    // profile. The final error says that the item is unknown, not that the network failed.
    for (int i = 0; i < 3; ++i)
        store->saveScript.push_back([](const RecordPtr&, ScriptedStore&) -> RecordPtr { throw CloudError(CloudError::Code::networkFailure); });
    const auto error = awaitFailure<CloudError>(UserProfileRecordRules::createMissingProfile("_alice", store, nullptr, {}));
    EXPECT_EQ(error.code(), CloudError::Code::unknownItem);
    EXPECT_EQ(store->saveCalls, 3);

    // A check of the caller that fails ends it before any save.
    auto stale = std::make_shared<ScriptedStore>();
    EXPECT_THROW(
        await(UserProfileRecordRules::createMissingProfile("_alice", stale, nullptr, [] { throw UserProfileStoreError::identityChanged(); })),
        UserProfileStoreError);
    EXPECT_EQ(stale->saveCalls, 0);
}
