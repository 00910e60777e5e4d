#pragma once

#include "Analytics/AnalyticsClient.h"
#include "Analytics/AnalyticsEvent.h"

#include <QVariantMap>

#include <map>
#include <memory>
#include <optional>

namespace tovrani {

// The one door to the product-analytics client. Until configure() every operation does nothing; no
// operation reports a failure. The client and the global properties are guarded by a lock, so any thread
// may call in.
namespace Analytics {

// Makes a new client (replacing and retiring the earlier one) and identifies it with the user property
// "app_id": the main bundle's identifier, or "unknown".
void configure(const AnalyticsClientConfiguration& configuration);

void setUserId(const std::optional<QString>& userId);
void setUserProperties(const QVariantMap& userProperties);

// Sends the event with the global properties merged under its own (its own values win).
void track(const QString& name, const std::optional<QVariantMap>& properties = std::nullopt);
void track(AnalyticsEvent event, const std::optional<std::map<AnalyticsEventProperty, QVariant>>& properties = std::nullopt);
void trackScreen(const QString& screen);
void trackPage(const QString& page);

QVariantMap globalProperties();
void setGlobalProperties(const QVariantMap& properties);

// The client made by the last configure(), if any.
std::shared_ptr<AnalyticsClient> client();

} // namespace Analytics

} // namespace tovrani
