/*
 * Keeps the local copy of the remote catalog current and serves its media, downloads, keyword
 * suggestions and sign-in alert. A synchronization compares modification dates, fetches the
 * catalog record, then its pages, then their sections, checks that the tree is complete, and swaps
 * it for the stored one in a single transaction before publishing it in the catalog property. A
 * download records a profile intent, installs the files, then leaves profile sync and cache copies
 * to background tasks. Work that suspends may outlive the manager, so those tasks rely on a
 * QPointer, the shared lifetime token or copies of their data.
 */
#include "Lumaveil/Store/CatalogManager.h"

#include "Lumaveil/Store/FileInstall.h"
#include "Lumaveil/Store/RecordMapping.h"

#include "LumaveilKit/Cloud/CloudKitError.h"
#include "LumaveilKit/Cloud/CloudKitRequestPolicy.h"
#include "Platform/Cloud/CloudError.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/FileURL.h"
#include "TovraniFoundation/SimpleError.h"
#include "TovraniFoundation/Concurrency/OffMain.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>

#include <set>

namespace lumaveil {

namespace {

// The QPointer clears itself when the manager is destroyed, so shared() returns null then instead
// of a dangling pointer. A later manager replaces an earlier one here.
QPointer<CatalogManager>& sharedInstance()
{
    static QPointer<CatalogManager> instance;
    return instance;
}

QString dateText(const std::optional<QDateTime>& date)
{
    return date ? date->toString(Qt::ISODate) : QStringLiteral("None");
}

// Formats names for the log: a and b give ["a", "b"], and an empty list gives [].
QString listForm(const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names)
        quoted << QLatin1Char('"') + name + QLatin1Char('"');
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString errorText(std::exception_ptr error)
{
    return describeError(error);
}

// Recognises a record that does not exist, whether the error arrives as a plain CloudError or
// wrapped in a CloudKitError. The pointer must hold an exception, since rethrowing a null one is
// undefined. An error of another type counts as a real failure.
bool isUnknownItem(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const platform::CloudError& cloud) {
        return cloud.code() == platform::CloudError::Code::unknownItem;
    } catch (const CloudKitError& kit) {
        if (kit.errorCase() == CloudKitError::Case::recordNotFound)
            return true;
        return kit.cloudError() && kit.cloudError()->code() == platform::CloudError::Code::unknownItem;
    } catch (...) {
        return false;
    }
}

// Upper bound on record IDs per request, used by fetchRecordsByID.
constexpr int batchSize = 100;

// The bytes of a record's asset under `field`. A free coroutine, so its frame owns its arguments.
tovrani::Task<QByteArray> loadMediaAsset(std::shared_ptr<platform::CloudDatabase> database, QString id, QString field)
{
    auto fetching = CloudKitRequests::record(*database, platform::RecordID(id), CloudKitRequestPolicy::asset());
    const auto record = co_await std::move(fetching);
    // A missing field and a field of another type both end as a null asset, and so as the same
    // error.
    const platform::FieldValue* value = record->value(field);
    const platform::CloudAsset* asset = value ? value->get<platform::CloudAsset>() : nullptr;
    if (!asset || asset->fileURL.isEmpty())
        throw tovrani::SimpleError(QStringLiteral("No ") + field + QStringLiteral(" asset found in CloudKit record"));
    // The path is copied out so that the worker closure does not depend on the record.
    const QString file = asset->fileURL;
    auto reading = tovrani::offMain([file]() {
        QFile delivered(file);
        if (!delivered.open(QIODevice::ReadOnly))
            throw tovrani::FileError(QStringLiteral("Could not read \"%1\": %2").arg(file, delivered.errorString()));
        QByteArray bytes = delivered.readAll();
        delivered.close();
        // The delivered copy is ours; the cache writes its own file.
        QFile::remove(file);
        return bytes;
    });
    co_return co_await std::move(reading);
}

} // namespace

// ---- CatalogSyncError

CatalogSyncError::CatalogSyncError(Case errorCase, QString description, QStringList names)
    : tovrani::Error(std::move(description))
    , m_case(errorCase)
    , m_names(std::move(names))
{
}

// The factories below keep the names as data beside the joined text, so a caller can use them
// without parsing the message.
CatalogSyncError CatalogSyncError::missingPageRecords(const QStringList& names)
{
    return CatalogSyncError(Case::missingPageRecords, QStringLiteral("Missing page records: ") + names.join(QStringLiteral(", ")), names);
}

CatalogSyncError CatalogSyncError::missingSectionRecords(const QStringList& names)
{
    return CatalogSyncError(Case::missingSectionRecords, QStringLiteral("Missing section records: ") + names.join(QStringLiteral(", ")), names);
}

CatalogSyncError CatalogSyncError::missingPageRecord(const QString& name)
{
    return CatalogSyncError(Case::missingPageRecord, QStringLiteral("Missing page record: ") + name, {name});
}

CatalogSyncError CatalogSyncError::missingSectionRecord(const QString& name)
{
    return CatalogSyncError(Case::missingSectionRecord, QStringLiteral("Missing section record: ") + name, {name});
}

// For the cases that carry no record names. The name-carrying cases fall to default and get no
// description here, so they are to be built through the factories above.
CatalogSyncError::CatalogSyncError(Case plainCase) : m_case(plainCase)
{
    switch (plainCase) {
    case Case::catalogNotFound: setDescription(QStringLiteral("Catalog record not found")); break;
    case Case::catalogHasNoPages: setDescription(QStringLiteral("Catalog record has no pages")); break;
    case Case::emptyPagesAfterBuild: setDescription(QStringLiteral("Catalog has no pages after building structure")); break;
    case Case::noChangesDetected: setDescription(QStringLiteral("No changes detected in Core Data context")); break;
    case Case::failedToCreateCatalog: setDescription(QStringLiteral("Failed to create catalog after save")); break;
    default: break;
    }
}

