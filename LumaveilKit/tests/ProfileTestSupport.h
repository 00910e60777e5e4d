/*
 * Lets a test drive the profile manager one step at a time. A test queues gates or save steps on
 * the store, launches a manager call through start, looks at the counters while the call is held,
 * then opens the gate and reads the value or error from the Started object. ManagerFixture ties
 * the manager, store, outbox and fake clock together.
 */
#pragma once
// A scripted profile store for the profile manager's tests: records kept in memory, saves that follow a
// script, and calls that can be held at a gate until the test releases them.
#include "LumaveilKit/Profile/ProfileAwait.h"
#include "LumaveilKit/Profile/ProfileManager.h"

#include "Platform/Cloud/CloudContainer.h"
#include "Platform/Cloud/CloudError.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Log/LogSink.h"
#include "LumaveilKit/Cloud/CloudKitError.h"

#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <map>
#include <memory>

namespace profiletest {

using Gate = std::shared_ptr<lumaveil::profiledetail::SharedOutcome<lumaveil::profiledetail::Done>>;
// The gate is shared because the queue, the waiting coroutine and the test may hold it at the same
// time.
inline Gate makeGate()
{
    return std::make_shared<lumaveil::profiledetail::SharedOutcome<lumaveil::profiledetail::Done>>();
}
inline void open(const Gate& gate)
{
    gate->resolve({});
}

// Only its account-changed signal is used.
class NotifierContainer : public platform::CloudContainer {
public:
    std::optional<QString> containerIdentifier() const override { return QString(); }
    std::shared_ptr<platform::CloudDatabase> publicCloudDatabase() override { return nullptr; }
    tovrani::Task<platform::AccountStatus> accountStatus(platform::OperationConfiguration) override { co_return platform::AccountStatus::available; }
    tovrani::Task<platform::RecordID> userRecordID(platform::OperationConfiguration) override { co_return platform::RecordID(); }
};

// The asynchronous calls count themselves first, then take a gate, wait, and only then act. A
// counter therefore shows that a call has arrived even while it is held.
class ScriptedStore : public lumaveil::UserProfileCloudStore {
public:
    using RecordPtr = platform::RecordPtr;
    // One scripted save: gets the record being saved and the server's records; returns the saved record
    // or throws.
    using SaveStep = std::function<RecordPtr(const RecordPtr& record, ScriptedStore& store)>;

    // When false, saveRecord throws after counting the call but before taking a gate, so queued
    // gates and steps stay for later saves.
    bool canWrite = true;
    QString user = QStringLiteral("_alice");
    // Keyed by record name alone, so two records with the same name in different zones would
    // overwrite each other.
    std::map<QString, RecordPtr> server;
    // Used from the front, one step for each save that gets past its gate. Once the script is
    // empty, saves simply succeed through store.
    std::deque<SaveStep> saveScript;
    // Gates are handed out in order of arrival. A null entry lets its call pass, so queueing null
    // and then a gate holds only the second fetch.
    std::deque<Gate> fetchGates;
    std::deque<Gate> saveGates;
    std::deque<Gate> userGates;
    int fetchCalls = 0;
    int saveCalls = 0;
    int userCalls = 0;
    // Copies of the records that got past the gate, including those whose step then throws.
    std::vector<RecordPtr> savedRecords;
    NotifierContainer notifier;

    int cloudCalls() const { return fetchCalls + saveCalls + userCalls; }

    bool canWriteUserProfile() const override { return canWrite; }
    // Points into this store, so it must not be used after the store is gone.
    platform::CloudContainer* accountChangeNotifier() override { return &notifier; }

    tovrani::Task<RecordPtr> fetchRecord(platform::RecordID id) override
    {
        ++fetchCalls;
        Gate gate = take(fetchGates);
        if (gate)
            co_await *gate;
        // The lookup comes after the wait, so a held fetch sees whatever the test put on the
        // server in the meantime.
        auto it = server.find(id.recordName);
        if (it == server.end())
            throw platform::CloudError(platform::CloudError::Code::unknownItem);
        // Handing out a copy keeps the caller's edits away from the server until they are saved.
        co_return it->second->copy();
    }

    tovrani::Task<RecordPtr> saveRecord(RecordPtr record) override
    {
        ++saveCalls;
        if (!canWrite)
            throw lumaveil::CloudKitError(lumaveil::CloudKitError::Case::accountNotAvailable);
        Gate gate = take(saveGates);
        if (gate)
            co_await *gate;
        savedRecords.push_back(record->copy());
        if (!saveScript.empty()) {
            // The step is copied out and removed before it runs. A throwing step is thus used up,
            // and a step may queue further ones.
            SaveStep step = saveScript.front();
            saveScript.pop_front();
            co_return step(record, *this);
        }
        co_return store(record);
    }

