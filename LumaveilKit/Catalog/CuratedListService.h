#pragma once
// Named lists of catalog lumaveils ("CuratedList" records): read, create, edit, delete. The service's
// errors pass on unchanged. Main thread only.
#include "LumaveilKit/Cloud/CloudKitManager.h"
#include "LumaveilKit/Records/CatalogStructureRecords.h"
#include "TovraniFoundation/Concurrency/Task.h"
#include <optional>
#include <vector>

namespace lumaveil {

class CuratedListService {
public:
    // Reading stops after this many responses.
    static constexpr int maximumFollowedResponses = 50;

    explicit CuratedListService(CloudKitManager& manager = CloudKitManager::shared()) : m_manager(manager) {}

    // Most recently modified first; every response is followed (up to the bound).
    tovrani::Task<std::vector<CuratedListRecord>> fetchCuratedLists();
    tovrani::Task<std::optional<CuratedListRecord>> fetchCuratedList(QString identifier);
    tovrani::Task<CuratedListRecord> createCuratedList(QString identifier, QString title);
    tovrani::Task<> updateTitle(CuratedListRecord list, QString title);
    tovrani::Task<> addLumaveil(QString recordName, CuratedListRecord list);
    tovrani::Task<> removeLumaveil(QString recordName, CuratedListRecord list);
    static bool contains(const QString& recordName, const CuratedListRecord& list);
    tovrani::Task<> deleteCuratedList(CuratedListRecord list);

private:
    CloudKitManager& m_manager;
};

} // namespace lumaveil
