#pragma once
// What downloads into the library need of the profile services (the profile manager and its sync
// outbox). The application adapts its ProfileManager and ProfileSyncOutbox to these; tests fake them.
#include "LumaveilKit/Catalog/DownloadProfileContext.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <QString>

#include <any>
#include <exception>

namespace lumaveil {

class DownloadProfileServices {
public:
    virtual ~DownloadProfileServices() = default;
    // The account context a download starts under (the download manager's provider).
    virtual DownloadProfileContext downloadProfileContext() = 0;
    // Adds the id to the `library` list of the owner's cloud profile; throws when it cannot be written.
    virtual tovrani::Task<> addToLibrary(QString lumaveilId, UserProfileIdentity owner) = 0;
    // The signed-in identity, checked against the session; throws (identityChanged among others).
    virtual tovrani::Task<UserProfileIdentity> currentIdentity(UserProfileAccountSession session) = 0;
    // Whether the error is the profile store's identityChanged.
    virtual bool isIdentityChanged(std::exception_ptr error) const = 0;
};

class LibraryIntentOutbox {
public:
    virtual ~LibraryIntentOutbox() = default;
    // Records a pending library addition; the token undoes exactly this change.
    virtual std::any enqueueLibraryAddition(const QString& lumaveilId, const UserProfileIdentity& identity) = 0;
    virtual void completeLibraryAddition(const QString& lumaveilId, const UserProfileIdentity& identity) = 0;
    virtual void rollbackLibraryIntent(const std::any& token) = 0;
};

} // namespace lumaveil

namespace lumaveil {

class ProfileManager;
class ProfileSyncOutbox;
class SubmissionService;

// The services above over the profile library's own ProfileManager and ProfileSyncOutbox.
class ProfileManagerDownloadServices : public DownloadProfileServices {
public:
    explicit ProfileManagerDownloadServices(ProfileManager& manager) : m_manager(manager) {}
    DownloadProfileContext downloadProfileContext() override;
    tovrani::Task<> addToLibrary(QString lumaveilId, UserProfileIdentity owner) override;
    tovrani::Task<UserProfileIdentity> currentIdentity(UserProfileAccountSession session) override;
    bool isIdentityChanged(std::exception_ptr error) const override;

private:
    ProfileManager& m_manager;
};

class ProfileSyncOutboxIntents : public LibraryIntentOutbox {
public:
    explicit ProfileSyncOutboxIntents(ProfileSyncOutbox& outbox) : m_outbox(outbox) {}
    std::any enqueueLibraryAddition(const QString& lumaveilId, const UserProfileIdentity& identity) override;
    void completeLibraryAddition(const QString& lumaveilId, const UserProfileIdentity& identity) override;
    void rollbackLibraryIntent(const std::any& token) override;

private:
    ProfileSyncOutbox& m_outbox;
};

} // namespace lumaveil
