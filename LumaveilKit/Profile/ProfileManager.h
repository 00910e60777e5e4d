#pragma once
// The one owner of the signed-in user's community profile: the published profile, favourites, their
// state and the interests; whose profile it shows (the active identity); the serialised write queue with
// conflict re-apply; the edit operations; the profile lookups. Everything is reset when the cloud account
// changes. Main thread only.
#include "LumaveilKit/Profile/ProfileSyncOutbox.h"
#include "LumaveilKit/Profile/UserProfileIdentity.h"
#include "LumaveilKit/Records/CatalogVocabularies.h"
#include "LumaveilKit/Records/UserRecords.h"

#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/Publisher.h"

#include <QImage>
#include <QObject>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace lumaveil {

class CloudKitManager;

// An error of the profile edit operations, in the "ProfileManager" domain.
class ProfileManagerError : public tovrani::Error {
public:
    ProfileManagerError(int code, QString description) : tovrani::Error(std::move(description)), m_code(code) {}
    QString domain() const { return QStringLiteral("ProfileManager"); }
    int code() const { return m_code; }
    QString typeName() const override { return QStringLiteral("ProfileManagerError"); }

private:
    int m_code;
};

// A favourite change nothing could store: the profile write failed and the pending change could not be
// written either (a full disk). The favourites show what is stored again.
class FavoriteNotSavedError : public tovrani::Error {
public:
    explicit FavoriteNotSavedError(const QString& reason) : tovrani::Error(QStringLiteral("The favorite could not be saved: %1").arg(reason)) {}
    QString typeName() const override { return QStringLiteral("FavoriteNotSavedError"); }
};

class ProfileManager : public QObject {
    Q_OBJECT
public:
    static inline const QString containerIdentifier = QStringLiteral("iCloud.com.tovrani.Lumaveil");
    // Error domain of the edit operations' own errors (code -1).
    static inline const QString errorDomain = QStringLiteral("ProfileManager");
    // A write's turn must come within this time of its queueing.
    static constexpr tovrani::Milliseconds writeDeadline{35000};
    static constexpr int maximumSaveAttempts = 5;

    enum class FavoritesState { unresolved, available, invalidated };

    struct CachedProfile {
        UserProfileIdentity identity;
        std::uint64_t generation = 0;
        platform::RecordPtr record;
    };

    // One edit of the profile record.
    class ProfileMutation {
    public:
        enum class Kind {
            addFavorite,
            removeFavorite,
            setFavorite,
            reorderFavorites,
            addLibraryItem,
            removeLibraryItem,
            setDisplayName,
            setAvatar,
            setPublic,
            setBio,
            setWebsite,
            setInterests,
            clearAvatar,
        };
        static ProfileMutation addFavorite(QString id) { return {Kind::addFavorite, std::move(id)}; }
        static ProfileMutation removeFavorite(QString id) { return {Kind::removeFavorite, std::move(id)}; }
        static ProfileMutation setFavorite(QString id, bool present)
        {
            auto m = ProfileMutation{Kind::setFavorite, std::move(id)};
            m.flag = present;
            return m;
        }
        static ProfileMutation reorderFavorites(QStringList ids)
        {
            auto m = ProfileMutation{Kind::reorderFavorites};
            m.list = std::move(ids);
            return m;
        }
        static ProfileMutation addLibraryItem(QString id) { return {Kind::addLibraryItem, std::move(id)}; }
        static ProfileMutation removeLibraryItem(QString id) { return {Kind::removeLibraryItem, std::move(id)}; }
        static ProfileMutation setDisplayName(QString name) { return {Kind::setDisplayName, std::move(name)}; }
        // Two local image files (paths).
        static ProfileMutation setAvatar(QString smallURL, QString largeURL)
        {
            auto m = ProfileMutation{Kind::setAvatar, std::move(smallURL)};
            m.second = std::move(largeURL);
            return m;
        }
        static ProfileMutation setPublic(bool flag)
        {
            auto m = ProfileMutation{Kind::setPublic};
            m.flag = flag;
            return m;
        }
        static ProfileMutation setBio(std::optional<QString> text)
        {
            auto m = ProfileMutation{Kind::setBio};
            m.optionalText = std::move(text);
            return m;
        }
        static ProfileMutation setWebsite(std::optional<QString> text)
        {
            auto m = ProfileMutation{Kind::setWebsite};
            m.optionalText = std::move(text);
            return m;
        }
        static ProfileMutation setInterests(QStringList ids)
        {
            auto m = ProfileMutation{Kind::setInterests};
            m.list = std::move(ids);
            return m;
        }
        static ProfileMutation clearAvatar() { return {Kind::clearAvatar}; }

