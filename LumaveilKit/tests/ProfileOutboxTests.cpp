/*
 * Exercises a ProfileSyncOutbox against a UserDefaults suite in a temporary directory, checking
 * both the answers it gives and the exact bytes it leaves behind. Changes go in through enqueue
 * and set calls, are grouped by identity scope under one defaults key, and leave again through
 * clear, complete, store or rollback calls. The tests read the outcome back through pendingChanges
 * or as raw JSON. They share no state, since a fixture brings its own directory.
 */
#include "LumaveilKit/Profile/ProfileSyncOutbox.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Log/LogSink.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace lumaveil;
using Intent = ProfileSyncOutbox::LibraryIntent;

namespace {

// Members are built in declaration order: the directory first because the defaults need its path,
// then the defaults that the outbox writes to. The two identities differ only in their last part,
// so they land in separate scopes of the same stored object.
struct OutboxFixture {
    QTemporaryDir dir;
    std::shared_ptr<platform::UserDefaults> defaults = std::make_shared<platform::UserDefaults>(QStringLiteral("outbox-tests"), dir.path());
    ProfileSyncOutbox outbox{defaults};
    UserProfileIdentity alice{"iCloud.com.tovrani.Lumaveil", "com.tovrani.Lumaveil", "_alice"};
    UserProfileIdentity bob{"iCloud.com.tovrani.Lumaveil", "com.tovrani.Lumaveil", "_bob"};

    QByteArray stored() const { return defaults->value(ProfileSyncOutbox::defaultStorageKey).toByteArray(); }
    // Looks at alice's scope only. Additions are checked first, so a name found in both sets would
    // be reported as an addition.
    std::optional<Intent> intent(const QString& name) const
    {
        const auto changes = outbox.pendingChanges(alice);
        if (changes.libraryAdditions.contains(name))
            return Intent::addition;
        if (changes.libraryRemovals.contains(name))
            return Intent::removal;
        return std::nullopt;
    }
};

} // namespace

TEST(ProfileOutboxTest, StoredTextKeepsTheMemberOrderAndEndsAsAnEmptyObject)
{
    OutboxFixture f;
    EXPECT_TRUE(f.outbox.pendingChanges(f.alice).isEmpty());
    // Reading must not write: the key is still unset after the query.
    EXPECT_FALSE(f.defaults->value(ProfileSyncOutbox::defaultStorageKey).isValid());

    f.outbox.setPendingInterests({LumaveilInterest::scifi, LumaveilInterest::anime}, f.alice);
    f.outbox.enqueueLibraryAddition("lv-a", f.alice);
    f.outbox.setPendingFavorite("lv-f", true, f.alice);
    f.outbox.enqueueLibraryRemoval("lv-r", f.bob);
    // Comparing bytes pins the member order and shows that empty collections are written while
    // unset interests are left out, as in bob's scope. The interests come back as anime, sci-fi
    // although they were listed the other way round.
    EXPECT_EQ(f.stored(),
        QByteArray(
            R"({"iCloud.com.tovrani.Lumaveil|com.tovrani.Lumaveil|_alice":{"libraryAdditions":["lv-a"],"libraryRemovals":[],)"
            R"("favoriteStates":{"lv-f":true},"interests":["anime","sci-fi"]},)"
            R"("iCloud.com.tovrani.Lumaveil|com.tovrani.Lumaveil|_bob":{"libraryAdditions":[],"libraryRemovals":["lv-r"],"favoriteStates":{}}})"));

    f.outbox.clearPendingInterests({"sci-fi", "anime"}, f.alice); // another order clears nothing
    EXPECT_TRUE(f.outbox.pendingChanges(f.alice).interests);
    f.outbox.clearPendingFavorite("lv-f", false, f.alice); // the opposite state stays
    EXPECT_EQ(f.outbox.pendingChanges(f.alice).favoriteStates.size(), 1u);
    f.outbox.clearPendingInterests({"anime", "sci-fi"}, f.alice);
    f.outbox.clearPendingFavorite("lv-f", true, f.alice);
    f.outbox.completeLibraryAddition("lv-a", f.alice);
    // Scopes are independent: alice's is drained while bob's removal is still waiting.
    EXPECT_TRUE(f.outbox.pendingChanges(f.alice).isEmpty());
    EXPECT_FALSE(f.outbox.pendingChanges(f.bob).isEmpty());
    f.outbox.clearPendingRemoval("lv-r", f.bob);
    // Dropping the last scope leaves an empty object under the key instead of removing the key.
    EXPECT_EQ(f.stored(), QByteArray("{}"));

    // A present, empty interests list is a pending change.
    f.outbox.setPendingInterests({}, f.alice);
    // An optional without a value would not equal an empty list, so this tells "set to nothing"
    // from "not set".
    EXPECT_EQ(f.outbox.pendingChanges(f.alice).interests, QStringList());
    f.outbox.store({}, f.alice);
    EXPECT_EQ(f.stored(), QByteArray("{}"));
}

