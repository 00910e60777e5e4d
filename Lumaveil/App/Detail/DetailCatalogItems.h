#pragma once
// Catalog entries built field by field from a lumaveil record, for the detail page and its related
// section.
#include "LumaveilKit/Records/LumaveilCatalogItem.h"
#include "LumaveilKit/Records/LumaveilRecord.h"

#include <QVariantMap>

namespace lumaveil {

// lumaveilId = the record name, thumbnailId = the thumbnail reference's record name ("" without one),
// title ("" without one), version, previewId = the preview reference's record name, recordData = the
// archived record.
LumaveilCatalogItem makeDetailCatalogItem(const LumaveilRecord& record);

// {lumaveilId, title, thumbnailId, previewId} for QML.
QVariantMap catalogItemMap(const LumaveilCatalogItem& item);

} // namespace lumaveil
