#pragma once

#include "TovraniFoundation/Concurrency/AsyncGate.h"
#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Concurrency/Task.h"

namespace lumaveil {

// Serialises the operations of one aerial manager, first come first served, with direct hand-off.
// A waiter gives up after its deadline so that one hung operation cannot hold back all later upkeep;
// its place is then passed on untouched when its turn comes.
class AerialOperationGate {
public:
    using Lease = tovrani::AsyncGate::Lease;
    static constexpr tovrani::Milliseconds defaultTimeout{5 * 60 * 1000};

    // Throws AerialError.invalidManifest when the gate was not handed over within `timeout`.
    tovrani::Task<Lease> acquire(tovrani::Clock& clock, tovrani::Milliseconds timeout = defaultTimeout);
    bool isLocked() const { return m_gate.isHeld(); }
    size_t waiterCount() const { return m_gate.waiterCount(); }

private:
    tovrani::AsyncGate m_gate;
};

} // namespace lumaveil