        Kind kind;
        QString text;   // the identifier, the name or the small avatar file
        QString second; // the large avatar file
        bool flag = false;
        QStringList list;
        std::optional<QString> optionalText;

        // Changes the record in place; true when it wrote it, false when it already satisfied the edit.
        bool apply(platform::Record& record) const;
        bool operator==(const ProfileMutation&) const = default;

    private:
        ProfileMutation(Kind k, QString t = {}) : kind(k), text(std::move(t)) {}
    };

    // A store, the shared outbox, and whether to follow the store's account-changed notification.
    ProfileManager(std::shared_ptr<UserProfileCloudStore> store, std::shared_ptr<ProfileSyncOutbox> outbox, bool observesAccountChanges,
        tovrani::Clock& clock = tovrani::Clock::system(), QObject* parent = nullptr);
    // The live store on the shared CloudKit manager.
    explicit ProfileManager(std::shared_ptr<ProfileSyncOutbox> outbox, QObject* parent = nullptr);
    // A new outbox over the standard user defaults.
    ProfileManager();
    ~ProfileManager() override;

    // Published state.
    tovrani::Published<std::optional<UserProfileRecord>> profile{std::nullopt};
    tovrani::Published<QStringList> favorites{QStringList()};
    tovrani::Published<FavoritesState> favoritesState{FavoritesState::unresolved};
    tovrani::Published<std::set<LumaveilInterest>> interests{std::set<LumaveilInterest>()};
    tovrani::Published<bool> isLoading{false};

    const std::shared_ptr<UserProfileCloudStore>& store() const { return m_store; }
    const std::shared_ptr<ProfileSyncOutbox>& profileSyncOutbox() const { return m_outbox; }
    const std::optional<UserProfileIdentity>& activeIdentity() const { return m_activeIdentity; }
    std::uint64_t identityGeneration() const { return m_identityGeneration; }
    std::uint64_t profileRevision() const { return m_profileRevision; }
    const std::optional<CachedProfile>& cachedProfile() const { return m_cachedProfile; }
    // Run after each account change, once the state is reset.
    std::function<tovrani::Task<>()> onAccountChange;
    // The interests this device chose that no profile has taken over yet, when there are any (set by the
    // application). Until they are synced, a published record shows them instead of its own.
    std::function<std::optional<std::set<LumaveilInterest>>()> pendingDeviceInterests;

    // The environment part of identities and sessions: the main bundle's identifier or "unknown-client".
    static QString environmentIdentifier();

    // Identity.
    UserProfileAccountSession currentAccountSession() const;
    tovrani::Task<UserProfileIdentity> refreshIdentity();
    tovrani::Task<UserProfileIdentity> currentIdentity(UserProfileAccountSession session);
    void activateIdentity(const UserProfileIdentity& identity);
    tovrani::Task<> ensureIdentityCurrent(QString userRecordName, std::uint64_t generation);
    tovrani::Task<> handleAccountChange();
    static std::set<LumaveilInterest> interestsFromRawValues(const QStringList& rawValues);

    // Loading and the write pipeline.
    tovrani::Task<bool> mutateProfile(std::optional<UserProfileIdentity> expectedIdentity, ProfileMutation mutation);
    tovrani::Task<bool> enqueueWrite(tovrani::Milliseconds deadline, std::function<tovrani::Task<bool>()> operation);
    tovrani::Task<bool> performMutation(std::optional<UserProfileIdentity> expectedIdentity, std::optional<UserProfileAccountSession> session,
        ProfileMutation mutation, tovrani::Milliseconds deadline);
    void publishProfile(const platform::RecordPtr& record, const UserProfileIdentity& identity, std::uint64_t generation);
    void ensureIdentityGeneration(std::uint64_t generation) const;
    tovrani::Task<> loadProfile(std::optional<UserProfileIdentity> expectedIdentity = std::nullopt);

