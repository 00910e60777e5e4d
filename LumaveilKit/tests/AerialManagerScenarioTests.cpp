/*
 * Runs whole staging, removal and repair operations of AerialManager against a temporary system
 * root with fake helper, processes, applications and wallpaper store. Each AerialWorld supplies
 * the root, the clock and the fakes; drive() runs a manager's task with that clock, after which
 * the tests read the files and the fakes' counters. Refresh markers are the state that links runs:
 * one that is left behind makes the next staging repeat the refresh. The last tests add real
 * contention, first through a store lock held beside the manager and then through a child process
 * started from this same test binary.
 */
#include "AerialTestSupport.h"

#include "LumaveilKit/Aerial/AerialError.h"
#include "LumaveilKit/Aerial/AerialLog.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Log/LogSink.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace lumaveil {
namespace {

using test::AerialWorld;
using test::drive;
using Step = AerialRecoveryFailureDiagnostics::Step;
using namespace std::chrono_literals;

// Path part of the archive URL. installModernSystem puts it in the preferences, the extension's
// executable and the installed source file, so all three name one generation; a test that needs a
// mismatch changes one of them.
const QString resourcePath = QStringLiteral("/itunes-assets/Aerials126/v4/82/2e/34/822e344c-f5d2-878c-3d56-508d5b09ed61/resources-2-0-0.tar");

using PlainJSON = nlohmann::json;
// Parses without the manager's own JSON types, so the checks don't depend on the code under test.
// Input that is not valid JSON throws and fails the calling test.
PlainJSON plain(const QByteArray& data)
{
    return PlainJSON::parse(data.constBegin(), data.constEnd());
}

// Lists IDs in catalog order, so comparing with {"aaa", "bbb"} checks the order of the entries as
// well as their presence. An asset counts as custom when one of its categories is the custom one.
QStringList customIDs(const QByteArray& manifest)
{
    QStringList ids;
    // The parsed value is const, so operator[] can't add a missing key: the manifest must have
    // "assets", and each asset its "categories" and "id".
    const PlainJSON json = plain(manifest);
    for (const auto& asset : json["assets"]) {
        for (const auto& category : asset["categories"]) {
            if (category.get<std::string>() == std::string(AerialConstants::customCategoryID))
                ids << QString::fromStdString(asset["id"].get<std::string>());
        }
    }
    return ids;
}

// The system side of a modern store on 27: preferences, the aerial extension and an installed catalog.
void installModernSystem(AerialWorld& world, const AerialManager& manager)
{
    const auto& paths = manager.paths();
    test::writeFile(paths.aerialPreferencesPath,
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>remoteResourceURL</key>"
                       "<string>https://aerials.example.com%1</string></dict></plist>\n")
            .arg(resourcePath)
            .toUtf8());
    // The literal is split after \x7f because a hex escape takes every hex digit that follows, and
    // the E of ELF is one. The zero bytes on both sides end the URL as they would end a string in
    // a binary.
    test::writeFile(paths.aerialsExtensionExecutablePath, QByteArray("\x7f"
                                                                     "ELF...")
                                                              + '\0' + "https://aerials.example.com" + resourcePath.toUtf8() + '\0' + "...");
    test::writeFile(paths.aerialsExtensionManifestPath, test::systemCatalog());
    test::writeFile(paths.modernManifestPath, test::systemCatalog());
    // The newline at the end is part of the setup: the source must be compared and recorded
    // trimmed, which later checks rely on.
    test::writeFile(paths.modernManifestSourcePath, resourcePath.toUtf8() + "\n");
    // Gives the hardened refresh a running extension to stop; its kills are counted under this
    // name.
    world.processes.table.addProcess(QStringLiteral("WallpaperAerialsExtension"));
}

// Gives the legacy store's folders and its catalog these modes (the helper leaves 0755 and 0644).
void chmodLegacyStore(const AerialManager& manager, mode_t folders, mode_t files)
{
    const auto& paths = manager.paths();
    // The folders and the catalog must exist already, since chmod fails on a missing path. A
    // failed ASSERT here leaves only this helper, not the test that called it.
    for (const QString& folder : {paths.idleassetsdPath, paths.legacyCustomerPath, paths.legacySnapshotsPath, paths.legacyVideosPath})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), folders), 0) << folder.toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(paths.legacyManifestPath).constData(), files), 0);
}

// The idleassetsd store as the system lays it out.
void installLegacyStore(const AerialManager& manager)
{
    test::writeFile(manager.paths().legacyManifestPath, test::systemCatalog());
    QDir().mkpath(manager.paths().legacyVideosPath);
    QDir().mkpath(manager.paths().legacySnapshotsPath);
}

// Follows one legacy store through its life: a first staging, a repeat that changes nothing, a
// refresh resumed from a marker, and the removal of one of two aerials. The steps build on each
// other, so the kill counts are running totals.
TEST(AerialStagingScenario, LegacyModeStagesTwoLumaveilsUnderItsMarker)
{
    AerialWorld world;
    auto manager = world.manager(AerialSystemMode::legacy);
    const auto& paths = manager->paths();
    installLegacyStore(*manager);
    test::writeFile(paths.legacyAerialDatabasePath, "sqlite");
    bool markerDuringRefresh = false;
    // The marker exists only while the refresh is under way, so it has to be sampled inside the
    // helper's kill call; after the staging it is gone again.
    world.daemon->onKill = [&] { markerDuringRefresh = QFile::exists(paths.legacyAssetRefreshMarkerPath); };
    // 0700 and 0600 differ from the 0755 and 0644 the manager asks for, so the staging has modes
    // to correct. As the entries belong to this user, it does that itself and the repair count
    // stays at 0.
    chmodLegacyStore(*manager, 0700, 0600);
    const auto a = world.lumaveil(QStringLiteral("aaa"), QStringLiteral("S1"));
    const auto b = world.lumaveil(QStringLiteral("bbb"), QStringLiteral("S2"));

    EXPECT_TRUE(drive(manager->setCustomAerials({a, b}), world.clock));
    EXPECT_EQ(test::readFile(paths.legacyVideosPath + QStringLiteral("/aaa.mov")), QByteArray("video of aaa"));
    EXPECT_EQ(test::readFile(paths.legacySnapshotsPath + QStringLiteral("/asset-preview-bbb.jpg")), QByteArray("thumbnail of bbb"));
    EXPECT_EQ(customIDs(test::readFile(paths.legacyManifestPath)), (QStringList{"aaa", "bbb"}));
    EXPECT_TRUE(markerDuringRefresh);
    EXPECT_FALSE(QFile::exists(paths.legacyAssetRefreshMarkerPath));
    // The database file written during setup is removed by the staging; only the JSON catalog
    // carries the new entries.
    EXPECT_FALSE(QFile::exists(paths.legacyAerialDatabasePath));
    EXPECT_EQ(world.daemon->permissionRepairs, 0) << "a private store of this user's is given the helper's modes without it";
    EXPECT_TRUE(manager->hasLegacyWritePermissions());
    EXPECT_EQ(world.daemon->kills, 1);
    EXPECT_EQ(
        world.store->current, (DisplayAerialSelection{{QStringLiteral("S1"), QStringLiteral("aaa")}, {QStringLiteral("S2"), QStringLiteral("bbb")}}));
    EXPECT_TRUE(test::temporaryFilesUnder(world.system.directory.path()).isEmpty());
    EXPECT_FALSE(QFile::exists(paths.failureRecordPath));

    // Already staged and selected: nothing changes.
    EXPECT_FALSE(drive(manager->setCustomAerials({a, b}), world.clock));
    // The count stays at 1: a staging that finds media, catalog and selection as wanted returns
    // false and must not disturb the system process again.
    EXPECT_EQ(world.daemon->kills, 1);

    // A marker left by an interrupted run finishes the refresh only.
    test::writeFile(paths.legacyAssetRefreshMarkerPath, "pending");
    // Media and catalog already match, so the marker alone makes this run return true and brings
    // the second kill.
    EXPECT_TRUE(drive(manager->stageCustomAerials({a, b}), world.clock));
    EXPECT_EQ(world.daemon->kills, 2);
    EXPECT_FALSE(QFile::exists(paths.legacyAssetRefreshMarkerPath));

    // Dropping one lumaveil removes its media.
    EXPECT_TRUE(drive(manager->stageCustomAerials({b}), world.clock));
    // The list passed is the whole wanted state, not an addition: what it no longer names is
    // deleted, and "bbb" stays because it is named again.
    EXPECT_FALSE(QFile::exists(paths.legacyVideosPath + QStringLiteral("/aaa.mov")));
    EXPECT_TRUE(QFile::exists(paths.legacyVideosPath + QStringLiteral("/bbb.mov")));
}

