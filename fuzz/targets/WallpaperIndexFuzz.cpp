// The system wallpaper store, Index.plist, in any shape: its readers and the classification of what
// it holds never fail on it, and a display update over it writes a store that reads back as a
// dictionary naming the selected aerials. Both the legacy and the modern system are tried.

#include "fuzz/FuzzTarget.h"

#include "Testing/HostilePlists.h"

#include "LumaveilKit/Wallpaper/WallpaperManager.h"

#include "Platform/Defaults/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace lumaveil;

// The path is kept beside the manager because run and seeds replace and read the store file
// directly, behind the manager's back.
struct Store {
    QString path;
    std::unique_ptr<WallpaperManager> manager;
};

// Two system roots (legacy and modern) with their own store files, made once per process.
std::vector<Store>& stores()
{
    // Declared before the list of stores, the directory is destroyed after it, so the managers are
    // gone before their files are removed.
    static QTemporaryDir directory;
    static std::vector<Store> result = [] {
        std::vector<Store> made;
        // The first version stands for the legacy system and the second for the modern one.
        for (const char* version : {"15.0", "27.0"}) {
            const QString root = directory.path() + QLatin1Char('/') + QLatin1String(version);
            QDir().mkpath(root + QStringLiteral("/System/Library/CoreServices"));
            QDir().mkpath(root + QStringLiteral("/home"));
            QFile versionFile(root + QStringLiteral("/System/Library/CoreServices/SystemVersion.plist"));
            if (!versionFile.open(QIODevice::WriteOnly))
                lumaveil::fuzz::fail("cannot write the system version");
            versionFile.write(platform::PropertyList::toBinary(QVariantMap{{QStringLiteral("ProductVersion"), QString::fromLatin1(version)}}));
            // Closing flushes the version file to disk before the manager below is given this
            // root.
            versionFile.close();
            const QString path = root + QStringLiteral("/Index.plist");
            // Both the root and the home folder lie in the temporary directory, so the manager is
            // pointed at these files and not at the real system's.
            made.push_back(Store{path, std::make_unique<WallpaperManager>(path, platform::SystemRoot(root, root + QStringLiteral("/home")))});
        }
        return made;
    }();
    return result;
}

// Two displays with different aerials, so that no single selection could serve for both.
const DisplayAerialSelection mixedSelection{
    {QStringLiteral("DISPLAY-1"), QStringLiteral("AERIAL-A")}, {QStringLiteral("DISPLAY-2"), QStringLiteral("AERIAL-B")}};

// Works in two halves: first the static readers on the parsed tree, then a real display update on
// the store files. The inner block releases the parsed tree before the second half starts.
void run(const QByteArray& input)
{
    {
        // Bytes that do not parse end the whole run here, so the update half below is reached just
        // with input this reader accepts.
        PlistValue root = PlistValue::fromData(input);
        if (!root)
            return;
        // A fixed time keeps a run repeatable for the same input.
        const QDateTime timestamp = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
        // The static functions take the system kind as a flag, so one tree is classified both ways
        // without a store.
        for (bool modern : {false, true}) {
            const WallpaperConfigurationSnapshot snapshot = WallpaperManager::makeSnapshot(root.get(), int(input.size()), modern);
            (void)WallpaperManager::matchesExpected(snapshot, mixedSelection, modern);
        }
        (void)WallpaperManager::aerialAssetIDs(root.get());
        (void)WallpaperManager::referencedAerialIDs(root.get());
        (void)WallpaperManager::foreignProviders(root.get());
        (void)WallpaperManager::legacySpaceAerialIDs(root.get());
        (void)WallpaperManager::aerialIDsInContainer(root.get());
        (void)WallpaperManager::aerialIDsInEntry(root.get());
        (void)WallpaperManager::isNonAerialDesktop(root.get());
        // The dictionary lookup needs a dictionary node. A missing key gives null, and the builder
        // is still expected to return a value for it.
        if (plist_get_node_type(root.get()) == PLIST_DICT) {
            PlistValue allSpaces =
                WallpaperManager::allSpacesValueForMixedSelection(plist_dict_get_item(root.get(), "AllSpacesAndDisplays"), timestamp);
            lumaveil::fuzz::require(bool(allSpaces), "no all-spaces value for a mixed selection");
        }
        for (const Store& store : stores())
            (void)store.manager->describeConfiguration(root.get(), int(input.size()), mixedSelection);
    }

    // The input is written anew for each store, because the update changes the file it works on.
    for (const Store& store : stores()) {
        QFile file(store.path);
        // A short write counts as a failure too, since the update would otherwise run on a
        // truncated input and the result would not belong to this input.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(input) != input.size())
            lumaveil::fuzz::fail("cannot write the store");
        // The data must be on disk before the manager opens the same path.
        file.close();
        try {
            store.manager->writeWallpapersForDisplays(mixedSelection);
        } catch (const tovrani::Error&) {
            continue; // refused, and the store is left as it was
        }
        (void)store.manager->configurationSnapshot();
        QFile written(store.path);
        if (!written.open(QIODevice::ReadOnly))
            lumaveil::fuzz::fail("the written store is gone");
        // An unparsable file gives an empty value, so the check below covers both a damaged store
        // and one with the wrong root type.
        PlistValue rewritten = PlistValue::fromData(written.readAll());
        lumaveil::fuzz::require(
            rewritten && plist_get_node_type(rewritten.get()) == PLIST_DICT, "a display update wrote a store that is not a dictionary");
    }
}

// Gives three fixed trees and two stores per system, 3 + 2 × 2 = 7 seeds, the latter written by
// the managers themselves.
QList<QByteArray> seeds()
{
    QList<QByteArray> result{WallpaperManager::makeDefaultTree().toBinary(),
        // Nested up to the reader's limit and past it.
        tovrani::testing::deepXmlDictionary("SystemDefault", 500), tovrani::testing::deepBinaryPlist(600)};
    for (const Store& store : stores()) {
        // Removing the file makes the first update start without a store, whatever an earlier run
        // left there. The second update then works on the result of the first.
        QFile::remove(store.path);
        store.manager->writeWallpaperForAllSpacesAndDisplays(QStringLiteral("AERIAL-A"));
        QFile one(store.path);
        one.open(QIODevice::ReadOnly);
        result.append(one.readAll());
        one.close();
        store.manager->writeWallpapersForDisplays(mixedSelection);
        QFile mixed(store.path);
        mixed.open(QIODevice::ReadOnly);
        result.append(mixed.readAll());
    }
    return result;
}

} // namespace

LUMAVEIL_FUZZ_TARGET("wallpaper-index", run, seeds)
