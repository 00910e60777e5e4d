// Temporary bodies until the implementations land.
#include "LumaveilKit/Cloud/CloudKitError.h"
#include "LumaveilKit/Profile/LiveUserProfileCloudStore.h"
#include "LumaveilKit/Profile/ProfileManager.h"
#include "LumaveilKit/Profile/UserProfileMigration.h"

#include "TovraniFoundation/Bundle.h"

namespace lumaveil {

namespace {
// Used by the Task functions below, which put a co_return after this call. That statement is never
// reached, but its presence makes the function a coroutine, so the exception arises inside the
// coroutine body and goes to the task's promise. Without the co_return the function would be an
// ordinary one that throws at the call itself, before the caller has a task to await.
[[noreturn]] void unavailable()
{
    throw CloudKitError(CloudKitError::Case::accountNotAvailable);
}
} // namespace

// Both nested types are defined ahead of the constructors and the destructor, so they are complete
// in those bodies. A smart pointer such as unique_ptr needs a complete type to delete its object.
struct ProfileManager::IdentityLookup {};
struct ProfileManager::WriteTail {};

// Both pointers are moved in, so the manager shares ownership of the store and the outbox with
// whoever else holds them.
ProfileManager::ProfileManager(std::shared_ptr<UserProfileCloudStore> store, std::shared_ptr<ProfileSyncOutbox> outbox, bool, tovrani::Clock& clock, QObject* parent)
    : QObject(parent), m_store(std::move(store)), m_outbox(std::move(outbox)), m_clock(clock)
{
}
ProfileManager::ProfileManager(std::shared_ptr<ProfileSyncOutbox> outbox, QObject* parent)
    : ProfileManager(std::make_shared<LiveUserProfileCloudStore>(), std::move(outbox), true, tovrani::Clock::system(), parent)
{
}
// Delegates in two steps: this constructor supplies an outbox on the shared defaults, the next one
// up adds a live store and the system clock, and the first one stores them all.
ProfileManager::ProfileManager() : ProfileManager(std::make_shared<ProfileSyncOutbox>(ProfileSyncOutbox::standardDefaults())) {}
ProfileManager::~ProfileManager() = default;

QString ProfileManager::environmentIdentifier()
{
    // A main bundle without an identifier yields this fixed text, so a session carries an
    // environment string either way.
    return tovrani::Bundle::main().identifier().value_or(QStringLiteral("unknown-client"));
}
// Takes a snapshot by value, so a session already handed out does not follow later identity
// changes. With no active identity the record name is nullopt while the other three parts are
// still filled in.
UserProfileAccountSession ProfileManager::currentAccountSession() const
{
    return {containerIdentifier, environmentIdentifier(), m_identityGeneration,
        m_activeIdentity ? std::optional<QString>(m_activeIdentity->userRecordName) : std::nullopt};
}
tovrani::Task<UserProfileIdentity> ProfileManager::refreshIdentity() { unavailable(); co_return {}; }
tovrani::Task<UserProfileIdentity> ProfileManager::currentIdentity(UserProfileAccountSession) { unavailable(); co_return {}; }
// Replaces the identity that currentAccountSession reads its record name from, and leaves
// m_identityGeneration as it is.
void ProfileManager::activateIdentity(const UserProfileIdentity& identity) { m_activeIdentity = identity; }
tovrani::Task<> ProfileManager::ensureIdentityCurrent(QString, std::uint64_t) { co_return; }
tovrani::Task<> ProfileManager::handleAccountChange() { co_return; }
std::set<LumaveilInterest> ProfileManager::interestsFromRawValues(const QStringList&) { return {}; }
// The false after the throw is never delivered: a caller sees the accountNotAvailable error, not a
// result meaning that nothing changed.
tovrani::Task<bool> ProfileManager::mutateProfile(std::optional<UserProfileIdentity>, ProfileMutation) { unavailable(); co_return false; }
tovrani::Task<bool> ProfileManager::enqueueWrite(tovrani::Milliseconds, std::function<tovrani::Task<bool>()>) { unavailable(); co_return false; }
tovrani::Task<bool> ProfileManager::performMutation(std::optional<UserProfileIdentity>, std::optional<UserProfileAccountSession>, ProfileMutation, tovrani::Milliseconds) { unavailable(); co_return false; }
void ProfileManager::publishProfile(const platform::RecordPtr&, const UserProfileIdentity&, std::uint64_t) {}
void ProfileManager::ensureIdentityGeneration(std::uint64_t) const {}
tovrani::Task<> ProfileManager::loadProfile(std::optional<UserProfileIdentity>) { unavailable(); co_return; }
tovrani::Task<> ProfileManager::setFavorite(QString, bool) { unavailable(); co_return; }
tovrani::Task<> ProfileManager::toggleFavorite(QString) { unavailable(); co_return; }
tovrani::Task<> ProfileManager::addFavorite(QString) { unavailable(); co_return; }
tovrani::Task<> ProfileManager::removeFavorite(QString) { unavailable(); co_return; }
tovrani::Task<> ProfileManager::reorderFavorites(std::set<int>, int) { unavailable(); co_return; }
tovrani::Task<> ProfileManager::addLibraryItem(QString, UserProfileIdentity) { unavailable(); co_return; }
tovrani::Task<> ProfileManager::removeLibraryItem(QString, UserProfileIdentity) { unavailable(); co_return; }
tovrani::Task<> ProfileManager::addLibraryItem(QString) { unavailable(); co_return; }
tovrani::Task<> ProfileManager::removeLibraryItem(QString) { unavailable(); co_return; }
tovrani::Task<> ProfileManager::setDisplayName(QString) { unavailable(); co_return; }
tovrani::Task<> ProfileManager::setAvatar(QImage) { unavailable(); co_return; }
tovrani::Task<> ProfileManager::clearAvatar() { unavailable(); co_return; }
tovrani::Task<> ProfileManager::setPublic(bool) { unavailable(); co_return; }
tovrani::Task<> ProfileManager::setBio(std::optional<QString>) { unavailable(); co_return; }
tovrani::Task<> ProfileManager::setWebsite(std::optional<QString>) { unavailable(); co_return; }
// Answers from the favorites held in memory, without asking the cloud store.
bool ProfileManager::isFavorite(const QString& id) const { return favorites.value().contains(id); }
bool ProfileManager::isInLibrary(const QString&) const { return false; }
QStringList ProfileManager::movedElements(const QStringList& list, const std::set<int>&, int) { return list; }
tovrani::Task<> ProfileManager::setInterests(std::set<LumaveilInterest>, std::optional<UserProfileIdentity>) { unavailable(); co_return; }
// The null record only gives the co_return a value of the right type. Control does not get there,
// so no caller receives it.
tovrani::Task<UserProfileRecord> ProfileManager::currentUserProfile() { unavailable(); co_return UserProfileRecord(nullptr); }
tovrani::Task<UserProfileRecord> ProfileManager::profileForUserRecordName(QString) { unavailable(); co_return UserProfileRecord(nullptr); }
tovrani::Task<UserProfileRecord> ProfileManager::fetchPublicProfile(QString) { unavailable(); co_return UserProfileRecord(nullptr); }
tovrani::Task<UserProfileRecord> ProfileManager::fetchPublicProfile(platform::Reference) { unavailable(); co_return UserProfileRecord(nullptr); }
std::optional<QImage> ProfileManager::loadAvatarImage(const UserProfileRecord&) { return std::nullopt; }
std::optional<QImage> ProfileManager::loadProfileImage(const UserProfileRecord&) { return std::nullopt; }

// Complete before the constructor and the destructor below, for the same reason as the nested
// types of ProfileManager.
struct UserProfileMigration::Run {};
UserProfileMigration::UserProfileMigration(std::shared_ptr<UserProfileCloudStore> store, std::shared_ptr<platform::UserDefaults> defaults)
    : m_store(std::move(store)), m_defaults(std::move(defaults))
{
}
UserProfileMigration::~UserProfileMigration() = default;
UserProfileMigration& UserProfileMigration::shared()
{
    // Built on the first call and reused afterwards; C++ makes that initialization run once even
    // when several threads arrive together. The cloud store is its own, but the defaults object is
    // the one that a default-constructed ProfileManager also uses.
    static UserProfileMigration migration(std::make_shared<LiveUserProfileCloudStore>(), ProfileSyncOutbox::standardDefaults());
    return migration;
}
bool UserProfileMigration::isCompleted() const { return false; }
void UserProfileMigration::resetCompletion() {}
tovrani::Task<> UserProfileMigration::migrate() { unavailable(); co_return; }
tovrani::Task<bool> UserProfileMigration::profileExists() { unavailable(); co_return false; }

} // namespace lumaveil
