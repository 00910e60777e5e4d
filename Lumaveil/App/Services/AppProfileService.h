/*
 * Separates what the container needs from the account and cloud managers into two abstract
 * services, each with a thin live form that forwards to a manager. A caller takes the account
 * session, turns it into an identity and passes that to the profile load and to library and
 * interest writes, so each of these names the account it is meant for even if the user switches
 * during an await. The live forms borrow their managers by reference and must not outlive them.
 */
#pragma once
// What the service container uses of the profile and cloud services, behind interfaces so that tests
// can switch accounts between any two awaits. The live forms wrap ProfileManager and CloudKitManager.
#include "LumaveilKit/Profile/ProfileSyncOutbox.h"
#include "LumaveilKit/Profile/UserProfileIdentity.h"
#include "LumaveilKit/Records/CatalogVocabularies.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <QString>

#include <functional>
#include <memory>
#include <set>

namespace lumaveil {

// Declarations are enough here, as the classes below hold only references; the full manager
// headers are needed just in the source file.
class ProfileManager;
class CloudKitManager;

class AppProfileService {
public:
    virtual ~AppProfileService() = default;

    // Synchronous, so a caller can note the session before its first await and later have
    // currentIdentity check that it still holds.
    virtual UserProfileAccountSession currentAccountSession() const = 0;
    // Throws UserProfileStoreError::identityChanged unless the session is still current.
    virtual tovrani::Task<UserProfileIdentity> currentIdentity(UserProfileAccountSession session) = 0;
    virtual tovrani::Task<UserProfileIdentity> refreshIdentity() = 0;
    virtual tovrani::Task<> loadProfile(UserProfileIdentity identity) = 0;

    // The published interests the pages show.
    virtual std::set<LumaveilInterest> interests() const = 0;
    // Changes the shown interests at once and names no account. Sending them for an account is the
    // separate pushInterests.
    virtual void setInterests(std::set<LumaveilInterest> interests) = 0;
    // A profile record is loaded.
    virtual bool hasProfile() const = 0;
    virtual bool isInLibrary(const QString& lumaveilID) const = 0;

    // Arguments of the tasks are taken by value, because a task can still be running after the
    // caller's own variables are gone.
    virtual tovrani::Task<> addLibraryItem(QString lumaveilID, UserProfileIdentity identity) = 0;
    virtual tovrani::Task<> removeLibraryItem(QString lumaveilID, UserProfileIdentity identity) = 0;
    virtual tovrani::Task<> pushInterests(std::set<LumaveilInterest> interests, UserProfileIdentity identity) = 0;
    // Takes the wanted end state in one flag, where the library has an add and a remove, and
    // unlike those it takes no identity.
    virtual tovrani::Task<> setFavorite(QString lumaveilID, bool present) = 0;

    virtual ProfileSyncOutbox& outbox() = 0;
    // Called after every account change.
    virtual void setOnAccountChange(std::function<tovrani::Task<>()> callback) = 0;
};

class AppCloudService {
public:
    virtual ~AppCloudService() = default;
    virtual bool canWriteUserProfile() const = 0;
    // The container's bootstrap awaits this before it loads the cloud user.
    virtual tovrani::Task<> waitForInitialCheck() = 0;
    virtual tovrani::Task<> checkAvailability(int maxRetries) = 0;
    // Fetches the public record with this name; throws the store's error (CloudError) when it fails.
    virtual tovrani::Task<> fetchPublicRecord(QString recordName) = 0;
};

class ProfileManagerService : public AppProfileService {
public:
    explicit ProfileManagerService(ProfileManager& manager) : m_manager(manager) {}
    ProfileManager& manager() const { return m_manager; }

    UserProfileAccountSession currentAccountSession() const override;
    tovrani::Task<UserProfileIdentity> currentIdentity(UserProfileAccountSession session) override;
    tovrani::Task<UserProfileIdentity> refreshIdentity() override;
    tovrani::Task<> loadProfile(UserProfileIdentity identity) override;
    std::set<LumaveilInterest> interests() const override;
    void setInterests(std::set<LumaveilInterest> interests) override;
    bool hasProfile() const override;
    bool isInLibrary(const QString& lumaveilID) const override;
    tovrani::Task<> addLibraryItem(QString lumaveilID, UserProfileIdentity identity) override;
    tovrani::Task<> removeLibraryItem(QString lumaveilID, UserProfileIdentity identity) override;
    tovrani::Task<> pushInterests(std::set<LumaveilInterest> interests, UserProfileIdentity identity) override;
    tovrani::Task<> setFavorite(QString lumaveilID, bool present) override;
    ProfileSyncOutbox& outbox() override;
    void setOnAccountChange(std::function<tovrani::Task<>()> callback) override;

private:
    ProfileManager& m_manager;
};

class CloudKitService : public AppCloudService {
public:
    explicit CloudKitService(CloudKitManager& manager) : m_manager(manager) {}
    bool canWriteUserProfile() const override;
    tovrani::Task<> waitForInitialCheck() override;
    tovrani::Task<> checkAvailability(int maxRetries) override;
    tovrani::Task<> fetchPublicRecord(QString recordName) override;

private:
    CloudKitManager& m_manager;
};

} // namespace lumaveil
