/*
 * Checks what the store, the record translations and the settings really write and read back,
 * including empty, missing and damaged input. Most tests work on a transient store or a temporary
 * folder of their own and so share no state. Values go in through the public types and are then
 * compared with row counts, raw stored strings or log text, so a changed storage form shows up
 * even when reading back still works. The last test changes the process environment and the main
 * bundle, and puts both back before it ends.
 */
#include "Lumaveil/Store/DataStore.h"
#include "Lumaveil/Store/MainSettings.h"
#include "Lumaveil/Store/RecordMapping.h"

#include "StoreTestSupport.h"

#include "TovraniFoundation/Bundle.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QRegularExpression>

#include <cmath>
#include <functional>
#include <limits>

using namespace storetest;

TEST(DataStoreTest, InsertGetsAnUpperCaseIdentifierAndInsertionDateAndSavingAnIdentifierAgainUpdatesItsRow)
{
    // The database lives in memory, but the store still gets a real folder for its files,
    // different for each transient store.
    DataStore store(DataStore::StorageOption::transient(), QStringLiteral("Lumaveil"));
    EXPECT_EQ(store.storeUrl(), QStringLiteral(":memory:"));
    EXPECT_TRUE(QFileInfo(store.rootUrl()).isDir());
    Lumaveil row = Lumaveil::inserted();
    ASSERT_TRUE(row.identifier && row.insertedAt);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")).match(*row.identifier).hasMatch());
    // A fixed date in the past cannot be mistaken for the current time, so the checks can tell a
    // kept date from a newly assigned one.
    const QDateTime given = QDateTime(QDate(2020, 5, 1), QTime(8, 0), Qt::UTC);
    Lumaveil dated;
    dated.insertedAt = given;
    // Called by hand on a row that already has a date: it fills in what is missing and must not
    // replace what is there.
    dated.awakeFromInsert();
    EXPECT_EQ(dated.insertedAt, given);

    row.title = QStringLiteral("First");
    store.saveLumaveil(row);
    Lumaveil again;
    // Taking over the identifier makes this a second version of the same row. The save takes its
    // title but ignores its insertion date.
    again.identifier = row.identifier;
    again.title = QStringLiteral("Second");
    again.insertedAt = given;
    store.saveLumaveil(again);
    EXPECT_EQ(store.lumaveilCount(), 1);
    const auto read = store.lumaveil(*row.identifier);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->title, QStringLiteral("Second"));
    EXPECT_EQ(read->insertedAt->toMSecsSinceEpoch(), row.insertedAt->toMSecsSinceEpoch()) << "the first insertion date stays";

    // A row whose identifier was cleared gets a new one when it is saved.
    Lumaveil cleared = *read;
    cleared.identifier.reset();
    store.saveLumaveil(cleared);
    // The save writes the new identifier back into the object passed to it, so the caller can go
    // on using the row without reading it again.
    ASSERT_TRUE(cleared.identifier);
    EXPECT_NE(*cleared.identifier, *row.identifier);
    // The count stays at one because the copy read from the store updates the row it came from,
    // even though its identifier is now different.
    EXPECT_EQ(store.lumaveilCount(), 1);

    DataStore other(DataStore::StorageOption::transient(), QStringLiteral("Lumaveil"));
    EXPECT_EQ(other.lumaveilCount(), 0) << "transient stores share nothing";
    EXPECT_NE(other.rootUrl(), store.rootUrl());
}

// Five rows that must not count go in first, then one that must. The result therefore moves from 0
// to 1 for a single reason.
TEST(DataStoreTest, ModernCountSkipsOldFormatsAndTheDefaultItem)
{
    DataStore store(DataStore::StorageOption::transient(), QStringLiteral("Lumaveil"));
    const std::vector<std::pair<QString, std::optional<QString>>> rows{
        {"a", "1"}, {"b", "2"}, {"c", ""}, {"d", std::nullopt}, {"3B2922AA-19BD-4D54-B43E-B45EE5DFA56E", "3"}};
    for (const auto& [id, version] : rows) {
        Lumaveil row = Lumaveil::inserted();
        // Replaces the identifier that inserted() assigned, so that the last row can carry the one
        // of the default item.
        row.identifier = id;
        row.appVersion = version;
        store.saveLumaveil(row);
    }
    // Versions "1" and "2", the empty one and the missing one are all old formats. The fifth row
    // has version "3" and is left out only because of its identifier.
    EXPECT_EQ(store.modernLumaveilCount(Library::defaultLumaveilIdentifier), 0);
    Lumaveil modern = Lumaveil::inserted();
    modern.appVersion = QStringLiteral("3");
    store.saveLumaveil(modern);
    EXPECT_EQ(store.modernLumaveilCount(Library::defaultLumaveilIdentifier), 1);
}

