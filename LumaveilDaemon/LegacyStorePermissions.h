#pragma once

#include "Platform/System/SystemRoot.h"

#include <QString>

#include <sys/types.h>

namespace lumaveil {

// Gives the legacy aerial store under the system root to one user: its folders 0755, its catalog 0644,
// owner and group of that user. The store is walked from directory descriptors without following
// symbolic links; a symbolic link, an entry of the wrong kind or a catalog with several hard links is
// refused and nothing past it is touched, and so is an entry that is not that user's already (the helper
// makes nothing in a store, so one of root's was put there) and a catalog that is not one (it must parse
// as the store's JSON catalog, read as a stream of at most 8 MiB). Entries that do not exist are skipped.
class LegacyStorePermissions {
public:
    static constexpr const char* storeSystemPath = "/Library/Application Support/com.apple.idleassetsd";

    // A system root that is configuration: it is opened as given.
    LegacyStorePermissions(platform::SystemRoot systemRoot, uid_t ownerUid, gid_t ownerGid);
    // The user's own system root, the one the agent uses by default (SystemRoot::forHome). The user
    // controls that path, so below the home folder every component is walked without following links
    // and must belong to the user.
    static LegacyStorePermissions inHomeOf(const QString& homePath, uid_t ownerUid, gid_t ownerGid);

    // True when every existing entry now has the owner and mode; false at the first failure.
    bool repair() const;

    QString storePath() const { return m_systemRoot.resolve(QString::fromLatin1(storeSystemPath)); }

private:
    platform::SystemRoot m_systemRoot;
    QString m_homePath; // set for a user's own system root
    uid_t m_ownerUid;
    gid_t m_ownerGid;
};

} // namespace lumaveil
