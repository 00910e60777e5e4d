/*
 * Forwards the account and outbox requests of a library download to a ProfileManager and a
 * ProfileSyncOutbox. Both are held by reference and must outlive these adapters. An addition's
 * rollback token travels through std::any, so a caller can carry it back without knowing the
 * outbox's type.
 */
#include "Lumaveil/Store/ProfileLibrarySync.h"

#include "LumaveilKit/Profile/ProfileManager.h"
#include "LumaveilKit/Profile/ProfileSyncOutbox.h"
#include "LumaveilKit/Profile/UserProfileIdentity.h"

namespace lumaveil {

DownloadProfileContext ProfileManagerDownloadServices::downloadProfileContext()
{
    return {m_manager.currentAccountSession(), m_manager.activeIdentity()};
}

tovrani::Task<> ProfileManagerDownloadServices::addToLibrary(QString lumaveilId, UserProfileIdentity owner)
{
    return m_manager.addToLibrary(std::move(lumaveilId), std::move(owner));
}

tovrani::Task<UserProfileIdentity> ProfileManagerDownloadServices::currentIdentity(UserProfileAccountSession session)
{
    return m_manager.currentIdentity(std::move(session));
}

bool ProfileManagerDownloadServices::isIdentityChanged(std::exception_ptr error) const
{
    // Rethrowing a null exception_ptr is undefined behaviour, so it is answered before the try.
    if (!error)
        return false;
    try {
        // An exception_ptr reveals its type only by being rethrown; the catch-all keeps other
        // errors from escaping this yes-or-no test.
        std::rethrow_exception(error);
    } catch (const UserProfileStoreError& storeError) {
        return storeError.errorCase() == UserProfileStoreError::Case::identityChanged;
    } catch (...) {
        return false;
    }
}

std::any ProfileSyncOutboxIntents::enqueueLibraryAddition(const QString& lumaveilId, const UserProfileIdentity& identity)
{
    return m_outbox.enqueueLibraryAddition(lumaveilId, identity);
}

void ProfileSyncOutboxIntents::completeLibraryAddition(const QString& lumaveilId, const UserProfileIdentity& identity)
{
    m_outbox.completeLibraryAddition(lumaveilId, identity);
}

void ProfileSyncOutboxIntents::rollbackLibraryIntent(const std::any& token)
{
    // The pointer form of any_cast gives null for an empty or foreign token, which is then ignored
    // instead of throwing bad_any_cast.
    if (const auto* rollback = std::any_cast<ProfileSyncOutbox::LibraryIntentRollbackToken>(&token))
        m_outbox.rollbackLibraryIntent(*rollback);
}

} // namespace lumaveil
