#include "LumaveilKit/Aerial/AerialStore.h"

#include "LumaveilKit/Aerial/AerialError.h"
#include "LumaveilKit/Aerial/AerialFiles.h"
#include "LumaveilKit/Aerial/AerialRecoveryFailureDiagnostics.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace lumaveil {

QString aerialModeName(AerialSystemMode mode)
{
    return mode == AerialSystemMode::legacy ? QStringLiteral("legacy") : QStringLiteral("modern");
}

QString reconcileReasonText(AerialReconcileReason reason)
{
    switch (reason) {
    case AerialReconcileReason::playerStateChanged: return QStringLiteral("playerStateChanged");
    case AerialReconcileReason::fileChanged: return QStringLiteral("fileChanged");
    case AerialReconcileReason::settingsChanged: return QStringLiteral("settingsChanged");
    }
    return {};
}

std::optional<AerialReconcileReason> reconcileReasonFromText(const QString& text)
{
    for (auto reason : {AerialReconcileReason::playerStateChanged, AerialReconcileReason::fileChanged, AerialReconcileReason::settingsChanged}) {
        if (reconcileReasonText(reason) == text)
            return reason;
    }
    return std::nullopt;
}

AerialStorePaths::AerialStorePaths(const platform::SystemRoot& root)
{
    wallpaperSupportPath = root.resolve(QStringLiteral("~/Library/Application Support/com.apple.wallpaper"));
    modernManifestFolderPath = wallpaperSupportPath + QStringLiteral("/aerials/manifest");
    modernManifestPath = modernManifestFolderPath + QStringLiteral("/entries.json");
    modernManifestSourcePath = modernManifestFolderPath + QStringLiteral("/manifest.source");
    modernVideosPath = wallpaperSupportPath + QStringLiteral("/aerials/videos");
    modernThumbnailsPath = wallpaperSupportPath + QStringLiteral("/aerials/thumbnails");
    serviceRefreshMarkerPath = modernManifestFolderPath + QStringLiteral("/.lumaveil-service-refresh-required");
    modernAssetRefreshMarkerPath = modernManifestFolderPath + QStringLiteral("/.lumaveil-asset-refresh-required");
    aerialPreferencesPath = root.resolve(QStringLiteral("~/Library/Preferences/com.apple.wallpaper.aerial.plist"));
    idleassetsdPath = root.resolve(QStringLiteral("/Library/Application Support/com.apple.idleassetsd"));
    legacyCustomerPath = idleassetsdPath + QStringLiteral("/Customer");
    legacyManifestPath = legacyCustomerPath + QStringLiteral("/entries.json");
    legacyVideosPath = legacyCustomerPath + QStringLiteral("/4KSDR240FPS");
    legacySnapshotsPath = idleassetsdPath + QStringLiteral("/snapshots");
    legacyAssetRefreshMarkerPath = legacyCustomerPath + QStringLiteral("/.lumaveil-asset-refresh-required");
    legacyAerialDatabasePath = idleassetsdPath + QStringLiteral("/Aerial.sqlite");
    const QString extension = root.resolve(QStringLiteral("/System/Library/ExtensionKit/Extensions/WallpaperAerialsExtension.appex/Contents"));
    aerialsExtensionExecutablePath = extension + QStringLiteral("/MacOS/WallpaperAerialsExtension");
    aerialsExtensionManifestPath = extension + QStringLiteral("/Resources/entries.json");
    failureRecordPath = AerialRecoveryFailureDiagnostics::defaultFilePath(root);
}

std::pair<QString, QString> AerialStorePaths::stagedMedia(const QString& lumaveilId, bool modernStore) const
{
    CustomAerialDefinition{.lumaveilId = lumaveilId}.validate();
    const QString videoFolder = modernStore ? modernVideosPath : legacyVideosPath;
    const QString thumbnailFolder = modernStore ? modernThumbnailsPath : legacySnapshotsPath;
    const QString video = videoFolder + QLatin1Char('/') + lumaveilId + QStringLiteral(".mov");
    const QString thumbnail = modernStore ? thumbnailFolder + QLatin1Char('/') + lumaveilId + QStringLiteral(".png")
                                          : thumbnailFolder + QStringLiteral("/asset-preview-") + lumaveilId + QStringLiteral(".jpg");
    if (!AerialFiles::isInside(video, videoFolder) || !AerialFiles::isInside(thumbnail, thumbnailFolder))
        throw AerialError::invalidManifest(QStringLiteral("Staged media path would leave its aerial store"));
    return {video, thumbnail};
}

QString customShotID(const QString& lumaveilId)
{
    QString joined;
    for (char32_t scalar : lumaveilId.toUcs4()) {
        const auto category = QChar::category(scalar);
        const bool alphanumeric = (category >= QChar::Mark_NonSpacing && category <= QChar::Mark_Enclosing)
                                  || (category >= QChar::Number_DecimalDigit && category <= QChar::Number_Other)
                                  || (category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other);
        if (alphanumeric)
            joined += QString::fromUcs4(&scalar, 1).toUpper();
        else
            joined += QLatin1Char('_');
    }
    qsizetype start = 0;
    qsizetype end = joined.size();
    while (start < end && joined.at(start) == QLatin1Char('_'))
        ++start;
    while (end > start && joined.at(end - 1) == QLatin1Char('_'))
        --end;
    const QString trimmed = joined.mid(start, end - start);
    if (trimmed.isEmpty())
        return QStringLiteral("CUSTOM_LUMAVEIL");
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    int characters = 0;
    qsizetype cut = trimmed.size();
    while (finder.toNextBoundary() != -1) {
        if (++characters == 48) {
            cut = finder.position();
            break;
        }
    }
    return QStringLiteral("CUSTOM_") + trimmed.left(cut);
}

AerialSelection screenWallpapers(const std::vector<CustomAerialDefinition>& definitions)
{
    AerialSelection selection;
    for (const auto& definition : definitions) {
        if (!definition.screenID.isEmpty())
            selection[definition.screenID] = definition.lumaveilId;
    }
    return selection;
}

QString describeDefinitions(const std::vector<CustomAerialDefinition>& definitions)
{
    if (definitions.empty())
        return QStringLiteral("none");
    QStringList items;
    for (const auto& definition : definitions)
        items << definition.lumaveilId + QStringLiteral("@screen:") + definition.screenID;
    std::sort(items.begin(), items.end());
    return items.join(QStringLiteral(", "));
}

QString describeSelection(const AerialSelection& selection)
{
    QStringList items;
    for (const auto& [screen, asset] : selection)
        items << screen + QLatin1Char('=') + asset;
    return items.join(QStringLiteral(", "));
}

QString describeIDs(const AerialIdentifierSet& identifiers)
{
    if (identifiers.empty())
        return QStringLiteral("none");
    QStringList items(identifiers.begin(), identifiers.end());
    return items.join(QStringLiteral(", "));
}

} // namespace lumaveil
