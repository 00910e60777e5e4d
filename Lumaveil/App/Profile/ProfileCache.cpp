/*
 * Stores profile snapshots as JSON bytes in the defaults and avatars as JPEG files, both keyed by
 * user id. Loading and saving check the id with isStorableUserId, directly or through
 * avatarCacheURL, before it becomes part of a key or a file name. A missing, mistyped or
 * undecodable entry loads as nullopt, so callers handle a damaged cache like an empty one.
 */
#include "Lumaveil/App/Profile/ProfileCache.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Files/AtomicFile.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/JSONCoder.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QBuffer>

namespace lumaveil {

void to_json(tovrani::JSON& json, const CachedProfileData& value)
{
    tovrani::KeyedEncodingContainer c(json);
    c.encodeIfPresent("displayName", value.displayName);
    c.encodeIfPresent("bio", value.bio);
    c.encodeIfPresent("website", value.website);
    c.encode("isPublic", value.isPublic);
    c.encode("submissionCount", value.submissionCount);
    c.encode("points", value.points);
    c.encode("totalLikes", value.totalLikes);
    c.encode("totalDownloads", value.totalDownloads);
    c.encode("libraryCount", value.libraryCount);
    c.encode("favoritesCount", value.favoritesCount);
}

void from_json(const tovrani::JSON& json, CachedProfileData& value)
{
    // The keys must stay in step with to_json. A missing counter or isPublic throws, which
    // loadCachedProfile turns into nullopt, so a newly added required key makes every snapshot
    // saved before it unreadable until the profile is saved again.
    tovrani::KeyedDecodingContainer c(json);
    value.displayName = c.decodeIfPresent<QString>("displayName");
    value.bio = c.decodeIfPresent<QString>("bio");
    value.website = c.decodeIfPresent<QString>("website");
    value.isPublic = c.decode<bool>("isPublic");
    value.submissionCount = c.decode<std::int64_t>("submissionCount");
    value.points = c.decode<std::int64_t>("points");
    value.totalLikes = c.decode<std::int64_t>("totalLikes");
    value.totalDownloads = c.decode<std::int64_t>("totalDownloads");
    value.libraryCount = c.decode<std::int64_t>("libraryCount");
    value.favoritesCount = c.decode<std::int64_t>("favoritesCount");
}

UserProfileRecord CachedProfileData::makeRecord(const QString& userId) const
{
    // The record is put together from the snapshot alone. The user id is used as given, without
    // the storable check, and an absent text leaves its field unset instead of storing an empty
    // string.
    auto record = platform::makeRecord(UserProfileRecord::recordType, platform::RecordID(UserProfileRecord::namePrefix + userId));
    if (displayName)
        record->setValue(QStringLiteral("displayName"), FieldValue(*displayName));
    if (bio)
        record->setValue(QStringLiteral("bio"), FieldValue(*bio));
    if (website)
        record->setValue(QStringLiteral("website"), FieldValue(*website));
    record->setValue(QStringLiteral("public"), FieldValue(isPublic));
    record->setValue(QStringLiteral("submissionCount"), FieldValue(submissionCount));
    return UserProfileRecord(record);
}

// The defaults pointer is kept, not owned, and must outlive the store. Null defaults switch off
// the snapshots and an empty folder switches off the avatars, each without affecting the other.
ProfileCacheStore::ProfileCacheStore(platform::UserDefaults* defaults, QString avatarFolder)
    : m_defaults(defaults)
    , m_avatarFolder(std::move(avatarFolder))
{
}

bool ProfileCacheStore::isStorableUserId(const QString& userId)
{
    // The anchors tie the match to the whole string; a dollar sign at the end would also accept an
    // id followed by a line break.
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z0-9_-]{1,128}\\z"));
    return pattern.match(userId).hasMatch();
}

std::optional<QString> ProfileCacheStore::avatarCacheURL(const QString& userId) const
{
    if (!isStorableUserId(userId) || m_avatarFolder.isEmpty())
        return std::nullopt;
    // This runs for reads as well, so merely looking for an avatar can create the folder.
    QDir().mkpath(m_avatarFolder);
    return QDir(m_avatarFolder).filePath(userId + QStringLiteral(".jpg"));
}

std::optional<CachedProfileData> ProfileCacheStore::loadCachedProfile(const QString& userId) const
{
    if (!m_defaults || !isStorableUserId(userId))
        return std::nullopt;
    const QVariant stored = m_defaults->value(keyPrefix + userId);
    // Snapshots are saved as a QByteArray. Another type under the key is refused here, because
    // toByteArray would convert a string and hand it to the decoder.
    if (stored.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    try {
        return tovrani::JSONDecoder().decode<CachedProfileData>(stored.toByteArray());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void ProfileCacheStore::saveCachedProfile(const CachedProfileData& data, const QString& userId) const
{
    if (!m_defaults || !isStorableUserId(userId))
        return;
    QByteArray bytes;
    try {
        bytes = tovrani::JSONEncoder().encode(data);
    } catch (const std::exception&) {
        // A failed encode leaves the previous snapshot in place.
        return;
    }
    m_defaults->setValue(keyPrefix + userId, bytes);
}

std::optional<QImage> ProfileCacheStore::loadAvatar(const QString& userId) const
{
    const auto path = avatarCacheURL(userId);
    if (!path || !QFile::exists(*path))
        return std::nullopt;
    QImageReader reader(*path);
    // Applies the orientation stored in the image's metadata, which the reader ignores by default.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

void ProfileCacheStore::saveAvatar(const QImage& image, const QString& userId) const
{
    const auto path = avatarCacheURL(userId);
    if (!path || image.isNull())
        return;
    // JPEG has no alpha channel, so a picture with one is first converted to an opaque format.
    const QImage opaque = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_RGB32) : image;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    // The picture is encoded in memory first, so a failed encode never touches the avatar already
    // on disk.
    if (!buffer.open(QIODevice::WriteOnly) || !opaque.save(&buffer, "JPG", 85))
        return;
    try {
        platform::writeFileAtomically(*path, jpeg);
    } catch (const platform::FileWriteError& error) {
        // Only a cache: the avatar is fetched again next time.
        tovrani::logWarn(QStringLiteral("Profile cache: avatar not cached: ") + error.localizedDescription());
    }
}

} // namespace lumaveil
