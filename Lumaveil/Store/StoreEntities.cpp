/*
 * Gives the row values their behaviour: default identifiers and dates, a range check of a
 * lumaveil's numbers, and the JSON form of a shelf's entries. A shelf holds its entries twice, as
 * the bytes in `items` and as a decoded cache guarded by a flag. The setter updates both together,
 * but code that assigns `items` directly after a read must call clearDecodedItemsCache, or later
 * reads return the old entries.
 */
#include "Lumaveil/Store/StoreEntities.h"

#include <QUuid>

#include <nlohmann/json.hpp>

#include <cstdio>

namespace lumaveil {

QString newUUIDString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QString> implausibleNumber(const Lumaveil& row)
{
    auto text = [](auto value) { return QStringLiteral("%1").arg(value); };
    // Array order decides which fault is reported, because the loop returns at the first one. With
    // duration -1 and width 70000 the answer is "duration (-1)". Zero passes every check, so a row
    // with default numbers is plausible.
    const std::pair<const char*, std::optional<QString>> checks[] = {
        {"duration", PlausibleNumbers::isSeconds(row.duration) ? std::nullopt : std::optional(text(row.duration))},
        {"thumbnailTimestamp", PlausibleNumbers::isSeconds(row.thumbnailTimestamp) ? std::nullopt : std::optional(text(row.thumbnailTimestamp))},
        {"width", PlausibleNumbers::isPixels(row.width) ? std::nullopt : std::optional(text(row.width))},
        {"height", PlausibleNumbers::isPixels(row.height) ? std::nullopt : std::optional(text(row.height))},
        {"fileSize", PlausibleNumbers::isFileBytes(row.fileSize) ? std::nullopt : std::optional(text(row.fileSize))},
        {"bitrate", PlausibleNumbers::isBitsPerSecond(row.bitrate) ? std::nullopt : std::optional(text(row.bitrate))},
        {"version", row.version >= 0 && row.version <= PlausibleNumbers::maximumVersion ? std::nullopt : std::optional(text(row.version))},
    };
    for (const auto& [attribute, value] : checks) {
        if (value)
            return QStringLiteral("%1 (%2)").arg(QLatin1String(attribute), *value);
    }
    return std::nullopt;
}

Lumaveil Lumaveil::inserted()
{
    Lumaveil row;
    row.awakeFromInsert();
    return row;
}

void Lumaveil::awakeFromInsert()
{
    if (!identifier)
        identifier = newUUIDString();
    if (!insertedAt)
        insertedAt = QDateTime::currentDateTimeUtc();
}

// Not const, because a generated identifier is stored in this value, so repeated calls on it
// agree. Another copy of the row that also lacks one would get a different UUID.
QString Lumaveil::id()
{
    if (!identifier)
        identifier = newUUIDString();
    return *identifier;
}

QString ShelfSection::nameForLog() const
{
    return identifier.value_or(QStringLiteral("Unknown ID"));
}

// The returned reference is to the cache itself, so a later set or clear changes what it shows.
const std::optional<std::vector<LumaveilCatalogItem>>& ShelfSection::lumaveilCatalogItems() const
{
    if (m_hasAttemptedDecode)
        return m_decodedLumaveilCatalogItems;
    // Set before parsing so that failure is remembered too: malformed `items` are parsed and
    // logged once, not at every read.
    m_hasAttemptedDecode = true;
    m_decodedLumaveilCatalogItems.reset();
    if (!items)
        return m_decodedLumaveilCatalogItems;
    try {
        const auto json = nlohmann::ordered_json::parse(items->constData(), items->constData() + items->size());
        m_decodedLumaveilCatalogItems = json.get<std::vector<LumaveilCatalogItem>>();
    } catch (const std::exception& error) {
        std::printf("Error decoding lumaveilCatalogItems for ShelfSection %s: %s\n", qPrintable(nameForLog()), error.what());
        std::fflush(stdout);
        m_decodedLumaveilCatalogItems.reset();
    }
    return m_decodedLumaveilCatalogItems;
}

void ShelfSection::setLumaveilCatalogItems(const std::optional<std::vector<LumaveilCatalogItem>>& entries)
{
    m_hasAttemptedDecode = true;
    // An empty list is not kept apart from nothing: after setting one, a read returns nullopt, not
    // an empty vector.
    if (!entries || entries->empty()) {
        items.reset();
        m_decodedLumaveilCatalogItems.reset();
        return;
    }
    try {
        const nlohmann::ordered_json json = *entries;
        const std::string text = json.dump();
        items = QByteArray(text.data(), qsizetype(text.size()));
        // Caching the entries just encoded spares the next read a parse.
        m_decodedLumaveilCatalogItems = entries;
    } catch (const std::exception& error) {
        std::printf("Error encoding lumaveilCatalogItems for ShelfSection %s: %s\n", qPrintable(nameForLog()), error.what());
        std::fflush(stdout);
        // When encoding throws, for instance on text that is not valid UTF-8, the previous entries
        // are dropped as well, keeping bytes and cache in step.
        items.reset();
        m_decodedLumaveilCatalogItems.reset();
    }
}

void ShelfSection::clearDecodedItemsCache() const
{
    m_decodedLumaveilCatalogItems.reset();
    m_hasAttemptedDecode = false;
}

// Compares the stored fields and leaves out the cache, so reading a section's entries does not
// make it unequal to its unread copy.
bool ShelfSection::operator==(const ShelfSection& other) const
{
    return rowID == other.rowID && recordID == other.recordID && identifier == other.identifier && modificationDate == other.modificationDate
           && title == other.title && style == other.style && detailRoute == other.detailRoute && detailTitle == other.detailTitle
           && items == other.items;
}

} // namespace lumaveil
