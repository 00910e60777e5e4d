/*
 * Connects the store to the analytics calls and to the dialog service. An error alert runs as a
 * spawned task, so showErrorAlert returns without awaiting its dismissal.
 */
#include "Lumaveil/Store/StoreServices.h"

#include "Analytics/Analytics.h"

#include <QPointer>

namespace lumaveil {

StoreAnalytics StoreAnalytics::facade()
{
    return {
        [](const QString& event, const QVariantMap& properties) { tovrani::Analytics::track(event, properties); },
        [](const QVariantMap& properties) { tovrani::Analytics::setUserProperties(properties); },
    };
}

namespace {

// Parameters are taken by value because the coroutine can outlive the call that spawned it.
tovrani::Task<> runAlert(QPointer<tovrani::DialogService> dialogs, tovrani::Alert alert)
{
    // The QPointer turns null if the service is destroyed first; the alert is then dropped.
    if (!dialogs)
        co_return;
    auto running = dialogs->runAlert(std::move(alert));
    co_await std::move(running);
}

} // namespace

void showErrorAlert(tovrani::DialogService& dialogs, const QString& localizedDescription)
{
    tovrani::Alert alert;
    alert.messageText = localizedDescription;
    alert.style = tovrani::Alert::Style::warning;
    tovrani::spawn(runAlert(QPointer<tovrani::DialogService>(&dialogs), std::move(alert)), QStringLiteral("Error alert"));
}

} // namespace lumaveil