TEST(AerialStagingScenario, AStoreTheHelperRepairedIsNotRepairedAgainOnTheNextStaging)
{
    // Only an entry of another owner goes to the helper (which hands over only what the caller owns); it
    // takes root to make one.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give an entry to another owner";
    AerialWorld world;
    auto manager = world.manager(AerialSystemMode::legacy);
    installLegacyStore(*manager);
    chmodLegacyStore(*manager, 0700, 0600);
    const QByteArray catalog = QFile::encodeName(manager->paths().legacyManifestPath);
    // The catalog now belongs to another user, so the manager is expected to turn to the helper
    // instead of changing the modes on its own.
    ASSERT_EQ(::chown(catalog.constData(), 65534, 65534), 0);
    // Plays the helper's part: it hands the catalog back to the caller and then sets the modes.
    // Without both steps the store would still not count as writable after the repair.
    world.daemon->onPermissionRepair = [&] {
        ASSERT_EQ(::chown(catalog.constData(), ::geteuid(), ::getegid()), 0);
        chmodLegacyStore(*manager, 0755, 0644);
    };
    EXPECT_TRUE(drive(manager->stageCustomAerials({world.lumaveil(QStringLiteral("aaa"), QStringLiteral("S"))}), world.clock));
    EXPECT_EQ(world.daemon->permissionRepairs, 1);
    EXPECT_TRUE(manager->hasLegacyWritePermissions());
    // A different aerial is staged so that this run really writes the store. The repair count must
    // still be 1, which shows that the decision comes from the state on disk.
    EXPECT_TRUE(drive(manager->stageCustomAerials({world.lumaveil(QStringLiteral("bbb"), QStringLiteral("S"))}), world.clock));
    EXPECT_EQ(world.daemon->permissionRepairs, 1) << "the store is as the helper left it";
}

// The store's folders and catalog as the helper leaves them.
void expectHelpersModes(const AerialManager& manager)
{
    const auto& paths = manager.paths();
    // Covers the four folders and the catalog, the same entries that chmodLegacyStore changes;
    // media files and the root's other folders are left out.
    for (const QString& path :
        {paths.idleassetsdPath, paths.legacyCustomerPath, paths.legacySnapshotsPath, paths.legacyVideosPath, paths.legacyManifestPath}) {
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        // Only the permission bits are compared: 0777 masks out the file type and the sticky bit.
        // Folders must have 0755 and files 0644.
        EXPECT_EQ(info.st_mode & 0777, S_ISDIR(info.st_mode) ? 0755u : 0644u) << path.toStdString();
    }
}

// Under a umask other than 022 a store Lumaveil made is not in the helper's modes; the helper refuses a
// store reached through a symbolic link. Neither stops a later staging of this user's own store.
TEST(AerialStagingScenario, AStoreMadeUnderAnyUmaskIsStagedAgainWithoutTheHelpersRepair)
{
    // A umask of 002 turns the usual 0777 and 0666 into 0775 and 0664, and 077 turns them into
    // 0700 and 0600. Neither pair is the expected 0755 and 0644, so both passes need the manager
    // to set the modes itself.
    for (const mode_t mask : {mode_t(002), mode_t(077)}) {
        SCOPED_TRACE(QStringLiteral("umask %1").arg(mask, 3, 8, QLatin1Char('0')).toStdString());
        AerialWorld world;
        // A repair request would be refused, so a staging that succeeds can't have depended on
        // one.
        world.daemon->permissionReply = false;
        auto manager = world.manager(AerialSystemMode::legacy);
        // The umask belongs to the whole process. It must be put back before the checks and before
        // the next pass, or later tests would create files under it.
        const mode_t previous = ::umask(mask);
        const auto a = world.lumaveil(QStringLiteral("aaa"), QStringLiteral("S1"));
        const auto b = world.lumaveil(QStringLiteral("bbb"), QStringLiteral("S2"));
        bool first = false;
        bool second = false;
        // Exceptions are caught here so that control reaches the line that restores the umask; the
        // failure is still reported.
        try {
            first = drive(manager->setCustomAerials({a}), world.clock);
            second = drive(manager->setCustomAerials({a, b}), world.clock);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
        ::umask(previous);
        EXPECT_TRUE(first);
        EXPECT_TRUE(second);
        EXPECT_EQ(customIDs(test::readFile(manager->paths().legacyManifestPath)), (QStringList{"aaa", "bbb"}));
        EXPECT_EQ(world.daemon->permissionRepairs, 0);
        EXPECT_EQ(world.daemon->kills, 2) << "each staging refreshes through the helper";
        expectHelpersModes(*manager);
    }
}

// Writability is judged by the exact modes, not by whether a write would succeed: 0775 folders or
// 0664 files are refused although their owner could write them.
TEST(AerialStagingScenario, LegacyWritePermissionsAreThoseTheHelperGivesOrTheSystemsOpenStore)
{
    struct Case {
        mode_t folders;
        mode_t files;
        bool writable;
    };
    // The refused rows vary folders and files separately from the one accepted form, so a check
    // that looked at only one of the two would let a row through.
    const Case cases[] = {
        {0755, 0644, true}, {01755, 0644, true}, // the sticky bit is not compared
        {0775, 0644, false}, {0700, 0644, false}, {0755, 0664, false}, {0755, 0600, false},
        {0777, 0666, false}, // open to everyone, but neither root:admin nor the helper's form
    };
    // Every row gets a world and a store of its own, since the modes set for one would otherwise
    // carry over to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.folders, 0, 8).arg(c.files, 0, 8).toStdString());
        AerialWorld world;
        auto manager = world.manager(AerialSystemMode::legacy);
        installLegacyStore(*manager);
        chmodLegacyStore(*manager, c.folders, c.files);
        EXPECT_EQ(manager->hasLegacyWritePermissions(), c.writable);
    }
}