// ---- CatalogManager

const QStringList& CatalogManager::localCatalogRecordNames()
{
    // The order is a priority: fetchLocalCatalogs ranks by position in this list. The list also
    // decides which stored catalogs a synchronization replaces.
    static const QStringList names{activeCatalogRecordName, QStringLiteral("main")};
    return names;
}

CatalogManager::CatalogManager(Library& library, DownloadProfileServices& profileManager, LibraryIntentOutbox& profileSyncOutbox, QObject* parent)
    : CatalogManager(library, profileManager, profileSyncOutbox, Services(), parent)
{
}

CatalogManager::CatalogManager(
    Library& library, ProfileManager& profileManager, ProfileSyncOutbox& profileSyncOutbox, Services services, QObject* parent)
    : CatalogManager(library, std::make_unique<ProfileManagerDownloadServices>(profileManager),
        std::make_unique<ProfileSyncOutboxIntents>(profileSyncOutbox), std::move(services), parent)
{
}

// Takes ownership of the two adapters. The target constructor binds references to the objects, and
// moving the unique_ptrs afterwards does not move the objects, so those references stay good.
CatalogManager::CatalogManager(Library& library, std::unique_ptr<DownloadProfileServices> profileManager,
    std::unique_ptr<LibraryIntentOutbox> profileSyncOutbox, Services services, QObject* parent)
    : CatalogManager(library, *profileManager, *profileSyncOutbox, std::move(services), parent)
{
    m_ownedProfileManager = std::move(profileManager);
    m_ownedProfileSyncOutbox = std::move(profileSyncOutbox);
}

// The constructor the others end in. Members are initialised in the order the class declares them,
// so m_services has to precede m_cloud and m_clock, which read it, and m_cloud has to precede
// m_catalogService. The services argument is already moved from by then, hence the reads through
// m_services.
CatalogManager::CatalogManager(
    Library& library, DownloadProfileServices& profileManager, LibraryIntentOutbox& profileSyncOutbox, Services services, QObject* parent)
    : QObject(parent)
    , m_library(library)
    , m_profileManager(profileManager)
    , m_profileSyncOutbox(profileSyncOutbox)
    , m_services(std::move(services))
    , m_cloud(m_services.cloud ? *m_services.cloud : CloudKitManager::shared())
    , m_clock(m_services.clock ? *m_services.clock : tovrani::Clock::system())
    , m_cacheUrl(library.dataStore().rootUrl() + QStringLiteral("/Catalog"))
    , m_catalogService(m_cloud)
{
    // The closure captures the service, not the manager, so the profile context is looked up
    // afresh when the download manager asks. The service must outlive the download manager.
    DownloadProfileServices* profile = &m_profileManager;
    m_downloadManager = std::make_unique<DownloadManager>([profile] { return profile->downloadProfileContext(); }, m_cloud);
    // Without the cache directory the manager is still built; the failure is logged and goes no
    // further.
    try {
        tovrani::FileURL::createDirectoryIfNeeded(tovrani::FileURL::fromPath(m_cacheUrl));
    } catch (const tovrani::Error& error) {
        tovrani::logError(QStringLiteral("Failed to create catalog cache directory: ") + error.localizedDescription());
    }
    // Registered before the initial load is spawned, so code reached from that load finds this
    // manager through shared().
    sharedInstance() = this;
    if (m_services.startsInitialLoad)
        tovrani::spawn(initialLoad(), QStringLiteral("Initial catalog load"));
}

CatalogManager::~CatalogManager()
{
    // Ends the waits between profile recovery attempts and signals the media fetches that were
    // given this token.
    m_lifetime.cancel();
}

CatalogManager* CatalogManager::shared()
{
    // Null before the first manager exists and after the registered one is gone.
    return sharedInstance().data();
}

