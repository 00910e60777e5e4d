#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tovrani {

// A shared cancellation flag. Copies share one state: cancelling any copy cancels them all. Work that
// can be cancelled checks `isCancelled()` (or `throwIfCancelled()`) where it can stop cleanly.
// A default-constructed token is a fresh, uncancelled one.
class CancellationToken {
public:
    CancellationToken();

    void cancel() const;
    bool isCancelled() const;
    // Throws CancellationError when cancelled.
    void throwIfCancelled() const;
    // Runs `handler` once when the token is cancelled (at once if it already is), on the cancelling
    // thread. Used to stop timers or child processes early.
    void onCancel(std::function<void()> handler) const;

    bool operator==(const CancellationToken& other) const { return m_state == other.m_state; }

private:
    struct State {
        std::atomic<bool> cancelled{false};
        std::mutex mutex;
        std::vector<std::function<void()>> handlers;
    };
    std::shared_ptr<State> m_state;
};

} // namespace tovrani