// Without a client of the helper, or with one whose helper is not running, the legacy store is not
// written: not by a staging, not by the validation that a change in the watched files starts.
TEST(AerialStagingScenario, LegacyModeWithoutTheHelperFailsAndRecordsNothing)
{
    // The cases cross two kinds of absent helper with two starting points. With a store the
    // staging is called directly; without one the call goes through validation, which must not
    // create a store either.
    struct Case {
        const char* name;
        bool hasClient;
        bool storeExists;
        bool throughValidation;
    };
    const Case cases[] = {
        {"no client, the system's store", false, true, false},
        {"helper not running, the system's store", true, true, false},
        {"no client, no store yet, validation", false, false, true},
        {"helper not running, no store yet, validation", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AerialWorld world;
        // These switches differ: daemonPresent set to false leaves the manager without a client,
        // while answers set to false leaves it a client whose calls get no answer. Both must end
        // in daemonUnavailable.
        world.daemonPresent = c.hasClient;
        world.daemon->answers = false;
        auto manager = world.manager(AerialSystemMode::legacy);
        const auto& paths = manager->paths();
        if (c.storeExists)
            installLegacyStore(*manager);
        // Kept as bytes so that even a rewrite with equal content but other formatting would show.
        // Without a store there is nothing to compare, and the check below asks that the folder is
        // still absent.
        const QByteArray catalogBefore = c.storeExists ? test::readFile(paths.legacyManifestPath) : QByteArray();
        const auto a = world.lumaveil(QStringLiteral("aaa"), QStringLiteral("S"));
        try {
            if (c.throughValidation)
                drive(manager->validateAndRepair(
                          {a}, {{QStringLiteral("S"), QStringLiteral("aaa")}}, AerialReconcileReason::fileChanged, true, true, QUuid::createUuid()),
                    world.clock);
            else
                drive(manager->stageCustomAerials({a}), world.clock);
            ADD_FAILURE() << "staged without the helper";
        } catch (const AerialError& error) {
            EXPECT_EQ(error.kind(), AerialError::Kind::daemonUnavailable);
        }
        if (c.storeExists)
            EXPECT_EQ(test::readFile(paths.legacyManifestPath), catalogBefore);
        else
            EXPECT_FALSE(QFile::exists(paths.idleassetsdPath)) << "a store was made";
        EXPECT_FALSE(QFile::exists(paths.legacyVideosPath + QStringLiteral("/aaa.mov")));
        // No marker may be left: the failure comes before any change, so there is no refresh for a
        // later run to finish.
        EXPECT_FALSE(QFile::exists(paths.legacyAssetRefreshMarkerPath));
        EXPECT_EQ(world.store->writes, 0);
        EXPECT_FALSE(QFile::exists(paths.failureRecordPath));
        // The gate must be free again after the exception, otherwise each later operation of this
        // manager would wait for it.
        EXPECT_FALSE(manager->operationGate().isLocked());
    }
}

// A helper that answers but refuses to repair the store's modes is said to have refused, and nothing is
// written. (A folder reached through a symbolic link keeps modes only the helper could set.)
TEST(AerialStagingScenario, AHelperThatRefusesTheRepairIsSaidToHaveRefused)
{
    AerialWorld world;
    world.daemon->permissionReply = false;
    auto manager = world.manager(AerialSystemMode::legacy);
    const auto& paths = manager->paths();
    installLegacyStore(*manager);
    const QString elsewhere = world.system.directory.path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0700), 0);
    // installLegacyStore made a real folder here, and a link can't be created over an existing
    // path, so the folder goes first. The link then leads to a 0700 folder outside the store.
    ASSERT_TRUE(QDir(paths.legacyVideosPath).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere, paths.legacyVideosPath));
    const QByteArray catalogBefore = test::readFile(paths.legacyManifestPath);
    try {
        drive(manager->stageCustomAerials({world.lumaveil(QStringLiteral("aaa"), QStringLiteral("S"))}), world.clock);
        ADD_FAILURE() << "staged although the helper refused";
    } catch (const AerialError& error) {
        EXPECT_EQ(error.kind(), AerialError::Kind::daemonUnavailable);
        // The text tells a refusal apart from a helper that can't be reached, though both carry
        // the kind daemonUnavailable.
        EXPECT_EQ(error.localizedDescription(), QStringLiteral("The helper daemon refused to repair the file modes of the legacy aerial store"));
    }
    EXPECT_EQ(world.daemon->permissionRepairs, 1);
    EXPECT_EQ(test::readFile(paths.legacyManifestPath), catalogBefore);
    // The link's target must stay empty: a copy made before the refusal would have landed there
    // and not in the store.
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    EXPECT_FALSE(QFile::exists(paths.legacyAssetRefreshMarkerPath));
}

// The main application has no client of the helper: turning lock-screen support off there removes the
// videos, reports success and leaves no marker of a refresh nobody will make.
TEST(AerialStagingScenario, RemovingWithoutTheHelperTakesTheVideosOutAndLeavesNoMarker)
{
    // Both passes must end alike, whether the store is settled or a marker still asks for a
    // refresh.
    for (const bool interruptedBefore : {false, true}) {
        SCOPED_TRACE(interruptedBefore ? "a marker left by an interrupted staging" : "a finished staging");
        AerialWorld world;
        auto manager = world.manager(AerialSystemMode::legacy);
        const auto& paths = manager->paths();
        const auto a = world.lumaveil(QStringLiteral("aaa"), QStringLiteral("S"));
        // This first staging still has the helper, which legacy staging needs; the helper is taken
        // away only once there is something to remove.
        ASSERT_TRUE(drive(manager->setCustomAerials({a}), world.clock));
        ASSERT_TRUE(QFile::exists(paths.legacyVideosPath + QStringLiteral("/aaa.mov")));
        if (interruptedBefore)
            test::writeFile(paths.legacyAssetRefreshMarkerPath, "pending");

        world.daemonPresent = false;
        // The inner check asks that the removal reports a change, the outer one that a missing
        // helper does not turn it into an error. Staging in the same situation throws.
        EXPECT_NO_THROW(EXPECT_TRUE(drive(manager->setCustomAerials({}), world.clock)));
        EXPECT_TRUE(customIDs(test::readFile(paths.legacyManifestPath)).isEmpty());
        EXPECT_FALSE(QFile::exists(paths.legacyVideosPath + QStringLiteral("/aaa.mov")));
        EXPECT_FALSE(QFile::exists(paths.legacyAssetRefreshMarkerPath));
        EXPECT_TRUE(world.store->current.empty());
        EXPECT_TRUE(test::temporaryFilesUnder(world.system.directory.path()).isEmpty());

        // Removing again finds nothing left to do.
        EXPECT_NO_THROW(drive(manager->stageCustomAerials({}), world.clock));
        EXPECT_FALSE(QFile::exists(paths.legacyAssetRefreshMarkerPath));
    }
}

TEST(AerialStagingScenario, RemovingFromAStoreThatWasNeverMadeIsNoErrorAndMakesNoStore)
{
    // Both modes are covered because each has its own manifest path, and the removal must not
    // create either of them merely to write an empty list.
    for (const AerialSystemMode mode : {AerialSystemMode::legacy, AerialSystemMode::modern}) {
        AerialWorld world(QStringLiteral("15.0"));
        world.daemonPresent = false;
        auto manager = world.manager(mode);
        const auto& paths = manager->paths();
        // Capturing starts after the manager is built, so the records are those of the removal. A
        // missing manifest is an ordinary state here and must not be logged as a failed read.
        platform::ScopedLogCapture capture;
        EXPECT_NO_THROW(drive(manager->setCustomAerials({}), world.clock)) << aerialModeName(mode).toStdString();
        for (const platform::LogRecord& record : capture.records())
            EXPECT_FALSE(record.message.contains(QLatin1String("Could not read"))) << record.message.toStdString();
        const QString manifest = mode == AerialSystemMode::legacy ? paths.legacyManifestPath : paths.modernManifestPath;
        EXPECT_FALSE(QFile::exists(manifest)) << manifest.toStdString();
        EXPECT_EQ(world.daemon->permissionRepairs, 0);
        EXPECT_TRUE(world.store->current.empty());
        EXPECT_EQ(world.store->resets, 0) << "a reset would make a wallpaper store";
        EXPECT_FALSE(QFile::exists(world.store->storeURL().toLocalFile()));
    }
}

TEST(AerialStagingScenario, ASystemRootThatWasNeverMadeKeepsTheVideosInACatalogOfLumaveilsOwn)
{
    AerialWorld world;
    auto manager = world.manager(AerialSystemMode::legacy);
    const auto& paths = manager->paths();
    // The test depends on the store being absent: with a system catalog in place the counts of one
    // asset and one category below would not hold.
    ASSERT_FALSE(QFile::exists(paths.idleassetsdPath));
    const auto a = world.lumaveil(QStringLiteral("aaa"), QStringLiteral("S1"));
    const auto b = world.lumaveil(QStringLiteral("bbb"), QStringLiteral("S2"));

    EXPECT_TRUE(drive(manager->setCustomAerials({a}), world.clock));
    EXPECT_EQ(test::readFile(paths.legacyVideosPath + QStringLiteral("/aaa.mov")), QByteArray("video of aaa"));
    EXPECT_EQ(test::readFile(paths.legacySnapshotsPath + QStringLiteral("/asset-preview-aaa.jpg")), QByteArray("thumbnail of aaa"));
    const QByteArray catalog = test::readFile(paths.legacyManifestPath);
    EXPECT_EQ(customIDs(catalog), (QStringList{"aaa"}));
    // With no system catalog to extend, the manager writes a complete one: one asset, one category
    // and the three top-level fields that are checked by type only.
    const PlainJSON json = plain(catalog);
    EXPECT_EQ(json["assets"].size(), 1u);
    EXPECT_EQ(json["categories"].size(), 1u) << "only Lumaveil's own category";
    EXPECT_TRUE(json["localizationVersion"].is_string() && json["initialAssetCount"].is_number() && json["version"].is_number());
    EXPECT_EQ(world.store->current, (DisplayAerialSelection{{QStringLiteral("S1"), QStringLiteral("aaa")}}));
    EXPECT_TRUE(manager->hasLegacyWritePermissions()) << "the store is this user's, as the helper leaves it";

    // The catalog it started is updated like the system's, and emptied again.
    EXPECT_TRUE(drive(manager->setCustomAerials({a, b}), world.clock));
    // The second aerial joins the catalog the first run created, so a catalog of Lumaveil's own is
    // read back and extended and not started afresh.
    EXPECT_EQ(customIDs(test::readFile(paths.legacyManifestPath)), (QStringList{"aaa", "bbb"}));
    EXPECT_FALSE(drive(manager->setCustomAerials({a, b}), world.clock)) << "already staged";
    EXPECT_NO_THROW(drive(manager->setCustomAerials({}), world.clock));
    EXPECT_TRUE(customIDs(test::readFile(paths.legacyManifestPath)).isEmpty());
    EXPECT_FALSE(QFile::exists(paths.legacyVideosPath + QStringLiteral("/aaa.mov")));
    EXPECT_FALSE(QFile::exists(paths.failureRecordPath));
    EXPECT_TRUE(test::temporaryFilesUnder(world.system.directory.path()).isEmpty());
}

