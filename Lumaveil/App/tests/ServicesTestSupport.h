/*
 * Replaces the app's profile and cloud services with in-memory state that a test sets and reads
 * directly. The profile coroutines pass through step, which logs the call, waits, runs the hook
 * and may throw; they change the fake's state only after it returns. An account switch raises the
 * generation and drops the confirmed user, so refreshIdentity has to run again before
 * currentIdentity can succeed. The cloud fake waits in the same way but is steered only by its
 * public fields.
 */
#pragma once
// Fakes of the profile and cloud services for the service container's tests: each asynchronous call
// resumes on a later turn and runs a hook first, so a test can switch accounts between any two awaits.
#include "Lumaveil/App/Services/AppProfileService.h"

#include "Platform/Cloud/CloudError.h"
#include "TovraniFoundation/Concurrency/MainThread.h"
#include "TovraniFoundation/SimpleError.h"

#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace lumaveil::apptest {

// Awaiting this always suspends, since await_ready returns false, and the resume is handed to
// runOnMain. The handle does not own the coroutine, so the coroutine must still exist when the
// resume runs.
struct Turn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        tovrani::runOnMain([handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

class FakeProfile : public AppProfileService {
public:
    QString container = QStringLiteral("iCloud.com.tovrani.Lumaveil");
    QString environment = QStringLiteral("com.tovrani.lumaveil.tests");
    // The signed-in account; none: no account.
    std::optional<QString> account = QStringLiteral("alice");
    // Rises with each switchAccount, which lets a session taken earlier be recognised as stale.
    std::uint64_t generation = 1;
    // The active (confirmed) identity's user record name.
    std::optional<QString> confirmed;
    // Runs at every await, named by the operation ("refreshIdentity", "loadProfile", …).
    std::function<void(const QString& step)> hook;
    // Entries carry their arguments, as in addLibraryItem:r1@alice, in the order the calls were
    // started.
    QStringList calls;
    QStringList failing; // operations that throw
    // What interests() returns now. It is separate from profileInterests, which pushInterests
    // writes and loadProfile copies over this set.
    std::set<LumaveilInterest> published;
    std::set<LumaveilInterest> profileInterests;
    bool profileLoaded = false;
    QStringList profileLibrary;
    // Shared with whoever built the fake. It must not be null, because outbox() and setFavorite
    // dereference it.
    std::shared_ptr<ProfileSyncOutbox> box;
    // Only stored here: switchAccount does not run it, so a test that wants the notification has
    // to call it.
    std::function<tovrani::Task<>()> accountChange;

    explicit FakeProfile(std::shared_ptr<ProfileSyncOutbox> outbox) : box(std::move(outbox)) {}

    UserProfileIdentity identity(const QString& user) const { return {container, environment, user}; }
    // Passing no user signs out. The generation rises even when the same user is passed again.
    void switchAccount(std::optional<QString> user)
    {
        account = std::move(user);
        ++generation;
        confirmed.reset();
    }

    UserProfileAccountSession currentAccountSession() const override { return {container, environment, generation, confirmed}; }

    tovrani::Task<UserProfileIdentity> currentIdentity(UserProfileAccountSession session) override
    {
        // A stale session is turned away before step, so this refusal leaves no entry in calls.
        if (session.generation != generation)
            throw UserProfileStoreError::identityChanged();
        // Remembered across the wait. If the hook switches accounts, say from generation 1 to 2,
        // the check after the wait sees the difference and throws.
        const std::uint64_t before = generation;
        {
            auto pending = step(QStringLiteral("currentIdentity"));
            co_await std::move(pending);
        }
        // Beyond the generation, there must be a confirmed user, and it must match the one the
        // session remembers. A session that remembers none accepts whichever user is confirmed.
        if (generation != before || !confirmed
            || (session.previouslyConfirmedUserRecordName && session.previouslyConfirmedUserRecordName != confirmed))
            throw UserProfileStoreError::identityChanged();
        co_return identity(*confirmed);
    }
    tovrani::Task<UserProfileIdentity> refreshIdentity() override
    {
        {
            auto pending = step(QStringLiteral("refreshIdentity"));
            co_await std::move(pending);
        }
        // The account is read after the wait, so a switch made in the hook takes effect and the
        // new user is the one confirmed.
        if (!account)
            throw tovrani::SimpleError(QStringLiteral("No iCloud account"));
        confirmed = account;
        co_return identity(*account);
    }
    tovrani::Task<> loadProfile(UserProfileIdentity who) override
    {
        {
            auto pending = step(QStringLiteral("loadProfile"));
            co_await std::move(pending);
        }
        Q_UNUSED(who)
        profileLoaded = true;
        published = profileInterests;
    }
    std::set<LumaveilInterest> interests() const override { return published; }
    void setInterests(std::set<LumaveilInterest> value) override { published = std::move(value); }
    bool hasProfile() const override { return profileLoaded; }
    bool isInLibrary(const QString& id) const override { return profileLibrary.contains(id); }
    tovrani::Task<> addLibraryItem(QString id, UserProfileIdentity who) override
    {
        {
            auto pending = step(QStringLiteral("addLibraryItem:") + id + QLatin1Char('@') + who.userRecordName);
            co_await std::move(pending);
        }
        // Ids are not checked for duplicates: adding one twice stores it twice, and a single
        // removal drops both.
        profileLibrary << id;
    }
    tovrani::Task<> removeLibraryItem(QString id, UserProfileIdentity who) override
    {
        {
            auto pending = step(QStringLiteral("removeLibraryItem:") + id + QLatin1Char('@') + who.userRecordName);
            co_await std::move(pending);
        }
        profileLibrary.removeAll(id);
    }
    tovrani::Task<> pushInterests(std::set<LumaveilInterest> value, UserProfileIdentity who) override
    {
        // A std::set iterates in sorted order, so the logged name does not depend on insertion
        // order. An empty set logs as pushInterests:@alice.
        QStringList raw;
        for (auto interest : value)
            raw << rawValue(interest);
        {
            auto pending = step(QStringLiteral("pushInterests:") + raw.join(QLatin1Char(',')) + QLatin1Char('@') + who.userRecordName);
            co_await std::move(pending);
        }
        profileInterests = value;
    }
    tovrani::Task<> setFavorite(QString id, bool present) override
    {
        {
            auto pending = step(QStringLiteral("setFavorite:%1=%2").arg(id).arg(present));
            co_await std::move(pending);
        }
        // The pending entry is cleared for the user confirmed after the wait, not the one at the
        // time of the call. With nobody confirmed it stays in the outbox.
        if (confirmed)
            box->clearPendingFavorite(id, present, identity(*confirmed));
    }
    ProfileSyncOutbox& outbox() override { return *box; }
    void setOnAccountChange(std::function<tovrani::Task<>()> callback) override { accountChange = std::move(callback); }

private:
    // Records the call, yields a turn, runs the hook and throws when the operation is set to fail.
    tovrani::Task<> step(QString name)
    {
        // Logged before the wait, so a call that later fails still shows up.
        calls << name;
        Turn turn;
        co_await turn;
        // The hook runs before the failure check, so it can add to failing and make this very call
        // throw.
        if (hook)
            hook(name);
        // Matching is by prefix: addLibraryItem fails each add, while addLibraryItem:r1@ fails
        // only the one for r1.
        for (const QString& failure : failing) {
            if (name.startsWith(failure))
                throw tovrani::SimpleError(name + QStringLiteral(" failed"));
        }
    }
};

class FakeCloud : public AppCloudService {
public:
    bool canWrite = true;
    // The public record's fate: none exists (unknown item), it exists, or the lookup fails.
    enum class Record { missing, present, failing } record = Record::present;
    int availabilityChecks = 0;

    bool canWriteUserProfile() const override { return canWrite; }
    tovrani::Task<> waitForInitialCheck() override
    {
        Turn turn;
        co_await turn;
    }
    tovrani::Task<> checkAvailability(int) override
    {
        // Counted at the start, before the wait, so a check still in progress is included.
        ++availabilityChecks;
        Turn turn;
        co_await turn;
    }
    tovrani::Task<> fetchPublicRecord(QString) override
    {
        Turn turn;
        co_await turn;
        // The fate is read after the wait, so a test can change it while the lookup is pending.
        // The two error codes let a caller tell an absent record from a failed lookup; a present
        // record simply returns.
        if (record == Record::missing)
            throw platform::CloudError(platform::CloudError::Code::unknownItem, QStringLiteral("Record not found"));
        if (record == Record::failing)
            throw platform::CloudError(platform::CloudError::Code::networkFailure, QStringLiteral("The network failed"));
    }
};

} // namespace lumaveil::apptest
