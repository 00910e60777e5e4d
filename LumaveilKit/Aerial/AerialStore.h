#pragma once

#include "LumaveilKit/Aerial/AerialManifest.h"

#include "Platform/System/SystemRoot.h"

#include <QString>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace lumaveil {

enum class AerialSystemMode { legacy, modern };
QString aerialModeName(AerialSystemMode mode);

enum class AerialReconcileReason { playerStateChanged, fileChanged, settingsChanged };
QString reconcileReasonText(AerialReconcileReason reason);
// Exactly the three raw texts, case-sensitive.
std::optional<AerialReconcileReason> reconcileReasonFromText(const QString& text);

using AerialSelection = std::map<QString, QString>;
using AerialIdentifierSet = std::set<QString>;

// Every path of both aerial stores, resolved under the system root once when the manager is made.
struct AerialStorePaths {
    explicit AerialStorePaths(const platform::SystemRoot& root);

    QString wallpaperSupportPath;
    QString modernManifestFolderPath;
    QString modernManifestPath;
    QString modernManifestSourcePath;
    QString modernVideosPath;
    QString modernThumbnailsPath;
    QString serviceRefreshMarkerPath;
    QString modernAssetRefreshMarkerPath;
    QString aerialPreferencesPath;
    QString idleassetsdPath;
    QString legacyCustomerPath;
    QString legacyManifestPath;
    QString legacyVideosPath;
    QString legacySnapshotsPath;
    QString legacyAssetRefreshMarkerPath;
    QString legacyAerialDatabasePath;
    QString aerialsExtensionExecutablePath;
    QString aerialsExtensionManifestPath;
    QString failureRecordPath;

    // Video then thumbnail of one staged aerial. Throws AerialError.invalidManifest when the identifier
    // is unsafe or a path would leave its store folder.
    std::pair<QString, QString> stagedMedia(const QString& lumaveilId, bool modernStore) const;
};

// "CUSTOM_" + the identifier's alphanumerics upper-cased (others as "_", trimmed), at most 48 characters.
QString customShotID(const QString& lumaveilId);
AerialSelection screenWallpapers(const std::vector<CustomAerialDefinition>& definitions);
QString describeDefinitions(const std::vector<CustomAerialDefinition>& definitions);
QString describeSelection(const AerialSelection& selection);
QString describeIDs(const AerialIdentifierSet& identifiers);
inline QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace lumaveil
