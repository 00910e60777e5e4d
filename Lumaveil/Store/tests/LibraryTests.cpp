/*
 * Checks how Library maps identifiers to files and what it does with them: playing, caching,
 * saving drafts, deleting and publishing. Most tests put a row into the store with storedRow,
 * write just the files the case needs, and compare the returned path, error text, log line or
 * recorded event. The row and its files are set up separately, so a missing or empty file is
 * simply one that the test did not write. Errors are turned into strings by errorOf and
 * awaitedError, where an empty string means that nothing was thrown.
 */
#include "Lumaveil/Store/Library.h"

#include "StoreTestSupport.h"

#include "LumaveilKit/Cloud/CloudKitError.h"
#include "TovraniFoundation/SimpleError.h"

using namespace storetest;

namespace {

// Saves a row without any files and returns a copy of it. Tests that change the copy afterwards
// leave the stored row as it was. The version 3 and the checksum are what publishing asks for, and
// a row without a recordID stands for an item that has no cloud record to download from.
Lumaveil storedRow(LibraryWorld& world, const QString& id, std::optional<QString> recordID = {})
{
    Lumaveil row = Lumaveil::inserted();
    row.identifier = id;
    row.recordID = recordID;
    row.title = QStringLiteral("T");
    row.appVersion = QStringLiteral("3");
    row.checksum = QStringLiteral("sum");
    row.categoryIdentifier = QStringLiteral("abstract");
    row.duration = 12;
    world.store->saveLumaveil(row);
    return row;
}

// Catches tovrani::Error and the types derived from it. Any other exception passes through and
// fails the test.
QString errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const tovrani::Error& error) {
        return error.localizedDescription();
    }
    return {};
}

// The counterpart of errorOf for coroutines. The task is taken by value and moved into await, its
// result is dropped, and an error raised inside it comes out at the await.
template <typename T>
QString awaitedError(tovrani::Task<T> task)
{
    try {
        await(std::move(task));
    } catch (const tovrani::Error& error) {
        return error.localizedDescription();
    }
    return {};
}

} // namespace

TEST(LibraryTest, FoldersNamesAndLegacyFallbacks)
{
    LibraryWorld world;
    const QString root = world.root();
    for (const char* folder : {"/Library/Thumbnails", "/Library/Assets", "/Library/.cache"})
        EXPECT_TRUE(QFileInfo(root + folder).isDir()) << folder;
    Library& library = *world.library;
    const QString thumbs = library.thumbnailsUrl() + QStringLiteral("/");
    EXPECT_EQ(library.assetURL("A"), root + "/Library/Assets/A.mov");
    // With no file on disk the answer is the current .heic name. A lone .jpg is then used as the
    // fallback, and once both exist the .heic wins again.
    EXPECT_EQ(library.thumbnailURL("A"), thumbs + "A.heic");
    writeFile(thumbs + "A.jpg", "j");
    EXPECT_EQ(library.thumbnailURL("A"), thumbs + "A.jpg");
    writeFile(thumbs + "A.heic", "h");
    EXPECT_EQ(library.thumbnailURL("A"), thumbs + "A.heic");
    EXPECT_EQ(library.largeThumbnailURL("A"), thumbs + "A-large.heic") << "the primary name even when it does not exist";
    // Both older names with an underscore are present while the current -large.heic is still
    // missing, so this shows the choice between the two: .heic comes before .jpg.
    writeFile(thumbs + "A_large.jpg", "j");
    writeFile(thumbs + "A_large.heic", "h");
    EXPECT_EQ(library.largeThumbnailURL("A"), thumbs + "A_large.heic");
}

TEST(LibraryTest, AFolderThatCannotBeMadeIsReportedOnceAndStopsTheOthers)
{
    LibraryWorld world;
    // A regular file holds the name Library, so no folder can be created at or below that path. It
    // has to exist before the Library below is constructed, since the constructor is what makes
    // the folders.
    writeFile(world.root() + "/blocked/Library", "a file where the library folder belongs");
    DataStore store(DataStore::StorageOption::custom(world.root() + "/blocked"), QStringLiteral("Lumaveil"));
    Library::Services services;
    services.dialogs = &world.alerts;
    services.settings = &world.settings;
    platform::ScopedLogCapture capture;
    Library library(store, services);
    EXPECT_TRUE(anyContains(messages(capture), QStringLiteral("Failed to prepare library directories: ")));
    // One alert for the whole set: the first folder that fails ends the preparation, so the
    // remaining ones are neither tried nor reported.
    ASSERT_TRUE(waitUntil([&] { return world.alerts.alerts().size() == 1; }));
    world.alerts.answerAlert(0);
    EXPECT_FALSE(QFileInfo::exists(library.assetsUrl()));
    EXPECT_FALSE(QFileInfo::exists(library.cacheDirectory()));
}