TEST(AerialStagingScenario, AHelperThatNeverAnswersHitsItsDeadline)
{
    AerialWorld world;
    // Ties the helper's hang to the test clock, so the wait runs out by advancing that clock and
    // not by real time.
    world.daemon->hangClock = &world.clock;
    auto manager = world.manager(AerialSystemMode::legacy);
    installLegacyStore(*manager);
    EXPECT_THROW(drive(manager->stageCustomAerials({world.lumaveil(QStringLiteral("aaa"), QStringLiteral("S"))}), world.clock, 1s), AerialError);
    // The deadline must release the gate as well; the marker, in contrast, stays because the
    // refresh it announces never completed.
    EXPECT_FALSE(manager->operationGate().isLocked());
    EXPECT_TRUE(QFile::exists(manager->paths().legacyAssetRefreshMarkerPath)) << "the next run repeats the refresh";
}

TEST(AerialStagingScenario, ModernCompatibilityRouteBefore27)
{
    // On 26.0 nothing here points to a newer generation, so the compatibility route is taken: it
    // has its own marker, stops WallpaperAgent only, and needs neither extension nor preferences.
    AerialWorld world(QStringLiteral("26.0"));
    auto manager = world.manager(AerialSystemMode::modern);
    const auto& paths = manager->paths();
    test::writeFile(paths.modernManifestPath, test::systemCatalog());
    bool markerDuringRefresh = false;
    // Samples the marker at the moment a process is killed. Written before the refresh and removed
    // after it, the marker is what lets an interrupted refresh be noticed later.
    world.processes.onKill = [&](const QString&) { markerDuringRefresh = QFile::exists(paths.modernAssetRefreshMarkerPath); };
    const auto a = world.lumaveil(QStringLiteral("aaa"), QStringLiteral("S1"));
    const auto b = world.lumaveil(QStringLiteral("bbb"), QStringLiteral("S2"));

    EXPECT_TRUE(drive(manager->stageCustomAerials({a, b}), world.clock));
    EXPECT_TRUE(markerDuringRefresh);
    EXPECT_FALSE(QFile::exists(paths.modernAssetRefreshMarkerPath));
    EXPECT_EQ(test::readFile(paths.modernVideosPath + QStringLiteral("/bbb.mov")), QByteArray("video of bbb"));
    // The modern layout keeps thumbnails as "<id>.png" in a folder of their own, unlike the
    // "asset-preview-<id>.jpg" of the legacy store.
    EXPECT_EQ(test::readFile(paths.modernThumbnailsPath + QStringLiteral("/aaa.png")), QByteArray("thumbnail of aaa"));
    const QByteArray manifest = test::readFile(paths.modernManifestPath);
    EXPECT_EQ(customIDs(manifest), (QStringList{"aaa", "bbb"}));
    // The first asset is a system entry; custom ones are added without dropping keys the manager
    // has no field for.
    EXPECT_EQ(plain(manifest)["assets"][0]["systemOnlyKey"]["kept"], 1) << "system entries keep their unknown keys";
    EXPECT_FALSE(plain(manifest)["assets"][0].contains("variant"));
    EXPECT_EQ(world.processes.killCount(QStringLiteral("WallpaperAgent")), 1);
    EXPECT_FALSE(drive(manager->stageCustomAerials({a, b}), world.clock));
    // Still 1 after the repeated staging: an unchanged store must not cost another restart of the
    // agent.
    EXPECT_EQ(world.processes.killCount(QStringLiteral("WallpaperAgent")), 1);
}

TEST(AerialStagingScenario, AnUpdatedVideoForTheSameIDIsRestaged)
{
    AerialWorld world(QStringLiteral("26.0"));
    auto manager = world.manager(AerialSystemMode::modern);
    test::writeFile(manager->paths().modernManifestPath, test::systemCatalog());
    auto a = world.lumaveil(QStringLiteral("aaa"), QStringLiteral("S1"));
    EXPECT_TRUE(drive(manager->stageCustomAerials({a}), world.clock));

    // Touched but identical: still staged, and no copy is made.
    const QString source = a.videoURL.toLocalFile();
    // Sources and staged copies are separate files, so a changed source has to be noticed by
    // comparison; the ID alone says nothing about it.
    const QString staged = manager->paths().modernVideosPath + QStringLiteral("/aaa.mov");
    struct utimbuf later {
        std::time(nullptr) + 100, std::time(nullptr) + 100
    };
    ::utime(QFile::encodeName(source).constData(), &later);
    // A newer modification time is not enough to restage: the contents still agree, so the result
    // is false.
    EXPECT_FALSE(drive(manager->stageCustomAerials({a}), world.clock));

    // Same ID with other contents, written to the same source path. The new bytes are what must
    // make the next staging return true and replace the copy.
    a = world.lumaveil(QStringLiteral("aaa"), QStringLiteral("S1"), "a new cut of the video");
    ::utime(QFile::encodeName(source).constData(), &later);
    EXPECT_TRUE(drive(manager->stageCustomAerials({a}), world.clock));
    EXPECT_EQ(test::readFile(staged), QByteArray("a new cut of the video"));
}

TEST(AerialStagingScenario, ModernHardenedRouteOn27)
{
    // On 27 the hardened route also handles the resource generation. The test walks it through a
    // full staging, a repeat without changes, a retry after an interrupted refresh and a removal
    // of everything.
    AerialWorld world(QStringLiteral("27.0.0"));
    auto manager = world.manager(AerialSystemMode::modern);
    installModernSystem(world, *manager);
    const auto& paths = manager->paths();
    bool markerDuringRefresh = false;
    // This route has a marker of its own, serviceRefreshMarkerPath, distinct from the one the
    // compatibility route uses.
    world.processes.onKill = [&](const QString&) { markerDuringRefresh = QFile::exists(paths.serviceRefreshMarkerPath); };
    const auto a = world.lumaveil(QStringLiteral("aaa"), QStringLiteral("S1"));
    const auto b = world.lumaveil(QStringLiteral("bbb"), QStringLiteral("S2"));

    EXPECT_TRUE(manager->shouldUseHardenedModernStaging());
    EXPECT_TRUE(drive(manager->stageCustomAerials({a, b}), world.clock));
    const QByteArray manifest = test::readFile(paths.modernManifestPath);
    EXPECT_EQ(customIDs(manifest), (QStringList{"aaa", "bbb"}));
    EXPECT_EQ(plain(manifest)["assets"][0]["variant"]["hdr"], true);
    // Unknown keys at the top level of the catalog must survive the rewrite just as those inside
    // an asset do.
    EXPECT_EQ(plain(manifest)["systemTopLevel"], "kept");
    EXPECT_EQ(test::readFile(paths.modernManifestSourcePath).trimmed(), resourcePath.toUtf8());
    EXPECT_TRUE(markerDuringRefresh);
    EXPECT_FALSE(QFile::exists(paths.serviceRefreshMarkerPath));
    EXPECT_EQ(world.processes.killCount(QStringLiteral("WallpaperAerialsExtension")), 2) << "stopped, and stopped again after it came back";
    EXPECT_EQ(world.processes.killCount(QStringLiteral("WallpaperAgent")), 1);
    EXPECT_TRUE(test::temporaryFilesUnder(world.system.directory.path()).isEmpty());

    EXPECT_FALSE(drive(manager->stageCustomAerials({a, b}), world.clock));

    // An interrupted refresh is retried without touching media or catalog.
    test::writeFile(paths.serviceRefreshMarkerPath, resourcePath.toUtf8());
    // Taken after the marker is written and before the run, so equality afterwards shows that the
    // retry left the catalog's bytes alone and only repeated the refresh.
    const QByteArray before = test::readFile(paths.modernManifestPath);
    EXPECT_TRUE(drive(manager->stageCustomAerials({a, b}), world.clock));
    EXPECT_FALSE(QFile::exists(paths.serviceRefreshMarkerPath));
    EXPECT_EQ(test::readFile(paths.modernManifestPath), before);

    // An empty list removes every earlier custom aerial.
    EXPECT_TRUE(drive(manager->stageCustomAerials({}), world.clock));
    EXPECT_TRUE(customIDs(test::readFile(paths.modernManifestPath)).isEmpty());
    EXPECT_FALSE(QFile::exists(paths.modernVideosPath + QStringLiteral("/aaa.mov")));
}

