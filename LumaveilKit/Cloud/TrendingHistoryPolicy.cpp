/*
 * Finds how recently each name appeared and turns that age into a weight that is lowest for last
 * week.
 */
#include "LumaveilKit/Cloud/TrendingHistoryPolicy.h"

namespace lumaveil::TrendingHistoryPolicy {

QHash<QString, int> mostRecentAppearance(const std::vector<std::pair<int, QSet<QString>>>& weeks)
{
    QHash<QString, int> result;
    for (const auto& [week, names] : weeks) {
        if (week < 1)
            continue;
        for (const auto& name : names) {
            // Weeks may come in any order: 3 followed by 1 ends as 1.
            auto it = result.find(name);
            if (it == result.end())
                result.insert(name, week);
            else
                *it = std::min(*it, week);
        }
    }
    return result;
}

double multiplier(std::optional<int> weeksAgo)
{
    // No earlier appearance means no reduction.
    if (!weeksAgo)
        return 1.0;
    switch (*weeksAgo) {
    case 1: return 0.1;
    case 2: return 0.3;
    case 3:
    case 4: return 0.65;
    default: return 1.0;
    }
}

} // namespace lumaveil::TrendingHistoryPolicy
