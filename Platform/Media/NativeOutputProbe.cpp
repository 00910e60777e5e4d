/*
 * Lets one host at a time try the first entry of a comma-separated output list while others queue.
 * A host calls join(), awaits wait() if told to, then joins again; report() or leave() ends its
 * turn. Once the answer is known, it stays for the process.
 */
#include "Platform/Media/NativeOutputProbe.h"

namespace platform {

namespace {

// Gives -1 for a list without a comma, which has nothing to fall back to and so never probes.
qsizetype fallbackAt(const QByteArray& outputs)
{
    return outputs.indexOf(',');
}

} // namespace

NativeOutputProbe& NativeOutputProbe::shared()
{
    static NativeOutputProbe probe;
    return probe;
}

NativeOutputProbe::Turn NativeOutputProbe::join(const void* host, const QByteArray& outputs)
{
    if (fallbackAt(outputs) < 0 || m_isKnown)
        return Turn::Start;
    if (!m_prober)
        m_prober = host;
    return m_prober == host ? Turn::Probe : Turn::Wait;
}

QByteArray NativeOutputProbe::outputsFor(const QByteArray& outputs) const
{
    const qsizetype comma = fallbackAt(outputs);
    if (comma < 0 || !m_firstOutputFailed)
        return outputs;
    return outputs.mid(comma + 1);
}

PlayerBackendCompletion<bool> NativeOutputProbe::wait(const void* host)
{
    // One completion per call: each one has a single waiter.
    PlayerBackendCompletion<bool> completion;
    if (m_isKnown || !m_prober || m_prober == host)
        completion.finish(m_isKnown);
    else
        m_waiters.emplace_back(host, completion);
    return completion;
}

void NativeOutputProbe::report(const void* host, const QByteArray& outputs, const QByteArray& currentOutput)
{
    const qsizetype comma = fallbackAt(outputs);
    if (currentOutput.isEmpty() || comma < 0)
        return;
    // With "gpu,x11" running on "x11", left(3) is "gpu", so the first entry failed and
    // outputsFor() then returns "x11".
    if (currentOutput != outputs.left(comma))
        m_firstOutputFailed = true;
    m_isKnown = true;
    if (m_prober == host)
        m_prober = nullptr;
    for (const auto& waiter : std::exchange(m_waiters, {}))
        waiter.second.finish(true);
}

void NativeOutputProbe::leave(const void* host)
{
    // Runs before a successor is picked, so the leaving host cannot be handed the turn.
    std::erase_if(m_waiters, [host](const auto& waiter) {
        if (waiter.first != host)
            return false;
        waiter.second.finish(false);
        return true;
    });
    if (m_prober != host)
        return;
    m_prober = nullptr;
    if (m_isKnown || m_waiters.empty())
        return;
    const auto next = m_waiters.front();
    m_waiters.pop_front();
    // Claimed before the waiter resumes, so a host joining in between still gets Wait.
    m_prober = next.first;
    next.second.finish(false);
}

} // namespace platform
