/*
 * Binds the catalog's record types to typed accessors over the wrapped record. Each record class
 * supplies a recordType and a constructor from a RecordPtr, which is what makeModel needs to
 * create one, and a field list that the CKModel macros expand into accessors. Structure is
 * expressed by lists of references from catalog to pages and from page to sections, and these
 * classes do not load the referenced records. Shelf items and period statistics are stored as
 * bytes instead and need the decoding methods declared here.
 */
#pragma once

// The records the catalog is made of, besides the lumaveil record itself.

#include "LumaveilKit/Records/CKModel.h"
#include "LumaveilKit/Records/LumaveilCatalogItem.h"
#include "LumaveilKit/Records/LumaveilStats.h"

#include "TovraniFoundation/Error.h"

#include <map>

namespace lumaveil {

// One media file: a video or a preview clip.
class AssetRecord : public CKModel {
public:
    // Used by makeModel as the type of a new record. The constructor does not compare it with the
    // type of the record it is given, so wrapping the right kind of record is up to the caller.
    static inline const QString recordType = QStringLiteral("Asset");
    explicit AssetRecord(RecordPtr record) : CKModel(std::move(record)) {}
// Declared optional, so a record without its file reads as nullopt and callers have to handle that
// case.
#define LUMAVEIL_FIELDS(F, O) O(CloudAsset, resource, setResource, "resource")
    // Generates the accessors and propertyKeys from the list above. The list macro is undefined
    // right afterwards so that the next class can reuse its name.
    LUMAVEIL_CK_FIELDS(LUMAVEIL_FIELDS)
#undef LUMAVEIL_FIELDS
};

// One image: a thumbnail or a large thumbnail.
class ThumbnailRecord : public CKModel {
public:
    static inline const QString recordType = QStringLiteral("Thumbnail");
    explicit ThumbnailRecord(RecordPtr record) : CKModel(std::move(record)) {}
// Like the media file above, the image has no default and may be absent; setting nullopt removes
// it from the record.
#define LUMAVEIL_FIELDS(F, O) O(CloudAsset, image, setImage, "image")
    LUMAVEIL_CK_FIELDS(LUMAVEIL_FIELDS)
#undef LUMAVEIL_FIELDS
};

// Describes one resolution by its minimum width and height, with texts for name, symbol and
// identifier. The class only stores the limits; it does not compare a size with them.
class ResolutionRecord : public CKModel {
public:
    static inline const QString recordType = QStringLiteral("Resolution");
    explicit ResolutionRecord(RecordPtr record) : CKModel(std::move(record)) {}
// An unset number reads as 0 and an unset text as empty, so a blank record cannot be told from one
// that stores those values through these getters.
#define LUMAVEIL_FIELDS(F, O)                                                                                                                        \
    F(QString, name, setName, "name", QString())                                                                                                     \
    F(QString, symbol, setSymbol, "symbol", QString())                                                                                               \
    F(QString, identifier, setIdentifier, "identifier", QString())                                                                                   \
    F(std::int64_t, minWidth, setMinWidth, "minWidth", 0)                                                                                            \
    F(std::int64_t, minHeight, setMinHeight, "minHeight", 0)                                                                                         \
    F(std::int64_t, displayOrder, setDisplayOrder, "displayOrder", 0)
    LUMAVEIL_CK_FIELDS(LUMAVEIL_FIELDS)
#undef LUMAVEIL_FIELDS
};

// The root of the structure: it refers to its pages by reference, in the order of the stored list.
class CatalogRecord : public CKModel {
public:
    static inline const QString recordType = QStringLiteral("Catalog");
    explicit CatalogRecord(RecordPtr record) : CKModel(std::move(record)) {}
// One element of "pages" that is not a reference makes the whole list read as empty, since the
// list conversion is all or nothing.
#define LUMAVEIL_FIELDS(F, O)                                                                                                                        \
    F(ReferenceList, pages, setPages, "pages", ReferenceList())                                                                                      \
    F(QString, identifier, setIdentifier, "identifier", QString())
    LUMAVEIL_CK_FIELDS(LUMAVEIL_FIELDS)
#undef LUMAVEIL_FIELDS
};

// One page of the catalog, holding references to its sections and the texts that describe it.
class CatalogPageRecord : public CKModel {
public:
    static inline const QString recordType = QStringLiteral("CatalogPage");
    explicit CatalogPageRecord(RecordPtr record) : CKModel(std::move(record)) {}
// localizedTitleKey is kept beside title, and neither getter falls back to the other; choosing
// between them is left to the caller. matchingInterests reads as empty if any stored element is
// not a text.
#define LUMAVEIL_FIELDS(F, O)                                                                                                                        \
    F(QString, identifier, setIdentifier, "identifier", QString())                                                                                   \
    F(ReferenceList, sections, setSections, "sections", ReferenceList())                                                                             \
    F(QString, title, setTitle, "title", QString())                                                                                                  \
    F(QString, symbol, setSymbol, "symbol", QString())                                                                                               \
    F(QString, localizedTitleKey, setLocalizedTitleKey, "localizedTitleKey", QString())                                                              \
    F(QStringList, matchingInterests, setMatchingInterests, "matchingInterests", QStringList())
    LUMAVEIL_CK_FIELDS(LUMAVEIL_FIELDS)
#undef LUMAVEIL_FIELDS
};

// A section can carry its contents in two forms: JSON bytes under "items" and references under
// "lumaveils". Setting one does not update the other.
class ShelfSectionRecord : public CKModel {
public:
    static inline const QString recordType = QStringLiteral("ShelfSection");
    explicit ShelfSectionRecord(RecordPtr record) : CKModel(std::move(record)) {}
// detailRoute and detailTitle are optional, so an absent value differs from an empty text. For
// identifier, title and style the two look the same, because their default is the empty text.
#define LUMAVEIL_FIELDS(F, O)                                                                                                                        \
    F(QString, identifier, setIdentifier, "identifier", QString())                                                                                   \
    F(QString, title, setTitle, "title", QString())                                                                                                  \
    F(QString, style, setStyle, "style", QString())                                                                                                  \
    O(QString, detailRoute, setDetailRoute, "detailRoute")                                                                                           \
    O(QString, detailTitle, setDetailTitle, "detailTitle")                                                                                           \
    O(QByteArray, items, setItems, "items")                                                                                                          \
    F(ReferenceList, lumaveils, setLumaveils, "lumaveils", ReferenceList())
    LUMAVEIL_CK_FIELDS(LUMAVEIL_FIELDS)
#undef LUMAVEIL_FIELDS