TEST(LibraryTest, IdentifiersThatAreNotFileNamesAreRefusedBeforeAnyFileWork)
{
    LibraryWorld world;
    // The list covers path separators, the empty name, a leading dot or dash, excess length and
    // line breaks. The last entry matters because $ in a Perl-style pattern also matches just
    // before a final newline, so a pattern anchored that way would let it through.
    const QStringList refused{"../x", "a/b", "", ".hidden", "-dash", QString(129, 'a'), "a\nb", "abc\n"};
    for (const QString& id : refused) {
        EXPECT_EQ(errorOf([&] { world.library->assetURL(id); }), QStringLiteral("Invalid identifier ") + id) << qPrintable(id);
    }
    EXPECT_TRUE(Library::isValidIdentifier(Library::defaultLumaveilIdentifier));
    // Dots, dashes and underscores are fine inside an identifier; the refused list rules out a dot
    // or dash only as its first character.
    EXPECT_TRUE(Library::isValidIdentifier("lv-a.b_c"));
    LumaveilRecord record(platform::makeRecord(LumaveilRecord::recordType, platform::RecordID("../evil")));
    // Neither path exists, so getting the identifier error instead of a file error shows that the
    // name is checked first.
    EXPECT_EQ(
        awaitedError(world.library->addDownloadedLumaveil(record, "/nonexistent/t", "/nonexistent/v")), QStringLiteral("Invalid identifier ../evil"));
    EXPECT_EQ(world.store->lumaveilCount(), 0) << "no row for a refused identifier";
}

TEST(LibraryTest, AvailabilityOfTheVideo)
{
    LibraryWorld world;
    struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
        std::optional<QString> recordID;
        LibraryAssetAvailability expected;
    };
    // A file with at least one byte is available whatever the record says. Otherwise the recordID
    // decides: one with visible characters makes the item downloadable, while none, or only white
    // space such as a blank and a newline, makes it unavailable.
    const std::vector<Case> cases{
        {"one byte", [](const QString& p) { writeFile(p, "x"); }, std::nullopt, LibraryAssetAvailability::available},
        {"empty file, record", [](const QString& p) { writeFile(p, ""); }, QStringLiteral("r"), LibraryAssetAvailability::downloadable},
        {"directory", [](const QString& p) { QDir().mkpath(p); }, std::nullopt, LibraryAssetAvailability::unavailable},
        {"missing, blank record", [](const QString&) {}, QStringLiteral(" \n "), LibraryAssetAvailability::unavailable},
        {"missing, record", [](const QString&) {}, QStringLiteral("r"), LibraryAssetAvailability::downloadable},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new identifier for each case gives it a path of its own, so the folder made by one
        // case is not in the way of the next.
        Lumaveil row = storedRow(world, QStringLiteral("avail-%1").arg(n++), c.recordID);
        c.make(world.library->assetURL(*row.identifier));
        EXPECT_EQ(world.library->assetAvailability(row), c.expected) << c.name;
    }
}

