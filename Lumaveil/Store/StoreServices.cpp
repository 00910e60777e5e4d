#include "Lumaveil/Store/StoreServices.h"

#include "Analytics/Analytics.h"

namespace lumaveil {

StoreAnalytics StoreAnalytics::facade()
{
    return {
        [](const QString& event, const QVariantMap& properties) { tovrani::Analytics::track(event, properties); },
        [](const QVariantMap& properties) { tovrani::Analytics::setUserProperties(properties); },
    };
}

void AlertPresenter::presentError(const QString& localizedDescription)
{
    runAlert(StoreAlert{StoreAlert::Style::warning, localizedDescription, QString(), {QStringLiteral("OK")}});
}

} // namespace lumaveil
