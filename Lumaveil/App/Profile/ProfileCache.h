#pragma once
// The last known state of each viewed profile: a JSON snapshot in the standard suite under
// "ProfileCache." + user id, and the avatar as "<user id>.jpg" in the avatar folder. Only user ids of
// [A-Za-z0-9_-]{1,128} are stored or read, so an id can neither reach another key's space nor leave the
// folder. Failures are silent. Main thread only.
#include "LumaveilKit/Records/UserRecords.h"
#include "TovraniFoundation/Codable.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>

namespace platform {
class UserDefaults;
}

namespace lumaveil {

struct CachedProfileData {
    std::optional<QString> displayName;
    std::optional<QString> bio;
    std::optional<QString> website;
    bool isPublic = true;
    std::int64_t submissionCount = 0;
    std::int64_t points = 0;
    std::int64_t totalLikes = 0;
    std::int64_t totalDownloads = 0;
    std::int64_t libraryCount = 0;
    std::int64_t favoritesCount = 0;

    bool operator==(const CachedProfileData&) const = default;

    // The profile record the snapshot stands for: only "displayName", "bio", "website", "public" and
    // "submissionCount" are set.
    UserProfileRecord makeRecord(const QString& userId) const;
};

// Keys in field order; the three texts are left out when absent. Decoding is strict for every other key.
void to_json(tovrani::JSON& json, const CachedProfileData& value);
void from_json(const tovrani::JSON& json, CachedProfileData& value);

class ProfileCacheStore {
public:
    static inline const QString keyPrefix = QStringLiteral("ProfileCache.");

    ProfileCacheStore(platform::UserDefaults* defaults, QString avatarFolder);

    // Letters, digits, "_" and "-", 1 to 128 of them.
    static bool isStorableUserId(const QString& userId);

    // The avatar file of a storable id (the folder is made first; a failure to make it is ignored).
    std::optional<QString> avatarCacheURL(const QString& userId) const;
    std::optional<CachedProfileData> loadCachedProfile(const QString& userId) const;
    void saveCachedProfile(const CachedProfileData& data, const QString& userId) const;
    // The cached avatar when the file holds a decodable image.
    std::optional<QImage> loadAvatar(const QString& userId) const;
    // JPEG at quality 85, written to a temporary file and renamed over the old one.
    void saveAvatar(const QImage& image, const QString& userId) const;

private:
    platform::UserDefaults* m_defaults;
    QString m_avatarFolder;
};

} // namespace lumaveil
