/*
 * Keeps the signed-in user's profile, publishes its favorites and interests, and applies edits to
 * it one after another. mutateProfile() queues a write; performMutation() confirms the identity,
 * applies the change to a copy and saves it, starting over from the cloud's record when the save
 * conflicts or its outcome is unclear. publishProfile() then merges in what the outbox still
 * holds. m_identityGeneration rises on an account change, and work begun under an older value ends
 * with identityChanged. m_profileRevision lets a load notice that newer data was published while
 * it waited.
 */
#include "LumaveilKit/Profile/ProfileManager.h"

#include "LumaveilKit/Cloud/CloudKitError.h"
#include "LumaveilKit/Cloud/CloudKitManager.h"
#include "LumaveilKit/Profile/LiveUserProfileCloudStore.h"
#include "LumaveilKit/Profile/ProfileAwait.h"

#include "Platform/Cloud/CloudContainer.h"
#include "Platform/Cloud/CloudError.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Bundle.h"

#include <QPointer>
#include <QUuid>

#include <algorithm>

namespace lumaveil {

using platform::CloudError;
using platform::RecordID;
using platform::RecordPtr;
using profiledetail::Done;
using profiledetail::SharedOutcome;
namespace Rules = UserProfileRecordRules;

namespace {

// A coroutine of the manager reads nothing of it after an await once it is gone.
void throwIfGone(const QPointer<ProfileManager>& self)
{
    if (!self)
        throw tovrani::CancellationError();
}

} // namespace

struct ProfileManager::IdentityLookup {
    // Tells this lookup from a later one that may have taken its place in m_identityLookup.
    QUuid token = QUuid::createUuid();
    std::shared_ptr<SharedOutcome<UserProfileIdentity>> outcome = std::make_shared<SharedOutcome<UserProfileIdentity>>();
};

// One link in the queue of writes: the next write waits for this one's finished outcome.
struct ProfileManager::WriteTail {
    std::shared_ptr<SharedOutcome<Done>> finished = std::make_shared<SharedOutcome<Done>>();
};

namespace {

// Copies the error out of the handler, so the caller can await while dealing with it. An error of
// another type gives nullopt, and a null pointer must not be passed.
std::optional<CloudError> cloudErrorOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CloudError& cloud) {
        return cloud;
    } catch (...) {
        return std::nullopt;
    }
}

bool isUnknownItem(std::exception_ptr error)
{
    auto cloud = cloudErrorOf(error);
    return cloud && cloud->code() == CloudError::Code::unknownItem;
}

UserProfileIdentity identityFor(const QString& userRecordName)
{
    return {ProfileManager::containerIdentifier, ProfileManager::environmentIdentifier(), userRecordName};
}

} // namespace

