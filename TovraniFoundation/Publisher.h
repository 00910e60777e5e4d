#pragma once

// A small publisher framework: values flow from a source to subscribers until the subscription's
// Cancellable is cancelled or destroyed. Sources deliver on the thread that sends; use receiveOnMain()
// to move delivery to the main thread. Subjects guard their subscriber lists, so any thread may send.

#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Concurrency/MainThread.h"

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace tovrani {

// A subscription's lifetime: cancelled when cancel() is called or when the last copy is destroyed.
class Cancellable {
public:
    Cancellable() = default;
    explicit Cancellable(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    Cancellable(Cancellable&& other) noexcept : m_cancel(std::exchange(other.m_cancel, nullptr)) {}
    Cancellable& operator=(Cancellable&& other) noexcept
    {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, nullptr);
        }
        return *this;
    }
    Cancellable(const Cancellable&) = delete;
    Cancellable& operator=(const Cancellable&) = delete;
    ~Cancellable() { cancel(); }

    void cancel()
    {
        if (auto cancel = std::exchange(m_cancel, nullptr))
            cancel();
    }
    void store(std::vector<Cancellable>& bag) && { bag.push_back(std::move(*this)); }

private:
    std::function<void()> m_cancel;
};

// The empty value of publishers that only signal.
struct Void {
    bool operator==(const Void&) const = default;
};

template <typename T>
class Publisher {
public:
    using Output = T;
    using ValueHandler = std::function<void(const T&)>;
    // Called once when the source ends: with a null pointer when it finished, else with its failure.
    using CompletionHandler = std::function<void(std::exception_ptr)>;
    using SubscribeFunction = std::function<Cancellable(ValueHandler, CompletionHandler)>;

    Publisher() : m_subscribe([](ValueHandler, CompletionHandler) { return Cancellable(); }) {}
    explicit Publisher(SubscribeFunction subscribe) : m_subscribe(std::move(subscribe)) {}

    [[nodiscard]] Cancellable sink(ValueHandler onValue, CompletionHandler onCompletion = {}) const
    {
        return m_subscribe(
            std::move(onValue), onCompletion ? std::move(onCompletion) : [](std::exception_ptr) {});
    }

    template <typename F, typename U = std::invoke_result_t<F, const T&>>
    Publisher<U> map(F transform) const
    {
        auto upstream = m_subscribe;
        return Publisher<U>([upstream, transform](auto onValue, auto onCompletion) {
            return upstream([onValue, transform](const T& v) { onValue(transform(v)); }, onCompletion);
        });
    }

    Publisher<T> filter(std::function<bool(const T&)> predicate) const
    {
        auto upstream = m_subscribe;
        return Publisher<T>([upstream, predicate](ValueHandler onValue, CompletionHandler onCompletion) {
            return upstream(
                [onValue, predicate](const T& v) {
                    if (predicate(v))
                        onValue(v);
                },
                onCompletion);
        });
    }

    // Drops a value equal to the one delivered just before it.
    Publisher<T> removeDuplicates() const
    {
        auto upstream = m_subscribe;
        return Publisher<T>([upstream](ValueHandler onValue, CompletionHandler onCompletion) {
            auto last = std::make_shared<std::optional<T>>();
            return upstream(
                [onValue, last](const T& v) {
                    if (*last && **last == v)
                        return;
                    *last = v;
                    onValue(v);
                },
                onCompletion);
        });
    }

    Publisher<T> dropFirst(int count = 1) const
    {
        auto upstream = m_subscribe;
        return Publisher<T>([upstream, count](ValueHandler onValue, CompletionHandler onCompletion) {
            auto remaining = std::make_shared<int>(count);
            return upstream(
                [onValue, remaining](const T& v) {
                    if (*remaining > 0) {
                        --*remaining;
                        return;
                    }
                    onValue(v);
                },
                onCompletion);
        });
    }

    // Delivers the latest value once no new value has come for `delay`.
    Publisher<T> debounce(Milliseconds delay, Clock& clock = Clock::system()) const
    {
        auto upstream = m_subscribe;
        return Publisher<T>([upstream, delay, &clock](ValueHandler onValue, CompletionHandler onCompletion) {
            auto pending = std::make_shared<TimerHandle>();
            auto inner = std::make_shared<Cancellable>(upstream(
                [onValue, pending, delay, &clock](const T& v) {
                    pending->cancel();
                    *pending = clock.schedule(delay, [onValue, v] { onValue(v); });
                },
                onCompletion));
            return Cancellable([inner, pending] {
                pending->cancel();
                inner->cancel();
            });
        });
    }

    // Moves delivery of values and completion to the main thread's event loop.
    Publisher<T> receiveOnMain() const
    {
        auto upstream = m_subscribe;
        return Publisher<T>([upstream](ValueHandler onValue, CompletionHandler onCompletion) {
            auto alive = std::make_shared<std::atomic<bool>>(true);
            auto inner = std::make_shared<Cancellable>(upstream(
                [onValue, alive](const T& v) {
                    runOnMain([onValue, alive, v] {
                        if (*alive)
                            onValue(v);
                    });
                },
                [onCompletion, alive](std::exception_ptr e) {
                    runOnMain([onCompletion, alive, e] {
                        if (*alive)
                            onCompletion(e);
                    });
                }));
            return Cancellable([inner, alive] {
                *alive = false;
                inner->cancel();
            });
        });
    }

    Publisher<Void> mapToVoid() const
    {
        return map([](const T&) { return Void{}; });
    }

private:
    SubscribeFunction m_subscribe;
};

