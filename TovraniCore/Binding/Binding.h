#pragma once

// Two-way references to a piece of state (a getter and a setter), the adapters that derive one from
// another, and the links that copy a publisher's values into one.

#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Publisher.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tovrani {

template <typename T>
class Binding {
public:
    using Value = T;

    Binding(std::function<T()> get, std::function<void(const T&)> set) : m_get(std::move(get)), m_set(std::move(set)) {}

    // A binding over a variable that outlives it.
    static Binding over(T& storage)
    {
        return Binding([&storage] { return storage; }, [&storage](const T& value) { storage = value; });
    }
    static Binding constant(T value)
    {
        return Binding([value] { return value; }, [](const T&) {});
    }

    T get() const { return m_get(); }
    void set(const T& value) const { m_set(value); }

    // Reads `get` of the source value; writes `set` of the new value into the source.
    template <typename U, typename Get, typename Set>
    Binding<U> bimap(Get get, Set set) const
    {
        Binding source = *this;
        return Binding<U>([source, get] { return U(get(source.get())); }, [source, set](const U& value) { source.set(set(value)); });
    }

private:
    std::function<T()> m_get;
    std::function<void(const T&)> m_set;
};

// An optional collection read as the collection (empty for none); writing an empty one stores none.
template <typename C>
Binding<C> emptyIfNil(const Binding<std::optional<C>>& source)
{
    return source.template bimap<C>([](const std::optional<C>& value) { return value.value_or(C()); },
        [](const C& value) { return value.empty() ? std::optional<C>() : std::optional<C>(value); });
}
inline Binding<QString> emptyIfNil(const Binding<std::optional<QString>>& source)
{
    return source.template bimap<QString>([](const std::optional<QString>& value) { return value.value_or(QString()); },
        [](const QString& value) { return value.isEmpty() ? std::optional<QString>() : std::optional<QString>(value); });
}

// A collection read as none when empty; writing none stores an empty collection.
template <typename C>
Binding<std::optional<C>> nilIfEmpty(const Binding<C>& source)
{
    return source.template bimap<std::optional<C>>([](const C& value) { return std::empty(value) ? std::optional<C>() : std::optional<C>(value); },
        [](const std::optional<C>& value) { return value.value_or(C()); });
}

// A floating-point binding as double.
template <typename F>
Binding<double> asDouble(const Binding<F>& source)
{
    return Binding<double>([source] { return double(source.get()); }, [source](const double& value) { source.set(F(value)); });
}

// Negation both ways.
inline Binding<bool> operator!(const Binding<bool>& source)
{
    return Binding<bool>([source] { return !source.get(); }, [source](const bool& value) { source.set(!value); });
}

// The entry under `key` of a dictionary binding: the default when absent or of another type; writing
// replaces only that entry.
template <typename T>
Binding<T> mapTo(const Binding<QVariantMap>& source, const QString& key, T defaultValue)
{
    return Binding<T>(
        [source, key, defaultValue] {
            const QVariantMap map = source.get();
            const auto found = map.constFind(key);
            if (found == map.constEnd() || found->metaType() != QMetaType::fromType<T>())
                return defaultValue;
            return found->template value<T>();
        },
        [source, key](const T& value) {
            QVariantMap map = source.get();
            map.insert(key, QVariant::fromValue(value));
            source.set(map);
        });
}

// A binding reading `source` and writing through `setter`, then calling `action` when given.
template <typename T>
Binding<T> derivedBinding(const Binding<T>& source, std::function<void(const T&)> setter, std::function<void()> action = {})
{
    return Binding<T>([source] { return source.get(); },
        [setter, action](const T& value) {
            if (setter)
                setter(value);
            if (action)
                action();
        });
}