TEST(LibraryTest, PlayHandsTheLibraryVideoToThePlayerAndRefusesAMissingOne)
{
    LibraryWorld world;
    Lumaveil row = storedRow(world, "play-1", QStringLiteral("play-1"));
    // The file exists but is empty, which counts as missing. As the row has a recordID, the error
    // can suggest downloading the video again.
    writeFile(world.library->assetURL("play-1"), "");
    const QString refused = errorOf([&] { world.library->play(row); });
    EXPECT_EQ(refused, QStringLiteral("The full wallpaper file for \"T\" is missing or unreadable."));
    // The refusal is repeated because errorOf keeps only the message and loses the recovery
    // suggestion.
    try {
        world.library->play(row);
    } catch (const LibraryError& error) {
        EXPECT_EQ(
            error.recoverySuggestion(), QStringLiteral("Choose Download in the Library inspector or on this lumaveil's page, then play it again."));
    }
    // This row has neither a file nor a recordID, so the advice changes to a backup or a new
    // import. Its title is cleared on the copy that is passed to play, and a missing title appears
    // as empty quotes.
    Lumaveil local = storedRow(world, "play-2");
    local.title.reset();
    try {
        world.library->play(local);
        ADD_FAILURE();
    } catch (const LibraryError& error) {
        EXPECT_EQ(error.localizedDescription(), QStringLiteral("The full wallpaper file for \"\" is missing or unreadable."));
        EXPECT_EQ(
            error.recoverySuggestion(), QStringLiteral("Restore the original wallpaper file from a backup, or import the original video again."));
    }
    // The event is recorded only for a play that succeeds. The three refusals so far must not have
    // produced one.
    EXPECT_TRUE(world.analytics.events.empty());

    writeFile(world.library->assetURL("play-1"), "video");
    // The fake screen is set before the player updates, so the player knows about a screen by the
    // time play hands it the video.
    world.screens.setScreens({platform::FakeScreenProvider::makeScreen(QStringLiteral("DP-1"), QUuid::createUuid())});
    world.player.update();
    world.library->play(row);
    // The result is read from the stored configuration, which holds the item as a file URL along
    // with the row's duration of 12.
    const auto configuration = world.playerConfigurationKey().value();
    ASSERT_EQ(configuration.mirrored.items.size(), 1u);
    const QUrl url = configuration.mirrored.items[0].url;
    EXPECT_EQ(url.scheme(), QStringLiteral("file"));
    EXPECT_TRUE(url.toString().endsWith(QStringLiteral("/Library/Assets/play-1.mov"))) << qPrintable(url.toString());
    EXPECT_EQ(configuration.mirrored.items[0].duration, 12.0);
    ASSERT_EQ(world.analytics.events.size(), 1u);
    EXPECT_EQ(world.analytics.events[0].first, QStringLiteral("lumaveil_applied"));
    EXPECT_EQ(world.analytics.events[0].second.value("lumaveil_id"), QStringLiteral("play-1"));
    EXPECT_EQ(world.analytics.events[0].second.value("category"), QStringLiteral("abstract"));
    EXPECT_EQ(world.analytics.events[0].second.value("content_type"), QStringLiteral("video"));

    // The two lookups treat an unknown id differently: play throws, while playlistItem logs the
    // same text and returns nothing. Callers of the latter have to check the result.
    EXPECT_EQ(errorOf([&] { world.library->play(QStringLiteral("nobody")); }), QStringLiteral("Unable to get Lumaveil with id nobody"));
    platform::ScopedLogCapture capture;
    EXPECT_FALSE(world.library->playlistItem(QStringLiteral("nobody")));
    EXPECT_TRUE(anyContains(messages(capture), QStringLiteral("Unable to get Lumaveil with id nobody")));
}

TEST(LibraryTest, PrepareCopiesOnceAndLeavesNoTemporaryFile)
{
    LibraryWorld world;
    Lumaveil row = storedRow(world, "prep");
    writeFile(world.library->assetURL("prep"), "original");
    await(world.library->prepare(row));
    const QString cached = world.library->cacheURL(row);
    EXPECT_EQ(cached, world.root() + "/Library/.cache/prep.mov");
    QFile file(cached);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("original"));
    // The source is changed after the first copy, so the content tells the two outcomes apart:
    // original means the cached copy was reused, changed would mean it was copied again.
    writeFile(world.library->assetURL("prep"), "changed");
    platform::ScopedLogCapture capture;
    await(world.library->prepare(row));
    EXPECT_TRUE(anyContains(messages(capture), QStringLiteral("Lumaveil prep already prepared in cache")));
    QFile again(cached);
    again.open(QIODevice::ReadOnly);
    EXPECT_EQ(again.readAll(), QByteArray("original"));
    EXPECT_TRUE(filesUnder(world.library->cacheDirectory(), isTemporaryName).isEmpty());
    // A missing source fails and still leaves nothing behind.
    Lumaveil missing = storedRow(world, "prep-missing");
    EXPECT_FALSE(awaitedError(world.library->prepare(missing)).isEmpty());
    EXPECT_TRUE(filesUnder(world.library->cacheDirectory(), isTemporaryName).isEmpty());
}

