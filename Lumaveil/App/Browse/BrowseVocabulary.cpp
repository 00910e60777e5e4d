/*
 * Turns sort options, filter values and whole filter selections into the texts, colours and
 * identifiers the Browse page shows or queries with. Most functions are stateless lookups on one
 * enum value that lean on rawValue() for the spelling. filterSummary() builds on them, passing
 * each of the five filter sets through addPart() with the matching title function. The list
 * conversions at the end keep the iteration order of the set they are given; only sortedColors()
 * reorders.
 */
#include "Lumaveil/App/Browse/BrowseVocabulary.h"

#include <algorithm>

namespace lumaveil {

QString toolbarLabel(BrowseSortOption option)
{
    // Without a default case the compiler can warn when an option is added but has no label here;
    // a value outside the four falls through to the empty string.
    switch (option) {
    case BrowseSortOption::mostRecent: return QStringLiteral("Most Recent");
    case BrowseSortOption::mostPopular: return QStringLiteral("Most Popular");
    case BrowseSortOption::popularThisWeek: return QStringLiteral("Popular This Week");
    case BrowseSortOption::popularThisMonth: return QStringLiteral("Popular This Month");
    }
    return {};
}

platform::SortDescriptor sortDescriptor(BrowseSortOption option)
{
    const bool byDate = option == BrowseSortOption::mostRecent;
    // The final false asks for descending order, so the newest or most popular records come first.
    return platform::SortDescriptor{byDate ? QStringLiteral("creationDate") : QStringLiteral("popularityScore"), false};
}

bool usesPeriodStats(BrowseSortOption option)
{
    return option == BrowseSortOption::popularThisWeek || option == BrowseSortOption::popularThisMonth;
}

QString name(FilterColor color)
{
    const QString raw = rawValue(color);
    // Only the first character changes: a raw value "teal" would become "Teal". An empty raw value
    // stays empty, since left(1) and mid(1) accept it.
    return raw.left(1).toUpper() + raw.mid(1);
}

QColor swatchColor(FilterColor color)
{
    // The rows are indexed by the enum's numeric value, so they must stay in FilterColor's
    // declaration order and cover every enumerator; nothing checks the bound. Value 2, for
    // example, takes the third row, 1.0, 0.9, 0.0.
    static const double components[][3] = {{0.9, 0.2, 0.2}, {1.0, 0.6, 0.0}, {1.0, 0.9, 0.0}, {0.2, 0.8, 0.3}, {0.0, 0.7, 0.7}, {0.2, 0.4, 0.9},
        {0.7, 0.3, 0.9}, {1.0, 0.4, 0.7}, {0.6, 0.4, 0.2}, {0.15, 0.15, 0.15}, {0.9, 0.9, 0.9}};
    const auto& c = components[int(color)];
    return QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]), 1.0f);
}

QString tooltip(FilterColor color)
{
    return QStringLiteral("Filter by ") + name(color).toLower() + QStringLiteral(" tones");
}

std::vector<FilterColor> sortedColors(const std::set<FilterColor>& colors)
{
    // The set iterates in enum order, so the colours are copied out and sorted again by their raw
    // strings.
    std::vector<FilterColor> sorted(colors.begin(), colors.end());
    std::sort(sorted.begin(), sorted.end(), [](FilterColor a, FilterColor b) { return rawValue(a) < rawValue(b); });
    return sorted;
}

QString chipTitle(LumaveilCategory category)
{
    switch (category) {
    // These two titles can't be had by capitalizing the raw value, so they are spelled out; a new
    // category with an ampersand or hyphen in its title needs its own case too.
    case LumaveilCategory::moviesTv: return QStringLiteral("Movies & TV");
    case LumaveilCategory::scifi: return QStringLiteral("Sci-Fi");
    default: {
        const QString raw = rawValue(category);
        return raw.left(1).toUpper() + raw.mid(1);
    }
    }
}

QString chipTooltip(LumaveilCategory category)
{
    return tooltip(category);
}

QString chipTitle(LumaveilResolution resolution)
{
    return rawValue(resolution);
}

QString chipTooltip(LumaveilResolution resolution)
{
    // Indexed by the enum's numeric value like the swatch table, so the order must follow
    // LumaveilResolution. The multiplication signs are not ASCII, hence fromUtf8 below.
    static const char* const texts[] = {
        "1080p and below (1920×1080)", "1440p Quad HD (2560×1440)", "4K Ultra HD (3840×2160)", "5K and above (5120×2880+)"};
    return QString::fromUtf8(texts[int(resolution)]);
}

QString chipTitle(LumaveilFormat format)
{
    return rawValue(format);
}

QString chipTooltip(LumaveilFormat format)
{
    return format == LumaveilFormat::standard ? QStringLiteral("16:9, 16:10, and 4:3 aspect ratios") : QStringLiteral("21:9 and wider aspect ratios");
}

QString chipTitle(MotionLevel level)
{
    return displayName(level);
}

namespace {
// An empty set adds nothing, a single value adds its own title, and a larger set adds only its
// count, such as "3 Colors".
template <typename E, typename Title>
void addPart(QStringList& parts, const std::set<E>& values, const QString& plural, Title title)
{
    if (values.size() == 1)
        parts.append(title(*values.begin()));
    else if (values.size() > 1)
        parts.append(QString::number(values.size()) + QLatin1Char(' ') + plural);
}
} // namespace

QString filterSummary(const BrowseFilters& filters)
{
    QStringList parts;
    // The order of these calls is the order of the parts. Two categories and one colour titled
    // "Red" give "2 Categories, Red".
    addPart(parts, filters.categories, QStringLiteral("Categories"), [](LumaveilCategory c) { return chipTitle(c); });
    addPart(parts, filters.resolutions, QStringLiteral("Resolutions"), [](LumaveilResolution r) { return chipTitle(r); });
    addPart(parts, filters.formats, QStringLiteral("Formats"), [](LumaveilFormat f) { return chipTitle(f); });
    addPart(parts, filters.colors, QStringLiteral("Colors"), [](FilterColor c) { return name(c); });
    addPart(parts, filters.motionLevels, QStringLiteral("Motion Levels"), [](MotionLevel m) { return chipTitle(m); });
    return parts.isEmpty() ? QStringLiteral("All Lumaveils") : parts.join(QStringLiteral(", "));
}

QStringList colorIdentifiers(const std::set<FilterColor>& colors)
{
    // The identifiers come out in enum order, not in the alphabetical order of sortedColors().
    QStringList ids;
    for (FilterColor color : colors)
        ids.append(rawValue(color));
    return ids;
}

QStringList motionLevelIdentifiers(const std::set<MotionLevel>& levels)
{
    QStringList ids;
    for (MotionLevel level : levels)
        ids.append(rawValue(level));
    return ids;
}

QStringList lowercasedStrings(const std::set<QString>& strings)
{
    // Strings that differ only in case are separate set members and yield the same lowered text
    // twice; the list isn't made unique here.
    QStringList lowered;
    for (const QString& text : strings)
        lowered.append(text.toLower());
    return lowered;
}

} // namespace lumaveil
