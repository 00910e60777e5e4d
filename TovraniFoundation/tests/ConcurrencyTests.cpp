/*
 * Exercises coroutine, timer and publisher primitives on the main thread, mostly against a clock
 * that moves only when a test advances it, which makes timing exact without real waiting. Work
 * that resumes through the Qt event loop is driven by a small polling helper, and waitFor runs a
 * task to its end and hands back its result or exception. The tests of work off the main thread
 * use real threads and real time limits, so they coordinate through shared state that outlives the
 * call.
 */
#include "TovraniFoundation/Concurrency/AsyncGate.h"
#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Concurrency/MainThread.h"
#include "TovraniFoundation/Concurrency/OffMain.h"
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/Error.h"
#include "TovraniFoundation/Publisher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <future>
#include <stdexcept>

using namespace tovrani;
using namespace std::chrono_literals;

namespace {

// A timeout ends the wait silently, so callers must assert the outcome themselves.
void processEventsUntil(const std::function<bool()>& done, int timeoutMs = 2000)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(1);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // Checked before entering the loop, so a condition that already holds costs no turn of the
    // event loop.
    if (!done())
        loop.exec();
}

// The lease lives until the coroutine ends, so both entries of one holder are written while it has
// the gate: id on entry, -id on leaving. All reference arguments must outlive the spawned task.
Task<> holdGate(AsyncGate& gate, std::vector<int>& order, int id, FakeClock& clock)
{
    auto lease = co_await gate.acquire();
    order.push_back(id);
    co_await sleep(clock, 10ms);
    order.push_back(-id);
}

} // namespace

TEST(AsyncGateTest, ServesWaitersInArrivalOrderOneAtATime)
{
    AsyncGate gate;
    FakeClock clock;
    std::vector<int> order;
    for (int id = 1; id <= 4; ++id)
        spawn(holdGate(gate, order, id, clock));
    // The first task got the gate at once and is asleep; the other three are queued.
    EXPECT_EQ(gate.waiterCount(), 3u);
    for (int step = 0; step < 4; ++step) {
        // The next holder starts its sleep only once it has been resumed. Advancing the clock
        // earlier would move time before that sleep is registered, and it would then still be
        // pending.
        processEventsUntil([&] { return clock.pendingCount() == 1; });
        clock.advance(10ms);
    }
    processEventsUntil([&] { return order.size() == 8; });
    EXPECT_EQ(order, (std::vector<int>{1, -1, 2, -2, 3, -3, 4, -4}));
    EXPECT_FALSE(gate.isHeld());
}

TEST(DebouncerTest, FiresOncePerBurstOnFakeTime)
{
    FakeClock clock;
    int fired = 0;
    Debouncer debouncer(
        200ms, [&] { ++fired; }, clock);
    // Triggers fall at 0, 150, 300, 450 and 600 ms, and each one restarts the 200 ms wait. The
    // loop ends at 750 ms with the last deadline at 800 ms, so the next 50 ms fire it exactly
    // once.
    for (int i = 0; i < 5; ++i) {
        debouncer.trigger();
        clock.advance(150ms);
    }
    EXPECT_EQ(fired, 0);
    clock.advance(50ms);
    EXPECT_EQ(fired, 1);
    clock.advance(1000ms);
    EXPECT_EQ(fired, 1);
    debouncer.trigger();
    debouncer.cancel();
    clock.advance(1000ms);
    EXPECT_EQ(fired, 1);
}

// A coroutine function, not a temporary capturing lambda: the lambda would be gone while its frame still
// reads the captures.
Task<> sleepUntilCancelled(FakeClock& clock, CancellationToken token, bool& cancelled, bool& finished)
{
    try {
        co_await sleep(clock, 1h, token);
    } catch (const CancellationError&) {
        cancelled = true;
    }
    // Set on both paths, so the caller can tell a sleep that ended normally from one that was
    // cancelled.
    finished = true;
}

TEST(SleepTest, CancellationEndsTheSleepWithCancellationError)
{
    FakeClock clock;
    CancellationToken token;
    bool cancelled = false;
    bool finished = false;
    spawn(sleepUntilCancelled(clock, token, cancelled, finished));
    EXPECT_FALSE(finished);
    // The coroutine received its token by value, so cancelling this one must reach the copy
    // through shared state.
    token.cancel();
    processEventsUntil([&] { return finished; });
    EXPECT_TRUE(finished);
    EXPECT_TRUE(cancelled);
}

