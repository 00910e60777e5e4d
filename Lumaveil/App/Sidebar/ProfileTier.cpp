#include "Lumaveil/App/Sidebar/ProfileTier.h"

namespace lumaveil {

ProfileTier profileTier(qint64 points)
{
    if (points >= 0 && points < 200)
        return ProfileTier::bronze;
    if (points >= 200 && points < 600)
        return ProfileTier::silver;
    if (points >= 600 && points < 1200)
        return ProfileTier::gold;
    if (points >= 1200 && points < 3000)
        return ProfileTier::platinum;
    return ProfileTier::diamond;
}

QList<QColor> gradientColors(ProfileTier tier)
{
    const auto rgb = [](double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); };
    switch (tier) {
    case ProfileTier::bronze: return {rgb(0.72, 0.45, 0.2), rgb(0.55, 0.35, 0.22)};
    case ProfileTier::silver: return {rgb(0.78, 0.8, 0.85), rgb(0.55, 0.58, 0.68)};
    case ProfileTier::gold: return {rgb(1.0, 0.78, 0.25), rgb(0.9, 0.6, 0.15), rgb(1.0, 0.85, 0.4)};
    case ProfileTier::platinum: return {rgb(0.6, 0.9, 0.95), rgb(0.75, 0.7, 0.95), rgb(0.5, 0.85, 0.9)};
    case ProfileTier::diamond: return {rgb(0.4, 0.7, 1.0), rgb(0.7, 0.5, 1.0), rgb(1.0, 0.5, 0.7), rgb(1.0, 0.7, 0.4), rgb(0.5, 0.9, 0.7)};
    }
    return {};
}

} // namespace lumaveil
