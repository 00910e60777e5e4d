#pragma once

#include "TovraniFoundation/AppLogger.h"

#include <QEventLoop>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace tovrani {

// Asynchronous functions return Task<T>. Tasks start at once and run on the thread that resumes them
// (the main thread for everything scheduled through the event loop).
template <typename T = void>
using Task = QCoro::Task<T>;

namespace detail {
template <typename T>
Task<> settleInto(
    Task<T>& task, std::optional<std::conditional_t<std::is_void_v<T>, bool, T>>& result, std::exception_ptr& failure, bool& done, QEventLoop& loop)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            result = true;
        } else {
            result = co_await task;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    done = true;
    loop.quit();
}
} // namespace detail

// Runs a nested event loop until `task` is done and returns its result; an error it threw is rethrown
// here. (QCoro's own waitFor never returns when the task throws.) Call it qualified, as
// tovrani::waitFor, so argument lookup does not also find QCoro's. For tests and start-up code only.
template <typename T>
T waitFor(Task<T>& task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    auto runner = detail::settleInto(task, result, failure, done, loop);
    if (!done)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

template <typename T>
T waitFor(Task<T>&& task)
{
    return tovrani::waitFor(task);
}

namespace detail {
inline Task<> runDetached(Task<> task, QString label)
{
    try {
        co_await task;
    } catch (const std::exception& error) {
        logError(label + QStringLiteral(" failed: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        logError(label + QStringLiteral(" failed with an unknown error"));
    }
}
} // namespace detail

// Starts a task that nobody awaits; an error that escapes it is logged instead of lost.
inline void spawn(Task<> task, QString label = QStringLiteral("Task"))
{
    detail::runDetached(std::move(task), std::move(label));
}

} // namespace tovrani
