#pragma once
// The community points tiers: their point ranges, names and colours.
#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace lumaveil {

enum class ProfileTier { bronze, silver, gold, platinum, diamond };

// Below 200 bronze, 200–599 silver, 600–1,199 gold, 1,200–2,999 platinum, 3,000 and more diamond.
ProfileTier profileTier(qint64 points);
// The tier of a raw value 0…4; none for any other.
std::optional<ProfileTier> profileTierFromRawValue(int rawValue);
QList<ProfileTier> allProfileTiers();

// "Bronze" … "Diamond"; "0 - 199" … "3,000+".
QString tierName(ProfileTier tier);
QString pointsRangeText(ProfileTier tier);

// The tier's own colours (opaque sRGB).
QList<QColor> gradientColors(ProfileTier tier);
// Badges: the gradient colours, for diamond three fixed softer ones.
QList<QColor> badgeColors(ProfileTier tier);
// Aurora spots: at least three (a short list repeats its first colours); diamond as its badge.
QList<QColor> auroraColors(ProfileTier tier);
// An angular gradient that closes without a seam: the gradient colours and the first once more.
QList<QColor> ringColors(ProfileTier tier);

} // namespace lumaveil