// As above, storing into `object` through an optional member; without one writing does nothing.
template <typename T, typename Object>
Binding<T> derivedBinding(const Binding<T>& source, Object* object, std::optional<T Object::*> member, std::function<void()> action = {})
{
    return Binding<T>([source] { return source.get(); },
        [object, member, action](const T& value) {
            if (!member || !object)
                return;
            object->*(*member) = value;
            if (action)
                action();
        });
}

// Writes each value into the binding unless `isRepeat(new, current)` holds. No publisher: nothing.
template <typename T, typename IsRepeat>
[[nodiscard]] Cancellable assign(const std::optional<Publisher<T>>& publisher, Binding<T> binding, IsRepeat isRepeat)
{
    if (!publisher)
        return Cancellable();
    return publisher->sink([binding, isRepeat](const T& value) {
        if (!isRepeat(value, binding.get()))
            binding.set(value);
    });
}

template <typename T>
[[nodiscard]] Cancellable assign(const std::optional<Publisher<T>>& publisher, Binding<T> binding)
{
    return assign(publisher, std::move(binding), std::equal_to<T>());
}

// The publisher comes from a function called once, now.
template <typename T>
[[nodiscard]] Cancellable assign(const std::function<std::optional<Publisher<T>>()>& makePublisher, Binding<T> binding)
{
    return assign(makePublisher ? makePublisher() : std::optional<Publisher<T>>(), std::move(binding));
}

// The first value goes into the binding at once; later ones at most one per `interval` on `clock`, the
// latest of each interval. A value equal to the binding's current one is not written.
template <typename T>
[[nodiscard]] Cancellable throttledAssign(
    const std::optional<Publisher<T>>& publisher, Binding<T> binding, Milliseconds interval, Clock& clock = Clock::system())
{
    if (!publisher)
        return Cancellable();
    struct State {
        std::mutex mutex;
        bool hasFirst = false;
        std::optional<T> pending;
        Milliseconds lastDelivery{0};
        bool isScheduled = false;
        bool isCancelled = false;
        TimerHandle timer;
    };
    auto state = std::make_shared<State>();
    auto write = [binding](const T& value) {
        if (!(value == binding.get()))
            binding.set(value);
    };
    auto deliver = [state, write, &clock] {
        std::optional<T> value;
        {
            std::lock_guard lock(state->mutex);
            if (state->isCancelled)
                return;
            state->isScheduled = false;
            value = std::exchange(state->pending, std::nullopt);
            if (value)
                state->lastDelivery = clock.now();
        }
        if (value)
            write(*value);
    };
    auto inner = std::make_shared<Cancellable>(publisher->sink([state, write, deliver, interval, &clock](const T& value) {
        {
            std::unique_lock lock(state->mutex);
            if (state->isCancelled)
                return;
            if (state->hasFirst) {
                state->pending = value;
                if (!state->isScheduled) {
                    state->isScheduled = true;
                    const Milliseconds delay = std::max(Milliseconds(0), state->lastDelivery + interval - clock.now());
                    state->timer = clock.schedule(delay, deliver);
                }
                return;
            }
            state->hasFirst = true;
            state->lastDelivery = clock.now();
        }
        write(value);
    }));
    return Cancellable([state, inner] {
        {
            std::lock_guard lock(state->mutex);
            state->isCancelled = true;
            state->timer.cancel();
        }
        inner->cancel();
    });
}

// As throttledAssign, with consecutive duplicates removed before the binding is compared.
template <typename T>
[[nodiscard]] Cancellable throttledAssignRemovingDuplicates(
    const Publisher<T>& publisher, Binding<T> binding, Milliseconds interval, Clock& clock = Clock::system())
{
    auto last = std::make_shared<std::optional<T>>();
    Binding<T> deduplicated([binding] { return binding.get(); },
        [binding, last](const T& value) {
            if (*last && **last == value)
                return;
            *last = value;
            binding.set(value);
        });
    return throttledAssign(std::optional<Publisher<T>>(publisher), deduplicated, interval, clock);
}

} // namespace tovrani
