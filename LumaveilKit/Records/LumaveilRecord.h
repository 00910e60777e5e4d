/*
 * Gives a catalog record typed accessors and a few values derived from its dimensions. The fields
 * are kept in one macro list, which is expanded inside the class and then undefined, so adding a
 * field means adding one line there. The derived methods read through these accessors and store
 * nothing, so they follow each change of width, height or aspect ratio. Numeric fields that fall
 * back to 0 work together with them: a missing width or height reads as 0, which the size
 * calculations treat as unknown.
 */
#pragma once

#include "LumaveilKit/Records/CKModel.h"
#include "LumaveilKit/Records/CatalogVocabularies.h"

namespace lumaveil {

// One lumaveil of the community catalog (record type "Lumaveil").
class LumaveilRecord : public CKModel {
public:
    // Inline makes this one object for the whole program although it is defined in a header. It is
    // set up at run time, so initializers of static objects in other source files should not rely
    // on it.
    static inline const QString recordType = QStringLiteral("Lumaveil");
    // The pointer is moved on to CKModel. Being explicit, the constructor keeps a bare RecordPtr
    // from turning into a LumaveilRecord unnoticed.
    explicit LumaveilRecord(RecordPtr record) : CKModel(std::move(record)) {}

// F lists type, reader, setter, key and the fallback value; O lists the first four and has no
// fallback, so a missing value stays distinguishable. That is why aspectRatio is an O field:
// formatCategory must know whether a ratio is stored. Note that version falls back to 1, not 0.
// The key is separate from the reader's name, so renaming a reader must leave the key text alone
// or existing records are no longer matched. Each line but the last needs its backslash, a line
// comment inside would swallow the entries after it, and a type containing a comma would split
// into two arguments.
#define LUMAVEIL_RECORD_FIELDS(F, O)                                                                                                                 \
    F(QString, appVersion, setAppVersion, "appVersion", QString())                                                                                   \
    F(std::int64_t, version, setVersion, "version", 1)                                                                                               \
    O(Reference, asset, setAsset, "asset")                                                                                                           \
    O(Reference, author, setAuthor, "author")                                                                                                        \
    F(std::int64_t, bitrate, setBitrate, "bitrate", 0)                                                                                               \
    O(QString, categoryIdentifier, setCategoryIdentifier, "categoryIdentifier")                                                                      \
    F(QString, checksum, setChecksum, "checksum", QString())                                                                                         \
    F(QString, contentRating, setContentRating, "contentRating", QString())                                                                          \
    F(QString, details, setDetails, "details", QString())                                                                                            \
    F(double, duration, setDuration, "duration", 0.0)                                                                                                \
    F(std::int64_t, fileSize, setFileSize, "fileSize", 0)                                                                                            \
    F(std::int64_t, height, setHeight, "height", 0)                                                                                                  \
    F(QString, sourceChecksum, setSourceChecksum, "sourceChecksum", QString())                                                                       \
    F(QStringList, tags, setTags, "tags", QStringList())                                                                                             \
    O(Reference, thumbnail, setThumbnail, "thumbnail")                                                                                               \
    O(Reference, largeThumbnail, setLargeThumbnail, "largeThumbnail")                                                                                \
    O(Reference, preview, setPreview, "preview")                                                                                                     \
    O(Reference, largePreview, setLargePreview, "largePreview")                                                                                      \
    O(QString, title, setTitle, "title")                                                                                                             \
    F(QString, type, setType, "type", QString())                                                                                                     \
    F(std::int64_t, width, setWidth, "width", 0)                                                                                                     \
    F(double, thumbnailTimestamp, setThumbnailTimestamp, "thumbnailTimestamp", 0.0)                                                                  \
    O(Reference, submission, setSubmission, "submission")                                                                                            \
    F(QStringList, colors, setColors, "colors", QStringList())                                                                                       \
    F(QStringList, keywords, setKeywords, "keywords", QStringList())                                                                                 \
    O(QString, linkURL, setLinkURL, "linkURL")                                                                                                       \
    O(QString, linkTitle, setLinkTitle, "linkTitle")                                                                                                 \
    F(std::int64_t, popularityScore, setPopularityScore, "popularityScore", 0)                                                                       \
    O(QString, resolutionTier, setResolutionTier, "resolutionTier")                                                                                  \
    O(double, aspectRatio, setAspectRatio, "aspectRatio")                                                                                            \
    O(QString, motionLevel, setMotionLevel, "motionLevel")                                                                                           \
    O(std::int64_t, qualityScore, setQualityScore, "qualityScore")

    // The list is passed by name, which lets LUMAVEIL_CK_FIELDS supply its own F and O. It must be
    // expanded before the #undef that follows; macros ignore namespaces, so without the #undef the
    // name would reach each file that includes this header.
    LUMAVEIL_CK_FIELDS(LUMAVEIL_RECORD_FIELDS)
#undef LUMAVEIL_RECORD_FIELDS

    // Derived from width and height on every read; the stored tier is not consulted.
    std::optional<LumaveilResolution> resolutionCategory() const;
    // From the stored aspect ratio when there is one, else from width and height.
    std::optional<LumaveilFormat> formatCategory() const;
    // Computed from width and height even when a ratio is stored, and empty when either is below
    // 1.
    std::optional<double> calculatedAspectRatio() const;
    // The tier's short name, "Unknown" without dimensions, else "<width>×<height>".
    QString resolutionDisplayName() const;
};

} // namespace lumaveil
