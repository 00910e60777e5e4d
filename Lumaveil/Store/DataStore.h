#pragma once
// The main application's object store: one SQLite file holding the library's lumaveils and the cached
// Discover catalog. One connection, used on the main thread; every write is one transaction, committed
// at once, and announced with changed() afterwards.
#include "Lumaveil/Store/StoreEntities.h"

#include "TovraniFoundation/Error.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace SQLite {
class Database;
class Exception;
} // namespace SQLite

namespace lumaveil {

// The store could not be opened; the text is the one logged, `reason` and `storePath` what the user is told.
class DataStoreError : public tovrani::Error {
public:
    enum class Reason { other, notADatabase, damaged, newerVersion, readOnly, cannotOpen };
    explicit DataStoreError(QString description, Reason reason = Reason::other, QString storePath = {})
        : Error(std::move(description))
        , m_reason(reason)
        , m_storePath(std::move(storePath))
    {
    }
    QString typeName() const override { return QStringLiteral("DataStoreError"); }
    Reason reason() const { return m_reason; }
    // The store file; empty when the failure came before there was one.
    const QString& storePath() const { return m_storePath; }

private:
    Reason m_reason = Reason::other;
    QString m_storePath;
};

class DataStore : public QObject {
    Q_OBJECT
public:
    enum class Entity { lumaveil, catalog };

    struct StorageOption {
        enum class Kind { custom, user, transient };
        Kind kind = Kind::user;
        QString url; // the root folder, for custom
        static StorageOption custom(QString folder) { return {Kind::custom, std::move(folder)}; }
        static StorageOption user() { return {Kind::user, {}}; }
        // In memory, under a private temporary root that is removed with the store.
        static StorageOption transient() { return {Kind::transient, {}}; }
    };

    // Opens (and when new, creates) the store. Throws DataStoreError with "Unable to initialize
    // DataStore: …" when the root cannot be made, or "Error loading catalog container: …" after logging
    // the load-failure report when the file cannot be used: not a database, damaged anywhere (checked
    // at open), of a newer schema, or read-only. An existing file is checked before anything is
    // written to it, so a refused store is left as it was.
    DataStore(StorageOption storage, const QString& name, QObject* parent = nullptr);
    ~DataStore() override;

    const QString& rootUrl() const { return m_rootUrl; }
    // The store file; ":memory:" for transient storage.
    const QString& storeUrl() const { return m_storeUrl; }
    SQLite::Database& database() { return *m_database; }

    // Runs `work` in one transaction (nested calls join the outer one); anything it throws rolls
    // everything back and passes on. Changes are announced after the commit.
    void transaction(const std::function<void()>& work);

    // ---- Lumaveil
    // The first row with that identifier, compared without case (exactly that form first).
    std::optional<Lumaveil> lumaveil(const QString& identifier) const;
    std::vector<Lumaveil> lumaveils(const QString& recordID) const;
    // Every row, by insertedAt.
    std::vector<Lumaveil> allLumaveils() const;
    int lumaveilCount() const;
    // Rows of a current format (appVersion present and not "", "1" or "2"), without `excludedIdentifier`.
    int modernLumaveilCount(const QString& excludedIdentifier) const;
    // Validates and writes the row: a missing identifier gets a new UUID string, a missing insertedAt
    // now; a row without rowID is upserted by identifier (an existing row keeps its insertedAt). A row
    // with a number no video can have (implausibleNumber) is refused with DataStoreError naming it.
    void saveLumaveil(Lumaveil& row);
    void deleteLumaveil(const Lumaveil& row);

    // ---- Catalog
    // The stored catalogs whose recordID is in the list, each with its pages and sections.
    std::vector<Catalog> catalogs(const QStringList& recordIDs) const;
    // Inserts the whole tree, filling the row ids.
    void insertCatalog(Catalog& catalog);
    // Deletes the catalog with its pages and with every section no other page lists.
    void deleteCatalog(const Catalog& catalog);

    // Rows of one table ("lumaveils", "catalogs", "catalog_pages", "catalog_sections").
    int rowCount(const QString& table) const;

    // The load-failure report's lines, joined by line feeds.
    static QString persistentStoreLoadFailureReport(const QString& storePath, const QString& errorBlock);
    static QString sqliteErrorBlock(const SQLite::Exception& error, const QString& storePath, const QString& indent = {});

Q_SIGNALS:
    void changed(lumaveil::DataStore::Entity entity);

private:
    void checkSchemaVersion();
    void migrate();
    void markChanged(Entity entity);

    std::unique_ptr<QTemporaryDir> m_transientRoot;
    QString m_rootUrl;
    QString m_storeUrl;
    std::unique_ptr<SQLite::Database> m_database;
    int m_transactionDepth = 0;
    bool m_lumaveilsChanged = false;
    bool m_catalogsChanged = false;
};

} // namespace lumaveil
