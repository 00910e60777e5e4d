/*
 * Builds and queries snapshots of the wallpaper configuration, and puts the classification of an
 * outside change into text.
 */
#include "LumaveilKit/Wallpaper/WallpaperConfigurationSnapshot.h"

namespace lumaveil {

WallpaperConfigurationSnapshot WallpaperConfigurationSnapshot::unreadableSnapshot()
{
    WallpaperConfigurationSnapshot snapshot;
    // The flag alone marks a failed read; the other members keep their initial values.
    snapshot.unreadable = true;
    return snapshot;
}

AerialIDSet WallpaperConfigurationSnapshot::allAerialIDs() const
{
    // Starts from a copy, so merging the other sources leaves the snapshot unchanged.
    AerialIDSet all = allSpacesAerialIDs;
    all.insert(systemDefaultAerialIDs.begin(), systemDefaultAerialIDs.end());
    for (const auto& [display, ids] : displayAerialIDs)
        all.insert(ids.begin(), ids.end());
    for (const auto& [space, ids] : spaceAerialIDs)
        all.insert(ids.begin(), ids.end());
    all.insert(referencedAerialIDs.begin(), referencedAerialIDs.end());
    return all;
}

bool WallpaperConfigurationSnapshot::isEmptyOrDefaultShape() const
{
    // The flag is tested because an unreadable snapshot otherwise looks just like an empty one.
    return !unreadable && displayCount == 0 && spaceCount == 0 && allSpacesAerialIDs.empty() && systemDefaultAerialIDs.empty()
           && nonLumaveilProviders.empty() && spaceAerialIDs.empty();
}

QString WallpaperExternalChangeClassification::description() const
{
    switch (m_kind) {
    case Kind::likelySystemRewrite: return QStringLiteral("likelySystemRewrite(") + m_message + QLatin1Char(')');
    case Kind::likelyUserIntent: return QStringLiteral("likelyUserIntent(") + m_message + QLatin1Char(')');
    case Kind::expectedState: return QStringLiteral("expectedState");
    }
    // Reached only when m_kind matches no case, so a new kind without its own case would give an
    // empty text.
    return {};
}

} // namespace lumaveil