// killall or pgrep killed at its deadline: a failed refresh on 27 (the marker stays for the retry),
// a warning before 27 where a failed stop never ends the refresh.
namespace {

// The argument is just the file name without ".tar"; host and folder are fixed, so two URLs from
// here differ in their generation alone.
QString archiveURL(const QString& generation)
{
    return QStringLiteral("https://aerials.example.com/itunes-assets/Aerials126/v4/%1.tar").arg(generation);
}

// Without a URL the result is still a well-formed property list, holding some other key. That
// keeps "the key is absent" apart from "the file can't be parsed".
QByteArray preferencesWith(const std::optional<QString>& url)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>")
            + (url ? QStringLiteral("<key>remoteResourceURL</key><string>%1</string>").arg(*url) : QStringLiteral("<key>other</key><true/>"))
            + QStringLiteral("</dict></plist>\n"))
        .toUtf8();
}

// Each URL stands between zero bytes, so it can be found as a separate string. An empty list
// leaves only the header, which stands for an executable that names no generation.
QByteArray executableNaming(const QStringList& urls)
{
    QByteArray bytes("\x7f"
                     "ELF...");
    for (const QString& url : urls)
        bytes += '\0' + url.toUtf8() + '\0' + "...";
    return bytes;
}

} // namespace

// The archive the system advertises: its preferences file when it exists (whatever it holds), else
// the defaults suite of the same name.
TEST(AerialCatalogGeneration, TheAdvertisedArchiveComesFromThePreferencesFileElseTheDefaultsSuite)
{
    // Two optionals describe the sources: an empty one means the file or the suite value isn't
    // created at all, which differs from one that exists with useless content.
    struct Case {
        const char* label;
        std::optional<QByteArray> file;     // nothing: no preferences file
        std::optional<QVariant> suiteValue; // nothing: the suite holds no value
        std::optional<QString> expected;
    };
    const QString fileURL = archiveURL(QStringLiteral("resources-2-0-0"));
    const QString suiteURL = archiveURL(QStringLiteral("resources-3-0-0"));
    // The first three rows also fill the suite with a valid URL. Rows two and three still expect
    // nothing, which shows that an existing preferences file ends the search even when it is
    // unreadable. A URL without a path is refused as well, since the path names the generation.
    const Case cases[] = {
        {"file", preferencesWith(fileURL), QVariant(suiteURL), fileURL},
        {"file without the key", preferencesWith(std::nullopt), QVariant(suiteURL), std::nullopt},
        {"unreadable file", QByteArray("not a property list"), QVariant(suiteURL), std::nullopt},
        {"suite", std::nullopt, QVariant(suiteURL), suiteURL},
        {"suite without the value", std::nullopt, std::nullopt, std::nullopt},
        {"suite value not a string", std::nullopt, QVariant(qint64(7)), std::nullopt},
        {"suite value without a path", std::nullopt, QVariant(QStringLiteral("https://aerials.example.com")), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AerialWorld world;
        auto manager = world.manager(AerialSystemMode::modern);
        if (c.file)
            test::writeFile(manager->paths().aerialPreferencesPath, *c.file);
        if (c.suiteValue) {
            // The suite lives in the world's defaults directory, so the test neither reads nor
            // changes the preferences of the user who runs it.
            platform::UserDefaults suite(QStringLiteral("com.apple.wallpaper.aerial"), world.defaultsDirectory());
            ASSERT_TRUE(suite.setValue(QStringLiteral("remoteResourceURL"), *c.suiteValue));
        }
        const auto url = manager->systemRemoteResourceURL();
        // Both sides are compared as optional strings, so a missing URL and an empty one are not
        // taken for the same result.
        EXPECT_EQ(url ? std::optional<QString>(url->toString()) : std::nullopt, c.expected);
    }
}

// Before 27 the hardened route is taken when the system moved to a generation its extension carries
// while the installed catalog names another, or while a hardened refresh is unfinished.
TEST(AerialCatalogGeneration, TheHardenedRouteBefore27FollowsTheThreeSources)
{
    const QString one = QStringLiteral("/itunes-assets/Aerials126/v4/resources-1-0-0.tar");
    const QString two = QStringLiteral("/itunes-assets/Aerials126/v4/resources-2-0-0.tar");
    // The row holds the three sources and the marker; expected is the route's answer. An empty
    // optional means that the source isn't there, and an empty list an executable without URLs.
    struct Case {
        const char* label;
        std::optional<QString> installed;
        std::optional<QString> advertised;
        QStringList extension;
        bool marker;
        bool expected;
    };
    // In the first row the installed source is generation one with a newline, while the system and
    // the extension both name two: the route is taken. If the extension still carries one, it is
    // not, as there is no matching catalog to build from. A marker alone turns the second row's
    // answer to true.
    const Case cases[] = {
        {"moved to the extension's generation", one + "\n", two, {two}, false, true},
        {"installed is the advertised", two, two, {two}, false, false},
        {"installed is the advertised, marker", two, two, {two}, true, true},
        {"extension is another generation", one, two, {one}, false, false},
        {"no installed source", std::nullopt, two, {two}, false, false},
        {"nothing advertised", one, std::nullopt, {two}, false, false},
        {"extension names no generation", one, two, {}, false, false},
        {"extension names two generations", one, two, {one, two}, false, false},
        {"extension names one twice", one, two, {two, two}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AerialWorld world(QStringLiteral("26.0"));
        auto manager = world.manager(AerialSystemMode::modern);
        const auto& paths = manager->paths();
        // The extension's manifest and the installed catalog are present in every row, so the
        // answers differ only through the source names and the marker.
        test::writeFile(paths.aerialsExtensionManifestPath, test::systemCatalog());
        QStringList urls;
        for (const QString& path : c.extension)
            urls << QStringLiteral("https://aerials.example.com") + path;
        test::writeFile(paths.aerialsExtensionExecutablePath, executableNaming(urls));
        test::writeFile(paths.modernManifestPath, test::systemCatalog());
        if (c.installed)
            test::writeFile(paths.modernManifestSourcePath, c.installed->toUtf8());
        test::writeFile(paths.aerialPreferencesPath,
            preferencesWith(c.advertised ? std::optional<QString>(QStringLiteral("https://aerials.example.com") + *c.advertised) : std::nullopt));
        if (c.marker)
            test::writeFile(paths.serviceRefreshMarkerPath, two.toUtf8());
        EXPECT_EQ(manager->shouldUseHardenedModernStaging(), c.expected);
    }
    // On 27 the route is the hardened one even without the extension.
    AerialWorld modern(QStringLiteral("27.0.0"));
    // No file at all is installed in this world; the version by itself decides.
    EXPECT_TRUE(modern.manager(AerialSystemMode::modern)->shouldUseHardenedModernStaging());
}

// The context needs exactly one generation in the extension; the same URL twice is one.
TEST(AerialCatalogGeneration, TheContextNeedsOneTrustedGenerationInTheExtension)
{
    AerialWorld world(QStringLiteral("27.0.0"));
    auto manager = world.manager(AerialSystemMode::modern);
    installModernSystem(world, *manager);
    const auto& paths = manager->paths();
    const QString url = QStringLiteral("https://aerials.example.com") + resourcePath;
    const QString other = archiveURL(QStringLiteral("resources-9-0-0"));
    // Two different URLs are ambiguous and an empty list names nothing. Both must give the same
    // error, with no first match taken as a fallback.
    for (const QStringList& urls : {QStringList{url, other}, QStringList{}}) {
        SCOPED_TRACE(urls.join(' ').toStdString());
        test::writeFile(paths.aerialsExtensionExecutablePath, executableNaming(urls));
        try {
            manager->makeModernManifestContext(test::readFile(paths.modernManifestPath), std::nullopt, std::nullopt);
            ADD_FAILURE() << "a context without one trusted generation";
        } catch (const AerialError& error) {
            EXPECT_EQ(error.message(),
                QStringLiteral("Could not identify one trusted aerial resource generation in the system's installed aerial extension"));
        }
    }
    test::writeFile(paths.aerialsExtensionExecutablePath, executableNaming({url, url}));
    // The repeated URL counts once, and the context keeps only its path, without scheme and host.
    EXPECT_EQ(manager->makeModernManifestContext(test::readFile(paths.modernManifestPath), std::nullopt, std::nullopt).bundledSource, resourcePath);
}

TEST(AerialStagingScenario, ATimedOutProcessToolFailsTheRefreshOn27)
{
    struct Case {
        const char* version;
        const char* hangingProgram;
        const char* error; // empty: the staging succeeds
    };
    // A hang in either tool must fail the refresh on 27, each with a message naming the tool and
    // the process. On 26.0 the same killall hang is tolerated, marked by an empty error text.
    const Case cases[] = {
        {"27.0.0", platform::killallPath, "Could not terminate WallpaperAerialsExtension: killall did not finish in time"},
        {"27.0.0", platform::pgrepPath, "Could not inspect process WallpaperAerialsExtension: pgrep did not finish in time"},
        {"26.0", platform::killallPath, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.hangingProgram);
        AerialWorld world(QString::fromLatin1(c.version));
        auto manager = world.manager(AerialSystemMode::modern);
        // Asking the manager picks the setup by route: on 27 the answer is yes even before
        // anything is installed, and on 26.0 no, because nothing is advertised and no marker
        // exists.
        if (manager->shouldUseHardenedModernStaging())
            installModernSystem(world, *manager);
        else
            test::writeFile(manager->paths().modernManifestPath, test::systemCatalog());
        world.processes.hangingProgram = QString::fromLatin1(c.hangingProgram);
        const auto a = world.lumaveil(QStringLiteral("aaa"), QStringLiteral("S1"));
        if (*c.error == '\0') {
            EXPECT_TRUE(drive(manager->stageCustomAerials({a}), world.clock));
            continue;
        }
        try {
            drive(manager->stageCustomAerials({a}), world.clock);
            ADD_FAILURE() << "a hung tool was taken for a completed refresh";
        } catch (const AerialError& error) {
            // localizedDescription() puts "Invalid manifest: " in front, whereas message() gives
            // the bare text; other tests here compare the latter.
            EXPECT_EQ(error.localizedDescription(), QStringLiteral("Invalid manifest: ") + QString::fromLatin1(c.error));
        }
        EXPECT_TRUE(QFile::exists(manager->paths().serviceRefreshMarkerPath)) << "the next run repeats the refresh";
        EXPECT_FALSE(manager->operationGate().isLocked());
    }
}

TEST(AerialStagingScenario, ACatalogRewrittenMidStagingFailsAndLeavesNoTemporaryFile)
{
    AerialWorld world(QStringLiteral("27.0.0"));
    auto manager = world.manager(AerialSystemMode::modern);
    installModernSystem(world, *manager);
    const auto& paths = manager->paths();
    const QByteArray rewritten = test::systemCatalog(QStringLiteral("SYS-NEW"));
    // The hook imitates the system replacing the catalog after the manager has read it but before
    // it commits. The manager must notice the different bytes and give up instead of writing over
    // them.
    world.onStep = [&](Step step) {
        if (step == Step::mediaPreparation)
            test::writeFile(paths.modernManifestPath, rewritten);
    };
    try {
        drive(manager->stageCustomAerials({world.lumaveil(QStringLiteral("aaa"), QStringLiteral("S1"))}), world.clock);
        ADD_FAILURE() << "staging went through";
    } catch (const AerialError& error) {
        EXPECT_EQ(
            error.message(), QStringLiteral("The system updated entries.json while Lumaveil was preparing media; retrying with the new catalog"));
    }
    EXPECT_TRUE(test::temporaryFilesUnder(world.system.directory.path()).isEmpty());
    // The system's new catalog must stay byte for byte, and neither media nor marker may remain,
    // so a retry starts from the new catalog alone.
    EXPECT_EQ(test::readFile(paths.modernManifestPath), rewritten);
    EXPECT_FALSE(QFile::exists(paths.modernVideosPath + QStringLiteral("/aaa.mov")));
    EXPECT_FALSE(QFile::exists(paths.serviceRefreshMarkerPath));
    // Reads the record back through its validation, so this also checks that the failure was
    // stored in a form the diagnostics accept.
    const auto record = AerialRecoveryFailureDiagnostics::readValidatedRecord(paths.failureRecordPath);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->step, Step::mediaPreparation);
    EXPECT_EQ(record->expectedResourcePath, resourcePath);
    EXPECT_EQ(record->bundledResourcePath, resourcePath);
    EXPECT_EQ(record->installedResourcePath, resourcePath) << "stored trimmed";
}

TEST(AerialStagingScenario, CommitChecksTheGenerationBeforeWritingTheCatalog)
{
    AerialWorld world(QStringLiteral("27.0.0"));
    auto manager = world.manager(AerialSystemMode::modern);
    installModernSystem(world, *manager);
    // The update is built by hand and committed directly, since a normal staging would not produce
    // one whose expected and bundled sources disagree.
    AerialManager::ModernManifestUpdate update;
    update.data = test::systemCatalog(QStringLiteral("SYS-2"));
    update.expectedSource = resourcePath;
    update.bundledSource = QStringLiteral("/other/resources-1-0-0.tar");
    update.shouldWriteSource = true;
    // The comparison with these bytes shows that the sources are checked first: update.data is a
    // valid catalog and would otherwise replace the installed one.
    const QByteArray before = test::readFile(manager->paths().modernManifestPath);
    try {
        manager->commitModernManifestUpdate(update);
        ADD_FAILURE() << "committed";
    } catch (const AerialError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The system's aerial generation changed while Lumaveil was committing the catalog"));
    }
    EXPECT_EQ(test::readFile(manager->paths().modernManifestPath), before);
}

TEST(AerialReconciliationScenario, RevertingStoreIsRepairedTwiceThenPausedUntilANewRequest)
{
    AerialWorld world(QStringLiteral("26.0"));
    auto manager = world.manager(AerialSystemMode::modern);
    test::writeFile(manager->paths().modernManifestPath, test::systemCatalog());
    // Writes are undone by the store, so validation after the refresh fails each time and every
    // repair uses up an attempt.
    world.store->revertsWrites = true;
    const auto a = world.lumaveil(QStringLiteral("aaa"), QStringLiteral("S1"));
    const AerialSelection selection{{QStringLiteral("S1"), QStringLiteral("aaa")}};
    const auto request = QUuid::createUuid();
    // The request ID is the only thing that changes between calls. It stands for one act of the
    // user, and the repair budget is counted against it.
    auto reconcile = [&](std::optional<QUuid> id) {
        return drive(manager->validateAndRepair({a}, selection, AerialReconcileReason::fileChanged, true, true, id), world.clock);
    };
    const QString detail = world.store->classification.message();
    // In both rounds writes and attemptCount rise together to 1 and then 2. The message joins the
    // original finding and the failed check, and the operation isn't paused yet.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const auto result = reconcile(request);
        EXPECT_FALSE(result.repaired);
        EXPECT_FALSE(result.pausedForUserIntent);
        EXPECT_EQ(result.message, detail + QStringLiteral("; Wallpaper selection did not validate after refresh"));
        EXPECT_EQ(world.store->writes, attempt);
        EXPECT_EQ(manager->repairBudget().attemptCount, attempt);
    }
    // The third call with the same ID stops before writing: the write count stays at 2 even though
    // the store is still wrong.
    const auto paused = reconcile(request);
    EXPECT_TRUE(paused.pausedForUserIntent);
    EXPECT_EQ(paused.message, QStringLiteral("Automatic wallpaper repair paused after two attempts; reapply the wallpaper or re-enable "
                                             "Lock Screen Support to retry"));
    EXPECT_EQ(world.store->writes, 2);
    EXPECT_EQ(AerialRecoveryFailureDiagnostics::readValidatedRecord(manager->paths().failureRecordPath)->errorKind, QStringLiteral("invalidIndex"));

    world.store->revertsWrites = false;
    // A new ID opens a fresh budget, and as the store now keeps its writes, one more write, the
    // third, completes the repair.
    const auto repaired = reconcile(QUuid::createUuid());
    EXPECT_TRUE(repaired.repaired);
    EXPECT_EQ(repaired.message, detail);
    EXPECT_EQ(world.store->writes, 3);
    // Success resets the budget to its default value, so attempts from this repair aren't held
    // against a later one.
    EXPECT_EQ(manager->repairBudget(), AerialRepairBudget{});

    // The ID that was paused before causes no trouble now, because the state is already valid and
    // needs no repair.
    const auto valid = reconcile(request);
    EXPECT_EQ(valid.message, QStringLiteral("Desired wallpaper state already valid"));
    // The fifth argument, now false, says that support is off. That pauses the run although the
    // state is valid, so the switch takes precedence over the finding.
    const auto off = drive(manager->validateAndRepair({a}, selection, AerialReconcileReason::settingsChanged, true, false, request), world.clock);
    EXPECT_TRUE(off.pausedForUserIntent);
    EXPECT_EQ(off.message, QStringLiteral("Lock Screen Support disabled; reconciliation skipped"));
}

