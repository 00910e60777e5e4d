/*
 * Runs small workers through offMain and offMainWithin and checks how the wait ends: with the
 * worker's value, with its exception, or with an empty optional once the time limit has passed.
 */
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
    // The worker owns copies of both shared pointers because it outlives the wait: after 50 ms the
    // caller has its empty answer while the loop still polls release.
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    auto late = tovrani::waitFor(offMainWithin(std::chrono::milliseconds(50), [release, finished] {
        while (!*release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        *finished = true;
        return 1;
    }));
    *release = true;
    EXPECT_FALSE(late);
    // The abandoned work still ends, and its late result goes nowhere.
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished->load(); }, 5000));
    QTest::qWait(0);
}
