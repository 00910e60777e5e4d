#include "LumaveilKit/Aerial/AerialOperationGate.h"

#include "LumaveilKit/Aerial/AerialDeadline.h"
#include "LumaveilKit/Aerial/AerialError.h"

namespace lumaveil {

namespace {

tovrani::Task<AerialOperationGate::Lease> leaseOf(tovrani::AsyncGate& gate)
{
    co_return co_await gate.acquire();
}

} // namespace

tovrani::Task<AerialOperationGate::Lease> AerialOperationGate::acquire(tovrani::Clock& clock, tovrani::Milliseconds timeout)
{
    co_return co_await withDeadline<Lease>(leaseOf(m_gate), clock, timeout, [] {
        return std::make_exception_ptr(AerialError::invalidManifest(
            QStringLiteral("An earlier aerial operation is still running; waiting gave up")));
    });
}

} // namespace lumaveil
