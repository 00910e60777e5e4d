#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <coroutine>
#include <functional>

namespace tovrani {

inline bool isMainThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Queues `action` on the main thread's event loop; it always runs later, never inline.
inline void runOnMain(std::function<void()> action)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(action), Qt::QueuedConnection);
}

// `co_await resumeOnMain();` continues the coroutine on the main thread (inline when already there).
struct MainThreadHop {
    bool await_ready() const noexcept { return isMainThread(); }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        runOnMain([handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

inline MainThreadHop resumeOnMain()
{
    return {};
}

} // namespace tovrani
