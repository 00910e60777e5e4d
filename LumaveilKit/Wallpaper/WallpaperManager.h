#pragma once

#include "LumaveilKit/Wallpaper/WallpaperConfigurationSnapshot.h"
#include "LumaveilKit/Wallpaper/WallpaperPlist.h"

#include "Platform/System/ProcessControl.h"
#include "Platform/System/SystemRoot.h"

#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

namespace lumaveil {

using platform::PlistValue;

// The only reader and writer of the system wallpaper store, Index.plist. Every write replaces the whole
// file through "Index.plist.tmp" in the same folder; every read reads the file afresh. Holds no lock:
// callers serialise writes (the aerial manager's operation gate).
class WallpaperManager {
public:
    // At the system root's own path, in a folder named for the product (nothing on Linux reads it).
    static constexpr const char* storeSystemPath = "/Library/Application Support/Lumaveil/Wallpaper Store/Index.plist";
    // Where earlier versions kept it: the home folder under the system root, in a vendor-named folder.
    static constexpr const char* earlierStoreSystemPath = "~/Library/Application Support/com.apple.wallpaper/Store/Index.plist";
    static constexpr const char* aerialsProvider = "com.apple.wallpaper.choice.aerials";
    static constexpr const char* nullPlaceholder = "$null";

    explicit WallpaperManager(std::optional<QString> storePathOverride = std::nullopt,
        platform::SystemRoot systemRoot = platform::SystemRoot::fromEnvironment(),
        platform::ProcessControl& processControl = platform::ProcessControl::system(), tovrani::Clock& clock = tovrani::Clock::system());
    virtual ~WallpaperManager() = default;

    // The override when given, else the store at storeSystemPath under the system root.
    virtual QString storePath() const;
    // Renames an earlier version's index into place when none is there yet, and removes the folders it
    // leaves when they are empty; an index already in place is kept and the earlier one left alone.
    // The system store's manager does it when made.
    void moveEarlierStore() const;
    virtual QUrl storeURL() const;
    virtual QUrl storeDirectoryURL() const;
    const platform::SystemRoot& systemRoot() const { return m_systemRoot; }

    // Writes run as one piece of file work off the calling thread and resume on the main thread.
    virtual tovrani::Task<bool> setWallpaperForAllSpacesAndDisplays(QString aerialID);
    virtual tovrani::Task<bool> setWallpapersForDisplays(DisplayAerialSelection selection);
    virtual tovrani::Task<> resetToDefaults();
    // The same work on the calling thread. Throw PropertyListError or FileOperationError.
    bool writeWallpaperForAllSpacesAndDisplays(const QString& aerialID);
    bool writeWallpapersForDisplays(const DisplayAerialSelection& selection);
    void writeDefaults();

    // Stops WallpaperAgent so that it rereads the store; reports nothing.
    virtual void restartWallpaperAgent();

    virtual bool isConfiguredForAerials(const DisplayAerialSelection& expected) const;
    virtual WallpaperConfigurationSnapshot configurationSnapshot() const;
    virtual WallpaperExternalChangeClassification classifyExternalChange(const WallpaperChangeContext& context) const;
    WallpaperExternalChangeClassification classify(const WallpaperConfigurationSnapshot& snapshot, const WallpaperChangeContext& context) const;
    virtual QString configurationSummary(const DisplayAerialSelection& expected) const;
    virtual QString describeConfiguration(plist_t root, int dataSize, const DisplayAerialSelection& expected) const;

    // The running system is 27.0.0 or later: read at every use.
    bool isModernSystem() const;

    // Shapes of the store (the timestamp is the one date of an operation).
    static PlistValue makeAerialChoice(const QString& assetID);
    static PlistValue makeAerialEntry(const QString& aerialID, const QDateTime& timestamp, bool modern);
    PlistValue makeAerialEntry(const QString& aerialID, const QDateTime& timestamp) const
    {
        return makeAerialEntry(aerialID, timestamp, isModernSystem());
    }
    static PlistValue makeDefaultDesktopEntry(const QDateTime& timestamp);
    static PlistValue makeDefaultTree();
    static bool isNonAerialDesktop(plist_t desktop);
    static PlistValue allSpacesValueForMixedSelection(plist_t existing, const QDateTime& timestamp);

    // Readers of any tree.
    static AerialIDSet aerialAssetIDs(plist_t content);
    static AerialIDSet aerialIDsInContainer(plist_t container);
    static AerialIDSet aerialIDsInEntry(plist_t entry);
    static AerialIDSet foreignProviders(plist_t value);
    static AerialIDSet referencedAerialIDs(plist_t value);
    static AerialIDSet legacySpaceAerialIDs(plist_t value);

    static WallpaperConfigurationSnapshot makeSnapshot(plist_t root, int dataSize, bool modern);
    static bool matchesExpected(const WallpaperConfigurationSnapshot& snapshot, const DisplayAerialSelection& expected, bool modern);
    static QString describeIDs(const AerialIDSet& ids);
    static QString describePairs(const DisplayAerialSelection& pairs);

private:
    struct StoreContents {
        enum class State { missing, unreadable, readable };
        State state = State::missing;
        PlistValue root;
        int dataSize = 0;
        QString errorText;
    };

    StoreContents readStore() const;
    void writeTree(plist_t tree, bool logTemporaryPath);

    std::optional<QString> m_storePathOverride;
    platform::SystemRoot m_systemRoot;
    platform::ProcessControl& m_processControl;
    tovrani::Clock& m_clock;
};

} // namespace lumaveil
