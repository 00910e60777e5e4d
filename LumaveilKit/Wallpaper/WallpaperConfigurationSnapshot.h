#pragma once

#include <QString>

#include <map>
#include <set>

namespace lumaveil {

using AerialIDSet = std::set<QString>;
// Display identifier to the aerial identifier that display shows; ordered by display identifier.
using DisplayAerialSelection = std::map<QString, QString>;

// What the system wallpaper store shows, read once.
struct WallpaperConfigurationSnapshot {
    int dataSize = 0;
    int displayCount = 0;
    int spaceCount = 0;
    AerialIDSet allSpacesAerialIDs;
    AerialIDSet systemDefaultAerialIDs;
    std::map<QString, AerialIDSet> displayAerialIDs;
    std::map<QString, AerialIDSet> spaceAerialIDs;
    std::map<QString, std::map<QString, AerialIDSet>> spaceDisplayAerialIDs;
    AerialIDSet nonLumaveilProviders;
    AerialIDSet referencedAerialIDs;
    bool unreadable = false;

    bool operator==(const WallpaperConfigurationSnapshot&) const = default;

    static WallpaperConfigurationSnapshot unreadableSnapshot();
    AerialIDSet allAerialIDs() const;
    bool isEmptyOrDefaultShape() const;
};

// Whether a store that does not show the expected selection was rewritten by the system or changed by
// the user.
class WallpaperExternalChangeClassification {
public:
    enum class Kind { likelySystemRewrite, likelyUserIntent, expectedState };

    static WallpaperExternalChangeClassification likelySystemRewrite(QString message) { return {Kind::likelySystemRewrite, std::move(message)}; }
    static WallpaperExternalChangeClassification likelyUserIntent(QString message) { return {Kind::likelyUserIntent, std::move(message)}; }
    static WallpaperExternalChangeClassification expectedState() { return {Kind::expectedState, {}}; }

    Kind kind() const { return m_kind; }
    const QString& message() const { return m_message; }
    // "likelySystemRewrite(<message>)", "likelyUserIntent(<message>)" or "expectedState".
    QString description() const;

    bool operator==(const WallpaperExternalChangeClassification&) const = default;

private:
    WallpaperExternalChangeClassification(Kind kind, QString message) : m_kind(kind), m_message(std::move(message)) {}
    Kind m_kind;
    QString m_message;
};

// The inputs of a classification besides the snapshot.
struct WallpaperChangeContext {
    DisplayAerialSelection screenWallpapers;
    AerialIDSet knownLumaveilIDs;
    AerialIDSet validManifestIDs;
    bool playbackActive = false;
    bool lockScreenEnabled = false;
    bool recentWrite = false;
    bool ambiguousRepairAttempted = false;
};

} // namespace lumaveil