TEST(LibraryTest, SavingADraftWritesItsFilesAndRowAndCountsCurrentItems)
{
    LibraryWorld world;
    LumaveilDraft draft;
    // An empty draft is refused before anything is stored, as the count of 0 confirms.
    EXPECT_EQ(awaitedError(world.library->saveLumaveil(draft, true)), QStringLiteral("Draft is missing data"));
    EXPECT_EQ(world.store->lumaveilCount(), 0);
    const QString source = writeFile(world.dir.filePath("edited.mov"), "movie");
    const QString preview = writeFile(world.dir.filePath("preview.mov"), "preview");
    draft.asset = AnyAsset(VideoAsset(QUrl::fromLocalFile(source), VideoInfo{10, 20, 3, 5, 40}, QStringLiteral("c"), QStringLiteral("s")));
    // The small and large images are given as bytes and the preview as a file. The last value
    // leaves out the large preview, which is optional, so the save succeeds and writes no file for
    // it.
    draft.thumbnail = LumaveilDraft::Thumbnail{"small", "large", 1.5, QUrl::fromLocalFile(preview), std::nullopt};
    const Lumaveil row = await(world.library->saveLumaveil(draft, true));
    // The draft carries no identifier of its own. The save returns the one it chose, and every
    // file name below is built from it.
    ASSERT_TRUE(row.identifier);
    const QString id = *row.identifier;
    EXPECT_TRUE(world.store->lumaveil(id));
    const QString thumbs = world.library->thumbnailsUrl() + QLatin1Char('/');
    for (const QString& path : {world.library->assetURL(id), thumbs + id + ".heic", thumbs + id + "-large.heic", thumbs + id + "-preview.mov"})
        EXPECT_TRUE(QFileInfo::exists(path)) << qPrintable(path);
    EXPECT_FALSE(QFileInfo::exists(thumbs + id + "-preview-large.mov"));
    ASSERT_EQ(world.analytics.userProperties.size(), 1u);
    EXPECT_EQ(world.analytics.userProperties[0].value("lumaveil_count"), 1);
    await(world.library->saveLumaveil(draft, false));
    EXPECT_EQ(world.analytics.userProperties.size(), 1u) << "no property without recordsAnalytics";
}

TEST(LibraryTest, DeletingRemovesPlaylistEntriesFilesAndMarksTheDefaultItem)
{
    LibraryWorld world;
    const QString id = Library::defaultLumaveilIdentifier;
    Lumaveil row = storedRow(world, id);
    writeFile(world.library->assetURL(id), "v");
    writeFile(world.library->thumbnailsUrl() + "/" + id + ".heic", "t");
    PlaylistItem item = world.library->makePlaylistItem(row);
    // The copy differs from the original only in lumaveilId, so the test shows that entries are
    // matched by that id. Playlist One keeps this entry, and Two stays in the list although it
    // ends up empty.
    PlaylistItem other = item;
    other.lumaveilId = QStringLiteral("other");
    world.playlists.set(PlaylistsStore({Playlist::make("One", {item, other}), Playlist::make("Two", {item})}));
    platform::ScopedLogCapture capture;
    world.library->deleteLumaveil(id);
    EXPECT_FALSE(world.store->lumaveil(id));
    EXPECT_TRUE(world.settings.removedDefaultLumaveilIds().value().contains(id));
    const auto stored = world.playlists.value();
    ASSERT_EQ(stored.playlists.size(), 2u);
    EXPECT_EQ(stored.playlists[0].items.size(), 1u);
    EXPECT_TRUE(stored.playlists[1].items.empty());
    EXPECT_FALSE(QFileInfo::exists(world.library->assetURL(id)));
    const QStringList lines = messages(capture);
    EXPECT_TRUE(anyContains(lines, QStringLiteral("Removed thumbnail file: ") + id + ".heic"));
    // Only the small .heic was written above. The other thumbnail files are optional, so their
    // absence is logged as expected and does not stop the deletion.
    EXPECT_TRUE(anyContains(lines, QStringLiteral("Thumbnail file not found (expected): ") + id + "-preview.mov"));
    EXPECT_TRUE(anyContains(lines, QStringLiteral("Thumbnail file not found (expected): ") + id + "-preview-large.mov"));
    // The row is gone after the first call, so deleting the same id again is an error and not a
    // silent success.
    EXPECT_EQ(errorOf([&] { world.library->deleteLumaveil(id); }), QStringLiteral("Unable to get Lumaveil with id ") + id);
}

