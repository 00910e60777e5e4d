/*
 * Maps the library's events and property keys to the text they are sent under, and back. Both
 * directions scan the same two tables, so a name is written in one place only.
 */
#include "Analytics/AnalyticsEvent.h"

#include <array>
#include <utility>

namespace tovrani {

namespace {

// A new enumerator needs a row here and a larger array size; without the row, rawValue() returns
// an empty string for it.
constexpr std::array<std::pair<AnalyticsEvent, const char*>, 4> events{{
    {AnalyticsEvent::appLaunched, "app_launched"},
    {AnalyticsEvent::screenViewed, "screen_viewed"},
    {AnalyticsEvent::pageViewed, "page_viewed"},
    {AnalyticsEvent::routeChanged, "route_changed"},
}};

constexpr std::array<std::pair<AnalyticsEventProperty, const char*>, 3> properties{{
    {AnalyticsEventProperty::screen, "screen"},
    {AnalyticsEventProperty::page, "page"},
    {AnalyticsEventProperty::route, "route"},
}};

template <typename Table, typename Value>
QString rawOf(const Table& table, Value value)
{
    for (const auto& [candidate, raw] : table) {
        if (candidate == value)
            return QString::fromLatin1(raw);
    }
    return {};
}

template <typename Table>
auto valueOf(const Table& table, const QString& rawValue) -> std::optional<typename Table::value_type::first_type>
{
    for (const auto& [candidate, raw] : table) {
        // The match is exact and case-sensitive: "page_viewed" is found, "Page_Viewed" gives
        // nullopt.
        if (rawValue == QLatin1String(raw))
            return candidate;
    }
    return std::nullopt;
}

} // namespace

QString rawValue(AnalyticsEvent event)
{
    return rawOf(events, event);
}
QString rawValue(AnalyticsEventProperty property)
{
    return rawOf(properties, property);
}
std::optional<AnalyticsEvent> analyticsEventFromRawValue(const QString& raw)
{
    return valueOf(events, raw);
}
std::optional<AnalyticsEventProperty> analyticsEventPropertyFromRawValue(const QString& raw)
{
    return valueOf(properties, raw);
}

} // namespace tovrani
