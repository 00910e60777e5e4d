#pragma once

// State owned by a view, seeded and refreshed from an optional publisher (its first value at once, then
// the latest of every 100 ms window, written only when it differs), handed to the view's content as a
// two-way binding whose writes also reach `set`. Values from the publisher never call `set`. The content
// follows `publisher()`, which publishes changes only.

#include "TovraniCore/Binding/Binding.h"
#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Publisher.h"

#include <functional>
#include <memory>
#include <optional>

namespace tovrani {

template <typename T>
class WithState {
public:
    static constexpr Milliseconds stateThrottle{100};

    WithState(std::optional<Publisher<T>> publisher, T initial, std::function<void(const T&)> set = {}, Clock& clock = Clock::system())
        : m_value(std::make_shared<Published<T>>(std::move(initial), PublishPolicy::onChange))
        , m_set(std::move(set))
    {
        // The state's own binding: publisher values do not call `set`.
        std::weak_ptr<Published<T>> weak = m_value;
        Binding<T> own(
            [weak] {
                auto value = weak.lock();
                return value ? value->value() : T{};
            },
            [weak](const T& v) {
                if (auto value = weak.lock())
                    value->set(v);
            });
        m_subscription = throttledAssign(publisher, own, stateThrottle, clock);
    }

    const T& value() const { return m_value->value(); }
    Publisher<T> publisher() const { return m_value->publisher(); }

    // What the content reads and writes.
    Binding<T> binding() const
    {
        std::weak_ptr<Published<T>> weak = m_value;
        auto set = m_set;
        return Binding<T>(
            [weak] {
                auto value = weak.lock();
                return value ? value->value() : T{};
            },
            [weak, set](const T& v) {
                if (auto value = weak.lock())
                    value->set(v);
                if (set)
                    set(v);
            });
    }

private:
    std::shared_ptr<Published<T>> m_value;
    std::function<void(const T&)> m_set;
    Cancellable m_subscription;
};

} // namespace tovrani