    // The catalog entries coded in "items"; empty without them; throws the JSON error for other bytes.
    std::vector<LumaveilCatalogItem> decodedLumaveilItems() const;
};

// Plain descriptive texts for one category; it holds no references to its members.
class CategoryRecord : public CKModel {
public:
    static inline const QString recordType = QStringLiteral("Category");
    explicit CategoryRecord(RecordPtr record) : CKModel(std::move(record)) {}
#define LUMAVEIL_FIELDS(F, O)                                                                                                                        \
    F(QString, name, setName, "name", QString())                                                                                                     \
    F(QString, symbol, setSymbol, "symbol", QString())                                                                                               \
    F(QString, identifier, setIdentifier, "identifier", QString())
    LUMAVEIL_CK_FIELDS(LUMAVEIL_FIELDS)
#undef LUMAVEIL_FIELDS
};

// A titled list that refers to its entries instead of embedding them.
class CuratedListRecord : public CKModel {
public:
    static inline const QString recordType = QStringLiteral("CuratedList");
    explicit CuratedListRecord(RecordPtr record) : CKModel(std::move(record)) {}
// Order and duplicates in "lumaveils" come back exactly as stored; nothing here sorts or filters
// them.
#define LUMAVEIL_FIELDS(F, O)                                                                                                                        \
    F(QString, identifier, setIdentifier, "identifier", QString())                                                                                   \
    F(QString, title, setTitle, "title", QString())                                                                                                  \
    F(ReferenceList, lumaveils, setLumaveils, "lumaveils", ReferenceList())
    LUMAVEIL_CK_FIELDS(LUMAVEIL_FIELDS)
#undef LUMAVEIL_FIELDS
};

// Ties one keyword to a list of tokens and a count. The three values are independent fields, so
// changing the tokens does not adjust the count.
class SearchIndexRecord : public CKModel {
public:
    static inline const QString recordType = QStringLiteral("SearchIndex");
    explicit SearchIndexRecord(RecordPtr record) : CKModel(std::move(record)) {}
// The count follows the integer conversion: a stored 3.0 reads as 3, while 3.5 does not convert
// and reads as the default 0.
#define LUMAVEIL_FIELDS(F, O)                                                                                                                        \
    F(QString, keyword, setKeyword, "keyword", QString())                                                                                            \
    F(QStringList, tokens, setTokens, "tokens", QStringList())                                                                                       \
    F(std::int64_t, count, setCount, "count", 0)
    LUMAVEIL_CK_FIELDS(LUMAVEIL_FIELDS)
#undef LUMAVEIL_FIELDS
};

// Holds a single ordered list of references.
class TrendingHistoryRecord : public CKModel {
public:
    static inline const QString recordType = QStringLiteral("TrendingHistory");
    explicit TrendingHistoryRecord(RecordPtr record) : CKModel(std::move(record)) {}
// To add an entry, use modify with lumaveilsField(): it reads the list, or an empty one if none is
// stored, and writes the changed list back as a whole.
#define LUMAVEIL_FIELDS(F, O) F(ReferenceList, lumaveils, setLumaveils, "lumaveils", ReferenceList())
    LUMAVEIL_CK_FIELDS(LUMAVEIL_FIELDS)
#undef LUMAVEIL_FIELDS
};

// The error of the statistics compression steps; it carries no message of its own.
class CompressionError : public tovrani::Error {
public:
    // Tells the two directions apart, but not the cause: a damaged stream, a truncated one and one
    // that exceeds the size limit all arrive as decompressionFailed.
    enum class Case { compressionFailed, decompressionFailed };
    // Explicit, so a bare Case is not silently turned into an error object. The case also selects
    // the message passed to the base class.
    explicit CompressionError(Case c);
    Case errorCase() const { return m_case; }
    // A fixed name for the type; use errorCase to distinguish the two failures.
    QString typeName() const override { return QStringLiteral("CompressionError"); }

private:
    // Set once in the constructor; the class offers no way to change it.
    Case m_case;
};

// The per-lumaveil statistics of one period, as raw-DEFLATE-compressed JSON under "data".
class PeriodStatsRecord : public CKModel {
public:
    static inline const QString recordType = QStringLiteral("PeriodStats");
    // The largest statistics text a record may expand to; a stream that inflates further is refused.
    static constexpr qsizetype maxDecompressedBytes = 64 * 1024 * 1024;

