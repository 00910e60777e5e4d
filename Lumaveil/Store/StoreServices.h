#pragma once
// What the store's services need from the application around them, as small injectable pieces: the
// analytics calls and the error alert. Whole-file work goes through tovrani::offMain.
#include "TovraniCore/Navigation/DialogService.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace lumaveil {

// Analytics of the library: events by name and user properties. The default sends through
// tovrani::Analytics; tests record.
struct StoreAnalytics {
    std::function<void(const QString& event, const QVariantMap& properties)> track;
    std::function<void(const QVariantMap& properties)> setUserProperties;

    static StoreAnalytics facade();
};

// Shows an error's text in a modal alert of the window kit's dialog service, without waiting for it
// to be dismissed.
void showErrorAlert(tovrani::DialogService& dialogs, const QString& localizedDescription);

} // namespace lumaveil
