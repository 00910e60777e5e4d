#pragma once
// What the store's services need from the application around them, as small injectable pieces: the
// analytics calls, the modal alerts and the off-main helper for whole-file work.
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

// One modal alert: a message, its informative text and buttons in order (the first is the default).
struct StoreAlert {
    enum class Style { warning, critical, informational };
    Style style = Style::warning;
    QString message;
    QString informativeText;
    QStringList buttons;
};

// Shows alerts modally; the window kit's dialog service implements it in the application.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    // Returns the index of the button that ended the alert.
    virtual int runAlert(const StoreAlert& alert) = 0;
    // The platform's alert-from-error: the error's localized description and one "OK" button.
    virtual void presentError(const QString& localizedDescription);
    // Opens an outside address in the default browser.
    virtual void openURL(const QString& url) = 0;
};

// Runs blocking whole-file work on a worker thread and continues on the main thread with its result;
// what the work throws is rethrown to the awaiting coroutine.
template<typename F, typename R = std::invoke_result_t<F>>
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
