#pragma once
// The rows of the object store. Each is a value read from or written to the store's one SQLite file;
// `rowID` is the store's identity of a row (absent before its first save).
#include "LumaveilKit/Records/LumaveilCatalogItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace lumaveil {

// One lumaveil of the library.
struct Lumaveil {
    std::optional<std::int64_t> rowID;
    std::optional<QString> identifier;
    std::optional<QString> recordID;
    std::optional<QString> type;
    std::optional<QString> title;
    std::optional<QString> details;
    std::optional<QString> categoryIdentifier;
    std::optional<QString> tags;
    std::optional<QString> keywords;
    std::optional<QString> contentRating;
    std::optional<QString> checksum;
    std::optional<QString> sourceChecksum;
    std::optional<QString> appVersion;
    std::int64_t version = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    double duration = 0;
    std::int64_t fileSize = 0;
    std::int64_t bitrate = 0;
    double thumbnailTimestamp = 0;
    std::optional<QString> linkTitle;
    std::optional<QString> linkURL;
    std::optional<QDateTime> insertedAt;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> modifiedAt;
    std::optional<QString> submissionID;
    std::optional<QByteArray> dominantColors;

    // A new row: an upper-case UUID identifier and the insertion date, each only when missing.
    static Lumaveil inserted();
    void awakeFromInsert();
    // The row's identifier; a missing one is replaced by a new UUID string first.
    QString id();

    bool operator==(const Lumaveil&) const = default;
};

// A new upper-case, hyphenated UUID string.
QString newUUIDString();

// The bounds of a lumaveil's numbers that a real video can have; beyond them a value is damaged.
struct PlausibleNumbers {
    static constexpr double maximumSeconds = 7 * 24 * 3600.0;
    static constexpr std::int64_t maximumPixels = 65536;
    static constexpr std::int64_t maximumFileBytes = std::int64_t(1) << 40;
    static constexpr std::int64_t maximumBitsPerSecond = std::int64_t(10) * 1000 * 1000 * 1000;
    static constexpr std::int64_t maximumVersion = std::int64_t(1) << 31;

    static bool isSeconds(double value) { return std::isfinite(value) && value >= 0 && value <= maximumSeconds; }
    static bool isPixels(std::int64_t value) { return value >= 0 && value <= maximumPixels; }
    static bool isFileBytes(std::int64_t value) { return value >= 0 && value <= maximumFileBytes; }
    static bool isBitsPerSecond(std::int64_t value) { return value >= 0 && value <= maximumBitsPerSecond; }
};

// What is wrong with the first number of `row` beyond those bounds (not a number, negative or too
// large), naming the attribute and its value; nothing when every number is plausible.
std::optional<QString> implausibleNumber(const Lumaveil& row);

// One Discover shelf of a page. Its entries are kept as the JSON `items` received from the cloud; the
// decoded view is made at most once between resets.
class ShelfSection {
public:
    std::optional<std::int64_t> rowID;
    std::optional<QString> recordID;
    std::optional<QString> identifier;
    std::optional<QDateTime> modificationDate;
    std::optional<QString> title;
    std::optional<QString> style;
    std::optional<QString> detailRoute;
    std::optional<QString> detailTitle;
    std::optional<QByteArray> items;

    // Decoded `items`; nothing when absent or undecodable (one line on standard output says why).
    const std::optional<std::vector<LumaveilCatalogItem>>& lumaveilCatalogItems() const;
    // Nothing or an empty list clears `items`.
    void setLumaveilCatalogItems(const std::optional<std::vector<LumaveilCatalogItem>>& entries);
    // The next read decodes `items` again (also what a fetch, an insert and a deletion do).
    void clearDecodedItemsCache() const;

    bool operator==(const ShelfSection& other) const;

private:
    QString nameForLog() const;
    mutable std::optional<std::vector<LumaveilCatalogItem>> m_decodedLumaveilCatalogItems;
    mutable bool m_hasAttemptedDecode = false;
};

struct CatalogPage {
    std::optional<std::int64_t> rowID;
    std::optional<QString> recordID;
    std::optional<QString> identifier;
    std::optional<QString> title;
    std::optional<QString> symbol;
    std::optional<QString> matchingInterests;
    std::optional<QDateTime> modificationDate;
    // In the page's order.
    std::vector<ShelfSection> sections;

    bool operator==(const CatalogPage&) const = default;
};

struct Catalog {
    std::optional<std::int64_t> rowID;
    std::optional<QString> recordID;
    std::optional<QString> identifier;
    std::optional<QDateTime> modificationDate;
    // In catalog order.
    std::vector<CatalogPage> pages;

    bool operator==(const Catalog&) const = default;
};

} // namespace lumaveil
