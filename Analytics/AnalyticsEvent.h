#pragma once

#include <QString>

#include <concepts>
#include <optional>

namespace tovrani {

// The library's own events; the application adds its own by name.
enum class AnalyticsEvent { appLaunched, screenViewed, pageViewed, routeChanged };

enum class AnalyticsEventProperty { screen, page, route };

QString rawValue(AnalyticsEvent event);
QString rawValue(AnalyticsEventProperty property);
std::optional<AnalyticsEvent> analyticsEventFromRawValue(const QString& rawValue);
std::optional<AnalyticsEventProperty> analyticsEventPropertyFromRawValue(const QString& rawValue);

// The text under which a value is sent.
inline QString analyticsValue(AnalyticsEvent event)
{
    return rawValue(event);
}
inline QString analyticsValue(AnalyticsEventProperty property)
{
    return rawValue(property);
}

template <typename T>
concept AnalyticsRepresentable = requires(const T& value)
{
    {
        analyticsValue(value)
        } -> std::convertible_to<QString>;
};

} // namespace tovrani
