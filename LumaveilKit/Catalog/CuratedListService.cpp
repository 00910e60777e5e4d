/*
 * Reads and edits curated lists, each stored as one record that holds its title and its references
 * to lumaveils. The editing methods change the list object first and then send its record through
 * saveList, which brings the stored change tag back into that object for the next edit. No list is
 * cached here, so membership checks see the list as the caller holds it, not as the store has it.
 */
#include "LumaveilKit/Catalog/CuratedListService.h"

#include "LumaveilKit/Cloud/CloudKitError.h"
#include "LumaveilKit/Cloud/CloudKitRequestPolicy.h"
#include "LumaveilKit/Records/RecordOperations.h"

#include <QUuid>

#include <cstdio>

namespace lumaveil {

namespace {

const QString modificationDateKey = QStringLiteral("modificationDate");
const QString identifierKey = QStringLiteral("identifier");

// Saves the list's record and takes the stored system fields (change tag) into it, so the next edit of
// the same list object is not refused as a conflict.
tovrani::Task<> saveList(platform::CloudDatabase& database, CuratedListRecord list)
{
    auto record = list.record();
    auto saved = co_await database.save(std::move(record));
    // Without a returned record the list keeps its old system fields.
    if (saved)
        list.record()->setSystemFields(saved->systemFields());
}

} // namespace

tovrani::Task<std::vector<CuratedListRecord>> CuratedListService::fetchCuratedLists()
{
    auto database = m_manager.databasePointer();
    // The false asks for descending order, which puts the latest change first.
    std::vector<platform::SortDescriptor> sorts(1, platform::SortDescriptor{modificationDateKey, false});
    platform::Query query(CuratedListRecord::recordType, platform::Predicate::truePredicate(), std::move(sorts));
    const int limit = RecordOperations::cappedPageLimit(std::nullopt);
    std::vector<CuratedListRecord> lists;
    std::optional<platform::QueryCursor> cursor;
    // The bound ends the loop even if the store keeps returning cursors. On reaching it, the lists
    // read so far are returned without an error.
    for (int response = 0; response < maximumFollowedResponses; ++response) {
        platform::QueryResult result;
        if (cursor)
            result = co_await CloudKitRequests::records(*database, *cursor, std::nullopt, limit, CloudKitRequestPolicy::standard);
        else
            result = co_await CloudKitRequests::records(*database, query, std::nullopt, std::nullopt, limit, CloudKitRequestPolicy::standard);
        for (const auto& [id, match] : result.matchResults) {
            if (match.error) {
                std::printf("Error fetching record: %s\n", qPrintable(describeError(match.error)));
                continue;
            }
            lists.emplace_back(match.record);
        }
        if (!result.cursor)
            break;
        cursor = result.cursor;
    }
    co_return lists;
}

// Matches the identifier field, not the record name. Nothing here keeps identifiers unique, so
// among duplicates the one the query returns first is taken.
tovrani::Task<std::optional<CuratedListRecord>> CuratedListService::fetchCuratedList(QString identifier)
{
    auto database = m_manager.databasePointer();
    platform::Query query(CuratedListRecord::recordType, platform::Predicate::equal(identifierKey, identifier));
    auto records = co_await RecordOperations::queryRecords(*database, std::move(query), 1);
    if (records.empty())
        co_return std::nullopt;
    co_return CuratedListRecord(records.front());
}

tovrani::Task<CuratedListRecord> CuratedListService::createCuratedList(QString identifier, QString title)
{
    auto record =
        platform::makeRecord(CuratedListRecord::recordType, platform::RecordID(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()));
    // The wrapper works on this same record, so the setters below fill in what is saved.
    CuratedListRecord list(record);
    list.setIdentifier(identifier);
    list.setTitle(title);
    list.setLumaveils({});
    // The result wraps the record the save returned, not the local one, so it carries the stored
    // system fields.
    co_return CuratedListRecord(co_await m_manager.databasePointer()->save(record));
}

tovrani::Task<> CuratedListService::updateTitle(CuratedListRecord list, QString title)
{
    list.setTitle(title);
    // saveList takes the database by reference; this local keeps it alive until the save has
    // finished.
    const auto database = m_manager.databasePointer();
    co_await saveList(*database, list);
}

tovrani::Task<> CuratedListService::addLumaveil(QString recordName, CuratedListRecord list)
{
    // A name already in the list ends the call before any request, which keeps entries unique and
    // leaves the record untouched.
    if (contains(recordName, list))
        co_return;
    auto references = list.lumaveils();
    references.push_back(platform::Reference{platform::RecordID(recordName)});
    list.setLumaveils(references);
    const auto database = m_manager.databasePointer();
    co_await saveList(*database, list);
}

tovrani::Task<> CuratedListService::removeLumaveil(QString recordName, CuratedListRecord list)
{
    auto references = list.lumaveils();
    // Removes every reference with this name, and the save follows even when none matched.
    std::erase_if(references, [&](const platform::Reference& r) { return r.recordID.recordName == recordName; });
    list.setLumaveils(references);
    const auto database = m_manager.databasePointer();
    co_await saveList(*database, list);
}

bool CuratedListService::contains(const QString& recordName, const CuratedListRecord& list)
{
    for (const auto& reference : list.lumaveils()) {
        if (reference.recordID.recordName == recordName)
            return true;
    }
    return false;
}

// Sends only the list's own record ID, so edits not yet saved make no difference.
tovrani::Task<> CuratedListService::deleteCuratedList(CuratedListRecord list)
{
    const auto database = m_manager.databasePointer();
    auto id = list.recordID();
    co_await database->deleteRecord(std::move(id));
}

} // namespace lumaveil