TEST(DataStoreTest, ShelfEntriesDecodeOnceAndEmptyListsStoreNothing)
{
    ShelfSection shelf;
    shelf.identifier = QStringLiteral("shelf-1");
    // This is valid JSON of the wrong shape, an object where a list is expected, so the failure
    // comes from decoding the entries and not from reading the text.
    shelf.items = QByteArray("{\"not\": \"an array\"}");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(shelf.lumaveilCatalogItems());
    EXPECT_FALSE(shelf.lumaveilCatalogItems());
    const std::string printed = testing::internal::GetCapturedStdout();
    // One line for two reads: the failed result is remembered, so a damaged shelf does not print
    // its error again each time it is read.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    EXPECT_NE(printed.find("Error decoding lumaveilCatalogItems for ShelfSection shelf-1: "), std::string::npos);

    // Once reset, the next read decodes again.
    shelf.items = QByteArray(R"([{"lumaveilId":"a","thumbnailId":"t","title":"A","version":2}])");
    // Assigning items directly does not touch the decoded result. Code that changes the bytes this
    // way has to call clearDecodedItemsCache before it reads the entries.
    EXPECT_FALSE(shelf.lumaveilCatalogItems()) << "the cached absence stays until a reset";
    shelf.clearDecodedItemsCache();
    ASSERT_TRUE(shelf.lumaveilCatalogItems());
    EXPECT_EQ(shelf.lumaveilCatalogItems()->front().thumbnailId, QStringLiteral("t"));

    shelf.setLumaveilCatalogItems(std::vector<LumaveilCatalogItem>());
    // An empty list is stored as no value at all, not as the text of an empty array. The setter
    // also replaces the cached entries, since the next read no longer returns the old one.
    EXPECT_FALSE(shelf.items);
    EXPECT_FALSE(shelf.lumaveilCatalogItems());
}

TEST(DataStoreTest, DeletingACatalogTakesItsPagesAndSectionsWithIt)
{
    DataStore store(DataStore::StorageOption::transient(), QStringLiteral("Lumaveil"));
    // One section object goes into both pages. The store keeps a copy for each page, so with the
    // blank section added below there are three section rows, not two.
    ShelfSection shared;
    shared.recordID = QStringLiteral("s-shared");
    Catalog catalog;
    catalog.recordID = QStringLiteral("main_discover_v2");
    for (const char* name : {"p1", "p2"}) {
        CatalogPage page;
        page.recordID = QString::fromLatin1(name);
        page.sections = {shared};
        catalog.pages.push_back(page);
    }
    catalog.pages[0].sections.push_back(ShelfSection());
    store.insertCatalog(catalog);
    EXPECT_EQ(store.rowCount("catalog_pages"), 2);
    EXPECT_EQ(store.rowCount("catalog_sections"), 3);
    const auto stored = store.catalogs({QStringLiteral("main_discover_v2")});
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_EQ(stored[0].pages.size(), 2u);
    EXPECT_EQ(stored[0].pages[0].recordID, QStringLiteral("p1"));
    EXPECT_EQ(stored[0].pages[0].sections.size(), 2u);
    // The catalog handed over is the one read back from the store. The link table is checked as
    // well, because rows left there would point to sections that are gone.
    store.deleteCatalog(stored[0]);
    for (const char* table : {"catalogs", "catalog_pages", "catalog_sections", "catalog_page_sections"})
        EXPECT_EQ(store.rowCount(table), 0) << table;
}