TEST(PublishedTest, ReplaysCurrentValueAndPublishesEveryAssignment)
{
    Published<int> value(5);
    std::vector<int> seen;
    // Subscribing delivers the current 5 at once. Assigning an equal 5 publishes again under the
    // default policy, while onChange below skips the repeated 1.
    auto subscription = value.sink([&](int v) { seen.push_back(v); });
    value = 5;
    value = 6;
    EXPECT_EQ(seen, (std::vector<int>{5, 5, 6}));

    Published<int> changesOnly(1, PublishPolicy::onChange);
    std::vector<int> changes;
    auto second = changesOnly.sink([&](int v) { changes.push_back(v); });
    changesOnly = 1;
    changesOnly = 2;
    EXPECT_EQ(changes, (std::vector<int>{1, 2}));

    subscription.cancel();
    value = 7;
    EXPECT_EQ(seen.size(), 3u);
}

TEST(PublisherTest, DebounceDeliversLatestValueOfABurst)
{
    FakeClock clock;
    PassthroughSubject<int> subject;
    std::vector<int> seen;
    // Value 2 arrives at 100 ms, replaces 1 and is due at 300 ms. Value 3 is sent at 300 ms, so
    // nothing more may arrive at 499 ms and it must arrive at 500 ms.
    auto subscription = subject.publisher().debounce(200ms, clock).sink([&](int v) { seen.push_back(v); });
    subject.send(1);
    clock.advance(100ms);
    subject.send(2);
    clock.advance(200ms);
    subject.send(3);
    clock.advance(199ms);
    EXPECT_EQ(seen, (std::vector<int>{2}));
    clock.advance(1ms);
    EXPECT_EQ(seen, (std::vector<int>{2, 3}));
}

TEST(WaitForTest, ReturnsTheResultAndRethrowsTheTaskError)
{
    FakeClock clock;
    auto value = []() -> Task<int> { co_return 42; };
    EXPECT_EQ(tovrani::waitFor(value()), 42);
    auto failing = [&]() -> Task<int> {
        // The co_await makes this lambda a coroutine. Without it the exception would leave the
        // call itself, before waitFor had a task to rethrow from.
        co_await resumeOnMain();
        runOnMain([] {});
        throw CancellationError();
    };
    EXPECT_THROW(tovrani::waitFor(failing()), CancellationError);
    auto nothing = []() -> Task<> { co_return; };
    tovrani::waitFor(nothing());
}

namespace {

struct OffMainOutcome {
    bool ranOffMain = false;
    bool resumedOnMain = false;
    int value = 0;
    QString failure;
};

Task<OffMainOutcome> awaitOffMain(bool shouldThrow)
{
    OffMainOutcome outcome;
    try {
        auto work = offMain([shouldThrow] {
            if (shouldThrow)
                throw std::runtime_error("broken");
            // Evaluated inside the work, so it reports the thread the work ran on, not that of the
            // awaiting coroutine.
            return std::pair(!isMainThread(), 42);
        });
        const auto result = co_await std::move(work);
        outcome.ranOffMain = result.first;
        outcome.value = result.second;
    } catch (const std::runtime_error& error) {
        outcome.failure = QString::fromUtf8(error.what());
    }
    // Placed after the catch so that the thread is checked for a result and for an exception
    // alike.
    outcome.resumedOnMain = isMainThread();
    co_return outcome;
}

Task<bool> voidWorkThrows()
{
    try {
        auto work = offMain([] { throw CancellationError(); });
        co_await std::move(work);
    } catch (const CancellationError&) {
        co_return true;
    }
    co_return false;
}

} // namespace

TEST(OffMainTest, CarriesTheResultOrTheExceptionBackToTheMainThread)
{
    const auto done = tovrani::waitFor(awaitOffMain(false));
    EXPECT_TRUE(done.ranOffMain);
    EXPECT_TRUE(done.resumedOnMain);
    EXPECT_EQ(done.value, 42);
    EXPECT_TRUE(done.failure.isEmpty());

    const auto failed = tovrani::waitFor(awaitOffMain(true));
    EXPECT_TRUE(failed.resumedOnMain);
    EXPECT_EQ(failed.failure, QStringLiteral("broken"));
    EXPECT_TRUE(tovrani::waitFor(voidWorkThrows()));
}

TEST(OffMainTest, WithinATimeOutStopsWaitingAndTheWorkEndsUnobserved)
{
    EXPECT_EQ(tovrani::waitFor(offMainWithin(5000ms, [] { return 7; })), std::optional<int>(7));
    // The work outlives the call that stops waiting for it, so everything it touches is shared and
    // captured by value. The promise holds it back until the timeout has been observed, so the
    // outcome does not hang on how fast the work runs.
    auto release = std::make_shared<std::promise<void>>();
    auto released = release->get_future().share();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    const auto late = tovrani::waitFor(offMainWithin(50ms, [released, finished] {
        released.wait();
        *finished = true;
        return 1;
    }));
    EXPECT_FALSE(late);
    release->set_value();
    processEventsUntil([&] { return finished->load(); }, 5000);
    EXPECT_TRUE(finished->load());
    // Its late result is delivered to nobody.
    QCoreApplication::processEvents();
}