TEST(AerialReconciliationScenario, EscalationQuitsSystemSettingsOnce)
{
    AerialWorld world(QStringLiteral("26.0"));
    auto manager = world.manager(AerialSystemMode::modern);
    test::writeFile(manager->paths().modernManifestPath, test::systemCatalog());
    world.applications.add({4242, QStringLiteral("com.apple.SystemSettings"), QStringLiteral("System Settings")});
    // The application ignores the polite request to quit, which makes the escalation go on to
    // force it; the PID then appears once in each list.
    world.applications.setRefusesTermination(4242);
    world.store->revertsWrites = true;
    const AerialSelection selection{{QStringLiteral("S1"), QStringLiteral("aaa")}};
    const auto result = drive(manager->selectCustomAerials(selection, true), world.clock);
    EXPECT_EQ(result.message, QStringLiteral("Wallpaper selection still failed after System Settings escalation"));
    EXPECT_TRUE(result.escalatedSystemSettings);
    // Two writes in all: the selection is tried again once after the escalation, and when that
    // fails too the result is reported without another round.
    EXPECT_EQ(world.store->writes, 2);
    EXPECT_EQ(world.applications.terminated(), QList<int>{4242});
    EXPECT_EQ(world.applications.forceTerminated(), QList<int>{4242});
    EXPECT_EQ(manager->diagnosticStep(), Step::selectionVerification);
}