TEST(DataStoreTest, ADamagedFileIsReportedWithItsThreeFilesAndEndsTheStore)
{
    QTemporaryDir dir;
    // The name must be the store's name with ".sqlite" for the store to open this file. A page
    // full of the letter x lacks the header that SQLite looks for.
    writeFile(dir.filePath("Lumaveil.sqlite"), QByteArray(4096, 'x'));
    platform::ScopedLogCapture capture;
    // The failure is reported in two places: the exception carries a short text for the user, and
    // the log holds the full account of the files.
    try {
        DataStore store(DataStore::StorageOption::custom(dir.path()), QStringLiteral("Lumaveil"));
        FAIL() << "a damaged store opened";
    } catch (const DataStoreError& error) {
        EXPECT_TRUE(error.localizedDescription().startsWith(QStringLiteral("Error loading catalog container: ")))
            << qPrintable(error.localizedDescription());
    }
    const QStringList lines = messages(capture);
    QString report;
    for (const auto& line : lines)
        if (line.contains(QStringLiteral("Failed to load Core Data persistent store.")))
            report = line;
    ASSERT_FALSE(report.isEmpty());
    const QString path = dir.filePath("Lumaveil.sqlite");
    EXPECT_TRUE(report.contains(QStringLiteral("Store path: ") + path));
    // The size is still the 4096 bytes written above, so the report describes the damaged file as
    // it was found and not a new one put in its place.
    EXPECT_TRUE(report.contains(QStringLiteral("- ") + path + QStringLiteral("\n  exists: true\n  size: 4096 bytes")));
    EXPECT_TRUE(report.contains(QStringLiteral("- ") + path + QStringLiteral("-wal\n  exists: false")));
    EXPECT_TRUE(report.contains(QStringLiteral("- ") + path + QStringLiteral("-shm\n  exists: false")));
    // Code 26 is SQLite's SQLITE_NOTADB, the answer for a file that is not a database.
    EXPECT_TRUE(report.contains(QStringLiteral("Error:\n- domain: SQLite\n  code: 26")));
}

TEST(RecordMappingTest, EdgeCasesOfTheTranslations)
{
    LibraryWorld world;
    LumaveilRecord record(platform::makeRecord(LumaveilRecord::recordType, platform::RecordID(QStringLiteral("rec-1"))));
    // Setting an empty list differs from setting nothing: the tags become an empty string, while
    // the title, which was never set, stays absent.
    record.setTags({});
    Lumaveil row = Lumaveil::inserted();
    updateLumaveil(row, record);
    EXPECT_EQ(row.tags, QString()) << "an empty tag list is an empty string";
    EXPECT_TRUE(row.tags.has_value());
    EXPECT_FALSE(row.title);
    EXPECT_EQ(row.identifier, QStringLiteral("rec-1"));
    EXPECT_EQ(row.recordID, QStringLiteral("rec-1"));

    CatalogPageRecord page(platform::makeRecord(CatalogPageRecord::recordType, platform::RecordID(QStringLiteral("p"))));
    EXPECT_FALSE(makeCatalogPage(page).matchingInterests);

    row.appVersion.reset();
    row.duration = 0;
    row.tags = QStringLiteral("a, b");
    const PlaylistItem item = world.library->makePlaylistItem(row);
    // A missing version is read as "1.0" for playback, but the submission made from the same row
    // below carries "3".
    EXPECT_EQ(item.appVersion, QStringLiteral("1.0"));
    EXPECT_EQ(item.title, QString());
    // A duration of zero stands for an unknown one and is passed on as absent.
    EXPECT_FALSE(item.duration);
    const SubmissionRecord submission = world.library->makeSubmissionRecord(row);
    EXPECT_EQ(submission.appVersion(), QStringLiteral("3"));
    // The text is split at the comma alone and not trimmed, so "a, b" gives "a" and " b" with its
    // leading space.
    EXPECT_EQ(submission.tags(), QStringList({QStringLiteral("a"), QStringLiteral(" b")}));
    EXPECT_EQ(submission.categoryIdentifier(), QStringLiteral("other"));
    EXPECT_EQ(submission.status(), QStringLiteral("pending"));
    EXPECT_EQ(submission.version(), 2) << "one above the record's default version 1";
    EXPECT_FALSE(submission.linkURL());

    LumaveilDraft draft;
    draft.title = QStringLiteral("Mine");
    draft.category = LumaveilCategory::moviesTv;
    const VideoAsset video(QUrl::fromLocalFile("/x.mov"), VideoInfo{1920, 1080, 12.5, 1000, 640}, QStringLiteral("sum"), QStringLiteral("src"));
    // The new row already has an identifier from inserted(). Applying the draft has to take it
    // away again, which the check below looks for.
    Lumaveil made = Lumaveil::inserted();
    updateLumaveil(made, draft, AnyAsset(video), LumaveilDraft::Thumbnail{});
    EXPECT_FALSE(made.identifier) << "assigned on first use, never an empty string";
    EXPECT_EQ(made.categoryIdentifier, QStringLiteral("movies-tv"));
    EXPECT_EQ(made.appVersion, QStringLiteral("3"));
    EXPECT_EQ(made.type, QStringLiteral("video"));
    EXPECT_EQ(made.width, 1920);
}

