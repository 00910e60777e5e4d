#pragma once

// Operators over Publisher<T>: combining, merging, pairing with the previous value, optional-aware
// flat-maps, relaying values as change signals and assigning values to an object's property.
// Operators deliver on the thread on which their inputs emit; only the throttled ones move delivery to
// the clock's thread (the main thread for Clock::system()). Operators with several inputs keep their
// shared state under a lock, so the inputs may emit on different threads.

#include "TovraniFoundation/Publisher.h"

#include <QObject>
#include <QPointer>

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace tovrani {

namespace detail {

// The upstream subscriptions of one downstream subscriber, and whether it has ended.
class UpstreamGroup {
public:
    void add(Cancellable subscription)
    {
        std::unique_lock lock(m_mutex);
        if (m_ended) {
            lock.unlock();
            subscription.cancel();
            return;
        }
        m_subscriptions.push_back(std::move(subscription));
    }
    // True for the caller that ends the group; the subscriptions are cancelled.
    bool end()
    {
        std::vector<Cancellable> subscriptions;
        {
            std::lock_guard lock(m_mutex);
            if (m_ended)
                return false;
            m_ended = true;
            subscriptions.swap(m_subscriptions);
        }
        return true;
    }
    bool hasEnded() const
    {
        std::lock_guard lock(m_mutex);
        return m_ended;
    }
    std::mutex& mutex() { return m_mutex; }
    bool hasEndedLocked() const { return m_ended; }

private:
    mutable std::mutex m_mutex;
    bool m_ended = false;
    std::vector<Cancellable> m_subscriptions;
};

template <typename F, typename T>
using TransformResult = std::invoke_result_t<F, const T&>;

// The completion handler of each of `count` inputs that share `state` (a group and a `finished` count):
// a failure ends the group at once; a finish ends it when the last input has finished.
template <typename State, typename Completion>
auto finishAfterAll(std::shared_ptr<State> state, Completion onCompletion, std::size_t count)
{
    return [state = std::move(state), onCompletion = std::move(onCompletion), count](std::exception_ptr failure) {
        if (!failure) {
            std::lock_guard lock(state->group.mutex());
            if (++state->finished < count)
                return;
        }
        if (state->group.end())
            onCompletion(failure);
    };
}

} // namespace detail

// Combine-latest of any number of publishers of one output type: the first array comes once every input
// has produced a value, then one array per input value, holding each input's latest value in input order.
// Finishes when all inputs have finished; fails with the first failure. No inputs: finishes at once.
template <typename T>
Publisher<std::vector<T>> combineLatestMany(const std::vector<Publisher<T>>& publishers)
{
    return Publisher<std::vector<T>>(
        [publishers](typename Publisher<std::vector<T>>::ValueHandler onValue, typename Publisher<std::vector<T>>::CompletionHandler onCompletion) {
            if (publishers.empty()) {
                onCompletion(nullptr);
                return Cancellable();
            }
            struct State {
                detail::UpstreamGroup group;
                std::vector<std::optional<T>> latest;
                std::size_t missing = 0;
                std::size_t finished = 0;
            };
            auto state = std::make_shared<State>();
            state->latest.resize(publishers.size());
            state->missing = publishers.size();
            for (std::size_t i = 0; i < publishers.size(); ++i) {
                state->group.add(publishers[i].sink(
                    [state, onValue, i](const T& value) {
                        std::optional<std::vector<T>> combined;
                        {
                            std::lock_guard lock(state->group.mutex());
                            if (state->group.hasEndedLocked())
                                return;
                            if (!state->latest[i])
                                --state->missing;
                            state->latest[i] = value;
                            if (state->missing == 0) {
                                combined.emplace();
                                combined->reserve(state->latest.size());
                                for (const auto& v : state->latest)
                                    combined->push_back(*v);
                            }
                        }
                        if (combined)
                            onValue(*combined);
                    },
                    detail::finishAfterAll(state, onCompletion, publishers.size())));
            }
            return Cancellable([state] { state->group.end(); });
        });
}

// The receiver's values first, then those of `others`, as arrays (see above). With no others the arrays
// hold the receiver's value alone. `combineLatestMany(r, {a, b})` is the variadic form.
template <typename T>
Publisher<std::vector<T>> combineLatestMany(const Publisher<T>& receiver, const std::vector<Publisher<T>>& others)
{
    std::vector<Publisher<T>> all{receiver};
    all.insert(all.end(), others.begin(), others.end());
    return combineLatestMany(all);
}

// Combine-latest of inputs of different output types, as tuples.
template <typename... Ts>
Publisher<std::tuple<Ts...>> combineLatest(const Publisher<Ts>&... publishers)
{
    using Tuple = std::tuple<Ts...>;
    auto sources = std::make_tuple(publishers...);
    return Publisher<Tuple>([sources](typename Publisher<Tuple>::ValueHandler onValue, typename Publisher<Tuple>::CompletionHandler onCompletion) {
        struct State {
            detail::UpstreamGroup group;
            std::tuple<std::optional<Ts>...> latest;
            std::size_t finished = 0;
        };
        auto state = std::make_shared<State>();
        auto subscribe = [&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
            using Value = std::tuple_element_t<I, Tuple>;
            state->group.add(std::get<I>(sources).sink(
                [state, onValue](const Value& value) {
                    std::optional<Tuple> combined;
                    {
                        std::lock_guard lock(state->group.mutex());
                        if (state->group.hasEndedLocked())
                            return;
                        std::get<I>(state->latest) = value;
                        const bool complete = std::apply([](const auto&... v) { return (v.has_value() && ...); }, state->latest);
                        if (complete)
                            combined = std::apply([](const auto&... v) { return Tuple(*v...); }, state->latest);
                    }
                    if (combined)
                        onValue(*combined);
                },
                detail::finishAfterAll(state, onCompletion, sizeof...(Ts))));
        };
        [&]<std::size_t... I>(std::index_sequence<I...>) { (subscribe(std::integral_constant<std::size_t, I>{}), ...); }
        (std::index_sequence_for<Ts...>{});
        return Cancellable([state] { state->group.end(); });
    });
}

// Five-way combine-latest: (receiver, a, b, c, d).
template <typename R, typename A, typename B, typename C, typename D>
Publisher<std::tuple<R, A, B, C, D>> combineLatestMany(
    const Publisher<R>& receiver, const Publisher<A>& a, const Publisher<B>& b, const Publisher<C>& c, const Publisher<D>& d)
{
    return combineLatest(receiver, a, b, c, d);
}

// Five-way combine-latest through `transform(r, a, b, c, d)`.
template <typename R, typename A, typename B, typename C, typename D, typename F,
    typename E = std::invoke_result_t<F, const R&, const A&, const B&, const C&, const D&>>
Publisher<E> combineLatestMany(
    const Publisher<R>& receiver, const Publisher<A>& a, const Publisher<B>& b, const Publisher<C>& c, const Publisher<D>& d, F transform)
{
    return combineLatest(receiver, a, b, c, d).map([transform](const std::tuple<R, A, B, C, D>& values) { return std::apply(transform, values); });
}

// Every value of any input, as it arrives. Finishes when all inputs have finished (at once for none);
// fails with the first failure.
template <typename T>
Publisher<T> merge(const std::vector<Publisher<T>>& publishers)
{
    return Publisher<T>([publishers](typename Publisher<T>::ValueHandler onValue, typename Publisher<T>::CompletionHandler onCompletion) {
        if (publishers.empty()) {
            onCompletion(nullptr);
            return Cancellable();
        }
        struct State {
            detail::UpstreamGroup group;
            std::size_t finished = 0;
        };
        auto state = std::make_shared<State>();
        for (const auto& publisher : publishers) {
            state->group.add(publisher.sink(
                [state, onValue](const T& value) {
                    if (!state->group.hasEnded())
                        onValue(value);
                },
                detail::finishAfterAll(state, onCompletion, publishers.size())));
        }
        return Cancellable([state] { state->group.end(); });
    });
}

template <typename T>
struct WithPrevious {
    std::optional<T> previous;
    T current;
    bool operator==(const WithPrevious&) const = default;
};

template <typename T>
struct PreviousAndCurrent {
    T previous;
    T current;
    bool operator==(const PreviousAndCurrent&) const = default;
};

// Each value with the one before it: (none, first), (first, second), …
template <typename T>
Publisher<WithPrevious<T>> withPrevious(const Publisher<T>& publisher)
{
    return Publisher<WithPrevious<T>>([publisher](auto onValue, auto onCompletion) {
        auto last = std::make_shared<std::optional<T>>();
        return publisher.sink(
            [onValue, last](const T& value) {
                WithPrevious<T> pair{*last, value};
                *last = value;
                onValue(pair);
            },
            onCompletion);
    });
}

// Each value with the one before it, `initial` standing before the first: (initial, first), …
template <typename T>
Publisher<PreviousAndCurrent<T>> withPrevious(const Publisher<T>& publisher, T initial)
{
    return Publisher<PreviousAndCurrent<T>>([publisher, initial](auto onValue, auto onCompletion) {
        auto last = std::make_shared<T>(initial);
        return publisher.sink(
            [onValue, last](const T& value) {
                PreviousAndCurrent<T> pair{*last, value};
                *last = value;
                onValue(pair);
            },
            onCompletion);
    });
}

// Maps every element of each sequence value.
template <typename Sequence, typename F, typename B = std::decay_t<std::invoke_result_t<F, const typename Sequence::value_type&>>>
Publisher<std::vector<B>> mapArray(const Publisher<Sequence>& publisher, F transform)
{
    return publisher.map([transform](const Sequence& values) {
        std::vector<B> result;
        for (const auto& value : values)
            result.push_back(transform(value));
        return result;
    });
}

namespace detail {

// Flat-map with any number of live inner publishers; their values interleave as they arrive. Finishes
// when the outer and every inner publisher have finished; fails with the first failure.
template <typename T, typename U, typename F>
Publisher<U> flatMapUnlimited(const Publisher<T>& outer, F makeInner)
{
    return Publisher<U>([outer, makeInner](typename Publisher<U>::ValueHandler onValue, typename Publisher<U>::CompletionHandler onCompletion) {
        struct State {
            UpstreamGroup group;
            bool outerFinished = false;
            std::size_t activeInner = 0;
        };
        auto state = std::make_shared<State>();
        auto finishIfDone = [state, onCompletion] {
            {
                std::lock_guard lock(state->group.mutex());
                if (!state->outerFinished || state->activeInner > 0)
                    return;
            }
            if (state->group.end())
                onCompletion(nullptr);
        };
        auto onInnerCompletion = [state, onCompletion, finishIfDone](std::exception_ptr failure) {
            if (failure) {
                if (state->group.end())
                    onCompletion(failure);
                return;
            }
            {
                std::lock_guard lock(state->group.mutex());
                --state->activeInner;
            }
            finishIfDone();
        };
        state->group.add(outer.sink(
            [state, makeInner, onValue, onInnerCompletion](const T& value) {
                if (state->group.hasEnded())
                    return;
                Publisher<U> inner = makeInner(value);
                {
                    std::lock_guard lock(state->group.mutex());
                    ++state->activeInner;
                }
                state->group.add(inner.sink(
                    [state, onValue](const U& v) {
                        if (!state->group.hasEnded())
                            onValue(v);
                    },
                    onInnerCompletion));
            },
            [state, onCompletion, finishIfDone](std::exception_ptr failure) {
                if (failure) {
                    if (state->group.end())
                        onCompletion(failure);
                    return;
                }
                {
                    std::lock_guard lock(state->group.mutex());
                    state->outerFinished = true;
                }
                finishIfDone();
            }));
        return Cancellable([state] { state->group.end(); });
    });
}

// One empty value, and never finishes: what stands for a missing inner publisher.
template <typename B>
Publisher<std::optional<B>> singleNoneForever()
{
    return Publisher<std::optional<B>>([](auto onValue, auto) {
        onValue(std::nullopt);
        return Cancellable();
    });
}

template <typename T>
inline constexpr bool isOptionalOutput = false;
template <typename T>
inline constexpr bool isOptionalOutput<std::optional<T>> = true;

} // namespace detail

// `transform` returns an optional publisher of optional values. For none the result gets one empty
// value (and can no longer finish).
template <typename T, typename F, typename P = typename detail::TransformResult<F, T>::value_type, typename Out = typename P::Output>
requires detail::isOptionalOutput<Out> Publisher<Out> flatMap(const Publisher<T>& publisher, F transform)
{
    using B = typename Out::value_type;
    return detail::flatMapUnlimited<T, Out>(publisher, [transform](const T& value) -> Publisher<Out> {
        std::optional<P> inner = transform(value);
        if (!inner)
            return detail::singleNoneForever<B>();
        return *inner;
    });
}

// `transform` returns an optional publisher of plain values, whose values arrive wrapped. For none the
// result gets one empty value (and can no longer finish).
template <typename T, typename F, typename P = typename detail::TransformResult<F, T>::value_type, typename B = typename P::Output>
Publisher<std::optional<B>> mapOptional(const Publisher<T>& publisher, F transform)
{
    return detail::flatMapUnlimited<T, std::optional<B>>(publisher, [transform](const T& value) -> Publisher<std::optional<B>> {
        std::optional<P> inner = transform(value);
        if (!inner)
            return detail::singleNoneForever<B>();
        return inner->map([](const B& v) { return std::optional<B>(v); });
    });
}

// Emits `signal` of `object` for every value (the value is ignored); completion is ignored. Nothing is
// emitted once the object is destroyed.
template <typename T, typename Object>
requires std::derived_from<Object, QObject>
[[nodiscard]] Cancellable notify(const Publisher<T>& publisher, Object* object, void (Object::*signal)())
{
    QPointer<Object> target(object);
    return publisher.sink([target, signal](const T&) {
        if (target)
            Q_EMIT(target.data()->*signal)();
    });
}

// Sends an empty value on `changes` for every value; the subscription keeps the subject alive.
template <typename T>
[[nodiscard]] Cancellable notify(const Publisher<T>& publisher, PassthroughSubject<Void> changes)
{
    return publisher.sink([changes](const T&) { changes.send(Void{}); });
}

// A readable and writable property of `Object`: a data member, or a getter and a setter.
template <typename Object, typename Value>
struct PropertyPath {
    std::function<Value(const Object&)> get;
    std::function<void(Object&, const Value&)> set;
};

template <typename Object, typename Value>
PropertyPath<Object, Value> propertyPath(Value Object::*member)
{
    return {[member](const Object& o) { return o.*member; }, [member](Object& o, const Value& v) { o.*member = v; }};
}

template <typename Object, typename Getter, typename Setter>
PropertyPath<Object, std::decay_t<Getter>> propertyPath(Getter (Object::*getter)() const, void (Object::*setter)(Setter))
{
    using Value = std::decay_t<Getter>;
    return {[getter](const Object& o) -> Value { return (o.*getter)(); }, [setter](Object& o, const Value& v) { (o.*setter)(v); }};
}

namespace detail {

template <typename T, typename Object, typename Resolve, typename IsRepeat>
Cancellable assignUniqueWith(const Publisher<T>& publisher, PropertyPath<Object, T> path, Resolve resolve, IsRepeat isRepeat)
{
    return publisher.sink([path = std::move(path), resolve, isRepeat](const T& value) {
        Object* object = resolve();
        if (object && !isRepeat(path.get(*object), value))
            path.set(*object, value);
    });
}

} // namespace detail

// Writes each value into the property unless `isRepeat(current, new)` says it repeats the current one.
// The subscription holds the object until it is cancelled, so an object that stores its own handle
// lives until the handle is cancelled.
template <typename T, typename Object, typename IsRepeat>
requires std::predicate<IsRepeat, const T&, const T&>
[[nodiscard]] Cancellable assignUnique(const Publisher<T>& publisher, PropertyPath<Object, T> path, std::shared_ptr<Object> object, IsRepeat isRepeat)
{
    return detail::assignUniqueWith(
        publisher, std::move(path), [object] { return object.get(); }, isRepeat);
}

// As above, comparing with ==.
template <typename T, typename Object>
[[nodiscard]] Cancellable assignUnique(const Publisher<T>& publisher, PropertyPath<Object, T> path, std::shared_ptr<Object> object)
{
    return assignUnique(publisher, std::move(path), std::move(object), std::equal_to<T>());
}

// QObjects are owned by their parents, not shared: the subscription follows the object through a
// QPointer and writes nothing once it is destroyed.
template <typename T, typename Object, typename IsRepeat>
requires std::derived_from<Object, QObject> && std::predicate<IsRepeat, const T&, const T&>
[[nodiscard]] Cancellable assignUnique(const Publisher<T>& publisher, PropertyPath<Object, T> path, Object* object, IsRepeat isRepeat)
{
    QPointer<Object> target(object);
    return detail::assignUniqueWith(
        publisher, std::move(path), [target] { return target.data(); }, isRepeat);
}

template <typename T, typename Object>
requires std::derived_from<Object, QObject>
[[nodiscard]] Cancellable assignUnique(const Publisher<T>& publisher, PropertyPath<Object, T> path, Object* object)
{
    return assignUnique(publisher, std::move(path), object, std::equal_to<T>());
}

// The interval of the throttled assignments.
inline constexpr Milliseconds assignThrottleInterval{50};

// At most one value per `interval`, delivered through `clock` (on the main thread for the system clock):
// a value after a quiet interval goes out at the clock's next turn, later ones within the interval are
// held and the latest of them goes out when the interval ends. Completion follows the last value.
template <typename T>
Publisher<T> throttleLatest(const Publisher<T>& publisher, Milliseconds interval, Clock& clock = Clock::system())
{
    return Publisher<T>(
        [publisher, interval, &clock](typename Publisher<T>::ValueHandler onValue, typename Publisher<T>::CompletionHandler onCompletion) {
            struct State {
                std::mutex mutex;
                std::optional<T> pending;
                std::optional<Milliseconds> lastDelivery;
                bool isScheduled = false;
                bool isCancelled = false;
                std::optional<std::exception_ptr> completion;
                TimerHandle timer;
            };
            auto state = std::make_shared<State>();
            // Runs through the clock: hands out the held value, then a completion that waited for it.
            auto deliver = [state, onValue, onCompletion, &clock] {
                std::optional<T> value;
                std::optional<std::exception_ptr> completion;
                {
                    std::lock_guard lock(state->mutex);
                    if (state->isCancelled)
                        return;
                    state->isScheduled = false;
                    value = std::exchange(state->pending, std::nullopt);
                    if (value)
                        state->lastDelivery = clock.now();
                    completion = std::exchange(state->completion, std::nullopt);
                }
                if (value)
                    onValue(*value);
                if (completion)
                    onCompletion(*completion);
            };
            auto scheduleLocked = [state, interval, &clock, deliver] {
                if (state->isScheduled)
                    return;
                state->isScheduled = true;
                Milliseconds delay{0};
                if (state->lastDelivery)
                    delay = std::max(Milliseconds(0), *state->lastDelivery + interval - clock.now());
                state->timer = clock.schedule(delay, deliver);
            };
            auto inner = std::make_shared<Cancellable>(publisher.sink(
                [state, scheduleLocked](const T& value) {
                    std::lock_guard lock(state->mutex);
                    if (state->isCancelled)
                        return;
                    state->pending = value;
                    scheduleLocked();
                },
                [state, scheduleLocked](std::exception_ptr failure) {
                    std::lock_guard lock(state->mutex);
                    if (state->isCancelled)
                        return;
                    state->completion = failure;
                    scheduleLocked();
                }));
            return Cancellable([state, inner] {
                {
                    std::lock_guard lock(state->mutex);
                    state->isCancelled = true;
                    state->timer.cancel();
                }
                inner->cancel();
            });
        });
}

// assignUnique after a 50 ms throttle through `clock` (the main thread for the system clock).
template <typename T, typename Object, typename Target, typename IsRepeat>
requires std::predicate<IsRepeat, const T&, const T&>
[[nodiscard]] Cancellable assignUniqueThrottled(
    const Publisher<T>& publisher, PropertyPath<Object, T> path, Target object, IsRepeat isRepeat, Clock& clock = Clock::system())
{
    return assignUnique(throttleLatest(publisher, assignThrottleInterval, clock), std::move(path), object, isRepeat);
}

template <typename T, typename Object, typename Target>
[[nodiscard]] Cancellable assignUniqueThrottled(
    const Publisher<T>& publisher, PropertyPath<Object, T> path, Target object, Clock& clock = Clock::system())
{
    return assignUniqueThrottled(publisher, std::move(path), object, std::equal_to<T>(), clock);
}

// Writes every value, after a 50 ms throttle through `clock`, into `target`; the binding lives as long as
// `target`.
template <typename T>
void assignThrottled(const Publisher<T>& publisher, Published<T>& target, Clock& clock = Clock::system())
{
    Published<T>* published = &target;
    target.retain(throttleLatest(publisher, assignThrottleInterval, clock).sink([published](const T& value) { published->set(value); }));
}

} // namespace tovrani