    tovrani::Task<platform::RecordID> currentUserRecordID() override
    {
        ++userCalls;
        Gate gate = take(userGates);
        if (gate)
            co_await *gate;
        // Read after the wait, so a test can switch the account while the lookup is held.
        co_return platform::RecordID(user);
    }

    // Stores a record as the signed-in user's and returns what the server now holds.
    RecordPtr store(const RecordPtr& record)
    {
        auto stored = record->copy();
        // Only a record without a creator becomes the current user's; one that already has a
        // creator keeps it.
        if (!stored->creatorUserRecordID())
            stored->setSystemFields({QDateTime::currentDateTimeUtc(), QDateTime::currentDateTimeUtc(),
                platform::RecordID(platform::currentUserDefaultName), platform::RecordID(platform::currentUserDefaultName), QStringLiteral("t")});
        stored->clearChangedKeys();
        // Replaces the whole record without looking for conflicts; a conflict has to come from a
        // save step.
        server[stored->recordID().recordName] = stored;
        return stored->copy();
    }

    // A trusted profile of `name` on the server with the given favourites.
    RecordPtr seedProfile(const QString& name, const QStringList& favoriteNames = {})
    {
        auto record = platform::makeRecord(QStringLiteral("UserProfile"), platform::RecordID(QStringLiteral("profile-") + name));
        std::vector<platform::Reference> refs;
        for (const auto& favorite : favoriteNames)
            refs.push_back(platform::Reference{platform::RecordID(favorite)});
        // Set even when no names are given, so the profile then has an empty list and not a
        // missing key.
        record->setValue(QStringLiteral("favorites"), platform::FieldValue(refs));
        record->setValue(QStringLiteral("user"), platform::FieldValue(platform::Reference{platform::RecordID(name)}));
        // Goes straight to store, so seeding changes neither saveCalls nor savedRecords.
        return store(record);
    }

    // Meant to be thrown by a save step. A null argument gives a conflict that carries no server
    // record.
    static platform::CloudError conflictWith(const RecordPtr& server)
    {
        platform::CloudError error(platform::CloudError::Code::serverRecordChanged);
        error.setServerRecord(server ? server->copy() : nullptr);
        return error;
    }

private:
    static Gate take(std::deque<Gate>& gates)
    {
        if (gates.empty())
            return nullptr;
        Gate gate = gates.front();
        gates.pop_front();
        return gate;
    }
};

// A manager over a scripted store, an outbox in a temporary suite and a fake clock.
struct ManagerFixture {
    // The manager is declared last, so it is built after everything it uses and destroyed before
    // it.
    QTemporaryDir dir;
    std::shared_ptr<platform::UserDefaults> defaults = std::make_shared<platform::UserDefaults>(QStringLiteral("profile-tests"), dir.path());
    std::shared_ptr<lumaveil::ProfileSyncOutbox> outbox = std::make_shared<lumaveil::ProfileSyncOutbox>(defaults);
    std::shared_ptr<ScriptedStore> store = std::make_shared<ScriptedStore>();
    tovrani::FakeClock clock;
    lumaveil::ProfileManager manager{store, outbox, true, clock};

    lumaveil::UserProfileIdentity identity(const QString& user = QStringLiteral("_alice")) const
    {
        return {lumaveil::ProfileManager::containerIdentifier, lumaveil::ProfileManager::environmentIdentifier(), user};
    }
};

// A task started now whose outcome the test reads later.
template <typename T>
struct Started {
    bool done = false;
    // A task without a result stores true here, so success looks the same for both kinds.
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    // Declared last and so destroyed first, while the fields that collect writes to still exist.
    tovrani::Task<> runner;

    // Empty both while the task is running and after success, so check done as well.
    QString errorText() const { return error ? lumaveil::describeError(error) : QString(); }
};

template <typename T>
tovrani::Task<> collect(tovrani::Task<T> task, Started<T>* into)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            into->value = true;
        } else {
            into->value = co_await std::move(task);
        }
    } catch (...) {
        into->error = std::current_exception();
    }
    // Set last, so once it is true either the value or the error is in place.
    into->done = true;
}

template <typename T>
std::unique_ptr<Started<T>> start(tovrani::Task<T> task)
{
    // Allocated on the heap because collect keeps the raw pointer, which must stay valid when the
    // returned handle is moved.
    auto started = std::make_unique<Started<T>>();
    started->runner = collect(std::move(task), started.get());
    return started;
}

// The captured log lines that contain `text`.
inline int countLines(const platform::ScopedLogCapture& capture, const QString& text)
{
    int count = 0;
    for (const auto& record : capture.records())
        count += record.message.contains(text) ? 1 : 0;
    return count;
}

} // namespace profiletest
