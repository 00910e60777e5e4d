#pragma once
// What the store's services need from the application around them, as small injectable pieces: the
// analytics calls and the off-main helper for whole-file work.
#include "TovraniCore/Navigation/DialogService.h"
#include "TovraniFoundation/Concurrency/OffMain.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <type_traits>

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

// Runs blocking whole-file work on a worker thread and continues on the main thread with its result, always
// on a later turn of its event loop; what the work throws is rethrown to the awaiting coroutine.
template <typename F, typename R = std::invoke_result_t<F>>
tovrani::Task<R> runOffMain(F work)
{
    if constexpr (std::is_void_v<R>)
        co_await tovrani::offMain(std::move(work));
    else
        co_return co_await tovrani::offMain(std::move(work));
}

} // namespace lumaveil
