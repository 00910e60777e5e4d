#pragma once

// The base of observable models: it keeps its subscriptions for its own lifetime and feeds publishers
// into itself — the first value at once (during the call when the publisher replays a current value),
// then the latest value of every 50 ms window through the clock (the main thread for the system clock).
// A model calls setup() at the end of its own constructor (a base constructor cannot reach it).

#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Publisher.h"
#include "TovraniFoundation/PublisherOperators.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace tovrani {

class ViewModel : public QObject {
    Q_OBJECT

public:
    static constexpr Milliseconds modelThrottle{50};

    explicit ViewModel(QObject* parent = nullptr, Clock& clock = Clock::system()) : QObject(parent), m_clock(&clock) {}

    std::vector<Cancellable>& cancellables() { return m_cancellables; }
    Clock& clock() const { return *m_clock; }

    // Calls `perform` with the first value, then with the latest of each window.
    template <typename T, typename F>
    void observe(const Publisher<T>& publisher, F perform)
    {
        subscribe<T>(publisher, false, std::function<void(const T&)>(perform));
    }
    // As observe, dropping a throttled value equal to the throttled one before it (the first value does
    // not count as one).
    template <typename T, typename F>
    void observeDistinct(const Publisher<T>& publisher, F perform)
    {
        subscribe<T>(publisher, true, std::function<void(const T&)>(perform));
    }
    // Announces objectWillChange, then writes each value through `setter` while the model exists; the
    // subscriptions do not keep the model alive.
    template <typename T, typename Model>
    void assign(const Publisher<T>& publisher, void (Model::*setter)(T))
    {
        subscribe<T>(publisher, false, writer<T>(static_cast<Model*>(this), setter));
    }
    template <typename T, typename U, typename Model, typename Map>
    void assign(const Publisher<T>& publisher, Map map, void (Model::*setter)(U))
    {
        auto write = writer<U>(static_cast<Model*>(this), setter);
        subscribe<T>(publisher, false, std::function<void(const T&)>([write, map](const T& value) { write(map(value)); }));
    }
    template <typename T, typename Model>
    void assignDistinct(const Publisher<T>& publisher, void (Model::*setter)(T))
    {
        subscribe<T>(publisher, true, writer<T>(static_cast<Model*>(this), setter));
    }

Q_SIGNALS:
    void objectWillChange();

protected:
    // Where a model makes its subscriptions; called by the model at the end of its constructor.
    virtual void setup() {}

private:
    template <typename T, typename Model, typename U>
    std::function<void(const T&)> writer(Model* model, void (Model::*setter)(U))
    {
        QPointer<Model> weak(model);
        return [weak, setter](const T& value) {
            if (!weak)
                return;
            Q_EMIT weak->objectWillChange();
            if (weak)
                (weak.data()->*setter)(value);
        };
    }

    template <typename T>
    void subscribe(const Publisher<T>& publisher, bool distinct, std::function<void(const T&)> deliver)
    {
        auto first = std::make_shared<Cancellable>();
        auto taken = std::make_shared<bool>(false);
        *first = publisher.sink([deliver, taken](const T& value) {
            if (std::exchange(*taken, true))
                return;
            deliver(value);
        });
        first->cancel();
        Publisher<T> rest = throttleLatest(publisher.dropFirst(), modelThrottle, *m_clock);
        if (distinct)
            rest = rest.removeDuplicates();
        m_cancellables.push_back(rest.sink(deliver));
    }

    Clock* m_clock;
    std::vector<Cancellable> m_cancellables;
};

} // namespace tovrani
