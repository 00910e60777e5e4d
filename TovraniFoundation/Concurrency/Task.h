#pragma once

#include "TovraniFoundation/AppLogger.h"

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

namespace tovrani {

// Asynchronous functions return Task<T>. Tasks start at once and run on the thread that resumes them
// (the main thread for everything scheduled through the event loop).
template<typename T = void>
using Task = QCoro::Task<T>;

using QCoro::waitFor;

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
