/*
 * Follows callbacks registered before the warm-up is done: they arrive later, on the thread of
 * their context object, and not at all once that object is gone. A last call, made when the
 * libraries are ready, runs inside the call itself.
 */
#include "Platform/MediaLoader/MediaLibraries.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using platform::MediaLibrary;
using platform::mediaLibrary;

// Needs a process in which nothing has warmed the libraries yet (ctest runs each test on its own).
TEST(MediaLoaderWhenReady, WaitsForTheWarmUpOnTheContextsThreadAndSkipsContextsDestroyedMeanwhile)
{
    if (platform::mediaLibrariesReady())
        GTEST_SKIP() << "the media libraries were warmed before this test";

    QObject context;
    bool ran = false;
    bool wasReadyWhenRun = false;
    Qt::HANDLE ranOn = nullptr;
    platform::whenMediaLibrariesReady(&context, [&] {
        ran = true;
        wasReadyWhenRun = platform::mediaLibrariesReady() && mediaLibrary(MediaLibrary::Mpv).isLoaded();
        ranOn = QThread::currentThreadId();
    });
    auto destroyed = std::make_unique<QObject>();
    bool destroyedRan = false;
    platform::whenMediaLibrariesReady(destroyed.get(), [&] { destroyedRan = true; });

    // A worker thread's object hears on that thread.
    QThread worker;
    worker.start();
    QObject onWorker;
    onWorker.moveToThread(&worker);
    std::atomic<Qt::HANDLE> workerRanOn = nullptr;
    platform::whenMediaLibrariesReady(&onWorker, [&] { workerRanOn = QThread::currentThreadId(); });

    EXPECT_FALSE(ran) << "runs later, not inside the call";
    // Destroyed before the event loop runs, so even a delivery already queued for this object is
    // dropped.
    destroyed.reset();
    // qWaitFor runs this thread's event loop, without which the queued callback for `context`
    // could not arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran && workerRanOn.load(); }, 60000));
    EXPECT_TRUE(wasReadyWhenRun);
    EXPECT_EQ(ranOn, QThread::currentThreadId());
    EXPECT_NE(workerRanOn.load(), QThread::currentThreadId());
    worker.quit();
    worker.wait();
    // Gives a stray callback a last chance to run before its absence is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(destroyedRan);

    // Once ready, at once.
    bool ranAtOnce = false;
    platform::whenMediaLibrariesReady(&context, [&] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce);
    EXPECT_EQ(mediaLibrary(MediaLibrary::Mpv).openAttempts(), 1);
}
