// Qt's QTRY_* macros report to QtTest's own log, so under GoogleTest a wait whose condition never holds
// would pass. Every test program includes this header first (cmake/Lumaveil.cmake), which gives them
// GoogleTest assertions with the same waiting: the event loop runs until the condition holds or the
// timeout ends, and then the condition is asserted.
#pragma once

#include <QTest>
#include <gtest/gtest.h>

#undef QTRY_VERIFY_WITH_TIMEOUT
#undef QTRY_VERIFY
#undef QTRY_COMPARE_WITH_TIMEOUT
#undef QTRY_COMPARE

#define QTRY_VERIFY_WITH_TIMEOUT(expr, timeoutMs)                                                                                                    \
    do {                                                                                                                                             \
        if (!QTest::qWaitFor([&]() { return bool(expr); }, int(timeoutMs))) {                                                                        \
            ASSERT_TRUE(expr) << "still false after waiting " << int(timeoutMs) << " ms";                                                            \
        }                                                                                                                                            \
    } while (false)

#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, 5000)

#define QTRY_COMPARE_WITH_TIMEOUT(actual, expected, timeoutMs)                                                                                       \
    do {                                                                                                                                             \
        if (!QTest::qWaitFor([&]() { return bool((actual) == (expected)); }, int(timeoutMs))) {                                                      \
            ASSERT_TRUE((actual) == (expected)) << #actual " == " #expected " still false after waiting " << int(timeoutMs) << " ms";                \
        }                                                                                                                                            \
    } while (false)

#define QTRY_COMPARE(actual, expected) QTRY_COMPARE_WITH_TIMEOUT(actual, expected, 5000)
