/*
 * Copies fields one by one from cloud records and editor drafts into plain row values. The two
 * update functions change a row the caller passes in and leave unmentioned fields as they were,
 * while the make functions start from an empty value that has no rowID. Nested lists, such as a
 * catalog's pages or a page's sections, stay empty here and are for the caller to fill.
 */
#include "Lumaveil/Store/RecordMapping.h"

namespace lumaveil {

// Overwrites what the cloud knows and keeps what only the row holds: rowID, insertedAt, keywords,
// contentRating and dominantColors survive a refresh.
void updateLumaveil(Lumaveil& row, const LumaveilRecord& record)
{
    const QString name = record.recordID().recordName;
    row.recordID = name;
    row.identifier = name;
    row.appVersion = record.appVersion();
    row.version = record.version();
    row.categoryIdentifier = record.categoryIdentifier();
    row.bitrate = record.bitrate();
    row.checksum = record.checksum();
    row.details = record.details();
    row.duration = record.duration();
    row.fileSize = record.fileSize();
    row.sourceChecksum = record.sourceChecksum();
    // The row keeps tags as one string: "sea" and "night" become "sea,night". A record without
    // tags gives an empty string, not an absent value.
    row.tags = record.tags().join(QLatin1Char(','));
    row.title = record.title();
    row.type = record.type();
    row.width = record.width();
    row.height = record.height();
    row.thumbnailTimestamp = record.thumbnailTimestamp();
    row.linkURL = record.linkURL();
    row.linkTitle = record.linkTitle();
    row.createdAt = record.creationDate();
    row.modifiedAt = record.modificationDate();
    // The row stores just the record name of the reference. The reset matters when an existing row
    // is refreshed, as an old submission would otherwise stay attached.
    if (const auto submission = record.submission())
        row.submissionID = submission->recordID.recordName;
    else
        row.submissionID.reset();
}

// Leaves recordID, version and the cloud dates alone, since a draft carries none of them.
void updateLumaveil(Lumaveil& row, const LumaveilDraft& draft, const AnyAsset& asset, const LumaveilDraft::Thumbnail& thumbnail)
{
    if (draft.category)
        row.categoryIdentifier = rawValue(*draft.category);
    else
        row.categoryIdentifier.reset();
    row.identifier = draft.identifier;
    row.title = draft.title;
    row.details = draft.details;
    row.tags = draft.tags;
    row.linkTitle = draft.linkTitle;
    row.linkURL = draft.linkURL;
    // Media facts come from the asset, not the draft. For another kind of asset the type, size and
    // duration fields keep their previous values.
    if (const auto video = asset.getAsset<VideoAsset>()) {
        row.bitrate = video->info().bitrate;
        row.width = video->info().width;
        row.height = video->info().height;
        row.duration = video->info().duration;
        row.fileSize = video->info().fileSize;
        row.sourceChecksum = video->sourceChecksum();
        row.type = QStringLiteral("video");
    }
    row.checksum = asset.checksum();
    row.thumbnailTimestamp = thumbnail.timestamp;
    row.appVersion = QStringLiteral("3");
}

Catalog makeCatalog(const CatalogRecord& record)
{
    Catalog catalog;
    catalog.recordID = record.recordID().recordName;
    catalog.identifier = record.identifier();
    catalog.modificationDate = record.modificationDate();
    return catalog;
}

CatalogPage makeCatalogPage(const CatalogPageRecord& record)
{
    CatalogPage page;
    page.recordID = record.recordID().recordName;
    page.identifier = record.identifier();
    // Unlike a lumaveil's tags, an empty list leaves matchingInterests absent.
    const QStringList interests = record.matchingInterests();
    if (!interests.isEmpty())
        page.matchingInterests = interests.join(QLatin1Char(','));
    page.title = record.title();
    page.symbol = record.symbol();
    page.modificationDate = record.modificationDate();
    return page;
}

ShelfSection makeShelfSection(const ShelfSectionRecord& record)
{
    ShelfSection section;
    section.recordID = record.recordID().recordName;
    section.identifier = record.identifier();
    section.title = record.title();
    section.modificationDate = record.modificationDate();
    section.style = record.style();
    // The JSON bytes are taken over undecoded; the section parses them on the first call of
    // lumaveilCatalogItems.
    section.items = record.items();
    section.detailRoute = record.detailRoute();
    section.detailTitle = record.detailTitle();
    return section;
}

} // namespace lumaveil
