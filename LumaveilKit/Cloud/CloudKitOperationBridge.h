/*
 * Joins an operation's outcome to a waiting continuation by letting the first terminal result win.
 * begin and finish may come in either order, also from different threads: finish stores the result
 * under the lock, and a later begin replays it instead of starting the operation. cancel is a
 * finish with a cancelled error that also stops the operation.
 */
#pragma once

#include "LumaveilKit/Cloud/CloudKitContinuation.h"
#include "LumaveilKit/Cloud/CloudKitError.h"

#include "Platform/Cloud/CloudOperations.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

namespace lumaveil {

// Turns one cloud operation into one awaited outcome, delivered exactly once, also when the awaiting
// task is cancelled. Never calls out (enqueue, cancel, resume) while holding its lock.
template <typename Value = NoValue>
class CloudKitOperationBridge {
public:
    using Result = std::variant<Value, std::exception_ptr>;
    using Continuation = std::shared_ptr<CloudKitContinuation<Value>>;
    using AddOperation = std::function<void(std::shared_ptr<platform::Operation>)>;

    void begin(std::shared_ptr<platform::Operation> operation, Continuation continuation, const AddOperation& addOperation)
    {
        std::optional<Result> replay;
        {
            std::lock_guard lock(m_mutex);
            if (m_terminalResult) {
                replay = m_terminalResult;
            } else {
                m_operation = operation;
                m_continuation = continuation;
            }
        }
        if (replay) {
            // The operation was never added, so cancelling it is all that is left to do before the
            // stored result is handed over.
            operation->cancel();
            deliver(continuation, *replay);
            return;
        }
        // Outside the lock, because an operation that completes at once may call finish from here,
        // and std::mutex cannot be locked twice by one thread.
        addOperation(std::move(operation));
    }

    void finish(Result result, bool cancellingOperation)
    {
        std::shared_ptr<platform::Operation> operation;
        Continuation continuation;
        {
            std::lock_guard lock(m_mutex);
            if (m_terminalResult)
                return;
            // Kept even when no continuation is registered yet; a begin that comes later finds it
            // here.
            m_terminalResult = result;
            operation = std::exchange(m_operation, nullptr);
            continuation = std::exchange(m_continuation, nullptr);
        }
        if (cancellingOperation && operation)
            operation->cancel();
        if (continuation)
            deliver(continuation, result);
    }

    // The task-cancellation handler.
    void cancel() { finish(std::make_exception_ptr(CloudKitError(CloudKitError::Case::cancelled)), true); }

    bool hasTerminalResult() const
    {
        std::lock_guard lock(m_mutex);
        return m_terminalResult.has_value();
    }

private:
    static void deliver(const Continuation& continuation, const Result& result)
    {
        if (auto* error = std::get_if<std::exception_ptr>(&result))
            continuation->resume(*error);
        else
            continuation->resume(std::get<Value>(result));
    }

    mutable std::mutex m_mutex;
    Continuation m_continuation;
    std::shared_ptr<platform::Operation> m_operation;
    // Once set it is never cleared, so a bridge serves a single operation.
    std::optional<Result> m_terminalResult;
};

} // namespace lumaveil
