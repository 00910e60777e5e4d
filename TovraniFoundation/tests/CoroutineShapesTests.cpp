// The co_await shapes the coroutine rule in docs/architecture.md calls safe on this toolchain (GCC 12),
// each checked for balanced construction and destruction of the temporaries it makes. The unsafe shapes
// are not here: a braced aggregate awaiter temporary (`co_await Awaiter{member}`) destroys its members
// one time too many, and an initializer list inside a co_await expression does not compile ("array used
// as initializer"); a named task of a call whose reference parameter is bound to a temporary
// (`auto t = f(std::string("x")); co_await std::move(t);`) reads a destroyed object in any compiler.

#include "TovraniFoundation/Concurrency/Task.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <string>
#include <vector>

namespace {

int liveInstances = 0;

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
    co_await NextTurn{};
    co_return int(counted.text.size());
}

tovrani::Task<int> lengthOf(const std::string& text)
{
    co_await NextTurn{};
    co_return int(text.size());
}

tovrani::Task<int> countOf(std::vector<std::string> texts)
{
    co_await NextTurn{};
    co_return int(texts.size());
}

template <typename F>
tovrani::Task<int> callLater(F function)
{
    co_await NextTurn{};
    co_return function();
}

tovrani::Task<std::vector<int>> everySafeShape()
{
    std::vector<int> results;
    results.push_back(co_await sizeOf(Counted()));               // a temporary bound to a reference parameter
    results.push_back(co_await lengthOf(std::string(100, 'x'))); // the same with a string
    const std::string kept(10, 'k');
    results.push_back(co_await callLater([&kept] { return int(kept.size()); })); // a temporary capturing lambda
    results.push_back(co_await [&kept]() -> tovrani::Task<int> {                 // an immediately called lambda coroutine
        co_await NextTurn{};
        co_return int(kept.size());
    }());
    results.push_back((co_await lengthOf(std::string(3, 'a'))) + (co_await lengthOf(std::string(4, 'b')))); // two awaits
    CountedAwaiter awaiter{Counted()};                                                                      // a braced awaiter, named
    results.push_back(co_await awaiter);
    std::vector<std::string> texts{std::string(5, 't'), std::string(6, 'u')}; // a container built before the await
    results.push_back(co_await countOf(texts));
    co_return results;
}

} // namespace

TEST(CoroutineShapesTest, TheShapesTheRuleCallsSafeKeepTheirTemporariesAliveAndDestroyThemOnce)
{
    liveInstances = 0;
    const auto results = tovrani::waitFor(everySafeShape());
    EXPECT_EQ(results, (std::vector<int>{64, 100, 10, 10, 7, 64, 2}));
    EXPECT_EQ(liveInstances, 0) << "a temporary was destroyed twice or never";
}