namespace {

// Stands in for the cloud side of publishing. It counts the duplicate checks, can be told to
// report a duplicate, and keeps the last record and file list for the test to inspect.
struct FakeSubmissions : LibrarySubmissionService {
    int checks = 0;
    bool duplicate = false;
    QStringList uploadedFiles;
    std::optional<SubmissionRecord> uploaded;
    tovrani::Task<> validateChecksumDoesNotExist(QString, std::optional<QString>) override
    {
        // The count goes up before the possible throw, so a check that ends in a duplicate error
        // is counted too.
        ++checks;
        if (duplicate)
            throw CloudKitError(CloudKitError::Case::duplicateRecord);
        co_return;
    }
    tovrani::Task<> publish(
        SubmissionRecord record, QString a, QString t, QString lt, QString p, QString lp, std::function<void(double)> progress) override
    {
        uploaded = record;
        uploadedFiles = {a, t, lt, p, lp};
        progress(1.0);
        co_return;
    }
};

} // namespace

TEST(LibraryTest, PublishingRefusesOldFormatsMissingChecksumsAndMissingFiles)
{
    LibraryWorld world;
    FakeSubmissions service;
    // The row is taken by value, so each call publishes exactly the variant it was given. An empty
    // result means that publishing went through.
    auto publish = [&](Lumaveil row) { return awaitedError(world.library->publish(row, service, [](double) {})); };
    Lumaveil row = storedRow(world, "pub");
    const QString oldFormat = QStringLiteral("This Lumaveil is using an old format and can not be published. Recreate it and try again.)");
    // Only the exact text 3 is accepted. A trailing space, the older 2 and a missing version are
    // all refused with the same message.
    for (const std::optional<QString>& version : {std::optional<QString>("3 "), std::optional<QString>("2"), std::optional<QString>()}) {
        Lumaveil old = row;
        old.appVersion = version;
        EXPECT_EQ(publish(old), oldFormat);
    }
    Lumaveil unsummed = row;
    unsummed.checksum = std::nullopt;
    EXPECT_EQ(publish(unsummed), QStringLiteral("Lumaveil is missing checksum"));
    EXPECT_EQ(service.checks, 0) << "refused before any cloud request";
    // An empty checksum passes on to the duplicate check.
    unsummed.checksum = QString();
    EXPECT_EQ(publish(unsummed), QStringLiteral("Asset file does not exist at ") + world.library->assetURL("pub"));
    EXPECT_EQ(service.checks, 1);

    const QString thumbs = world.library->thumbnailsUrl() + "/pub";
    writeFile(world.library->assetURL("pub"), "v");
    // The small thumbnail exists only as a .jpg, so publishing has to use the fallback name. The
    // uploaded list further down expects that path.
    writeFile(thumbs + ".jpg", "t");
    writeFile(thumbs + "-large.heic", "l");
    writeFile(thumbs + "-preview.mov", "p");
    // Every file but the large preview is in place, so the error names that one. Unlike saving a
    // draft, publishing requires it.
    EXPECT_EQ(publish(row), QStringLiteral("Large preview file does not exist at ") + thumbs + "-preview-large.mov");
    EXPECT_EQ(service.checks, 2) << "the duplicate check runs before the files";
    writeFile(thumbs + "-preview-large.mov", "lp");
    // The uploaded record carries the next version number, so 4 on the row becomes 5 in the cloud
    // record.
    row.version = 4;
    EXPECT_EQ(publish(row), QString());
    EXPECT_EQ(service.uploadedFiles, QStringList({world.library->assetURL("pub"), thumbs + ".jpg", thumbs + "-large.heic", thumbs + "-preview.mov",
                                         thumbs + "-preview-large.mov"}));
    ASSERT_TRUE(service.uploaded);
    EXPECT_EQ(service.uploaded->version(), 5);
    // All files are present and the row is valid here, so the duplicate is the only reason left to
    // refuse. The service's error reaches the caller with its own text.
    service.duplicate = true;
    EXPECT_EQ(publish(row), CloudKitError(CloudKitError::Case::duplicateRecord).localizedDescription());
}