    explicit PeriodStatsRecord(RecordPtr record) : CKModel(std::move(record)) {}
// The accessor pair moves the compressed bytes as they are. Use encodeStats and decodeStats for
// the contents: bytes passed straight to setData are stored without compression or any check.
#define LUMAVEIL_FIELDS(F, O) O(QByteArray, data, setData, "data")
    LUMAVEIL_CK_FIELDS(LUMAVEIL_FIELDS)
#undef LUMAVEIL_FIELDS

    // Empty without usable "data"; throws CompressionError or the JSON decoder's error.
    std::map<QString, LumaveilStats> decodeStats() const;
    // Stores the stats compressed under "data"; on any error the record keeps its previous value.
    void encodeStats(const std::map<QString, LumaveilStats>& stats);
    // The record name without its leading "period-".
    QString periodIdentifier() const;

    // Needs no record, since it works only on its argument. Empty input throws CompressionError,
    // because an empty result could not be told from a failure.
    static QByteArray compress(const QByteArray& input);
    // Undoes compress for non-empty input that fits the limit. The format has no checksum, so
    // altered bytes that still form a valid stream pass here and are noticed at the earliest by
    // the JSON steps in decodeStats. A caller may set a smaller limit; decodeStats uses the
    // default.
    static QByteArray decompress(const QByteArray& input, qsizetype maxOutputBytes = maxDecompressedBytes);
};

} // namespace lumaveil
