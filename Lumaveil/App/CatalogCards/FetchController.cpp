/*
 * Loads every row an entity fetch starts from, in ascending objectID order, and writes the
 * controller's diagnostics lines to standard output.
 */
#include "Lumaveil/App/CatalogCards/FetchController.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace lumaveil {

std::vector<Lumaveil> FetchEntity<Lumaveil>::fetchAll(const DataStore& store)
{
    std::vector<Lumaveil> rows = store.allLumaveils();
    std::stable_sort(rows.begin(), rows.end(), [](const Lumaveil& a, const Lumaveil& b) { return objectID(a) < objectID(b); });
    return rows;
}

std::vector<Catalog> FetchEntity<Catalog>::fetchAll(const DataStore& store)
{
    // Catalogs take two steps: the distinct non-null recordIDs, then the rows for that list.
    QStringList recordIDs;
    auto& database = const_cast<DataStore&>(store).database();
    SQLite::Statement statement(database, "SELECT DISTINCT recordID FROM catalogs WHERE recordID IS NOT NULL ORDER BY id");
    while (statement.executeStep())
        recordIDs.append(QString::fromStdString(statement.getColumn(0).getString()));
    std::vector<Catalog> rows = store.catalogs(recordIDs);
    // Sorting here makes the result independent of the order catalogs() returns; a row without a
    // rowID counts as 0.
    std::stable_sort(rows.begin(), rows.end(), [](const Catalog& a, const Catalog& b) { return objectID(a) < objectID(b); });
    return rows;
}

void writeFetchDiagnostic(const QString& line)
{
    const QByteArray text = line.toUtf8() + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

} // namespace lumaveil
