/*
 * Puts a deadline on the wait for the gate, so a caller ends up with either the lease or an
 * exception.
 */
#include "LumaveilKit/Aerial/AerialOperationGate.h"

#include "LumaveilKit/Aerial/AerialDeadline.h"
#include "LumaveilKit/Aerial/AerialError.h"

namespace lumaveil {

namespace {

// The coroutine holds the gate by reference, so the gate has to outlive the task.
tovrani::Task<AerialOperationGate::Lease> leaseOf(tovrani::AsyncGate& gate)
{
    auto awaited45 = gate.acquire();
    co_return co_await std::move(awaited45);
}

} // namespace

tovrani::Task<AerialOperationGate::Lease> AerialOperationGate::acquire(tovrani::Clock& clock, tovrani::Milliseconds timeout)
{
    std::function<std::exception_ptr()> onTimeout = [] {
        return std::make_exception_ptr(AerialError::invalidManifest(QStringLiteral("An earlier aerial operation is still running; waiting gave up")));
    };
    return withDeadline<Lease>(leaseOf(m_gate), clock, timeout, std::move(onTimeout));
}

} // namespace lumaveil
