#pragma once
// What the store's services need from the application around them, as small injectable pieces: the
// analytics calls and the off-main helper for whole-file work.
#include "TovraniCore/Navigation/DialogService.h"
#include "TovraniFoundation/Concurrency/MainThread.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <QFuture>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrent>
#include <qcoro/qcorofuture.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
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

// Runs blocking whole-file work on a worker thread and continues on the main thread with its result;
// what the work throws is rethrown to the awaiting coroutine.
template <typename F, typename R = std::invoke_result_t<F>>
tovrani::Task<R> runOffMain(F work)
{
    auto failure = std::make_shared<std::exception_ptr>();
    if constexpr (std::is_void_v<R>) {
        QFuture<void> future = QtConcurrent::run([work = std::move(work), failure]() mutable {
            try {
                work();
            } catch (...) {
                *failure = std::current_exception();
            }
        });
        co_await future;
        co_await tovrani::resumeOnMain();
        if (*failure)
            std::rethrow_exception(*failure);
    } else {
        QFuture<std::optional<R>> future = QtConcurrent::run([work = std::move(work), failure]() mutable -> std::optional<R> {
            try {
                return work();
            } catch (...) {
                *failure = std::current_exception();
                return std::nullopt;
            }
        });
        std::optional<R> result = co_await future;
        co_await tovrani::resumeOnMain();
        if (*failure)
            std::rethrow_exception(*failure);
        co_return std::move(*result);
    }
}

} // namespace lumaveil
