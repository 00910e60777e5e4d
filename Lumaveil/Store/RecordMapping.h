#pragma once
// The fixed translations between cloud records, the editor's draft and the store's rows. None writes
// the store; the caller saves.
#include "Lumaveil/Store/StoreEntities.h"

#include "LumaveilKit/Records/CatalogStructureRecords.h"
#include "LumaveilKit/Records/LumaveilDraft.h"
#include "LumaveilKit/Records/LumaveilRecord.h"

namespace lumaveil {

// Cloud record to row: recordID and identifier are the record name.
void updateLumaveil(Lumaveil& row, const LumaveilRecord& record);
// Editor draft to a new row (appVersion "3").
void updateLumaveil(Lumaveil& row, const LumaveilDraft& draft, const AnyAsset& asset, const LumaveilDraft::Thumbnail& thumbnail);

Catalog makeCatalog(const CatalogRecord& record);
CatalogPage makeCatalogPage(const CatalogPageRecord& record);
ShelfSection makeShelfSection(const ShelfSectionRecord& record);

} // namespace lumaveil
