#include "LumaveilEditor/Encoding/OffMain.h"

#include <QTest>

#include <gtest/gtest.h>

#include <thread>

using namespace lumaveil;

TEST(OffMainTests, returnsTheWorkersResultOrItsFailureOrNothingAfterTheTimeOut)
{
    EXPECT_EQ(tovrani::waitFor(offMain([] { return 42; })), 42);
    // QCoro's waitFor does not carry exceptions: catch inside the awaited task.
    auto failed = [](auto task) -> tovrani::Task<bool> {
        try {
            co_await std::move(task);
        } catch (const std::runtime_error&) {
            co_return true;
        }
        co_return false;
    };
    EXPECT_TRUE(tovrani::waitFor(failed(offMain([]() -> int { throw std::runtime_error("broken"); }))));
    EXPECT_EQ(tovrani::waitFor(offMainWithin(std::chrono::milliseconds(5000), [] { return 7; })), std::optional<int>(7));
    std::atomic<bool> release{false};
    auto late = tovrani::waitFor(offMainWithin(std::chrono::milliseconds(50), [&release] {
        while (!release)
            std::this_thread::yield();
        return 1;
    }));
    release = true;
    EXPECT_FALSE(late);
}
