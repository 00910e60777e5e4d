/*
 * Maps a points total to one of five tiers and gives each tier its name, range text and colours.
 * The palettes build on one another: badge, aurora and ring colours all start from gradientColors,
 * so a change there reaches them, except that diamond's badge and aurora use a separate trio. The
 * functions keep no state.
 */
#include "Lumaveil/App/Sidebar/ProfileTier.h"

namespace lumaveil {

namespace {

QColor rgb(double r, double g, double b)
{
    // Components run from 0 to 1; alpha is left at its default, fully opaque.
    return QColor::fromRgbF(float(r), float(g), float(b));
}

} // namespace

ProfileTier profileTier(qint64 points)
{
    // The tests run upwards, so each needs only its upper bound: 599 fails the first and is
    // silver, 600 is gold. A negative total counts as bronze.
    if (points < 200)
        return ProfileTier::bronze;
    if (points < 600)
        return ProfileTier::silver;
    if (points < 1200)
        return ProfileTier::gold;
    if (points < 3000)
        return ProfileTier::platinum;
    return ProfileTier::diamond;
}

std::optional<ProfileTier> profileTierFromRawValue(int rawValue)
{
    // The range check holds only while bronze stays the first enumerator, diamond the last, and
    // the values between have no gaps.
    if (rawValue < int(ProfileTier::bronze) || rawValue > int(ProfileTier::diamond))
        return std::nullopt;
    return ProfileTier(rawValue);
}

QList<ProfileTier> allProfileTiers()
{
    return {ProfileTier::bronze, ProfileTier::silver, ProfileTier::gold, ProfileTier::platinum, ProfileTier::diamond};
}

QString tierName(ProfileTier tier)
{
    switch (tier) {
    case ProfileTier::bronze: return QStringLiteral("Bronze");
    case ProfileTier::silver: return QStringLiteral("Silver");
    case ProfileTier::gold: return QStringLiteral("Gold");
    case ProfileTier::platinum: return QStringLiteral("Platinum");
    case ProfileTier::diamond: return QStringLiteral("Diamond");
    }
    return {};
}

QString pointsRangeText(ProfileTier tier)
{
    // These texts are written by hand, not derived from the limits in profileTier, so the two must
    // be changed together.
    switch (tier) {
    case ProfileTier::bronze: return QStringLiteral("0 - 199");
    case ProfileTier::silver: return QStringLiteral("200 - 599");
    case ProfileTier::gold: return QStringLiteral("600 - 1,199");
    case ProfileTier::platinum: return QStringLiteral("1,200 - 2,999");
    case ProfileTier::diamond: return QStringLiteral("3,000+");
    }
    return {};
}

QList<QColor> gradientColors(ProfileTier tier)
{
    switch (tier) {
    case ProfileTier::bronze: return {rgb(0.72, 0.45, 0.2), rgb(0.55, 0.35, 0.22)};
    case ProfileTier::silver: return {rgb(0.78, 0.8, 0.85), rgb(0.55, 0.58, 0.68)};
    case ProfileTier::gold: return {rgb(1.0, 0.78, 0.25), rgb(0.9, 0.6, 0.15), rgb(1.0, 0.85, 0.4)};
    case ProfileTier::platinum: return {rgb(0.6, 0.9, 0.95), rgb(0.75, 0.7, 0.95), rgb(0.5, 0.85, 0.9)};
    case ProfileTier::diamond: return {rgb(0.4, 0.7, 1.0), rgb(0.7, 0.5, 1.0), rgb(1.0, 0.5, 0.7), rgb(1.0, 0.7, 0.4), rgb(0.5, 0.9, 0.7)};
    }
    return {};
}

QList<QColor> badgeColors(ProfileTier tier)
{
    if (tier == ProfileTier::diamond)
        return {rgb(0.5, 0.6, 0.95), rgb(0.7, 0.55, 0.9), rgb(0.55, 0.7, 0.95)};
    return gradientColors(tier);
}

QList<QColor> auroraColors(ProfileTier tier)
{
    if (tier == ProfileTier::diamond)
        return badgeColors(tier);
    QList<QColor> colors = gradientColors(tier);
    // Bronze's two colours a, b become a, b, a. The size is read again on each pass, so the loop
    // stops at three; an empty list would end it at once.
    for (qsizetype i = 0; colors.size() < 3 && i < colors.size(); ++i) {
        const QColor again = colors.at(i);
        colors.append(again);
    }
    return colors;
}

QList<QColor> ringColors(ProfileTier tier)
{
    QList<QColor> colors = gradientColors(tier);
    // first() needs a non-empty list, which gradientColors gives for all five tiers.
    colors.append(colors.first());
    return colors;
}

} // namespace lumaveil