// A record whose numbers no video can have is refused before the store is touched, naming the record
// and the attribute; the row the store held stays as it was.
TEST(DataStoreTest, ImplausibleRecordNumbersAreRefusedNamingTheRecordAndAttribute)
{
    DataStore store(DataStore::StorageOption::transient(), QStringLiteral("Lumaveil"));
    LumaveilRecord good(platform::makeRecord(LumaveilRecord::recordType, platform::RecordID(QStringLiteral("REC-1"))));
    // These numbers are large but possible, and their save must pass. It shows that the refusals
    // below come from the damaged value and not from the rest of the record.
    good.setDuration(12.5);
    good.setWidth(3840);
    good.setHeight(2160);
    good.setFileSize(40'000'000);
    Lumaveil kept = Lumaveil::inserted();
    updateLumaveil(kept, good);
    store.saveLumaveil(kept);

    // Pairs one way to damage a record with the text the error must contain, the attribute name
    // followed by the refused value in parentheses.
    struct Case {
        const char* attribute;
        std::function<void(LumaveilRecord&)> damage;
    };
    // The values cover more than NaN and infinity: 1e308 is finite and the largest 64-bit integer
    // is positive, yet both are refused, so a test for finite or non-negative numbers would not be
    // enough.
    const Case cases[] = {
        {"duration (nan)", [](LumaveilRecord& r) { r.setDuration(std::nan("")); }},
        {"duration (-1)", [](LumaveilRecord& r) { r.setDuration(-1); }},
        {"duration (1e+308)", [](LumaveilRecord& r) { r.setDuration(1e308); }},
        {"thumbnailTimestamp (inf)", [](LumaveilRecord& r) { r.setThumbnailTimestamp(INFINITY); }},
        {"width (9223372036854775807)", [](LumaveilRecord& r) { r.setWidth(std::numeric_limits<std::int64_t>::max()); }},
        {"height (-2)", [](LumaveilRecord& r) { r.setHeight(-2); }},
        {"fileSize (9223372036854775807)", [](LumaveilRecord& r) { r.setFileSize(std::numeric_limits<std::int64_t>::max()); }},
        {"bitrate (-5)", [](LumaveilRecord& r) { r.setBitrate(-5); }},
        {"version (-1)", [](LumaveilRecord& r) { r.setVersion(-1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        // Each case damages its own copy, so the good record stays intact and an error can name
        // only the attribute of this case.
        LumaveilRecord damaged(good.record()->copy());
        c.damage(damaged);
        Lumaveil row = *store.lumaveil(QStringLiteral("REC-1"));
        // The translation takes the bad number over without complaint; the refusal comes from
        // saveLumaveil. A row in memory can therefore hold values that the store will not accept.
        updateLumaveil(row, damaged);
        try {
            store.saveLumaveil(row);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "saved";
        } catch (const DataStoreError& error) {
            EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("REC-1"))) << error.localizedDescription().toStdString();
            EXPECT_TRUE(error.localizedDescription().contains(QString::fromLatin1(c.attribute))) << error.localizedDescription().toStdString();
        }
        // Read from the store again, because the row in memory holds the damaged value. 12.5 and
        // 3840 are the numbers from the first save.
        EXPECT_EQ(store.lumaveil(QStringLiteral("REC-1"))->duration, 12.5);
        EXPECT_EQ(store.lumaveil(QStringLiteral("REC-1"))->width, 3840);
    }
}

TEST(MainSettingsTest, DefaultsAndStoredForms)
{
    QTemporaryDir dir;
    platform::UserDefaults suite(MainSettings::suiteName, dir.path());
    MainSettings settings(suite);
    EXPECT_EQ(settings.blockedTags().value(), std::set<QString>{QStringLiteral("anime girl")});
    EXPECT_FALSE(settings.enableTagBlocking().value());
    EXPECT_FALSE(settings.lastWindowFrame().value());
    EXPECT_EQ(settings.onboardingCompleted().value(), 0);
    EXPECT_EQ(settings.librarySelectedSection().value(), LibrarySection::all);
    EXPECT_EQ(settings.browseSortOption().value(), BrowseSortOption::mostRecent);
    // The option is stored as a JSON string, so the quotation marks are part of the stored text.
    EXPECT_EQ(suite.value(QStringLiteral("browseSortOption")).toString(), QStringLiteral("\"Most Recent\"")) << "the registered default";

    settings.browseSortOption().set(BrowseSortOption::popularThisWeek);
    EXPECT_EQ(suite.value(QStringLiteral("browseSortOption")).toString(), QStringLiteral("\"Most Popular (This Week)\""));
    // Three ways to be unreadable: text without its quotation marks, a name that is no option, and
    // a number. The value set just before was another option, so mostRecent here is really the
    // default.
    for (const char* stored : {"Most Recent", "\"Nope\"", "42"}) {
        suite.setValue(QStringLiteral("browseSortOption"), QString::fromLatin1(stored));
        EXPECT_EQ(settings.browseSortOption().value(), BrowseSortOption::mostRecent) << stored;
    }

    settings.lastWindowFrame().set(QRectF(10, 20, 800, 600));
    // The frame is stored as two pairs, origin and then size, and whole numbers keep their decimal
    // part.
    EXPECT_EQ(suite.value(QStringLiteral("lastWindowFrame")).toString(), QStringLiteral("[[10.0,20.0],[800.0,600.0]]"));
    EXPECT_EQ(settings.lastWindowFrame().value(), QRectF(10, 20, 800, 600));
    // Setting no frame removes the key instead of storing an empty value, so the setting reads as
    // it did before it was first used.
    settings.lastWindowFrame().set(std::nullopt);
    EXPECT_FALSE(suite.value(QStringLiteral("lastWindowFrame")).isValid());

    settings.browseSelectedCategories().set({LumaveilCategory::scifi, LumaveilCategory::moviesTv});
    const QVariantList stored = suite.value(QStringLiteral("browseSelectedCategories")).toList();
    // The categories are looked up one by one, so the test does not depend on the order in which
    // the set is written.
    EXPECT_TRUE(stored.contains(QStringLiteral("sci-fi")) && stored.contains(QStringLiteral("movies-tv")));
    // "sci-fi" is a valid category, but the unknown entry beside it makes the whole set
    // unreadable; the valid part is not kept.
    suite.setValue(QStringLiteral("browseSelectedCategories"), QVariantList{QStringLiteral("sci-fi"), QStringLiteral("bogus")});
    EXPECT_TRUE(settings.browseSelectedCategories().value().empty()) << "a set that does not decode as a whole reads as the default";
    settings.librarySelectedSection().set(LibrarySection::favorites);
    // This option is stored as bare text, without the quotation marks that browseSortOption has.
    EXPECT_EQ(suite.value(QStringLiteral("librarySelectedSection")).toString(), QStringLiteral("Favorites"));
}

TEST(DataStoreTest, UserStorageIsTheApplicationsDataFolder)
{
    QTemporaryDir home;
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    // The variable and the main bundle must both be set before the store is created, because its
    // folder is made up of the two: the data folder and the bundle's name.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    tovrani::Bundle::setMainForTesting(
        tovrani::Bundle(QStringLiteral("com.tovrani.Lumaveil"), {{QStringLiteral("CFBundleName"), QStringLiteral("Lumaveil")}}));
    {
        DataStore store(DataStore::StorageOption::user(), QStringLiteral("Lumaveil"));
        EXPECT_EQ(store.rootUrl(), home.path() + "/Lumaveil");
        EXPECT_EQ(store.storeUrl(), home.path() + "/Lumaveil/Lumaveil.sqlite");
        EXPECT_TRUE(QFileInfo::exists(store.storeUrl()));
        // The library works with the store and, through a pointer, with the settings. Both are
        // declared before it and so are destroyed after it.
        Library::Services services;
        QTemporaryDir config;
        platform::UserDefaults suite(MainSettings::suiteName, config.path());
        MainSettings settings(suite);
        services.settings = &settings;
        Library library(store, services);
        Lumaveil row = Lumaveil::inserted();
        row.identifier = "abc";
        // The address is put together from the store's root, the fixed Library/Assets folders and
        // the identifier. No file abc.mov was created, so its existence is not required.
        EXPECT_EQ(library.makePlaylistItem(row).url.toString(), QUrl::fromLocalFile(home.path()).toString() + "/Lumaveil/Library/Assets/abc.mov");
    }
    // Process-wide state goes back only after the block above has closed the store, so the store
    // never sees its folder settings change.
    tovrani::Bundle::setMainForTesting(std::nullopt);
    // qgetenv gives an empty result for an unset variable too, so an empty previous value is
    // restored by removing the variable.
    if (previous.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", previous);
}
