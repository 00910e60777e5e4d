#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace lumaveil {

// The fixed rules of the weekly trending history.
namespace TrendingHistoryPolicy {

inline constexpr int trackedWeekCount = 4;

// For each lumaveil, the most recent earlier week (1 = last week) in which it was trending; weeks below
// 1 are skipped.
QHash<QString, int> mostRecentAppearance(const std::vector<std::pair<int, QSet<QString>>>& weeks);
// The weight of a lumaveil that trended `weeksAgo` weeks ago: 1 → 0.1, 2 → 0.3, 3 or 4 → 0.65, else 1.0.
double multiplier(std::optional<int> weeksAgo);

} // namespace TrendingHistoryPolicy

} // namespace lumaveil
