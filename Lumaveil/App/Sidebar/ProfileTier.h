#pragma once
// The community points tiers and their ring colours.
#include <QColor>
#include <QList>

namespace lumaveil {

enum class ProfileTier { bronze, silver, gold, platinum, diamond };

// 0–199 bronze, 200–599 silver, 600–1,199 gold, 1,200–2,999 platinum, anything else diamond.
ProfileTier profileTier(qint64 points);
QList<QColor> gradientColors(ProfileTier tier);

} // namespace lumaveil