tovrani::Task<> CatalogManager::initialLoad()
{
    // The load suspends several times, and the manager may be destroyed meanwhile, so self is
    // tested before members are used again below.
    QPointer<CatalogManager> self(this);
    if (m_services.prepareStore) {
        // Pages that ask for a synchronization meanwhile wait for this load's.
        isSyncingCatalog = true;
        try {
            auto preparing = m_services.prepareStore();
            co_await std::move(preparing);
        } catch (...) {
            // A store that could not be prepared does not end the load; it goes on with whatever
            // the store can deliver.
            tovrani::logError(QStringLiteral("The record store could not be prepared: ") + errorText(std::current_exception()));
        }
        if (!self)
            co_return;
        // Must be reset before the calls below, because synchronizeCatalog returns at once while
        // the flag is set and the initial load would then fetch nothing.
        isSyncingCatalog = false;
    }
    // The stored catalog is published before any network request, so there is something to show
    // while the synchronization runs.
    catalog = fetchLocalCatalog(false);
    std::exception_ptr failure;
    // Both facts are taken now, because the synchronization may replace the catalog and the error
    // branch below must describe the state at the start.
    const bool found = catalog.value().has_value();
    const bool hasPages = found && !catalog.value()->pages.empty();
    try {
        if (found && !hasPages) {
            tovrani::logWarn(QStringLiteral("Local catalog exists but has no pages. This indicates an incomplete sync. Will force resync."));
            // A stored catalog without pages is an incomplete one, so the date comparison is
            // bypassed.
            auto sync = synchronizeCatalog(true);
            co_await std::move(sync);
        } else if (found) {
            tovrani::logInfo(QStringLiteral("Local catalog loaded on init with %1 pages.").arg(catalog.value()->pages.size()));
            auto sync = synchronizeCatalog(false);
            co_await std::move(sync);
        } else {
            tovrani::logInfo(QStringLiteral("No local catalog found on init. Will attempt sync if needed by UI or other logic."));
            // With nothing stored there is no local date, so this unforced call still goes on to
            // the full fetch.
            auto sync = synchronizeCatalog(false);
            co_await std::move(sync);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed synchronization is logged here and not passed on, as this runs as a background
    // task.
    if (!failure || !self)
        co_return;
    if (found && !hasPages) {
        tovrani::logError(QStringLiteral("Failed to force sync empty catalog during initialization: ") + errorText(failure));
    } else {
        tovrani::logError(QStringLiteral("Failed to synchronize catalog during initialization: ") + errorText(failure));
        if (!found)
            tovrani::logWarn(QStringLiteral("No catalog available after failed sync. App will have limited functionality."));
    }
}

tovrani::Task<> CatalogManager::synchronizeCatalog(bool force)
{
    // One synchronization runs at a time. A second caller returns normally without waiting for the
    // first, so its return does not mean the catalog is current.
    if (isSyncingCatalog.value()) {
        tovrani::logInfo(QStringLiteral("Catalog synchronization already in progress."));
        co_return;
    }
    isSyncingCatalog = true;
    // Clears the error of the previous run, so that observers do not see it beside a new attempt.
    catalogSyncError = nullptr;
    std::exception_ptr failure;
    try {
        auto sync = performCatalogSynchronization(force);
        co_await std::move(sync);
    } catch (...) {
        failure = std::current_exception();
    }
    // The flag has to be reset on this path as well as on success, or later calls would stop at
    // the guard above. The error is published for observers and also rethrown to the caller.
    if (failure) {
        catalogSyncError = failure;
        isSyncingCatalog = false;
        std::rethrow_exception(failure);
    }
    isSyncingCatalog = false;
}

tovrani::Task<> CatalogManager::performCatalogSynchronization(bool force)
{
    tovrani::logInfo(QStringLiteral("Starting catalog synchronization..."));
    // Works from the stored catalog, not the published one. The date stays empty when there is no
    // catalog or it has none, and an empty date can never satisfy the skip test below.
    const auto local = fetchLocalCatalog(false);
    const std::optional<QDateTime> localDate = local ? local->modificationDate : std::nullopt;
    std::optional<QDateTime> remoteDate;
    try {
        auto header = m_catalogService.fetchCatalog(activeCatalogRecordName);
        const auto record = co_await std::move(header);
        if (record)
            remoteDate = record->modificationDate();
    } catch (...) {
        const auto failure = std::current_exception();
        // A missing remote record leaves remoteDate empty, so the full fetch still runs and
        // reports its own error. Other failures, such as a lost connection, end the
        // synchronization here with the stored catalog untouched.
        if (isUnknownItem(failure)) {
            tovrani::logWarn(QStringLiteral("No active remote catalog record found during header fetch."));
        } else {
            tovrani::logError(QStringLiteral("Error fetching remote catalog: ") + errorText(failure) + QStringLiteral(". Catalog sync aborted."));
            std::rethrow_exception(failure);
        }
    }
    if (force) {
        // The dates are not compared, so equal ones do not prevent the fetch.
        tovrani::logInfo(QStringLiteral("Forced catalog sync requested. Proceeding with full fetch."));
    } else if (localDate && remoteDate && *localDate == *remoteDate && local && !local->pages.empty()) {
        tovrani::logInfo(QStringLiteral("Local catalog is current and has pages. Skipping sync. (Local: %1, Remote: %2).")
                             .arg(dateText(localDate), dateText(remoteDate)));
        // The published catalog is set only when there is none, which spares observers a change
        // when nothing is new.
        if (!catalog.value())
            catalog = local;
        co_return;
    }
    tovrani::logInfo(QStringLiteral("Proceeding to full catalog fetch and replace. (Local date: %1, Remote date: %2)")
                         .arg(dateText(localDate), dateText(remoteDate)));
    // Optional because the fetch result is assigned inside the try and used after it.
    std::optional<FetchedCatalogData> data;
    try {
        auto fetching = fetchAllCloudKitData();
        data = co_await std::move(fetching);
    } catch (...) {
        tovrani::logError(QStringLiteral("Failed during CloudKit data fetching phase: ") + errorText(std::current_exception()));
        throw;
    }
    try {
        // The fetched data is moved into the coroutine's own parameter, so it lives as long as the
        // update does.
        auto updating = updateCoreDataCatalog(std::move(*data));
        co_await std::move(updating);
    } catch (...) {
        tovrani::logError(QStringLiteral("Failed during Core Data update phase: ") + errorText(std::current_exception()));
        throw;
    }
    tovrani::logInfo(QStringLiteral("Catalog synchronization completed successfully."));
}

// Fetches records in batches and returns those that exist. Names of absent ones are appended to
// missing, which must not be null and must live until the task has finished, since it is written
// after suspensions. Callers pass IDs without duplicates; a repeated absent ID could be listed
// twice.
tovrani::Task<std::map<platform::RecordID, platform::RecordPtr>> CatalogManager::fetchRecordsByID(
    std::vector<platform::RecordID> ids, QStringList* missing)
{
    std::map<platform::RecordID, platform::RecordPtr> found;
    auto database = m_cloud.databasePointer();
    // For 250 IDs the ranges are 0 to 100, 100 to 200 and 200 to 250, the upper bound excluded. An
    // empty list makes no request.
    for (size_t start = 0; start < ids.size(); start += batchSize) {
        std::vector<platform::RecordID> batch(
            ids.begin() + std::ptrdiff_t(start), ids.begin() + std::ptrdiff_t(std::min(ids.size(), start + batchSize)));
        auto fetching = CloudKitRequests::records(*database, batch, std::nullopt, CloudKitRequestPolicy::metadata());
        const auto results = co_await std::move(fetching);
        for (const auto& id : batch) {
            const auto it = results.find(id);
            // An ID with no result, or with a success that holds no record, is treated as absent
            // and not as an error.
            if (it == results.end() || (it->second.isSuccess() && !it->second.record)) {
                missing->append(id.recordName);
                continue;
            }
            if (!it->second.isSuccess()) {
                if (isUnknownItem(it->second.error)) {
                    missing->append(id.recordName);
                    continue;
                }
                // A failure other than an unknown item abandons the remaining batches, as a
                // partial answer could be taken for missing records.
                throw CloudKitError::from(it->second.error);
            }
            found.emplace(id, it->second.record);
        }
    }
    co_return found;
}

tovrani::Task<CatalogManager::FetchedCatalogData> CatalogManager::fetchAllCloudKitData()
{
    tovrani::logInfo(QStringLiteral("Fetching active CatalogRecord..."));
    std::optional<CatalogRecord> record;
    try {
        // The whole record is fetched again, because the earlier date check kept nothing but its
        // modification date.
        auto fetching = m_catalogService.fetchCatalog(activeCatalogRecordName);
        record = co_await std::move(fetching);
        if (!record) {
            tovrani::logError(QStringLiteral("Failed to fetch active Catalog record ") + activeCatalogRecordName);
            throw CatalogSyncError(CatalogSyncError::Case::catalogNotFound);
        }
    } catch (...) {
        tovrani::logError(QStringLiteral("Failed to fetch active Catalog record: ") + errorText(std::current_exception()));
        throw;
    }
    const auto pageReferences = record->pages();
    // Stops before any page request. A catalog without pages would otherwise replace a stored one
    // that has some.
    if (pageReferences.empty()) {
        tovrani::logError(QStringLiteral("Fetched catalog record has no pages. This indicates the catalog hasn't been built yet."));
        throw CatalogSyncError(CatalogSyncError::Case::catalogHasNoPages);
    }

    // Pages are fetched by the catalog's own references, in batches, like the sections.
    tovrani::logInfo(QStringLiteral("Fetching CatalogPageRecords..."));
    std::vector<platform::RecordID> pageIDs;
    // Drops repeated references but keeps first-seen order, so references A, B, A request A and B.
    for (const auto& reference : pageReferences) {
        if (std::find(pageIDs.begin(), pageIDs.end(), reference.recordID) == pageIDs.end())
            pageIDs.push_back(reference.recordID);
    }
    QStringList missingPages;
    auto fetchingPages = fetchRecordsByID(pageIDs, &missingPages);
    const auto pageRecords = co_await std::move(fetchingPages);
    FetchedCatalogData data{*record, {}, {}};
    // Records of another type are kept out of data.pages; the loop over the references below finds
    // them by their absence.
    for (const auto& [id, page] : pageRecords) {
        if (page->recordType() == CatalogPageRecord::recordType)
            data.pages.insert_or_assign(id, CatalogPageRecord(page));
    }
    tovrani::logInfo(QStringLiteral("Fetched %1 CatalogPageRecords.").arg(data.pages.size()));
    // An absent page fails the whole synchronization, unlike a reference to a record of the wrong
    // type, which is merely dropped below.
    if (!missingPages.isEmpty()) {
        tovrani::logError(QStringLiteral("Failed to fetch all expected page records. Missing: ") + listForm(missingPages));
        throw CatalogSyncError::missingPageRecords(missingPages);
    }
    // A reference to a record that is not a page is left out; the other pages make the catalog.
    ReferenceList pages;
    // Walks the references and not the map, so the catalog's page order is kept; the map is sorted
    // by record ID.
    for (const auto& reference : pageReferences) {
        if (data.pages.contains(reference.recordID)) {
            pages.push_back(reference);
            continue;
        }
        const auto other = pageRecords.find(reference.recordID);
        tovrani::logWarn(QStringLiteral("The catalog's page reference %1 is a %2 record, not a page; it is left out")
                             .arg(reference.recordID.recordName, other == pageRecords.end() ? QString() : other->second->recordType()));
    }
    // The references must match data.pages from here on, since the lookups with at() below throw
    // for an unknown page. If no reference is left, no sections are requested and
    // validateFetchedDataCompleteness later throws catalogHasNoPages.
    if (pages.size() != pageReferences.size())
        data.catalog.setPages(pages);
    const auto& pageList = data.catalog.pages();

    // A section used by several pages is requested once.
    std::vector<platform::RecordID> sectionIDs;
    for (const auto& reference : pageList) {
        for (const auto& section : data.pages.at(reference.recordID).sections()) {
            if (std::find(sectionIDs.begin(), sectionIDs.end(), section.recordID) == sectionIDs.end())
                sectionIDs.push_back(section.recordID);
        }
    }
    tovrani::logInfo(QStringLiteral("Fetching %1 unique Section records...").arg(sectionIDs.size()));
    QStringList missingSections;
    auto fetchingSections = fetchRecordsByID(sectionIDs, &missingSections);
    const auto sectionRecords = co_await std::move(fetchingSections);
    for (const auto& [id, section] : sectionRecords) {
        if (section->recordType() == ShelfSectionRecord::recordType)
            data.sections.insert_or_assign(id, ShelfSectionRecord(section));
    }
    tovrani::logInfo(QStringLiteral("Fetched %1 ShelfSectionRecords.").arg(data.sections.size()));
    // The sizes differ both when a section is absent and when it has another record type. Either
    // one fails the synchronization; wrong types are not skipped as they are for pages.
    if (data.sections.size() != sectionIDs.size()) {
        // Rebuilt from the IDs because fetchRecordsByID reports absent records, not those of the
        // wrong type.
        QStringList missing;
        for (const auto& id : sectionIDs) {
            if (!data.sections.contains(id))
                missing << id.recordName;
        }
        tovrani::logError(QStringLiteral("Failed to fetch all expected section records. Missing: ") + listForm(missing));
        throw CatalogSyncError::missingSectionRecords(missing);
    }
    co_return data;
}

// Checks that each reference in the catalog and its pages has its record, and throws with the full
// list of names otherwise. Runs before the store is touched.
void CatalogManager::validateFetchedDataCompleteness(const FetchedCatalogData& data)
{
    const auto references = data.catalog.pages();
    if (references.empty())
        throw CatalogSyncError(CatalogSyncError::Case::catalogHasNoPages);
    QStringList missingPages;
    for (const auto& reference : references) {
        if (!data.pages.contains(reference.recordID) && !missingPages.contains(reference.recordID.recordName))
            missingPages << reference.recordID.recordName;
    }
    // Must come before the section loop, which looks pages up with at() and relies on each one
    // being present. A page without sections passes.
    if (!missingPages.isEmpty())
        throw CatalogSyncError::missingPageRecords(missingPages);
    QStringList missingSections;
    for (const auto& reference : references) {
        for (const auto& section : data.pages.at(reference.recordID).sections()) {
            if (!data.sections.contains(section.recordID) && !missingSections.contains(section.recordID.recordName))
                missingSections << section.recordID.recordName;
        }
    }
    if (!missingSections.isEmpty())
        throw CatalogSyncError::missingSectionRecords(missingSections);
    tovrani::logInfo(QStringLiteral("Data validation passed: %1 pages, %2 sections").arg(data.pages.size()).arg(data.sections.size()));
}

// Joins the fetched maps into a tree in reference order, which becomes the stored order of pages
// and sections. A missing record throws with its single name; updateCoreDataCatalog validates
// first, so callers usually see the complete list instead.
CatalogManager::CatalogStructure CatalogManager::buildCatalogStructure(const FetchedCatalogData& data)
{
    CatalogStructure structure;
    for (const auto& reference : data.catalog.pages()) {
        const auto page = data.pages.find(reference.recordID);
        if (page == data.pages.end())
            throw CatalogSyncError::missingPageRecord(reference.recordID.recordName);
        CatalogStructure::PageStructure entry{page->second, {}};
        for (const auto& sectionReference : page->second.sections()) {
            const auto section = data.sections.find(sectionReference.recordID);
            if (section == data.sections.end())
                throw CatalogSyncError::missingSectionRecord(sectionReference.recordID.recordName);
            // A copy goes into each page that refers to the section, so a section shared by two
            // pages is stored as two rows.
            entry.sectionRecords.push_back(section->second);
        }
        structure.pages.push_back(std::move(entry));
    }
    return structure;
}

tovrani::Task<> CatalogManager::updateCoreDataCatalog(FetchedCatalogData data)
{
    // Validation and building come first, so incomplete data throws while the stored catalogs are
    // still as they were.
    validateFetchedDataCompleteness(data);
    const CatalogStructure structure = buildCatalogStructure(data);
    // Read before the insertion on purpose. The new catalog can carry the same record name as an
    // old one, so a later read would include it and the loop below would delete it too.
    const auto old = fetchLocalCatalogs(localCatalogRecordNames());
    Catalog built = makeCatalog(data.catalog);
    for (const auto& page : structure.pages) {
        CatalogPage row = makeCatalogPage(page.pageRecord);
        for (const auto& section : page.sectionRecords)
            row.sections.push_back(makeShelfSection(section));
        built.pages.push_back(std::move(row));
    }
    if (built.pages.empty())
        throw CatalogSyncError(CatalogSyncError::Case::emptyPagesAfterBuild);
    // One transaction: the new tree, the deletion of the old ones and the commit, or nothing at all.
    m_library.dataStore().transaction([&] {
        m_library.dataStore().insertCatalog(built);
        if (!old.empty()) {
            tovrani::logInfo(QStringLiteral("Deleting existing local catalogs after building new complete structure..."));
            // Here catalog is the loop's own variable and hides the member of that name.
            for (const auto& catalog : old)
                m_library.dataStore().deleteCatalog(catalog);
        }
        tovrani::logInfo(QStringLiteral("Saving complete new catalog to Core Data..."));
    });
    tovrani::logInfo(QStringLiteral("New catalog saved successfully with %1 pages.").arg(built.pages.size()));
    // Read back from the store, so what is published is the stored form. Since this follows the
    // transaction, a failed save leaves the previously published catalog in place.
    auto stored = fetchLocalCatalog(false);
    if (!stored)
        throw CatalogSyncError(CatalogSyncError::Case::failedToCreateCatalog);
    catalog = stored;
    tovrani::logInfo(QStringLiteral("Catalog sync completed successfully. Catalog now has %1 pages.").arg(stored->pages.size()));
    co_return;
}

// Returns the stored catalogs with the given names, best match first. A store error is logged and
// gives an empty list, which callers cannot tell from having no catalog.
std::vector<Catalog> CatalogManager::fetchLocalCatalogs(const QStringList& recordNames) const
{
    try {
        auto catalogs = m_library.dataStore().catalogs(recordNames);
        const QStringList& priority = localCatalogRecordNames();
        auto rank = [&](const Catalog& c) {
            // The active name ranks 0 and the second local name 1. A catalog with no record ID or
            // another name ranks after both, at the size of the list.
            const qsizetype index = c.recordID ? priority.indexOf(*c.recordID) : -1;
            return index < 0 ? priority.size() : index;
        };
        // The stable sort keeps the store's order among catalogs of equal rank.
        std::stable_sort(catalogs.begin(), catalogs.end(), [&](const Catalog& a, const Catalog& b) { return rank(a) < rank(b); });
        return catalogs;
    } catch (const std::exception& error) {
        tovrani::logError(QStringLiteral("Error fetching local catalog: ") + QString::fromUtf8(error.what()));
        return {};
    }
}

std::optional<Catalog> CatalogManager::fetchLocalCatalog(bool createIfMissing) const
{
    // Only the active name is looked up, so a catalog stored under the other local name is never
    // returned here, though a synchronization still replaces it.
    auto catalogs = fetchLocalCatalogs({activeCatalogRecordName});
    if (catalogs.empty()) {
        // The parameter decides whether the absence is logged; the result is the same either way.
        if (createIfMissing)
            tovrani::logInfo(QStringLiteral("No local catalog found for active ID ") + activeCatalogRecordName);
        return std::nullopt;
    }
    return std::move(catalogs.front());
}

// ---- media

std::optional<QString> CatalogManager::thumbnailURL(const QString& id) const
{
    // For sample content the ID is itself the file path. The empty-prefix test is needed because
    // each string contains the empty string, which would send ordinary IDs down this branch.
    if (!m_services.sampleContentPrefix.isEmpty() && id.contains(m_services.sampleContentPrefix))
        return CatalogMediaCache::isUsableFile(id) ? std::optional<QString>(id) : std::nullopt;
    // Checked first because the ID becomes part of a file name, and an unsuitable one should give
    // no result instead of an exception from building the path.
    if (!Library::isValidIdentifier(id))
        return std::nullopt;
    // Tried in this order, so a HEIC file wins over a PNG or JPEG of the same ID.
    for (const QString& extension : {QStringLiteral(".heic"), QStringLiteral(".png"), QStringLiteral(".jpg")}) {
        const QString path = Library::filePath(m_cacheUrl, id, extension);
        if (CatalogMediaCache::isUsableFile(path))
            return path;
    }
    return std::nullopt;
}

std::optional<QString> CatalogManager::previewURL(const QString& id) const
{
    if (!Library::isValidIdentifier(id))
        return std::nullopt;
    // The small preview is preferred, with the large one standing in when it is not there.
    for (const QString& suffix : {QStringLiteral("-preview.mov"), QStringLiteral("-preview-large.mov")}) {
        const QString path = Library::filePath(m_cacheUrl, id, suffix);
        if (CatalogMediaCache::isUsableFile(path))
            return path;
    }
    return std::nullopt;
}

tovrani::Task<std::optional<QString>> CatalogManager::fetchCatalogMedia(QString id, QString suffix, QString field, QString extension)
{
    // Neither an empty ID nor the placeholder names a record, so no request is made.
    if (id.isEmpty() || id == QLatin1String("placeholder"))
        co_return std::nullopt;
    std::optional<QString> result;
    try {
        // Built inside the try, so an exception from an invalid ID ends as no file plus a warning.
        // With ID abc, suffix -large and extension heic the primary name is abc-large.heic.
        const QString primary = Library::filePath(m_cacheUrl, id, suffix + QLatin1Char('.') + extension);
        QStringList alternatives;
        // Files that may serve instead of the primary one. An image also accepts .png and .jpg
        // with the same suffix; another field falls back to the large preview.
        if (field == QLatin1String("image")) {
            alternatives << Library::filePath(m_cacheUrl, id, suffix + QStringLiteral(".png"))
                         << Library::filePath(m_cacheUrl, id, suffix + QStringLiteral(".jpg"));
        } else {
            alternatives << Library::filePath(m_cacheUrl, id, QStringLiteral("-preview-large.mov"));
        }
        auto database = m_cloud.databasePointer();
        // The loader captures the database pointer and copies of the strings, not the manager, so
        // it stays valid for as long as the cache holds it.
        CatalogMediaCache::Loader load = [database, id, field](tovrani::CancellationToken) { return loadMediaAsset(database, id, field); };
        auto fetching = m_mediaCache.file(primary, alternatives, std::move(load), m_lifetime);
        result = co_await std::move(fetching);
    } catch (const tovrani::CancellationError&) {
        co_return std::nullopt;
    } catch (...) {
        const auto failure = std::current_exception();
        // Cancellation can also arrive as a cloud error. It is an expected end, so it is not
        // logged; other failures are, and the caller gets no file in both cases.
        if (CloudKitError::from(failure).isCancelled())
            co_return std::nullopt;
        tovrani::logWarn(QStringLiteral("Failed to fetch catalog media ") + id + QStringLiteral(": ") + errorText(failure));
        co_return std::nullopt;
    }
    co_return result;
}

tovrani::Task<std::optional<QUrl>> CatalogManager::mediaFile(PreviewRecordID recordID, QString suffix, QString field, QString fileExtension)
{
    auto fetching = fetchCatalogMedia(recordID.recordName, suffix, field, fileExtension);
    const auto path = co_await std::move(fetching);
    // No file means no URL; failures have already been logged by fetchCatalogMedia.
    if (!path)
        co_return std::nullopt;
    co_return QUrl::fromLocalFile(*path);
}

// ---- downloads

void CatalogManager::copyToCatalogCache(const LumaveilRecord& record, const DownloadResult& result)
{
    struct Copy {
        QString source;
        QString destination;
    };
    std::vector<Copy> copies;
    // The two sides use different names: installed files carry the lumaveil's own record name,
    // cached ones the name of the preview record it refers to, which is the ID that catalog
    // lookups use.
    const QString identifier = record.recordID().recordName;
    auto add = [&](const std::optional<QString>& payload, const std::optional<Reference>& reference, const QString& installedSuffix,
                   const QString& cacheSuffix) {
        // Skips media that the download did not deliver or that the record has no reference for.
        if (!payload || !reference)
            return;
        try {
            // The source is the file installed in the library, not the delivered one, because
            // startDownload deletes the delivered files soon after this call. The method therefore
            // has to run after the installation.
            copies.push_back({Library::filePath(m_library.thumbnailsUrl(), identifier, installedSuffix),
                Library::filePath(m_cacheUrl, reference->recordID.recordName, cacheSuffix)});
        } catch (const std::exception&) {
            // An invalid reference name gets no copy.
        }
    };
    add(result.largeThumbnailURL, record.largeThumbnail(), QStringLiteral("-large.heic"), QStringLiteral("-large.heic"));
    add(result.previewURL, record.preview(), QStringLiteral("-preview.mov"), QStringLiteral("-preview.mov"));
    add(result.largePreviewURL, record.largePreview(), QStringLiteral("-preview-large.mov"), QStringLiteral("-preview-large.mov"));
    if (copies.empty())
        return;
    // Holds its own copy of the list and nothing of the manager, as the task runs detached on a
    // worker thread.
    auto copying = tovrani::offMain([copies]() {
        for (const auto& copy : copies) {
            // A file already in the cache stands, and a source that has gone by now is skipped.
            if (!QFileInfo::exists(copy.source) || QFileInfo::exists(copy.destination))
                continue;
            try {
                FileInstall::copyIntoPlace(copy.source, copy.destination);
            } catch (const std::exception&) {
                // The cache copy is a convenience; a failure is ignored.
            }
        }
    });
    tovrani::spawn(std::move(copying), QStringLiteral("Catalog cache copies"));
}

tovrani::Task<> CatalogManager::startDownload(QString lumaveilID)
{
    // Failures from the download and the installation are collected here, so that clean-up runs
    // first and the reporting happens once at the end.
    std::exception_ptr failure;
    std::optional<DownloadResult> result;
    try {
        auto downloading = m_downloadManager->download(lumaveilID, {});
        result = co_await std::move(downloading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (result) {
        const LumaveilRecord record(result->record);
        // A context without a container was made without an account to attribute the download to.
        const bool hasContext = !result->profileContext.accountSession.containerIdentifier.isEmpty();
        const auto identity = hasContext ? result->profileContext.identity : std::nullopt;
        std::optional<std::any> token;
        try {
            // The download may have been cancelled after its last byte arrived; this is the last
            // check before anything is recorded or installed.
            DownloadManager::throwIfCancelled(*result->operation);
            // The intent is recorded before the installation and rolled back if that fails. In the
            // other order, a failure to record it would leave an installed item without one.
            if (identity)
                token = m_profileSyncOutbox.enqueueLibraryAddition(lumaveilID, *identity);
            auto adding = m_library.addDownloadedLumaveil(
                record, result->thumbnailURL, result->assetURL, result->largeThumbnailURL, result->previewURL, result->largePreviewURL);
            co_await std::move(adding);
        } catch (...) {
            failure = std::current_exception();
        }
        // The token is set only when an intent was recorded, so a download without an identity has
        // nothing to undo.
        if (failure && token)
            m_profileSyncOutbox.rollbackLibraryIntent(*token);
        if (!failure) {
            // Three outcomes: a known identity is synced at once, an account whose identity is not
            // known yet goes to recovery, and without an account the item stays local. The first
            // two run in the background and do not delay the end of the download.
            if (identity) {
                tovrani::spawn(runProfileSync(QPointer<CatalogManager>(this), lumaveilID, *identity), QStringLiteral("Profile sync"));
            } else if (hasContext) {
                tovrani::spawn(runProfileRecovery(QPointer<CatalogManager>(this), lumaveilID, result->profileContext.accountSession),
                    QStringLiteral("Profile sync recovery"));
            } else {
                tovrani::logWarn(QStringLiteral("Installed Lumaveil ") + lumaveilID
                                 + QStringLiteral(" locally; profile sync could not be safely attributed to a signed-in account"));
            }
            copyToCatalogCache(record, *result);
            m_library.analytics().track(QStringLiteral("lumaveil_downloaded"),
                {
                    {QStringLiteral("lumaveil_id"), lumaveilID},
                    {QStringLiteral("category"), record.categoryIdentifier().value_or(QStringLiteral("unknown"))},
                    {QStringLiteral("content_type"), record.type()},
                });
            try {
                m_library.analytics().setUserProperties({{QStringLiteral("lumaveil_count"), m_library.modernLumaveilCount()}});
            } catch (const std::exception&) {
                // A failed count skips the property.
            }
            tovrani::logInfo(QStringLiteral("Successfully downloaded and saved lumaveil ") + lumaveilID);
        }
        // Runs whether the installation succeeded or failed, so the operation does not stay
        // registered with the download manager.
        m_downloadManager->finishDownload(lumaveilID, result->operation);
        // Removes the delivered files on both outcomes. This has to follow the installation, which
        // is given these same paths.
        for (const auto& file : {std::optional<QString>(result->assetURL), std::optional<QString>(result->thumbnailURL), result->largeThumbnailURL,
                 result->previewURL, result->largePreviewURL}) {
            if (file)
                QFile::remove(*file);
        }
    }
    if (!failure)
        co_return;
    // A cancelled download is logged but raises no alert.
    if (CloudKitError::from(failure).isCancelled()) {
        tovrani::logInfo(QStringLiteral("Download cancelled for Lumaveil ") + lumaveilID);
        co_return;
    }
    const QString description = errorText(failure);
    tovrani::logError(QStringLiteral("Failed to download lumaveil ") + lumaveilID + QStringLiteral(": ") + description);
    showErrorAlert(m_library.dialogs(), description);
}

tovrani::Task<> CatalogManager::runProfileSync(QPointer<CatalogManager> manager, QString lumaveilID, UserProfileIdentity identity)
{
    // The task works from its arguments alone until this test has passed, so one that starts after
    // the manager is gone simply ends.
    if (!manager)
        co_return;
    auto syncing = manager->syncDownloadedLumaveilToProfile(lumaveilID, identity);
    co_await std::move(syncing);
}

tovrani::Task<> CatalogManager::runProfileRecovery(QPointer<CatalogManager> manager, QString lumaveilID, UserProfileAccountSession session)
{
    if (!manager)
        co_return;
    auto recovering = manager->recoverDownloadedLumaveilProfileSync(lumaveilID, session);
    co_await std::move(recovering);
}

tovrani::Task<> CatalogManager::syncDownloadedLumaveilToProfile(QString lumaveilID, UserProfileIdentity ownerIdentity)
{
    QPointer<CatalogManager> self(this);
    std::exception_ptr failure;
    try {
        auto writing = m_profileManager.addToLibrary(lumaveilID, ownerIdentity);
        co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    // The write may outlast the manager, and the outbox is a member, so this test comes before
    // either is used.
    if (!self)
        co_return;
    // The intent is left uncompleted in the outbox, so the addition is not lost with this failed
    // write.
    if (failure) {
        tovrani::logWarn(QStringLiteral("Deferred CloudKit profile sync for Lumaveil ") + lumaveilID + QStringLiteral(": ") + errorText(failure));
        co_return;
    }
    m_profileSyncOutbox.completeLibraryAddition(lumaveilID, ownerIdentity);
    tovrani::logInfo(QStringLiteral("Synced downloaded Lumaveil ") + lumaveilID + QStringLiteral(" to CloudKit profile"));
}

tovrani::Task<> CatalogManager::recoverDownloadedLumaveilProfileSync(QString lumaveilID, UserProfileAccountSession accountSession)
{
    QPointer<CatalogManager> self(this);
    // Copied into the coroutine's frame, so cancellation can be read after a suspension even when
    // the manager no longer exists.
    const tovrani::CancellationToken lifetime = m_lifetime;
    tovrani::Clock& clock = m_clock;
    int attempt = 0;
    // Up to four lookups with three waits between them. With attempt at 0, 1 and 2 a failed lookup
    // is followed by a wait; with attempt at 3 the loop gives up.
    while (true) {
        if (lifetime.isCancelled() || !self)
            co_return;
        std::optional<UserProfileIdentity> identity;
        std::exception_ptr failure;
        try {
            auto resolving = m_profileManager.currentIdentity(accountSession);
            identity = co_await std::move(resolving);
        } catch (...) {
            failure = std::current_exception();
        }
        // Comes before the members used below, as the lookup may have outlasted the manager.
        if (!self || lifetime.isCancelled())
            co_return;
        if (identity) {
            // startDownload had no identity to record an intent for, so it is recorded now, before
            // the write that completes it.
            m_profileSyncOutbox.enqueueLibraryAddition(lumaveilID, *identity);
            auto syncing = syncDownloadedLumaveilToProfile(lumaveilID, *identity);
            co_await std::move(syncing);
            co_return;
        }
        // Retrying would not help after an account change, and the item must not be credited to
        // the new account. failure is null when the lookup returned nothing without throwing.
        if (m_profileManager.isIdentityChanged(failure)) {
            tovrani::logWarn(
                QStringLiteral("Stopped deferred profile sync for Lumaveil ") + lumaveilID + QStringLiteral(" because the iCloud account changed"));
            co_return;
        }
        if (attempt == 3) {
            tovrani::logWarn(
                QStringLiteral("Installed Lumaveil ") + lumaveilID + QStringLiteral(" locally; deferred profile identity remained unavailable"));
            co_return;
        }
        ++attempt;
        bool cancelled = false;
        try {
            // attempt has just been raised, so the waits use entries 1, 2 and 3 of the delay
            // table, which needs at least four entries.
            auto waiting = tovrani::sleep(clock, std::chrono::seconds(recoveryDelaysSeconds[attempt]), lifetime);
            co_await std::move(waiting);
        } catch (const tovrani::CancellationError&) {
            cancelled = true;
        }
        // Cancellation is the manager's shutdown signal, so the loop ends without a log line.
        if (cancelled)
            co_return;
    }
}

// ---- search and account

tovrani::Task<QStringList> CatalogManager::keywordSuggestions(QString text, int limit)
{
    // A limit of zero or less is answered without a request.
    if (limit <= 0)
        co_return QStringList();
    // The prefix is sent in lower case, so typing "Su" and "su" asks the same question.
    const QString lowered = text.toLower();
    platform::Query query(SearchIndexRecord::recordType, platform::Predicate::anyBeginsWith(QStringLiteral("tokens"), lowered),
        {platform::SortDescriptor{QStringLiteral("count"), false}});
    auto database = m_cloud.databasePointer();
    auto querying = CloudKitRequests::records(*database, query, std::nullopt, std::nullopt, limit, CloudKitRequestPolicy::metadata());
    const auto result = co_await std::move(querying);
    QStringList keywords;
    for (const auto& [id, match] : result.matchResults) {
        // Failed matches and records without a text keyword are passed over, so the result can
        // hold fewer entries than the limit.
        if (!match.isSuccess() || !match.record)
            continue;
        const platform::FieldValue* value = match.record->value(QStringLiteral("keyword"));
        if (const QString* keyword = value ? value->get<QString>() : nullptr)
            keywords << *keyword;
        if (keywords.size() >= limit)
            break;
    }
    co_return keywords;
}

tovrani::Task<> CatalogManager::presentSignInAlert()
{
    QPointer<CatalogManager> self(this);
    tovrani::Alert alert;
    alert.style = tovrani::Alert::Style::warning;
    alert.messageText = QStringLiteral("Community Account Signed Out");
    alert.informativeText = QStringLiteral("To use all features of Lumaveil, sign in to the community account: set "
                                           "\u201ccom.tovrani.lumaveil.cloud.noAccount\u201d to false in Lumaveil\u2019s settings.");
    // The order matters: the alert answers with the button's index, and 0 is read below as Learn
    // More.
    alert.buttons = {
        {QStringLiteral("Learn More"), tovrani::AlertButton::Role::defaultAction}, {QStringLiteral("OK"), tovrani::AlertButton::Role::normal}};
    auto running = m_library.dialogs().runAlert(alert);
    const int button = co_await std::move(running);
    // Any button but the first closes the alert without further action. self is tested because the
    // settings read next belong to the manager.
    if (!self || button != 0)
        co_return;
    const QUrl url(m_services.signInHelpURL);
    // Nothing opens unless the configured address uses https.
    if (m_services.signInHelpURL.isEmpty() || url.scheme() != QLatin1String("https"))
        co_return;
    // An injected handler takes the place of the desktop's browser, which lets a caller observe
    // the URL instead of opening it.
    if (m_services.openURL)
        m_services.openURL(url);
    else
        QDesktopServices::openUrl(url);
}

} // namespace lumaveil
