#pragma once
// What the Browse page shows of its sort options and filters: labels and tooltips of every value, the
// one-line filter summary, and the conversions the data source builds its requests with.
#include "Lumaveil/Store/MainSettings.h"
#include "LumaveilKit/Records/CatalogVocabularies.h"
#include "Platform/Cloud/CloudQuery.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <set>
#include <vector>

namespace lumaveil {

// The five filter selections of a Browse page.
struct BrowseFilters {
    std::set<LumaveilCategory> categories{};
    std::set<LumaveilResolution> resolutions{};
    std::set<LumaveilFormat> formats{};
    std::set<FilterColor> colors{};
    std::set<MotionLevel> motionLevels{};

    bool isEmpty() const { return categories.empty() && resolutions.empty() && formats.empty() && colors.empty() && motionLevels.empty(); }
    bool operator==(const BrowseFilters&) const = default;
};

QString toolbarLabel(BrowseSortOption option);
// Descending on "creationDate" for mostRecent, on "popularityScore" for every other option.
platform::SortDescriptor sortDescriptor(BrowseSortOption option);
// The two trending options, which page through a trending order instead of a sorted query.
bool usesPeriodStats(BrowseSortOption option);
inline bool usesTrendingDelta(BrowseSortOption option)
{
    return usesPeriodStats(option);
}

// FilterColor: identifier and id are the raw value.
inline QString identifier(FilterColor color)
{
    return rawValue(color);
}
QString name(FilterColor color);
QColor swatchColor(FilterColor color);
// "Filter by <name in lower case> tones".
QString tooltip(FilterColor color);
// Ordered by raw value (plain string comparison).
std::vector<FilterColor> sortedColors(const std::set<FilterColor>& colors);

// Chip titles and tooltips; an empty tooltip means none.
QString chipTitle(LumaveilCategory category);
QString chipTooltip(LumaveilCategory category);
QString chipTitle(LumaveilResolution resolution);
QString chipTooltip(LumaveilResolution resolution);
QString chipTitle(LumaveilFormat format);
QString chipTooltip(LumaveilFormat format);
QString chipTitle(MotionLevel level);

// "All Lumaveils" without filters, else up to five parts joined with ", ".
QString filterSummary(const BrowseFilters& filters);

QStringList colorIdentifiers(const std::set<FilterColor>& colors);
QStringList motionLevelIdentifiers(const std::set<MotionLevel>& levels);
QStringList lowercasedStrings(const std::set<QString>& strings);

} // namespace lumaveil