namespace detail {

// Subscriber list shared by the subjects. Delivery happens outside the lock, to a snapshot, so a handler
// may subscribe, cancel or send again.
template <typename T>
class SubscriberList {
public:
    struct Entry {
        size_t id;
        typename Publisher<T>::ValueHandler onValue;
        typename Publisher<T>::CompletionHandler onCompletion;
    };

    size_t add(Entry entry)
    {
        std::lock_guard guard(m_mutex);
        entry.id = ++m_nextId;
        m_entries.push_back(std::make_shared<Entry>(std::move(entry)));
        return m_nextId;
    }
    void remove(size_t id)
    {
        std::lock_guard guard(m_mutex);
        std::erase_if(m_entries, [id](const auto& e) { return e->id == id; });
    }
    bool contains(size_t id) const
    {
        std::lock_guard guard(m_mutex);
        for (const auto& e : m_entries)
            if (e->id == id)
                return true;
        return false;
    }
    void send(const T& value)
    {
        for (const auto& e : snapshot())
            if (contains(e->id))
                e->onValue(value);
    }
    void complete(std::exception_ptr failure)
    {
        std::vector<std::shared_ptr<Entry>> entries;
        {
            std::lock_guard guard(m_mutex);
            entries.swap(m_entries);
        }
        for (const auto& e : entries)
            e->onCompletion(failure);
    }
    size_t count() const
    {
        std::lock_guard guard(m_mutex);
        return m_entries.size();
    }

private:
    std::vector<std::shared_ptr<Entry>> snapshot() const
    {
        std::lock_guard guard(m_mutex);
        return m_entries;
    }
    mutable std::mutex m_mutex;
    size_t m_nextId = 0;
    std::vector<std::shared_ptr<Entry>> m_entries;
};

} // namespace detail

// Passes every sent value to the subscribers present at that moment.
template <typename T>
class PassthroughSubject {
public:
    PassthroughSubject() : m_state(std::make_shared<State>()) {}

    void send(const T& value) const
    {
        if (!m_state->finished)
            m_state->subscribers.send(value);
    }
    void finish() const { complete(nullptr); }
    void fail(std::exception_ptr failure) const { complete(failure); }
    size_t subscriberCount() const { return m_state->subscribers.count(); }

    Publisher<T> publisher() const
    {
        std::weak_ptr<State> weak = m_state;
        return Publisher<T>([weak](auto onValue, auto onCompletion) -> Cancellable {
            auto state = weak.lock();
            if (!state) {
                onCompletion(nullptr);
                return {};
            }
            if (state->finished) {
                onCompletion(state->failure);
                return {};
            }
            const size_t id = state->subscribers.add({0, std::move(onValue), std::move(onCompletion)});
            return Cancellable([weak, id] {
                if (auto s = weak.lock())
                    s->subscribers.remove(id);
            });
        });
    }

private:
    struct State {
        detail::SubscriberList<T> subscribers;
        std::atomic<bool> finished{false};
        std::exception_ptr failure;
    };
    void complete(std::exception_ptr failure) const
    {
        if (m_state->finished.exchange(true))
            return;
        m_state->failure = failure;
        m_state->subscribers.complete(failure);
    }
    std::shared_ptr<State> m_state;
};

enum class PublishPolicy {
    onEveryAssignment, // every assignment is published, also of an equal value
    onChange,          // only assignments that change the value are published
};

// A stored value that publishes itself: a new subscriber first receives the current value, then every
// assignment (or every change, by policy). Reading and writing belong to one thread (the owner's).
template <typename T>
class Published {
public:
    explicit Published(T initial = T{}, PublishPolicy policy = PublishPolicy::onEveryAssignment)
        : m_state(std::make_shared<State>(std::move(initial)))
        , m_policy(policy)
    {
    }
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& value() const { return m_state->value; }
    const T& operator*() const { return m_state->value; }
    const T* operator->() const { return &m_state->value; }
    operator const T&() const { return m_state->value; }

    void set(T newValue)
    {
        if constexpr (requires(const T& a, const T& b) { a == b; }) {
            if (m_policy == PublishPolicy::onChange && m_state->value == newValue)
                return;
        }
        m_state->value = std::move(newValue);
        const T snapshot = m_state->value;
        m_state->subject.send(snapshot);
    }
    Published& operator=(T newValue)
    {
        set(std::move(newValue));
        return *this;
    }

    // Current value first, then each publication.
    Publisher<T> publisher() const
    {
        std::weak_ptr<State> weak = m_state;
        auto upstream = m_state->subject.publisher();
        return Publisher<T>([weak, upstream](auto onValue, auto onCompletion) -> Cancellable {
            auto state = weak.lock();
            if (!state) {
                onCompletion(nullptr);
                return {};
            }
            const T current = state->value;
            auto subscription = upstream.sink(onValue, onCompletion);
            onValue(current);
            return subscription;
        });
    }
    [[nodiscard]] Cancellable sink(typename Publisher<T>::ValueHandler onValue) const { return publisher().sink(std::move(onValue)); }

    // Keeps `subscription` as long as this value lives (bindings that write into it).
    void retain(Cancellable subscription) { m_state->retained.push_back(std::move(subscription)); }

private:
    struct State {
        explicit State(T v) : value(std::move(v)) {}
        T value;
        PassthroughSubject<T> subject;
        std::vector<Cancellable> retained;
    };
    std::shared_ptr<State> m_state;
    PublishPolicy m_policy;
};

} // namespace tovrani
