/*
 * Gives typed access to the cloud records of a user. Each class wraps a RecordPtr, hands it to
 * CKModel and gets its accessors from one field list. The static recordType and the constructor
 * from a RecordPtr are what the templates in RecordOperations rely on to query for a type and wrap
 * the results. A profile is also tied to its user by name: profileID derives the profile's
 * identifier from the user's, and userId goes back the other way, both through namePrefix. Website
 * text is checked again whenever it is read through websiteURL.
 */
#pragma once

// The records that belong to a user: submissions and the community profile.

#include "LumaveilKit/Records/CKModel.h"

#include <QUrl>

namespace lumaveil {

// One lumaveil a user published for review (record type "Submission").
class SubmissionRecord : public CKModel {
public:
    // RecordOperations::fetchAllRecords passes this as the record type to fetch, so it has to
    // match the stored type name exactly.
    static inline const QString recordType = QStringLiteral("Submission");
    // Takes the pointer by value and moves it on, so a fetch can hand over its records without
    // another reference. The caller answers for the record's type: processAllRecords, for one,
    // builds a model of every record it receives without a type test.
    explicit SubmissionRecord(RecordPtr record) : CKModel(std::move(record)) {}

// Each row gives the value type, the reader, the writer and the quoted key. An F row ends with a
// default, an O row has none, so its reader can report that there is no value. The defaults are
// not all alike: version starts at 1, while bitrate, fileSize, width and height use 0. The rows
// are one macro joined by backslashes, so a line comment inside the list would swallow the rows
// after it.
#define LUMAVEIL_FIELDS(F, O)                                                                                                                        \
    O(Reference, author, setAuthor, "author")                                                                                                        \
    F(QString, title, setTitle, "title", QString())                                                                                                  \
    F(QString, appVersion, setAppVersion, "appVersion", QString())                                                                                   \
    F(std::int64_t, version, setVersion, "version", 1)                                                                                               \
    O(Reference, asset, setAsset, "asset")                                                                                                           \
    O(Reference, lumaveil, setLumaveil, "lumaveil")                                                                                                  \
    O(QString, categoryIdentifier, setCategoryIdentifier, "categoryIdentifier")                                                                      \
    F(std::int64_t, bitrate, setBitrate, "bitrate", 0)                                                                                               \
    F(QString, checksum, setChecksum, "checksum", QString())                                                                                         \
    F(QString, contentRating, setContentRating, "contentRating", QString())                                                                          \
    F(QString, details, setDetails, "details", QString())                                                                                            \
    F(double, duration, setDuration, "duration", 0.0)                                                                                                \
    F(std::int64_t, fileSize, setFileSize, "fileSize", 0)                                                                                            \
    F(QString, sourceChecksum, setSourceChecksum, "sourceChecksum", QString())                                                                       \
    F(QString, status, setStatus, "status", QString())                                                                                               \
    F(QStringList, tags, setTags, "tags", QStringList())                                                                                             \
    O(Reference, thumbnail, setThumbnail, "thumbnail")                                                                                               \
    O(Reference, largeThumbnail, setLargeThumbnail, "largeThumbnail")                                                                                \
    O(Reference, preview, setPreview, "preview")                                                                                                     \
    O(Reference, largePreview, setLargePreview, "largePreview")                                                                                      \
    F(QString, type, setType, "type", QString())                                                                                                     \
    F(std::int64_t, width, setWidth, "width", 0)                                                                                                     \
    F(std::int64_t, height, setHeight, "height", 0)                                                                                                  \
    F(double, thumbnailTimestamp, setThumbnailTimestamp, "thumbnailTimestamp", 0.0)                                                                  \
    O(QString, rejectionReason, setRejectionReason, "rejectionReason")                                                                               \
    O(QString, linkURL, setLinkURL, "linkURL")                                                                                                       \
    O(QString, linkTitle, setLinkTitle, "linkTitle")
    // Expands the list while it is still defined, so the #undef has to stay below this line.
    // Removing the name afterwards lets the next class define its own list under it.
    LUMAVEIL_CK_FIELDS(LUMAVEIL_FIELDS)
#undef LUMAVEIL_FIELDS
};

// The community profile of one user (record type "UserProfile"), named "profile-" + the user's record name.
class UserProfileRecord : public CKModel {
public:
    // Separate from namePrefix: this names the type of the record, the prefix is part of the
    // single record's name.
    static inline const QString recordType = QStringLiteral("UserProfile");
    // Shared by profileID, which puts it in front, and userId, which takes it off. With another
    // value, profiles already stored under the old names would no longer be found, and userId
    // would return their names whole.
    static inline const QString namePrefix = QStringLiteral("profile-");
    // Explicit, so a bare record does not turn into a profile unnoticed in a call or an
    // assignment.
    explicit UserProfileRecord(RecordPtr record) : CKModel(std::move(record)) {}

// The key "public" is a C++ keyword, so its accessors are named isPublic and setIsPublic. Its
// default is true: a profile without that value counts as public. library and favorites default to
// empty lists, while an O row such as website has to be tested for a value before use, as
// websiteURL does.
#define LUMAVEIL_FIELDS(F, O)                                                                                                                        \
    O(Reference, user, setUser, "user")                                                                                                              \
    F(ReferenceList, library, setLibrary, "library", ReferenceList())                                                                                \
    F(ReferenceList, favorites, setFavorites, "favorites", ReferenceList())                                                                          \
    O(QString, displayName, setDisplayName, "displayName")                                                                                           \
    O(CloudAsset, avatarSmall, setAvatarSmall, "avatarSmall")                                                                                        \
    O(CloudAsset, avatarLarge, setAvatarLarge, "avatarLarge")                                                                                        \
    F(bool, isPublic, setIsPublic, "public", true)                                                                                                   \
    F(std::int64_t, submissionCount, setSubmissionCount, "submissionCount", 0)                                                                       \
    O(QString, bio, setBio, "bio")                                                                                                                   \
    O(QString, website, setWebsite, "website")                                                                                                       \
    F(QStringList, interests, setInterests, "interests", QStringList())
    LUMAVEIL_CK_FIELDS(LUMAVEIL_FIELDS)
#undef LUMAVEIL_FIELDS

    // The user's record name, from the profile's own name.
    QString userId() const;
    // The stored website when it is a trimmed absolute http or https address with a host.
    std::optional<QUrl> websiteURL() const;
    // The trimmed text of an absolute http or https address with a host, or nothing.
    static std::optional<QString> validWebsite(const QString& text);
    // The profile of a user's record, in the default zone whatever the zone of `userRecordID`.
    static RecordID profileID(const RecordID& userRecordID);
    using CKModel::recordID;
    // A static overload beside the inherited accessor: without the using declaration above, this
    // name would hide the base's recordID, and a call on a profile without arguments would not
    // compile. With no argument the result is the record's own identifier, with a user's
    // identifier it is that of the user's profile.
    static RecordID recordID(const RecordID& userRecordID)
    {
        return profileID(userRecordID);
    }
};

} // namespace lumaveil