TEST(AerialReconciliationScenario, ACancelledCallerStillWaitsItsTurnThenFailsWithoutTouchingTheStore)
{
    AerialWorld world(QStringLiteral("26.0"));
    auto manager = world.manager(AerialSystemMode::modern);
    tovrani::CancellationToken token;
    // The token is cancelled before the call begins, so the operation must fail at its first
    // check, with no write done.
    token.cancel();
    EXPECT_THROW(
        drive(manager->selectCustomAerials({{QStringLiteral("S"), QStringLiteral("a")}}, true, token), world.clock), tovrani::CancellationError);
    EXPECT_EQ(world.store->writes, 0);
    // Cancelling is not a recovery failure, so no record of one may appear.
    EXPECT_FALSE(QFile::exists(manager->paths().failureRecordPath));
}

// MARK: - Two processes writing one store

const char* const agentRootVariable = "LUMAVEIL_AERIAL_AGENT_CHILD_ROOT";

// Rebuilds the definition from paths alone, under the names that world.lumaveil gives its files.
// Parent and child process thereby agree on the sources without passing them to each other; no
// file is created here.
CustomAerialDefinition libraryLumaveil(const QString& root, const QString& id, const QString& screen)
{
    const QString folder = root + QStringLiteral("/library/");
    return CustomAerialDefinition{QStringLiteral("Title ") + id, QUrl::fromLocalFile(folder + id + QStringLiteral(".mov")),
        QUrl::fromLocalFile(folder + id + QStringLiteral(".png")), id, screen};
}