TEST(ProfileOutboxTest, RollbacksUndoOnlyTheirOwnEnqueue)
{
    OutboxFixture f;
    // Removal → addition, rolled back: the removal returns.
    f.outbox.enqueueLibraryRemoval("a", f.alice);
    auto token = f.outbox.enqueueLibraryAddition("a", f.alice);
    // The token remembers what was pending just before its own enqueue, which is what a rollback
    // puts back.
    EXPECT_EQ(token.previousIntent, Intent::removal);
    f.outbox.rollback(token);
    EXPECT_EQ(f.intent("a"), Intent::removal);

    // Two additions: the second's rollback keeps the addition, the first's removes it.
    auto first = f.outbox.enqueueLibraryAddition("b", f.alice);
    auto second = f.outbox.enqueueLibraryAddition("b", f.alice);
    EXPECT_EQ(second.previousIntent, Intent::addition);
    f.outbox.rollback(second);
    EXPECT_EQ(f.intent("b"), Intent::addition);
    f.outbox.rollbackLibraryIntent(first);
    EXPECT_EQ(f.intent("b"), std::nullopt);

    // After a clear or an opposite enqueue, nothing changes.
    auto cleared = f.outbox.enqueueLibraryAddition("c", f.alice);
    f.outbox.clearPendingAddition("c", f.alice);
    f.outbox.rollback(cleared);
    EXPECT_EQ(f.intent("c"), std::nullopt);
    auto replaced = f.outbox.enqueueLibraryAddition("d", f.alice);
    f.outbox.enqueueLibraryRemoval("d", f.alice);
    // The token's previous intent is none, so restoring it blindly would erase the newer removal.
    f.outbox.rollback(replaced);
    EXPECT_EQ(f.intent("d"), Intent::removal);

    // A rollback with no previous intent removes the scope when nothing else is pending.
    OutboxFixture g;
    auto only = g.outbox.enqueueLibraryAddition("x", g.bob);
    EXPECT_EQ(only.identityScope, "iCloud.com.tovrani.Lumaveil|com.tovrani.Lumaveil|_bob");
    g.outbox.rollback(only);
    EXPECT_EQ(g.stored(), QByteArray("{}"));
}

TEST(ProfileOutboxTest, AnUnreadableValueIsReportedAndKeptBeforeItIsReplaced)
{
    OutboxFixture f;
    // This is valid JSON, but a favourite state has to be a boolean, and the one bad value makes
    // the whole text unreadable.
    const QByteArray unreadable(R"({"s":{"favoriteStates":{"x":"yes"}}})");
    f.defaults->setValue(ProfileSyncOutbox::defaultStorageKey, unreadable);
    const QString copyKey = ProfileSyncOutbox::unreadableCopyKey(ProfileSyncOutbox::defaultStorageKey);
    EXPECT_EQ(copyKey, "com.tovrani.lumaveil.profileSyncOutbox.v1.unreadable");
    platform::ScopedLogCapture capture;
    EXPECT_TRUE(f.outbox.pendingChanges(f.alice).isEmpty());
    EXPECT_EQ(f.stored(), unreadable);
    // The first write is what replaces the unreadable bytes, so they must reach the copy key
    // before the new state is stored.
    f.outbox.setPendingFavorite("lv", true, f.alice);
    EXPECT_EQ(f.defaults->value(copyKey).toByteArray(), unreadable);
    EXPECT_EQ(f.outbox.pendingChanges(f.alice).favoriteStates.size(), 1u);
    int warnings = 0;
    for (const auto& record : capture.records())
        warnings +=
            record.message.contains("⚠️ ProfileSyncOutbox: discarded unreadable state: ") && record.priority == platform::LogPriority::warning;
    // One warning comes from the plain query and one from the favourite write, which also has to
    // read the old state. The later query finds readable text and adds none.
    EXPECT_EQ(warnings, 2);

    // An existing copy is never replaced.
    f.defaults->setValue(ProfileSyncOutbox::defaultStorageKey, QByteArray("not json"));
    f.outbox.setPendingFavorite("lv", false, f.alice);
    EXPECT_EQ(f.defaults->value(copyKey).toByteArray(), unreadable);

    // Reading is lenient inside a scope: missing members, nulls and other names.
    f.defaults->setValue(ProfileSyncOutbox::defaultStorageKey,
        QByteArray(
            R"({"iCloud.com.tovrani.Lumaveil|com.tovrani.Lumaveil|_alice":{"libraryAdditions":["a","a"],"interests":null,"x":1},"other":{}})"));
    const auto changes = f.outbox.pendingChanges(f.alice);
    // The repeated name collapses in the set, the null interests count as unset and the unknown
    // member is ignored.
    EXPECT_EQ(changes.libraryAdditions, std::set<QString>{"a"});
    EXPECT_FALSE(changes.interests);
    f.outbox.setPendingFavorite("f", true, f.bob);
    // A write for bob rewrites the whole object, so the untouched scope survives and comes out
    // with its empty collections spelled out.
    EXPECT_TRUE(f.stored().contains(R"("other":{"libraryAdditions":[],"libraryRemovals":[],"favoriteStates":{}})"));
}