ProfileManager::ProfileManager(std::shared_ptr<UserProfileCloudStore> store, std::shared_ptr<ProfileSyncOutbox> outbox, bool observesAccountChanges,
    tovrani::Clock& clock, QObject* parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_outbox(std::move(outbox))
    , m_clock(clock)
{
    if (observesAccountChanges) {
        // A store may have nothing that announces account changes; then no observer is connected.
        if (auto* notifier = m_store->accountChangeNotifier()) {
            // Delivered on this object's (the main) thread whichever thread announces it.
            m_accountObserver = connect(notifier, &platform::CloudContainer::accountChanged, this, [this] {
                auto change = handleAccountChange();
                tovrani::spawn(std::move(change), QStringLiteral("ProfileManager.handleAccountChange"));
            });
        }
    }
}

ProfileManager::ProfileManager(std::shared_ptr<ProfileSyncOutbox> outbox, QObject* parent)
    : ProfileManager(
        std::make_shared<LiveUserProfileCloudStore>(CloudKitManager::shared()), std::move(outbox), true, tovrani::Clock::system(), parent)
{
}

ProfileManager::ProfileManager() : ProfileManager(std::make_shared<ProfileSyncOutbox>(ProfileSyncOutbox::standardDefaults())) {}

ProfileManager::~ProfileManager()
{
    if (m_accountObserver)
        disconnect(m_accountObserver);
}

QString ProfileManager::environmentIdentifier()
{
    const auto identifier = tovrani::Bundle::main().identifier();
    // A missing and an empty bundle identifier are treated alike, so the identity always has an
    // environment name.
    return identifier && !identifier->isEmpty() ? *identifier : QStringLiteral("unknown-client");
}

UserProfileIdentity ProfileManager::makeIdentity(const QString& userRecordName) const
{
    return identityFor(userRecordName);
}

// A snapshot of the account at the moment of the call. currentIdentity() later compares it with
// the state it finds. The user name is absent until an identity has been confirmed.
UserProfileAccountSession ProfileManager::currentAccountSession() const
{
    return {containerIdentifier, environmentIdentifier(), m_identityGeneration,
        m_activeIdentity ? std::optional<QString>(m_activeIdentity->userRecordName) : std::nullopt};
}

// Uses only its parameters and no member, so it can finish after the manager is gone. Errors go
// into the outcome, where the callers waiting on it receive them.
tovrani::Task<> ProfileManager::runLookup(std::shared_ptr<UserProfileCloudStore> store, std::shared_ptr<IdentityLookup> lookup)
{
    try {
        auto request = store->currentUserRecordID();
        const RecordID id = co_await std::move(request);
        lookup->outcome->resolve(identityFor(id.recordName));
    } catch (...) {
        lookup->outcome->fail(std::current_exception());
    }
}

// Callers that arrive while a lookup is running share it, so the store is asked once for all of
// them.
tovrani::Task<UserProfileIdentity> ProfileManager::refreshIdentity()
{
    if (!m_store->canWriteUserProfile())
        throw CloudKitError(CloudKitError::Case::accountNotAvailable);
    const QPointer<ProfileManager> self(this);
    const std::uint64_t generation = m_identityGeneration;
    std::shared_ptr<IdentityLookup> lookup = m_identityLookup;
    const bool started = !lookup;
    if (started) {
        lookup = std::make_shared<IdentityLookup>();
        // Stored before the lookup is spawned, so that a caller arriving from then on joins it.
        m_identityLookup = lookup;
        auto run = runLookup(m_store, lookup);
        tovrani::spawn(std::move(run), QStringLiteral("ProfileManager.identityLookup"));
    }
    std::optional<UserProfileIdentity> found;
    std::exception_ptr failure;
    try {
        found = co_await *lookup->outcome;
    } catch (...) {
        failure = std::current_exception();
    }
    throwIfGone(self);
    // Only the caller that started the lookup clears it, and only if it is still the current one.
    // An account change may have made room for a newer lookup, which others must still be able to
    // join.
    if (started && m_identityLookup && m_identityLookup->token == lookup->token)
        m_identityLookup.reset();
    // Tested before the failure, so that once the generation has moved on callers see
    // identityChanged and not the lookup's own error.
    if (m_identityGeneration != generation)
        throw UserProfileStoreError::identityChanged();
    if (failure)
        std::rethrow_exception(failure);
    const UserProfileIdentity identity = *found;
    // The first confirmed identity leaves the generation as it is, so work begun while the user
    // was unknown stays valid. A different user goes through activateIdentity(), which drops the
    // old user's data.
    if (!m_activeIdentity) {
        m_activeIdentity = identity;
        Q_EMIT identityChanged();
    } else if (*m_activeIdentity != identity) {
        activateIdentity(identity);
    }
    co_return identity;
}

tovrani::Task<UserProfileIdentity> ProfileManager::currentIdentity(UserProfileAccountSession session)
{
    // Refuses an outdated session before any request is made.
    if (session.containerIdentifier != containerIdentifier || session.environmentIdentifier != environmentIdentifier()
        || session.generation != m_identityGeneration)
        throw UserProfileStoreError::identityChanged();
    const QPointer<ProfileManager> self(this);
    auto refresh = refreshIdentity();
    const UserProfileIdentity identity = co_await std::move(refresh);
    throwIfGone(self);
    // Compared again because refreshIdentity() itself raises the generation when it finds another
    // user.
    if (session.generation != m_identityGeneration)
        throw UserProfileStoreError::identityChanged();
    // A session taken before any user was confirmed has no name to compare and accepts the user
    // found now.
    if (session.previouslyConfirmedUserRecordName && *session.previouslyConfirmedUserRecordName != identity.userRecordName)
        throw UserProfileStoreError::identityChanged();
    co_return identity;
}

void ProfileManager::resetPublishedState()
{
    profile = std::nullopt;
    favorites = QStringList();
    // Marks the empty list above as not known, in contrast to an available list that happens to be
    // empty.
    favoritesState = FavoritesState::invalidated;
    interests = std::set<LumaveilInterest>();
}

// Counters, cache and published values change before the signal goes out, so a listener finds the
// new identity with nothing left of the old user.
void ProfileManager::activateIdentity(const UserProfileIdentity& identity)
{
    ++m_identityGeneration;
    ++m_profileRevision;
    m_activeIdentity = identity;
    m_cachedProfile.reset();
    resetPublishedState();
    Q_EMIT identityChanged();
}

// Asks the store who is signed in now, which a comparison of generations alone cannot tell. The
// generation is tested first to save a request, and again because it may have changed during the
// wait.
tovrani::Task<> ProfileManager::ensureIdentityCurrent(QString userRecordName, std::uint64_t generation)
{
    if (generation != m_identityGeneration)
        throw UserProfileStoreError::identityChanged();
    const QPointer<ProfileManager> self(this);
    auto request = m_store->currentUserRecordID();
    const RecordID id = co_await std::move(request);
    throwIfGone(self);
    if (generation != m_identityGeneration)
        throw UserProfileStoreError::identityChanged();
    if (id.recordName == userRecordName)
        co_return;
    // The manager moves to the new user before it throws. If work for user A finds B signed in,
    // that work fails, and the next call already starts with B.
    activateIdentity(makeIdentity(id.recordName));
    throw UserProfileStoreError::identityChanged();
}

tovrani::Task<> ProfileManager::handleAccountChange()
{
    // Waiters are released at once instead of waiting for an answer about the old account. When
    // that answer arrives it is ignored, since an outcome keeps its first result.
    if (m_identityLookup)
        m_identityLookup->outcome->fail(std::make_exception_ptr(tovrani::CancellationError()));
    m_identityLookup.reset();
    ++m_identityGeneration;
    ++m_profileRevision;
    m_activeIdentity.reset();
    m_cachedProfile.reset();
    resetPublishedState();
    Q_EMIT identityChanged();
    // Called last, when the old user's state is already cleared and the change announced.
    if (onAccountChange) {
        auto callback = onAccountChange();
        co_await std::move(callback);
    }
}

std::set<LumaveilInterest> ProfileManager::interestsFromRawValues(const QStringList& rawValues)
{
    std::set<LumaveilInterest> result;
    for (const auto& value : rawValues) {
        // Raw values this program does not know are skipped, and duplicates collapse in the set.
        if (auto interest = fromRawValue<LumaveilInterest>(value))
            result.insert(*interest);
    }
    return result;
}

// Write pipeline -------------------------------------------------------------------------------------

tovrani::Task<bool> ProfileManager::mutateProfile(std::optional<UserProfileIdentity> expectedIdentity, ProfileMutation mutation)
{
    // Fixed at the call, so time spent waiting in the queue counts against it.
    const tovrani::Milliseconds deadline = m_clock.now() + writeDeadline;
    // Without an expected identity the write is tied to the account of this moment, not to the one
    // signed in when its turn comes.
    std::optional<UserProfileAccountSession> session;
    if (!expectedIdentity)
        session = currentAccountSession();
    std::function<tovrani::Task<bool>()> operation = [this, expectedIdentity, session, mutation, deadline] {
        return performMutation(expectedIdentity, session, mutation, deadline);
    };
    return enqueueWrite(deadline, std::move(operation));
}

tovrani::Task<bool> ProfileManager::enqueueWrite(tovrani::Milliseconds deadline, std::function<tovrani::Task<bool>()> operation)
{
    // Taking the previous tail and installing this write's run without a suspension keeps the queue in
    // call order.
    const std::shared_ptr<WriteTail> previous = m_writeTail;
    const auto mine = std::make_shared<WriteTail>();
    m_writeTail = mine;
    const QPointer<ProfileManager> self(this);
    if (previous)
        co_await *previous->finished;
    std::exception_ptr failure;
    bool result = false;
    // The manager may have gone while this write waited. The operation uses its members, so it
    // must not be called then.
    if (!self) {
        failure = std::make_exception_ptr(tovrani::CancellationError());
    } else if (m_clock.now() >= deadline) {
        // A write whose turn comes at or after its deadline fails without sending anything.
        failure = std::make_exception_ptr(CloudKitError(CloudKitError::Case::timedOut));
    } else {
        try {
            auto run = operation();
            result = co_await std::move(run);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Reached after success and failure alike. Without it the next write would wait forever, and
    // that is why errors are held back until here. A failure goes to this write's caller and does
    // not stop the ones behind it.
    mine->finished->resolve(Done{});
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

void ProfileManager::ensureIdentityGeneration(std::uint64_t generation) const
{
    if (generation != m_identityGeneration)
        throw UserProfileStoreError::identityChanged();
}

// Packs the check as a callback, so the record rules can run it between their awaits without
// knowing the manager.
std::function<void()> ProfileManager::generationCheck(std::uint64_t generation) const
{
    return [this, generation] { ensureIdentityGeneration(generation); };
}

tovrani::Task<RecordPtr> ProfileManager::fetchOrCreate(QString userRecordName, std::uint64_t generation, RecordPtr templateRecord)
{
    auto fetch = Rules::fetchOrCreateProfile(userRecordName, m_store, std::move(templateRecord), generationCheck(generation));
    co_return co_await std::move(fetch);
}

// Returns true once a changed record is saved and false when the mutation found nothing to change.
// Each retry applies the mutation again to a newer record, so it must bear being run more than
// once.
tovrani::Task<bool> ProfileManager::performMutation(std::optional<UserProfileIdentity> expectedIdentity,
    std::optional<UserProfileAccountSession> session, ProfileMutation mutation, tovrani::Milliseconds deadline)
{
    const QPointer<ProfileManager> self(this);
    UserProfileIdentity identity;
    if (expectedIdentity) {
        auto refresh = refreshIdentity();
        identity = co_await std::move(refresh);
        throwIfGone(self);
        if (identity != *expectedIdentity)
            throw UserProfileStoreError::identityChanged();
    } else {
        auto confirm = currentIdentity(*session);
        identity = co_await std::move(confirm);
        throwIfGone(self);
    }
    // Read only after the identity is confirmed, because that step may itself raise the
    // generation.
    const std::uint64_t generation = m_identityGeneration;
    const QString user = identity.userRecordName;

    RecordPtr working;
    // The cached record saves a fetch, but only for the same user and the same generation.
    if (m_cachedProfile && m_cachedProfile->identity == identity && m_cachedProfile->generation == generation) {
        working = m_cachedProfile->record;
    } else {
        auto start = fetchOrCreate(user, generation, nullptr);
        RecordPtr record = co_await std::move(start);
        throwIfGone(self);
        auto check = ensureIdentityCurrent(user, generation);
        co_await std::move(check);
        // Stored only after the identity check, so a record fetched for a user who has since
        // signed out does not enter the cache.
        m_cachedProfile = CachedProfile{identity, generation, record};
        working = record;
    }

    // attempts counts the retries of every kind together, while transientWaits counts only pauses
    // and sets the length of the next one.
    int attempts = 0;
    int transientWaits = 0;
    for (;;) {
        {
            auto check = ensureIdentityCurrent(user, generation);
            co_await std::move(check);
        }
        // Working on a copy leaves the cached record as the server last gave it. A failed save
        // then leaves no half-applied change behind, and each round starts from an unedited
        // record.
        RecordPtr copy = Rules::detachedCopy(working);
        if (!copy->value(QStringLiteral("user")))
            copy->setValue(QStringLiteral("user"), FieldValue(Reference{RecordID(user), Reference::Action::none}));
        // Nothing to save, but the record is still published so that the shown values take in the
        // outbox's pending changes.
        if (!mutation.apply(*copy)) {
            auto check = ensureIdentityCurrent(user, generation);
            co_await std::move(check);
            publishProfile(working, identity, generation);
            co_return false;
        }

        std::exception_ptr failure;
        RecordPtr saved;
        try {
            auto save = m_store->saveRecord(copy);
            saved = co_await std::move(save);
            throwIfGone(self);
            // A failed validation is not a cloud error, so it ends the write without a retry.
            Rules::validateProfileRecord(*saved, user);
            // If the account changed during the save, the write ends before its record is
            // published. A cloud error from this check is handled below just like one from the
            // save.
            auto check = ensureIdentityCurrent(user, generation);
            co_await std::move(check);
        } catch (...) {
            failure = std::current_exception();
        }
        throwIfGone(self);
        if (!failure) {
            publishProfile(saved, identity, generation);
            co_return true;
        }

        const std::optional<CloudError> cloud = cloudErrorOf(failure);
        if (!cloud)
            std::rethrow_exception(failure);
        const CloudError::Code code = cloud->code();

        // Someone else saved first. The server's record becomes the new base and the mutation is
        // applied to it, so both changes are kept.
        if (code == CloudError::Code::serverRecordChanged) {
            RecordPtr server = cloud->serverRecord();
            if (!server) {
                auto fetch = m_store->fetchRecord(Rules::profileRecordID(user));
                server = co_await std::move(fetch);
                throwIfGone(self);
            }
            Rules::validateProfileRecord(*server, user);
            auto check = ensureIdentityCurrent(user, generation);
            co_await std::move(check);
            m_cachedProfile = CachedProfile{identity, generation, server};
            tovrani::logInfo(QStringLiteral("ℹ️ UserProfile: reapplied mutation after conflict"));
            // With a limit of 3, the first two failures go round again and the third throws, so
            // there are at most three saves.
            if (++attempts >= maximumSaveAttempts) {
                // Dropped so that the next write begins with a fresh fetch.
                m_cachedProfile.reset();
                throw UserProfileStoreError::retryLimitExceeded();
            }
            working = server;
            continue;
        }

        if (code == CloudError::Code::unknownItem) {
            m_cachedProfile.reset();
            // The profile was deleted in the meantime. The working record serves as the template,
            // so its fields carry over to the new one, and the mutation follows in the next round.
            auto again = fetchOrCreate(user, generation, working);
            RecordPtr record = co_await std::move(again);
            throwIfGone(self);
            auto check = ensureIdentityCurrent(user, generation);
            co_await std::move(check);
            m_cachedProfile = CachedProfile{identity, generation, record};
            tovrani::logWarn(QStringLiteral("⚠️ UserProfile: recreated profile deleted during mutation"));
            if (++attempts >= maximumSaveAttempts) {
                m_cachedProfile.reset();
                throw UserProfileStoreError::retryLimitExceeded();
            }
            working = record;
            continue;
        }

        const bool uncertain = code == CloudError::Code::networkUnavailable || code == CloudError::Code::networkFailure
                               || code == CloudError::Code::serviceUnavailable || code == CloudError::Code::requestRateLimited
                               || code == CloudError::Code::zoneBusy || code == CloudError::Code::serverResponseLost;
        if (!uncertain)
            std::rethrow_exception(failure);
        // The save may have reached the server unnoticed, so the cached record may no longer match
        // what is stored there.
        m_cachedProfile.reset();

        // A busy or limiting service is given the pause it asks for (else 1 s, doubling up to 8 s).
        if (code == CloudError::Code::serviceUnavailable || code == CloudError::Code::requestRateLimited || code == CloudError::Code::zoneBusy) {
            tovrani::Milliseconds pause;
            // A requested 2.5 seconds becomes 2500 ms, and a negative value counts as none.
            // Requested pauses are counted too: after two of them, a pause without a request is
            // 1000 << 2, or 4000 ms.
            if (auto seconds = cloud->retryAfterSeconds(); seconds && *seconds >= 0)
                pause = tovrani::Milliseconds(qint64(*seconds * 1000.0));
            else
                pause = tovrani::Milliseconds(1000LL << std::min(transientWaits, 3));
            ++transientWaits;
            // A pause that would end past the deadline is not begun, and the caller gets the
            // save's error. One that ends exactly on it is still taken.
            if (m_clock.now() + pause > deadline)
                std::rethrow_exception(failure);
            auto sleeping = tovrani::sleep(m_clock, pause);
            co_await std::move(sleeping);
            throwIfGone(self);
        }

        // Reads what the server holds now, whether or not the save landed. If it did, the mutation
        // meets its own result in the next round, and when it then reports no change the write
        // ends with false.
        std::exception_ptr fetchFailure;
        RecordPtr fetched;
        try {
            auto fetch = m_store->fetchRecord(Rules::profileRecordID(user));
            fetched = co_await std::move(fetch);
        } catch (...) {
            fetchFailure = std::current_exception();
        }
        throwIfGone(self);
        if (!fetchFailure) {
            Rules::validateProfileRecord(*fetched, user);
            auto check = ensureIdentityCurrent(user, generation);
            co_await std::move(check);
            if (++attempts >= maximumSaveAttempts)
                throw UserProfileStoreError::retryLimitExceeded();
            working = fetched;
            continue;
        }
        // Only a missing profile is worth creating again; another fetch error goes to the caller.
        if (!isUnknownItem(fetchFailure))
            std::rethrow_exception(fetchFailure);
        // Treated as deleted: look once more, then create it again from the working record.
        auto again = fetchOrCreate(user, generation, working);
        RecordPtr record = co_await std::move(again);
        throwIfGone(self);
        auto check = ensureIdentityCurrent(user, generation);
        co_await std::move(check);
        m_cachedProfile = CachedProfile{identity, generation, record};
        if (++attempts >= maximumSaveAttempts) {
            m_cachedProfile.reset();
            throw UserProfileStoreError::retryLimitExceeded();
        }
        working = record;
    }
}

void ProfileManager::publishProfile(const RecordPtr& record, const UserProfileIdentity& identity, std::uint64_t generation)
{
    // A result for a user or generation that is no longer current is dropped without an error.
    if (!m_activeIdentity || *m_activeIdentity != identity || m_identityGeneration != generation)
        return;
    // Raised on each publication, so that a load still waiting discards the older record it may
    // bring back.
    ++m_profileRevision;
    m_cachedProfile = CachedProfile{identity, generation, record};
    profile = UserProfileRecord(record);
    QStringList names;
    for (const auto& reference : UserProfileRecord(record).favorites())
        names << reference.recordID.recordName;
    // Changes not yet synced are laid over the record, so the user sees them at once. Removals
    // come first, then additions: a record with A and B and pending A removed, C added gives B, C.
    // A name already in the list keeps its place.
    const auto pending = m_outbox->pendingChanges(identity).favoriteStates;
    for (const auto& [name, present] : pending) {
        if (!present)
            names.removeAll(name);
    }
    for (const auto& [name, present] : pending) {
        if (present && !names.contains(name))
            names << name;
    }
    favorites = names;
    favoritesState = FavoritesState::available;
    interests = shownInterests(UserProfileRecord(record), identity);
}

std::set<LumaveilInterest> ProfileManager::shownInterests(const UserProfileRecord& record, const UserProfileIdentity& identity) const
{
    // Interests not yet synced win over the record's: the device's own choice, then this identity's outbox.
    if (pendingDeviceInterests) {
        // A choice that is present but empty still wins, since it means that no interests were
        // chosen.
        if (auto device = pendingDeviceInterests())
            return *device;
    }
    if (const auto pending = m_outbox->pendingChanges(identity).interests)
        return interestsFromRawValues(*pending);
    return interestsFromRawValues(record.interests());
}

tovrani::Task<> ProfileManager::loadProfile(std::optional<UserProfileIdentity> expectedIdentity)
{
    const QPointer<ProfileManager> self(this);
    // Ties isLoading to the coroutine's scope, so it is cleared on each way out, errors included.
    // The guarded pointer skips that when the manager is gone.
    struct LoadingFlag {
        QPointer<ProfileManager> manager;
        explicit LoadingFlag(QPointer<ProfileManager> m) : manager(std::move(m)) { manager->isLoading = true; }
        ~LoadingFlag()
        {
            if (manager)
                manager->isLoading = false;
        }
    } loading(self);

    auto refresh = refreshIdentity();
    const UserProfileIdentity identity = co_await std::move(refresh);
    throwIfGone(self);
    if (expectedIdentity && *expectedIdentity != identity)
        throw UserProfileStoreError::identityChanged();
    const std::uint64_t generation = m_identityGeneration;
    // Read after the identity is refreshed, because switching users raises the revision as well.
    const std::uint64_t revision = m_profileRevision;
    // The fetch still happens when a cached record exists. That record is only the template from
    // which a profile missing from the cloud is created again.
    RecordPtr templateRecord;
    if (m_cachedProfile && m_cachedProfile->identity == identity && m_cachedProfile->generation == generation)
        templateRecord = m_cachedProfile->record;
    auto fetch = fetchOrCreate(identity.userRecordName, generation, templateRecord);
    RecordPtr record = co_await std::move(fetch);
    throwIfGone(self);
    auto check = ensureIdentityCurrent(identity.userRecordName, generation);
    co_await std::move(check);
    // A write was published while this load waited, moving the revision from, say, 7 to 8.
    // Publishing the record fetched here could bring back the state from before that write.
    if (m_profileRevision != revision) {
        tovrani::logInfo(QStringLiteral("ℹ️ ProfileManager.loadProfile: Discarded stale profile refresh"));
        co_return;
    }
    publishProfile(record, identity, generation);
    tovrani::logInfo(
        QStringLiteral("✅ ProfileManager.loadProfile: Loaded profile, ") + QString::number(favorites.value().size()) + QStringLiteral(" favorites"));
}

} // namespace lumaveil