// A staging and a removal wait for the store's lock that another process holds, and a staging gives up
// after its deadline having written nothing and left no copy behind.
TEST(AerialStoreConcurrency, StoreWritesWaitForTheStoreLockAndGiveUpWithoutWriting)
{
    AerialWorld world;
    auto manager = world.manager(AerialSystemMode::modern);
    const auto& paths = manager->paths();
    test::writeFile(paths.modernManifestPath, test::systemCatalog());
    const QString video = manager->stagedMediaURLs(QStringLiteral("aaa")).first;
    const auto a = world.lumaveil(QStringLiteral("aaa"), QStringLiteral("S"));
    // The order of the cases matters: the first stages "aaa", the second needs it there to remove,
    // and the third then finds a store without it, so its staging really has something to write.
    const struct {
        const char* name;
        AerialManager::Definitions definitions;
        bool released;
    } cases[] = {{"a staging, released in time", {a}, true}, {"a removal, released in time", {}, true}, {"a staging, held too long", {a}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray catalogBefore = test::readFile(paths.modernManifestPath);
        const bool videoBefore = QFile::exists(video);
        // The other process's commit, by a descriptor of its own.
        auto locking = AerialStoreLock::acquire(paths.modernManifestFolderPath, world.clock, 0ms);
        // The zero timeout means the lock must be free at once; a lock left over from the previous
        // case would show up here.
        AerialStoreLock other = tovrani::waitFor(locking);
        ASSERT_TRUE(other.isHeld());
        std::optional<bool> changed;
        std::optional<QString> failure;
        // The lambda captures by reference and its coroutine reads those captures through the
        // closure, so run must live until the coroutine ends, as must changed and failure. One of
        // the two is set when the staging finishes.
        auto run = [&]() -> tovrani::Task<> {
            try {
                auto staging = manager->stageCustomAerials(c.definitions);
                changed = co_await std::move(staging);
            } catch (const std::exception& error) {
                failure = aerialLog::describe(error);
            }
        };
        auto running = run();
        // Moves the test clock in steps of 50ms and handles pending events in between, so that the
        // waiting coroutine can try the lock again. The loop ends early once there is an outcome.
        const auto advance = [&](tovrani::Milliseconds span) {
            for (tovrani::Milliseconds passed{0}; passed < span && !changed && !failure; passed += 50ms) {
                QCoreApplication::processEvents();
                world.clock.advance(50ms);
            }
        };
        // Half the timeout has passed, so the operation must still be waiting, with neither the
        // catalog nor the video changed.
        advance(AerialManager::storeLockTimeout / 2);
        EXPECT_FALSE(changed || failure) << "went on while another process held the lock";
        EXPECT_EQ(test::readFile(paths.modernManifestPath), catalogBefore);
        EXPECT_EQ(QFile::exists(video), videoBefore);
        if (c.released)
            other.release();
        // Together with the first half this makes one and a half timeouts. If the lock was
        // released the operation finishes in that time; if not, its deadline has certainly passed.
        advance(AerialManager::storeLockTimeout);
        if (c.released) {
            EXPECT_EQ(changed, std::optional<bool>(true)) << failure.value_or(QString()).toStdString();
            EXPECT_EQ(customIDs(test::readFile(paths.modernManifestPath)), c.definitions.empty() ? QStringList() : QStringList{"aaa"});
            EXPECT_EQ(QFile::exists(video), !c.definitions.empty());
        } else {
            ASSERT_TRUE(failure.has_value());
            EXPECT_TRUE(failure->startsWith(QStringLiteral("Invalid manifest: Another program is still writing the aerial store")))
                << failure->toStdString();
            // Giving up must leave the catalog's exact bytes and no video, since another holder of
            // the lock may be in the middle of its own commit.
            EXPECT_EQ(test::readFile(paths.modernManifestPath), catalogBefore);
            EXPECT_FALSE(QFile::exists(video));
        }
        EXPECT_TRUE(test::temporaryFilesUnder(world.system.directory.path()).isEmpty());
        EXPECT_FALSE(manager->operationGate().isLocked());
    }
}

// The agent stages two lumaveils (the first one's video a pipe the test fills) while the application,
// a process of its own, turns Lock Screen Support off and removes what the store holds: after both, no
// video, no entry of Lumaveil's and no copy is left.
TEST(AerialStoreConcurrency, TurningSupportOffWhileTheAgentStagesLeavesNothingOfLumaveils)
{
    AerialWorld world;
    const QString root = world.system.directory.path();
    auto application = world.manager(AerialSystemMode::modern);
    const auto& paths = application->paths();
    test::writeFile(paths.modernManifestPath, test::systemCatalog());
    // Parent and child open the same suite under the same root, so the switch set here is what the
    // agent will find.
    platform::UserDefaults shared(QString::fromLatin1(AerialManager::sharedSuiteName), world.defaultsDirectory());
    ASSERT_TRUE(shared.setValue(QStringLiteral("enableAerialCreation"), true));
    // One aerial is staged beforehand, which gives the removal something to take out while the
    // agent is still busy with "aaa".
    ASSERT_TRUE(drive(application->stageCustomAerials({world.lumaveil(QStringLiteral("bbb"), QStringLiteral("S2"))}), world.clock));
    ASSERT_TRUE(QFile::exists(application->stagedMediaURLs(QStringLiteral("bbb")).first));
    // Called for the files it creates: the thumbnail is kept, while the video is replaced by a
    // pipe at the same path.
    world.lumaveil(QStringLiteral("aaa"), QStringLiteral("S1"));
    const QString pipe = libraryLumaveil(root, QStringLiteral("aaa"), {}).videoURL.toLocalFile();
    ASSERT_TRUE(QFile::remove(pipe));
    // A reader of the pipe blocks until a writer supplies data and closes. That holds the agent
    // inside its copy for as long as the test needs.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    QProcess agent;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The variable carries the shared root and also tells the child test that it should run;
    // without it that test skips itself.
    environment.insert(QString::fromLatin1(agentRootVariable), root);
    agent.setProcessEnvironment(environment);
    agent.setProcessChannelMode(QProcess::MergedChannels);
    // Starts this same test program with a filter that selects just the child's test, so a second
    // process runs the same manager code.
    agent.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=AerialStoreConcurrencyChild.*")});
    // Ends the child if an ASSERT leaves the test early, when the agent could still be blocked on
    // the pipe. Being declared after agent, it is destroyed before it.
    struct Ending {
        QProcess& process;
        ~Ending()
        {
            process.kill();
            process.waitForFinished(5000);
        }
    } ending{agent};

    // The agent is copying the first video once the pipe has a reader.
    int writer = -1;
    ASSERT_TRUE(tovrani::testing::waitUntil(
        [&] {
            // A nonblocking open for writing fails as long as the pipe has no reader, so the first
            // valid descriptor proves that the agent has begun to read. The second condition ends
            // the wait if the child has already exited.
            writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return writer >= 0 || agent.state() == QProcess::NotRunning;
        },
        60000));
    ASSERT_GE(writer, 0) << agent.readAll().toStdString();

    // The application: the switch goes off, then its removal runs.
    ASSERT_TRUE(shared.setValue(QStringLiteral("enableAerialCreation"), false));
    // The switch goes off before the removal, and both happen while the agent is held. When the
    // agent goes on, it must see the switch and not put back what was just removed.
    EXPECT_TRUE(drive(application->setCustomAerials({}), world.clock));

    const QByteArray video("video of aaa");
    // Supplies the whole video, and closing the descriptor then gives the reader its end of file;
    // without the close the agent's copy would never finish.
    EXPECT_EQ(::write(writer, video.constData(), size_t(video.size())), ssize_t(video.size()));
    ::close(writer);
    ASSERT_TRUE(agent.waitForFinished(60000));
    const QByteArray output = agent.readAll();
    EXPECT_EQ(agent.exitCode(), 0) << output.toStdString();
    // An exit code of 0 only says that the child's test passed. This line shows that the agent got
    // as far as finishing its staging, without an error and without a change.
    EXPECT_TRUE(output.contains("agent staging: unchanged")) << output.toStdString();

    EXPECT_TRUE(customIDs(test::readFile(paths.modernManifestPath)).isEmpty());
    // "aaa" was being copied during the removal and "bbb" was staged before it, so the two cover
    // both ways in which media could stay behind.
    for (const QString& id : {QStringLiteral("aaa"), QStringLiteral("bbb")}) {
        const auto [staged, thumbnail] = application->stagedMediaURLs(id);
        EXPECT_FALSE(QFile::exists(staged)) << staged.toStdString();
        EXPECT_FALSE(QFile::exists(thumbnail)) << thumbnail.toStdString();
    }
    EXPECT_TRUE(test::temporaryFilesUnder(root).isEmpty());
}

// The agent's side of the test above, run only as its child.
TEST(AerialStoreConcurrencyChild, Stages)
{
    const QString root = qEnvironmentVariable(agentRootVariable);
    // In an ordinary run of all tests the variable isn't set, so the test skips itself and touches
    // no store.
    if (root.isEmpty())
        GTEST_SKIP() << "run by AerialStoreConcurrency in a process of its own";
    auto store = std::make_shared<test::FakeWallpaperStore>();
    store->folder = root + QStringLiteral("/store");
    test::RelaunchingProcessControl processes;
    processes.table.addProcess(QStringLiteral("WallpaperAgent"));
    platform::FakeRunningApplications applications;
    AerialManagerEnvironment environment;
    // Points the manager at the parent's temporary root. Catalog, library and lock are therefore
    // the real shared files, while the store object, processes and applications are this process's
    // own fakes.
    environment.systemRoot = platform::SystemRoot(root, QStringLiteral("/home/tester"));
    environment.wallpaperStore = store;
    environment.processControl = &processes;
    environment.runningApplications = &applications;
    // The provider exists but yields a null client, so the agent has to do this modern staging
    // without the helper.
    environment.daemonClient = [] { return std::shared_ptr<AerialDaemonCalls>(); };
    // Lock Screen Support as the shared suite there says, as the agent reads it.
    environment.defaultsDirectory = root + QStringLiteral("/defaults");
    // The environment is moved in, so each of its fields must be set before this line. The fakes
    // it points to are declared earlier and so outlive the manager.
    AerialManager agent(AerialSystemMode::modern, std::move(environment));
    const AerialManager::Definitions definitions{
        libraryLumaveil(root, QStringLiteral("aaa"), QStringLiteral("S1")), libraryLumaveil(root, QStringLiteral("bbb"), QStringLiteral("S2"))};
    auto run = [&]() -> tovrani::Task<QString> {
        try {
            auto staging = agent.stageCustomAerials(definitions);
            // co_await binds more tightly than the conditional operator, so it is the staging's
            // boolean result that picks the word.
            co_return co_await std::move(staging) ? QStringLiteral("staged") : QStringLiteral("unchanged");
        } catch (const std::exception& error) {
            co_return QStringLiteral("failed: ") + aerialLog::describe(error);
        }
    };
    auto running = run();
    // Runs on real time without a test clock, because the wait depends on the parent, which
    // decides when the pipe gets its data.
    const QString outcome = tovrani::waitFor(running);
    // The parent looks for this text in the child's output, so the wording and the outcome words
    // are shared between the two tests and have to change together.
    std::printf("agent staging: %s\n", qPrintable(outcome));
    std::fflush(stdout);
}

} // namespace
} // namespace lumaveil