    // Edits.
    tovrani::Task<> setFavorite(QString lumaveilID, bool present);
    tovrani::Task<> toggleFavorite(QString lumaveilID);
    tovrani::Task<> addFavorite(QString lumaveilID);
    tovrani::Task<> removeFavorite(QString lumaveilID);
    tovrani::Task<> reorderFavorites(std::set<int> fromOffsets, int toOffset);
    tovrani::Task<> addLibraryItem(QString lumaveilID, UserProfileIdentity identity);
    tovrani::Task<> removeLibraryItem(QString lumaveilID, UserProfileIdentity identity);
    tovrani::Task<> addLibraryItem(QString lumaveilID);
    tovrani::Task<> removeLibraryItem(QString lumaveilID);
    tovrani::Task<> addToLibrary(QString lumaveilID, UserProfileIdentity identity)
    {
        return addLibraryItem(std::move(lumaveilID), std::move(identity));
    }
    tovrani::Task<> setDisplayName(QString name);
    tovrani::Task<> setAvatar(QImage image);
    tovrani::Task<> clearAvatar();
    tovrani::Task<> setPublic(bool isPublic);
    // An empty text removes the field.
    tovrani::Task<> setBio(std::optional<QString> bio);
    // A trimmed absolute http or https address with a host; an empty text removes the field; anything else
    // fails with the "ProfileManager" error -1 and saves nothing.
    tovrani::Task<> setWebsite(std::optional<QString> website);
    bool isFavorite(const QString& lumaveilID) const;
    bool isInLibrary(const QString& lumaveilID) const;

    // The list with the elements at `fromOffsets` moved in front of the element at `toOffset`.
    static QStringList movedElements(const QStringList& list, const std::set<int>& fromOffsets, int toOffset);

    // Lookups and interests.
    tovrani::Task<> setInterests(std::set<LumaveilInterest> interests, std::optional<UserProfileIdentity> identity = std::nullopt);
    tovrani::Task<UserProfileRecord> currentUserProfile();
    tovrani::Task<UserProfileRecord> profileForUserRecordName(QString userRecordName);
    // Not validated, cached or published; failures as CloudKitError.
    tovrani::Task<UserProfileRecord> fetchPublicProfile(QString userRecordName);
    tovrani::Task<UserProfileRecord> fetchPublicProfile(platform::Reference author);
    static std::optional<QImage> loadAvatarImage(const UserProfileRecord& profile);
    static std::optional<QImage> loadProfileImage(const UserProfileRecord& profile);

Q_SIGNALS:
    // The active identity was replaced or cleared.
    void identityChanged();

private:
    struct IdentityLookup;
    struct WriteTail;

    UserProfileIdentity makeIdentity(const QString& userRecordName) const;
    static tovrani::Task<> runLookup(std::shared_ptr<UserProfileCloudStore> store, std::shared_ptr<IdentityLookup> lookup);
    // The profile record fetched and trusted, or created again from `templateRecord` when it is missing.
    tovrani::Task<platform::RecordPtr> fetchOrCreate(QString userRecordName, std::uint64_t generation, platform::RecordPtr templateRecord);
    std::function<void()> generationCheck(std::uint64_t generation) const;
    std::set<LumaveilInterest> shownInterests(const UserProfileRecord& record, const UserProfileIdentity& identity) const;
    void resetPublishedState();

    std::shared_ptr<UserProfileCloudStore> m_store;
    std::shared_ptr<ProfileSyncOutbox> m_outbox;
    tovrani::Clock& m_clock;
    std::optional<CachedProfile> m_cachedProfile;
    std::optional<UserProfileIdentity> m_activeIdentity;
    std::uint64_t m_identityGeneration = 0;
    std::uint64_t m_profileRevision = 0;
    std::shared_ptr<WriteTail> m_writeTail;
    std::shared_ptr<IdentityLookup> m_identityLookup;
    QMetaObject::Connection m_accountObserver;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace lumaveil
