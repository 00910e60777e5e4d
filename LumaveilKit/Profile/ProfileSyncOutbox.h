#pragma once
// The durable list of profile changes made here that the cloud profile has not confirmed yet, filed per
// identity scope. Passive: it stores, reads and clears; every operation is one read-modify-write of the
// stored value. Main thread.
#include "LumaveilKit/Profile/UserProfileIdentity.h"
#include "LumaveilKit/Records/CatalogVocabularies.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

#include <map>
#include <memory>
#include <optional>
#include <set>

namespace platform {
class UserDefaults;
}

namespace lumaveil {

class ProfileSyncOutbox {
public:
    static inline const QString defaultStorageKey = QStringLiteral("com.tovrani.lumaveil.profileSyncOutbox.v1");
    // Where an unreadable stored outbox is kept before a write replaces it.
    static QString unreadableCopyKey(const QString& storageKey);

    struct PendingChanges {
        std::set<QString> libraryAdditions;
        std::set<QString> libraryRemovals;
        std::map<QString, bool> favoriteStates;
        std::optional<QStringList> interests;

        bool isEmpty() const { return libraryAdditions.empty() && libraryRemovals.empty() && favoriteStates.empty() && !interests; }
        bool operator==(const PendingChanges&) const = default;
    };

    enum class LibraryIntent { addition, removal };
    static QString rawValue(LibraryIntent intent);

    struct LibraryIntentRollbackToken {
        QString identityScope;
        QString lumaveilID;
        std::optional<LibraryIntent> previousIntent;
        LibraryIntent enqueuedIntent = LibraryIntent::addition;
        bool operator==(const LibraryIntentRollbackToken&) const = default;
    };

    using State = std::map<QString, PendingChanges>;

    ProfileSyncOutbox(std::shared_ptr<platform::UserDefaults> defaults, QString storageKey = defaultStorageKey);
    // The main application's standard user defaults ("com.tovrani.Lumaveil").
    static std::shared_ptr<platform::UserDefaults> standardDefaults();

    const std::shared_ptr<platform::UserDefaults>& defaults() const { return m_defaults; }
    const QString& storageKey() const { return m_storageKey; }

    PendingChanges pendingChanges(const UserProfileIdentity& identity) const;
    void store(const PendingChanges& changes, const UserProfileIdentity& identity);
    LibraryIntentRollbackToken enqueueLibraryAddition(const QString& lumaveilID, const UserProfileIdentity& identity);
    LibraryIntentRollbackToken enqueueLibraryRemoval(const QString& lumaveilID, const UserProfileIdentity& identity);
    void clearPendingAddition(const QString& lumaveilID, const UserProfileIdentity& identity);
    void clearPendingRemoval(const QString& lumaveilID, const UserProfileIdentity& identity);
    void rollback(const LibraryIntentRollbackToken& token);
    // False when the suite could not be written (a full disk): the entry then lives in memory only.
    bool setPendingFavorite(const QString& lumaveilID, bool present, const UserProfileIdentity& identity);
    void clearPendingFavorite(const QString& lumaveilID, bool present, const UserProfileIdentity& identity);
    void setPendingInterests(const std::set<LumaveilInterest>& interests, const UserProfileIdentity& identity);
    void clearPendingInterests(const QStringList& ifMatching, const UserProfileIdentity& identity);

    // Names other callers use.
    void completeLibraryAddition(const QString& lumaveilID, const UserProfileIdentity& identity) { clearPendingAddition(lumaveilID, identity); }
    void rollbackLibraryIntent(const LibraryIntentRollbackToken& token) { rollback(token); }

    // The whole stored map (empty when missing or unreadable, with a warning for the latter).
    State loadState() const;
    void saveState(const State& state);

    // The stored text of a map; nothing when it cannot be encoded.
    static std::optional<QByteArray> encode(const State& state);
    // Throws tovrani::DecodingError when the text is not JSON or a member has the wrong type.
    static State decode(const QByteArray& bytes);

private:
    // One read-modify-write under the suite's lock; `change` returns false to write nothing. False when
    // the suite holds changes it could not write.
    bool modify(const std::function<bool(State&)>& change);
    // Records `intent` for the item in the identity's scope, dropping the opposite intent.
    LibraryIntentRollbackToken enqueueLibraryIntent(const QString& lumaveilID, const UserProfileIdentity& identity, LibraryIntent intent);

    std::shared_ptr<platform::UserDefaults> m_defaults;
    QString m_storageKey;
};

} // namespace lumaveil
