// The co_await shapes the coroutine rule in docs/architecture.md allows on this toolchain (GCC 12): the
// operand is a name or a call whose arguments are names, member accesses or literals, so every lambda,
// braced aggregate and computed value is a named local first. Each shape is checked for balanced
// construction and destruction of what it makes. scripts/check-co-await refuses the others; of those,
// a temporary lambda capturing by value destroys its captures twice, a braced aggregate awaiter
// temporary destroys its members twice, and an initializer list does not compile.

#include "TovraniFoundation/Concurrency/OffMain.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <string>
#include <vector>

namespace {

std::atomic<int> liveInstances = 0;

struct Counted {
    Counted() { ++liveInstances; }
    Counted(const Counted&) { ++liveInstances; }
    ~Counted() { --liveInstances; }
    std::string text = std::string(64, 'c');
};

// Suspends for one turn of the event loop.
struct NextTurn {
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        QTimer::singleShot(0, [handle] { handle.resume(); });
    }
    void await_resume() const {}
};

struct CountedAwaiter {
    Counted counted;
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        QTimer::singleShot(0, [handle] { handle.resume(); });
    }
    int await_resume() const { return int(counted.text.size()); }
};

tovrani::Task<int> sizeOf(const Counted& counted)
{
    NextTurn turn;
    co_await turn;
    co_return int(counted.text.size());
}

tovrani::Task<int> lengthOf(const std::string& text)
{
    NextTurn turn;
    co_await turn;
    co_return int(text.size());
}

tovrani::Task<int> countOf(std::vector<std::string> texts)
{
    NextTurn turn;
    co_await turn;
    co_return int(texts.size());
}

template <typename F>
tovrani::Task<int> callLater(F function)
{
    NextTurn turn;
    co_await turn;
    co_return function();
}

tovrani::Task<std::vector<int>> everySafeShape()
{
    std::vector<int> results;
    const Counted counted;
    results.push_back(co_await sizeOf(counted)); // a local bound to a reference parameter
    const std::string text(100, 'x');
    results.push_back(co_await lengthOf(text)); // the same with a string
    const std::string kept(10, 'k');
    auto byReference = [&kept] { return int(kept.size()); };
    results.push_back(co_await callLater(std::move(byReference))); // a named lambda
    auto byValue = [counted] { return int(counted.text.size()); };
    results.push_back(co_await tovrani::offMain(std::move(byValue))); // a named lambda capturing by value, off the main thread
    auto body = [&kept]() -> tovrani::Task<int> {                     // a named lambda coroutine
        NextTurn turn;
        co_await turn;
        co_return int(kept.size());
    };
    results.push_back(co_await body());
    const std::string three(3, 'a');
    const std::string four(4, 'b');
    results.push_back((co_await lengthOf(three)) + (co_await lengthOf(four))); // two awaits
    CountedAwaiter awaiter{Counted()};                                         // a braced awaiter, named
    results.push_back(co_await awaiter);
    std::vector<std::string> texts{std::string(5, 't'), std::string(6, 'u')}; // a container built before the await
    results.push_back(co_await countOf(texts));
    co_return results;
}

} // namespace

TEST(CoroutineShapesTest, TheShapesTheRuleAllowsKeepTheirValuesAliveAndDestroyThemOnce)
{
    liveInstances = 0;
    const auto results = tovrani::waitFor(everySafeShape());
    EXPECT_EQ(results, (std::vector<int>{64, 100, 10, 64, 10, 7, 64, 2}));
    EXPECT_EQ(liveInstances, 0) << "a temporary was destroyed twice or never";
}
