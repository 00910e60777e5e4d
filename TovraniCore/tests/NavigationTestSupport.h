#pragma once

// Routes and helpers shared by the navigation tests.

#include "Platform/Log/LogSink.h"
#include "TovraniCore/Navigation/Navigator.h"
#include "TovraniCore/Navigation/Route.h"

#include <QAnimationDriver>
#include <QVariantAnimation>
#include <QCoreApplication>
#include <QTest>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

// Waits on the event loop until the condition holds and fails the test when it never does (QTRY_* only
// report to QtTest, which a GoogleTest run does not see).
#define NAV_WAIT_TRUE(expr, ms) ASSERT_TRUE(QTest::qWaitFor([&]() -> bool { return bool(expr); }, ms)) << "timed out waiting for " #expr
#define NAV_WAIT_EQ(actual, expected, ms)                                                                                                            \
    do {                                                                                                                                             \
        (void)QTest::qWaitFor([&]() -> bool { return (actual) == (expected); }, ms);                                                                 \
        ASSERT_EQ(actual, expected);                                                                                                                 \
    } while (false)

namespace navtest {

// A route type of its own: "A", "B", ... by name.
struct Page {
    QString name;
    bool operator==(const Page&) const = default;
};
inline QString routeDescription(const Page& page)
{
    return QStringLiteral("page(") + page.name + QLatin1Char(')');
}
inline size_t qHash(const Page& page, size_t seed = 0)
{
    return ::qHash(page.name, seed);
}

inline tovrani::Route page(const char* name)
{
    return tovrani::Route(Page{QString::fromLatin1(name)});
}
inline tovrani::Routes pages(std::initializer_list<const char*> names)
{
    tovrani::Routes routes;
    for (const char* name : names)
        routes.append(page(name));
    return routes;
}

// Every list a navigator publishes after the subscription's replay.
class Publications {
public:
    explicit Publications(const tovrani::Navigator& navigator)
        : m_subscription(navigator.routesPublisher().dropFirst().sink([this](const tovrani::Routes& r) { lists.push_back(r); }))
    {
    }
    std::vector<tovrani::Routes> lists;

private:
    tovrani::Cancellable m_subscription;
};

// The lines logged from a source file, each in full ("<emoji> [File.cpp:12] function message").
inline QStringList linesFrom(const platform::ScopedLogCapture& capture, const QString& fileSuffix)
{
    QStringList out;
    for (const auto& record : capture.records())
        if (record.file.endsWith(fileSuffix))
            out << record.message;
    return out;
}

// Whether `lines` are exactly the expected messages, in order (each line ends with its message).
inline ::testing::AssertionResult linesEndWith(const QStringList& lines, const QStringList& expected)
{
    if (lines.size() != expected.size())
        return ::testing::AssertionFailure() << lines.size() << " lines instead of " << expected.size() << ":\n"
                                             << lines.join(QLatin1Char('\n')).toStdString();
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (!lines[i].endsWith(QLatin1Char(' ') + expected[i]) && lines[i] != expected[i])
            return ::testing::AssertionFailure() << "line " << i << ": " << lines[i].toStdString() << "\nexpected: " << expected[i].toStdString();
    return ::testing::AssertionSuccess();
}

// Drives every Qt animation of the process by hand while it is installed: time passes only in step().
class ManualAnimationDriver : public QAnimationDriver {
public:
    ManualAnimationDriver()
    {
        install();
        // One short animation run aligns the animation timer's time base with this driver, whatever
        // earlier tests left it at.
        QVariantAnimation warmUp;
        warmUp.setDuration(1);
        warmUp.setStartValue(0.0);
        warmUp.setEndValue(1.0);
        warmUp.start();
        for (int i = 0; i < 10 && warmUp.state() == QAbstractAnimation::Running; ++i)
            step(1);
    }
    ~ManualAnimationDriver() override { uninstall(); }
    qint64 elapsed() const override { return m_elapsedMs; }
    // Lets queued work and animation starts run, then moves time on by `ms` and ticks every animation.
    void step(int ms)
    {
        QCoreApplication::processEvents();
        m_elapsedMs += ms;
        advance();
        QCoreApplication::processEvents();
    }

protected:
    // Time counts from the start of each run, as the animation timer expects.
    void start() override
    {
        m_elapsedMs = 0;
        QAnimationDriver::start();
    }

public:
    // Steps 10 ms at a time until `done` holds or `limitMs` have passed; the time it took.
    template <typename Predicate>
    int stepUntil(Predicate done, int limitMs = 1000)
    {
        int passed = 0;
        while (!done() && passed < limitMs) {
            step(10);
            passed += 10;
        }
        return passed;
    }

private:
    qint64 m_elapsedMs = 0;
};

} // namespace navtest
