/*
 * Copies a record's fields into a catalog entry, and flattens such an entry into a map that leaves
 * out the archived record.
 */
#include "Lumaveil/App/Detail/DetailCatalogItems.h"

#include "Platform/Cloud/RecordCoding.h"

namespace lumaveil {

LumaveilCatalogItem makeDetailCatalogItem(const LumaveilRecord& record)
{
    LumaveilCatalogItem item;
    item.lumaveilId = record.recordID().recordName;
    item.thumbnailId = record.thumbnail() ? record.thumbnail()->recordID.recordName : QString();
    item.title = record.title().value_or(QString());
    item.version = record.version();
    // previewId stays unset without a preview reference; catalogItemMap() turns that into an empty
    // string.
    if (const auto preview = record.preview())
        item.previewId = preview->recordID.recordName;
    // The underlying record is dereferenced, so it must not be null.
    item.recordData = platform::RecordCoding::archive(*record.record());
    return item;
}

QVariantMap catalogItemMap(const LumaveilCatalogItem& item)
{
    // The identifier goes out under both "id" and "lumaveilId".
    return {{QStringLiteral("id"), item.lumaveilId}, {QStringLiteral("lumaveilId"), item.lumaveilId}, {QStringLiteral("title"), item.title},
        {QStringLiteral("thumbnailId"), item.thumbnailId}, {QStringLiteral("previewId"), item.previewId.value_or(QString())},
        {QStringLiteral("version"), qint64(item.version)}};
}

} // namespace lumaveil
