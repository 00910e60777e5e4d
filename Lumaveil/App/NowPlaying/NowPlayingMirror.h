#pragma once

// A now-playing view model's copy of one value the player manager publishes: a republished equal value
// changes nothing (no signal, so no animation starts).

#include "TovraniFoundation/Publisher.h"

#include <QPointer>

#include <vector>

namespace lumaveil {

// Keeps `owner->*copy` equal to what `values` publishes: a different value is stored, then `changed` is
// emitted and `then` (when given) runs. The subscription goes to `subscriptions` and does nothing once
// the owner is gone.
template <typename Owner, typename T>
void mirrorPublished(Owner* owner, const tovrani::Publisher<T>& values, T Owner::*copy, void (Owner::*changed)(),
    std::vector<tovrani::Cancellable>& subscriptions, void (Owner::*then)() = nullptr)
{
    QPointer<Owner> self(owner);
    values
        .sink([self, copy, changed, then](const T& value) {
            if (!self || value == (*self).*copy)
                return;
            (*self).*copy = value;
            Q_EMIT((*self).*changed)();
            if (then)
                ((*self).*then)();
        })
        .store(subscriptions);
}

} // namespace lumaveil
