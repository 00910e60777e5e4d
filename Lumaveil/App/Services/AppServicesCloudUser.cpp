// The service container's cloud-user work: the bootstrap and account change, interests and onboarding
// completion, library deletion and the replay of pending profile changes.
#include "Lumaveil/App/Services/AppServices.h"

#include "Lumaveil/App/Routing/OnboardingManager.h"
#include "Lumaveil/Store/Library.h"
#include "Lumaveil/Store/MainSettings.h"
#include "TovraniFoundation/AppLogger.h"

#include <QFileInfo>

namespace lumaveil {

namespace {

// Prefers the localized description that a tovrani::Error carries; any other exception gives its
// what() text, read as UTF-8.
QString errorText(const std::exception& error)
{
    if (const auto* known = dynamic_cast<const tovrani::Error*>(&error))
        return known->localizedDescription();
    return QString::fromUtf8(error.what());
}

// Shared by the two exits of the bootstrap that withhold the identity: the second confirmation
// failed, or it named another account.
const QString identityNotPublished = QStringLiteral("AppServices: iCloud account changed during bootstrap; external identity was not published");

} // namespace

// --- bootstrap ---------------------------------------------------------------------------------------

tovrani::Task<std::optional<QString>> AppServices::loadAndReplayCurrentCloudKitUser()
{
    // The copy lives in the coroutine frame, so the flag can still be read after a co_await when
    // this object is gone. It has to be tested before any member is touched, which is why
    // isCurrent looks at it before the generation.
    auto alive = m_alive;
    // Taking a new number outdates the runs before it. Example: a run holds 4, an account change
    // raises the counter to 5 and the run it starts takes 6; the first run then finds 6 != 4 and
    // stops at its next isCurrent test.
    const std::uint64_t token = ++m_bootstrapGeneration;
    const auto isCurrent = [this, alive, token] { return *alive && m_bootstrapGeneration == token; };
    // Cleared before anything is awaited, so an earlier user's id does not stay set while the
    // account is unconfirmed. Only the matching second confirmation at the end sets it again.
    setExternalIdentity(std::nullopt);

    // Without a writable profile the interests stored on this device stand in, and the onboarding
    // flow is still updated from them.
    if (!m_cloud->canWriteUserProfile()) {
        tovrani::logWarn(QStringLiteral("AppServices: CloudKit not available, skipping user data load"));
        m_profile->setInterests(deviceInterests());
        m_onboardingManager->updateFlow(m_profile->interests());
        co_return std::nullopt;
    }
    tovrani::logInfo(QStringLiteral("AppServices: CloudKit available, loading user data..."));

    std::optional<UserProfileIdentity> identity;
    try {
        auto refresh = m_profile->refreshIdentity();
        identity = co_await std::move(refresh);
    } catch (const std::exception& error) {
        // An outdated run leaves the interests alone, since a newer run may already have set them.
        if (isCurrent()) {
            tovrani::logWarn(QStringLiteral("AppServices: Failed to confirm the active account identity: ") + errorText(error));
            m_profile->setInterests(deviceInterests());
            m_onboardingManager->updateFlow(m_profile->interests());
        }
        co_return std::nullopt;
    }
    if (!*alive)
        co_return std::nullopt;

    // A failed load is logged but does not end the run: pending changes are still replayed, and
    // reconcileInterests falls back to the device's interests when there is no profile.
    try {
        auto load = m_profile->loadProfile(*identity);
        co_await std::move(load);
    } catch (const std::exception& error) {
        if (*alive)
            tovrani::logWarn(QStringLiteral("AppServices: Failed to load profile: ") + errorText(error));
    }
    if (!isCurrent())
        co_return std::nullopt;

    quarantineLegacyPendingProfileState();
    {
        // The replay comes before the reconciliation, so interests that were pushed successfully
        // have been cleared from the outbox by the time reconcileInterests looks for pending ones
        // there.
        auto sync = syncPendingProfileChanges(*identity);
        co_await std::move(sync);
    }
    if (!*alive)
        co_return std::nullopt;
    {
        auto seed = seedDefaultLumaveilInProfile(*identity);
        co_await std::move(seed);
    }
    if (!*alive)
        co_return std::nullopt;
    {
        auto reconcile = reconcileInterests(*identity);
        co_await std::move(reconcile);
    }
    if (!*alive)
        co_return std::nullopt;
    m_onboardingManager->updateFlow(m_profile->interests());
    if (!isCurrent())
        co_return std::nullopt;

    // The account can change during the awaits above, so the identity is confirmed a second time
    // and published only if it equals the one this run started with.
    std::optional<UserProfileIdentity> confirmed;
    try {
        auto refresh = m_profile->refreshIdentity();
        confirmed = co_await std::move(refresh);
    } catch (const std::exception&) {
        if (isCurrent()) {
            setExternalIdentity(std::nullopt);
            tovrani::logWarn(identityNotPublished);
        }
        co_return std::nullopt;
    }
    if (!isCurrent())
        co_return std::nullopt;
    if (*confirmed == *identity) {
        setExternalIdentity(identity->userRecordName);
        co_return identity->userRecordName;
    }
    setExternalIdentity(std::nullopt);
    tovrani::logWarn(identityNotPublished);
    co_return std::nullopt;
}

tovrani::Task<> AppServices::reloadCloudKitUserDataAfterAccountChange()
{
    auto alive = m_alive;
    tovrani::logInfo(QStringLiteral("AppServices: Account changed; reloading profile state"));
    // Raised before the availability check, so a bootstrap still under way is outdated at once and
    // not only when the new run begins.
    ++m_bootstrapGeneration;
    setExternalIdentity(std::nullopt);
    auto check = m_cloud->checkAvailability(3);
    co_await std::move(check);
    if (!*alive)
        co_return;
    auto run = loadAndReplayCurrentCloudKitUser();
    // Read before the co_await: afterwards the counter could already belong to a later run, and
    // this end would be announced in its name.
    const std::uint64_t token = m_bootstrapGeneration;
    co_await std::move(run);
    if (*alive)
        announceBootstrapEndIfCurrent(token);
}

// --- interests -----------------------------------------------------------------------------------------

void AppServices::completeOnboarding()
{
    m_onboardingManager->completeOnboarding();
    const auto interests = m_profile->interests();
    // Saving comes first because syncPendingInterests pushes only a set that matches the ownership
    // recorded here.
    savePendingInterests(interests);
    std::weak_ptr<bool> alive = m_alive;
    tovrani::runOnMain([this, alive, interests] {
        if (!alive.expired())
            tovrani::spawn(syncPendingInterests(interests), QStringLiteral("AppServices interests sync"));
    });
}

// Applies the interests on the device and marks them as not yet synced. They are tied to an
// account only if the session names a confirmed user; otherwise they stay device-local. The fresh
// token tells two saves of the same set apart.
void AppServices::savePendingInterests(const std::set<LumaveilInterest>& interests)
{
    m_profile->setInterests(interests);
    m_settings->interests().set(interests);
    m_onboardingManager->updateFlow(interests);
    m_settings->pendingInterestsSync().set(true);
    const UserProfileAccountSession session = m_profile->currentAccountSession();
    if (session.previouslyConfirmedUserRecordName)
        m_pendingInterestsOwnership = PendingInterestsOwnership{QUuid::createUuid(), interests, session};
    else
        m_pendingInterestsOwnership.reset();
}

// Moves saved interests from the device-local pending state into the outbox of the account they
// were chosen under, then replays that outbox. Until the move succeeds the pending flag stays set.
tovrani::Task<> AppServices::syncPendingInterests(std::set<LumaveilInterest> interests)
{
    auto alive = m_alive;
    m_profile->setInterests(interests);
    m_settings->interests().set(interests);
    m_onboardingManager->updateFlow(interests);
    const auto ownership = m_pendingInterestsOwnership;
    // No owner, or an owner of a different set: if {a, b} was saved and this call brings {a},
    // nothing is pushed and the flag keeps the choice pending on the device.
    if (!ownership || ownership->interests != interests) {
        m_settings->pendingInterestsSync().set(true);
        co_return;
    }
    std::optional<UserProfileIdentity> identity;
    try {
        auto lookup = m_profile->currentIdentity(ownership->accountSession);
        identity = co_await std::move(lookup);
    } catch (const std::exception&) {
        if (*alive)
            m_settings->pendingInterestsSync().set(true);
        co_return;
    }
    if (!*alive)
        co_return;
    // Another save may have replaced or dropped the ownership during the lookup. The token shows
    // this even when the newer save holds the same interests.
    if (!m_pendingInterestsOwnership || m_pendingInterestsOwnership->token != ownership->token) {
        m_settings->pendingInterestsSync().set(true);
        co_return;
    }
    // The outbox takes the interests before the flag and the ownership are dropped, so the
    // outstanding push is recorded in at least one place throughout.
    m_outbox->setPendingInterests(interests, *identity);
    m_settings->pendingInterestsSync().set(false);
    m_pendingInterestsOwnership.reset();
    auto sync = syncPendingProfileChanges(*identity);
    co_await std::move(sync);
}

// Decides whether the device or the cloud profile wins. The device's interests win while a change
// is pending, the identity is unconfirmed or different, or no profile is loaded; only the last
// line lets the profile overwrite the device's setting.
tovrani::Task<> AppServices::reconcileInterests(UserProfileIdentity identity)
{
    auto alive = m_alive;
    const auto local = deviceInterests();
    if (m_settings->pendingInterestsSync().value() || !m_cloud->canWriteUserProfile()) {
        m_profile->setInterests(local);
        co_return;
    }
    std::optional<UserProfileIdentity> refreshed;
    try {
        auto refresh = m_profile->refreshIdentity();
        refreshed = co_await std::move(refresh);
    } catch (const std::exception&) {
        if (*alive)
            m_profile->setInterests(local);
        co_return;
    }
    if (!*alive)
        co_return;
    if (*refreshed != identity) {
        m_profile->setInterests(local);
        co_return;
    }
    // Interests still waiting in the outbox are newer than the loaded profile, so they are shown
    // and pushed again instead of being overwritten.
    if (m_outbox->pendingChanges(identity).interests) {
        m_profile->setInterests(local);
        auto sync = syncPendingProfileChanges(identity);
        co_await std::move(sync);
        co_return;
    }
    if (!m_profile->hasProfile()) {
        m_profile->setInterests(local);
        co_return;
    }
    m_settings->interests().set(m_profile->interests());
}

// --- deletion and pending profile sync ------------------------------------------------------------------

bool AppServices::hasLibraryRow(const QString& identifier, QString& error) const
{
    // The result has three cases: true, false with an empty error (no such row), and false with a
    // text (the store could not be read). Callers test the error first, or an unreadable store
    // would pass for a missing row.
    error.clear();
    try {
        return m_library->lumaveil(identifier).has_value();
    } catch (const std::exception& e) {
        error = errorText(e);
        return false;
    }
}

// Records the removal first, then deletes the row, then pushes. A failed deletion takes the record
// back and is rethrown to the caller; a failed push is only logged by the sync and leaves the
// deletion standing.
tovrani::Task<> AppServices::deleteLibraryItem(QString identifier, std::optional<UserProfileAccountSession> session)
{
    auto alive = m_alive;
    // Fixed before the first co_await, so the removal belongs to the account that was active at
    // the request, or to the session the caller captured earlier.
    const UserProfileAccountSession accountSession = session ? *session : m_profile->currentAccountSession();
    std::optional<UserProfileIdentity> identity;
    if (accountSession.previouslyConfirmedUserRecordName) {
        try {
            auto lookup = m_profile->currentIdentity(accountSession);
            identity = co_await std::move(lookup);
        } catch (const std::exception&) {
            // A failed lookup does not stop the deletion; the removal is then noted in the
            // device's own set, without an owner.
            identity.reset();
        }
        if (!*alive)
            co_return;
    }
    std::optional<ProfileSyncOutbox::LibraryIntentRollbackToken> rollback;
    bool wasPendingLocally = false;
    if (identity) {
        rollback = m_outbox->enqueueLibraryRemoval(identifier, *identity);
    } else {
        m_settings->pendingProfileLibraryRemovalIds().update([&](std::set<QString>& ids) {
            // Remembers whether an earlier deletion had already noted this id. If it had, a
            // failure below must not erase that older entry.
            wasPendingLocally = ids.count(identifier) > 0;
            ids.insert(identifier);
            return true;
        });
    }
    try {
        m_library->deleteLumaveil(identifier);
    } catch (...) {
        if (rollback) {
            m_outbox->rollback(*rollback);
        } else if (!wasPendingLocally) {
            m_settings->pendingProfileLibraryRemovalIds().update([&](std::set<QString>& ids) { return ids.erase(identifier) > 0; });
        }
        throw;
    }
    if (identity) {
        auto sync = syncPendingProfileChanges(*identity);
        co_await std::move(sync);
    }
}

// Replays one account's outbox in the order favourites, library additions, library removals,
// interests. A failed push is logged and the next entry is tried. If the active account cannot be
// confirmed or is not this one, nothing is touched and the changes stay pending.
tovrani::Task<> AppServices::syncPendingProfileChanges(UserProfileIdentity identity)
{
    auto alive = m_alive;
    std::optional<UserProfileIdentity> refreshed;
    try {
        auto refresh = m_profile->refreshIdentity();
        refreshed = co_await std::move(refresh);
    } catch (const std::exception&) {
        co_return;
    }
    if (!*alive || *refreshed != identity)
        co_return;
    // A copy taken once: changes queued during the awaits below are not part of this pass.
    const ProfileSyncOutbox::PendingChanges snapshot = m_outbox->pendingChanges(identity);

    // Favourites go to the active identity; each push first confirms that it is still this one.
    for (const auto& [lumaveilID, present] : snapshot.favoriteStates) {
        // setFavorite is given no identity, unlike the library pushes below, so the session is
        // compared before each call. A mismatch ends only this loop.
        const UserProfileAccountSession session = m_profile->currentAccountSession();
        if (session.containerIdentifier != identity.containerIdentifier || session.environmentIdentifier != identity.environmentIdentifier
            || session.previouslyConfirmedUserRecordName != identity.userRecordName) {
            tovrani::logWarn(QStringLiteral("Deferred pending favorite states because the active account identity changed"));
            break;
        }
        try {
            auto push = m_profile->setFavorite(lumaveilID, present);
            co_await std::move(push);
            tovrani::logInfo(QStringLiteral("Synced pending favorite state for Lumaveil ") + lumaveilID);
        } catch (const std::exception& error) {
            tovrani::logWarn(QStringLiteral("Failed to sync pending favorite state for Lumaveil %1: %2").arg(lumaveilID, errorText(error)));
        }
        if (!*alive)
            co_return;
    }

    for (const QString& lumaveilID : snapshot.libraryAdditions) {
        QString error;
        const bool exists = hasLibraryRow(lumaveilID, error);
        if (!error.isEmpty()) {
            tovrani::logWarn(
                QStringLiteral("Deferred pending Lumaveil %1 addition because the local library could not be read: %2").arg(lumaveilID, error));
            // An unreadable store says nothing about the item, so the addition stays pending.
            continue;
        }
        // An addition counts only if the row, the video and the thumbnail are all there. The paths
        // are asked for only when the row exists, and a path that throws counts as incomplete.
        bool complete = exists;
        try {
            complete = complete && QFileInfo::exists(m_library->assetURL(lumaveilID)) && QFileInfo::exists(m_library->thumbnailURL(lumaveilID));
        } catch (const std::exception&) {
            complete = false;
        }
        if (!complete) {
            // The item is no longer whole on this device, so the addition is dropped and not
            // retried.
            m_outbox->clearPendingAddition(lumaveilID, identity);
            continue;
        }
        try {
            auto push = m_profile->addLibraryItem(lumaveilID, identity);
            co_await std::move(push);
            if (!*alive)
                co_return;
            m_outbox->clearPendingAddition(lumaveilID, identity);
            tovrani::logInfo(QStringLiteral("Synced pending Lumaveil %1 addition to CloudKit profile").arg(lumaveilID));
        } catch (const std::exception& e) {
            tovrani::logWarn(QStringLiteral("Failed to sync pending Lumaveil %1 addition: %2").arg(lumaveilID, errorText(e)));
        }
        // Also covers a push that threw: the container may have gone during the await, and the
        // next round uses its members.
        if (!*alive)
            co_return;
    }

    for (const QString& lumaveilID : snapshot.libraryRemovals) {
        QString error;
        const bool exists = hasLibraryRow(lumaveilID, error);
        if (!error.isEmpty()) {
            tovrani::logWarn(
                QStringLiteral("Deferred pending Lumaveil %1 removal because the local library could not be read: %2").arg(lumaveilID, error));
            continue;
        }
        // The row is in the library again, so the removal is out of date; pushing it would take an
        // item out of the profile that the device still has.
        if (exists) {
            m_outbox->clearPendingRemoval(lumaveilID, identity);
            continue;
        }
        try {
            auto push = m_profile->removeLibraryItem(lumaveilID, identity);
            co_await std::move(push);
            if (!*alive)
                co_return;
            m_outbox->clearPendingRemoval(lumaveilID, identity);
            tovrani::logInfo(QStringLiteral("Synced pending Lumaveil %1 removal to CloudKit profile").arg(lumaveilID));
        } catch (const std::exception& e) {
            tovrani::logWarn(QStringLiteral("Failed to sync pending Lumaveil %1 removal: %2").arg(lumaveilID, errorText(e)));
        }
        if (!*alive)
            co_return;
    }

    // With nothing queued for this account, interests pending only on the device still take
    // precedence over those a profile load brought in.
    if (!snapshot.interests) {
        if (m_settings->pendingInterestsSync().value())
            m_profile->setInterests(deviceInterests());
        co_return;
    }
    std::set<LumaveilInterest> pushed;
    for (const QString& raw : *snapshot.interests) {
        // Raw values this program does not know are left out of the push.
        if (const auto interest = fromRawValue<LumaveilInterest>(raw))
            pushed.insert(*interest);
    }
    try {
        auto push = m_profile->pushInterests(pushed, identity);
        co_await std::move(push);
        if (!*alive)
            co_return;
        // Cleared with the snapshot's raw values, not with the parsed set, which may lack unknown
        // ones.
        m_outbox->clearPendingInterests(*snapshot.interests, identity);
        // If the user saved a new choice during the push, the flag is set again and the setting
        // keeps that newer choice instead of the set just pushed.
        if (!m_settings->pendingInterestsSync().value())
            m_settings->interests().set(pushed);
        tovrani::logInfo(QStringLiteral("Synced pending interests to CloudKit profile"));
    } catch (const std::exception& e) {
        if (!*alive)
            co_return;
        tovrani::logWarn(QStringLiteral("Failed to sync pending interests: ") + errorText(e));
    }
    // Reached after a successful and a failed push alike: a device-local choice still pending is
    // what the profile service shows.
    if (m_settings->pendingInterestsSync().value())
        m_profile->setInterests(deviceInterests());
}

// Pending state without an account owner is not moved into any outbox, since it could belong to
// another user. The removal ids and the flag stay as they are; only the device's interests are
// applied.
void AppServices::quarantineLegacyPendingProfileState()
{
    if (!m_settings->pendingProfileLibraryRemovalIds().value().empty())
        tovrani::logInfo(QStringLiteral("Quarantined legacy profile removals with no account owner"));
    if (m_settings->pendingInterestsSync().value()) {
        m_profile->setInterests(deviceInterests());
        tovrani::logInfo(QStringLiteral("Kept legacy pending interests as device-local state"));
    }
}

} // namespace lumaveil
