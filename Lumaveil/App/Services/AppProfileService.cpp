/*
 * Forwards the container's profile and cloud calls to the live managers and keeps no state of its
 * own. Reads take the present value of a published property, setInterests assigns to one, and
 * account or library work hands back the manager's task for the caller to await. Only the public
 * record fetch is a coroutine here, since it builds its request itself.
 */
#include "Lumaveil/App/Services/AppProfileService.h"

#include "LumaveilKit/Cloud/CloudKitManager.h"
#include "LumaveilKit/Cloud/CloudKitRequestPolicy.h"
#include "LumaveilKit/Profile/ProfileManager.h"

namespace lumaveil {

UserProfileAccountSession ProfileManagerService::currentAccountSession() const
{
    return m_manager.currentAccountSession();
}

tovrani::Task<UserProfileIdentity> ProfileManagerService::currentIdentity(UserProfileAccountSession session)
{
    return m_manager.currentIdentity(std::move(session));
}

tovrani::Task<UserProfileIdentity> ProfileManagerService::refreshIdentity()
{
    return m_manager.refreshIdentity();
}

tovrani::Task<> ProfileManagerService::loadProfile(UserProfileIdentity identity)
{
    return m_manager.loadProfile(std::move(identity));
}

std::set<LumaveilInterest> ProfileManagerService::interests() const
{
    return m_manager.interests.value();
}

void ProfileManagerService::setInterests(std::set<LumaveilInterest> interests)
{
    // Assigns the published value directly, with no identity and nothing to await. pushInterests
    // is the other route: it calls the manager's own setInterests for a given identity.
    m_manager.interests = std::move(interests);
}

bool ProfileManagerService::hasProfile() const
{
    // The outer value() reads the property, and has_value() then tells whether it holds a record.
    return m_manager.profile.value().has_value();
}

bool ProfileManagerService::isInLibrary(const QString& lumaveilID) const
{
    return m_manager.isInLibrary(lumaveilID);
}

tovrani::Task<> ProfileManagerService::addLibraryItem(QString lumaveilID, UserProfileIdentity identity)
{
    return m_manager.addLibraryItem(std::move(lumaveilID), std::move(identity));
}

tovrani::Task<> ProfileManagerService::removeLibraryItem(QString lumaveilID, UserProfileIdentity identity)
{
    return m_manager.removeLibraryItem(std::move(lumaveilID), std::move(identity));
}

tovrani::Task<> ProfileManagerService::pushInterests(std::set<LumaveilInterest> interests, UserProfileIdentity identity)
{
    return m_manager.setInterests(std::move(interests), std::move(identity));
}

tovrani::Task<> ProfileManagerService::setFavorite(QString lumaveilID, bool present)
{
    return m_manager.setFavorite(std::move(lumaveilID), present);
}

ProfileSyncOutbox& ProfileManagerService::outbox()
{
    // Lends the manager's outbox without sharing ownership, so the reference must not be kept
    // longer than the outbox lives.
    return *m_manager.profileSyncOutbox();
}

void ProfileManagerService::setOnAccountChange(std::function<tovrani::Task<>()> callback)
{
    // Assignment replaces an earlier callback; there is one slot, not a list of listeners.
    m_manager.onAccountChange = std::move(callback);
}

bool CloudKitService::canWriteUserProfile() const
{
    return m_manager.canWriteUserProfile.value();
}

tovrani::Task<> CloudKitService::waitForInitialCheck()
{
    return m_manager.waitForInitialCheck();
}

tovrani::Task<> CloudKitService::checkAvailability(int maxRetries)
{
    return m_manager.checkAvailability(maxRetries);
}

tovrani::Task<> CloudKitService::fetchPublicRecord(QString recordName)
{
    auto fetch = CloudKitRequests::record(m_manager.database(), platform::RecordID(recordName), CloudKitRequestPolicy::standard);
    // The fetched record is dropped: the caller learns only that the fetch succeeded, or gets its
    // exception.
    co_await std::move(fetch);
}

} // namespace lumaveil
