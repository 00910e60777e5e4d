#pragma once
// The profile store on the CloudKit manager, and the rules for the signed-in user's profile record: its
// name, when it is trusted, what a new one holds, how a missing one is created and how a record is copied.
#include "LumaveilKit/Cloud/CloudKitManager.h"
#include "LumaveilKit/Profile/UserProfileIdentity.h"

#include <functional>
#include <memory>

namespace lumaveil {

class LiveUserProfileCloudStore : public UserProfileCloudStore {
public:
    explicit LiveUserProfileCloudStore(CloudKitManager& manager = CloudKitManager::shared());

    CloudKitManager& manager() const { return m_manager; }

    bool canWriteUserProfile() const override;
    tovrani::Task<platform::RecordPtr> fetchRecord(platform::RecordID id) override;
    tovrani::Task<platform::RecordPtr> saveRecord(platform::RecordPtr record) override;
    tovrani::Task<platform::RecordID> currentUserRecordID() override;
    platform::CloudContainer* accountChangeNotifier() override;

private:
    CloudKitManager& m_manager;
};

namespace UserProfileRecordRules {

// "profile-" + the user record name, in the default zone.
platform::RecordID profileRecordID(const QString& userRecordName);

// Throws UserProfileStoreError: invalidRecord, wrongUserReference or untrustedCreator.
void validateProfileRecord(const platform::Record& record, const QString& userRecordName);

// A new, unsaved profile: the user record's "library" and "favorites", empty interests, public,
// no submissions, then every key of the template, then "user" pointing to the user.
platform::RecordPtr makeProfileRecord(
    const QString& userRecordName, const platform::RecordPtr& userRecord, const platform::RecordPtr& templateRecord);

// The profile record now in the cloud, created by this call or by a concurrent writer. `ensureCurrent`
// (may be empty) throws when the caller's work has gone stale.
tovrani::Task<platform::RecordPtr> createMissingProfile(
    QString userRecordName, std::shared_ptr<UserProfileCloudStore> store, platform::RecordPtr templateRecord, std::function<void()> ensureCurrent);

// The validated profile record: fetched, or created as above when the cloud has none.
tovrani::Task<platform::RecordPtr> fetchOrCreateProfile(
    QString userRecordName, std::shared_ptr<UserProfileCloudStore> store, platform::RecordPtr templateRecord, std::function<void()> ensureCurrent);

// An independent copy of a record.
platform::RecordPtr detachedCopy(const platform::RecordPtr& record);

} // namespace UserProfileRecordRules

} // namespace lumaveil
