/*
 * A small coroutine catches the task's value or exception in locals while waitUntil keeps the loop
 * turning; await then returns the value or rethrows on the caller's side. awaitFailure is built on
 * await and returns the exception of the wanted type instead.
 */
#pragma once

// Test helpers: run a task to completion on a nested event loop, passing its exception on.

#include "TovraniFoundation/Concurrency/Task.h"

#include "Testing/TestFiles.h"

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

namespace cloudtest {

using tovrani::testing::waitUntil;

template <typename T>
T await(tovrani::Task<T> task, int timeoutMs = 10000)
{
    // void has no value to store, so a bool takes its place and the optional stays well-formed.
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr error;
    bool done = false;
    auto runner = [&]() -> tovrani::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                result = true;
            } else {
                result = co_await std::move(task);
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto running = runner();
    if (!waitUntil([&] { return done; }, timeoutMs))
        throw std::runtime_error("the task did not finish in time");
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

template <typename E, typename T>
E awaitFailure(tovrani::Task<T> task)
{
    // Only E and types derived from it are caught; another error passes on to the caller.
    try {
        await(std::move(task));
    } catch (const E& error) {
        return error;
    }
    throw std::runtime_error("the task did not fail with the expected error");
}

} // namespace cloudtest
