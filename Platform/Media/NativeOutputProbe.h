#pragma once

#include "Platform/Media/PlayerBackendCompletion.h"

#include <QByteArray>

#include <deque>
#include <utility>

namespace platform {

// Which of a native host's video outputs works in this process. The first host with a fallback list
// ("gpu,x11") tries it; hosts that start before it has an answer wait, then start with what worked. On an
// X server without usable OpenGL, several "gpu" starts failing over to "x11" at the same time break the
// process's X connection; one at a time they don't. Main thread only.
class NativeOutputProbe {
public:
    static NativeOutputProbe& shared();

    enum class Turn {
        Start, // start now with outputsFor(list)
        Probe, // start now with the whole list and report what it runs on
        Wait,  // await wait(host) first
    };

    // What `host`, configured with `outputs`, does now. Asking again after waiting is fine.
    Turn join(const void* host, const QByteArray& outputs);
    // The outputs to start with: the list without its first entry once that entry has failed here.
    QByteArray outputsFor(const QByteArray& outputs) const;
    // Finishes with true once the answer is known, or false when `host` is to probe now (or has left).
    PlayerBackendCompletion<bool> wait(const void* host);
    // `host`, configured with `outputs`, runs on `currentOutput`; an empty output is no answer.
    void report(const void* host, const QByteArray& outputs, const QByteArray& currentOutput);
    // `host` stopped or went away: its waits are dropped; if it was probing, the next waiter probes.
    void leave(const void* host);

    bool isProbing(const void* host) const { return host && m_prober == host; }

private:
    bool m_isKnown = false;
    bool m_firstOutputFailed = false;
    const void* m_prober = nullptr;
    std::deque<std::pair<const void*, PlayerBackendCompletion<bool>>> m_waiters;
};

} // namespace platform
