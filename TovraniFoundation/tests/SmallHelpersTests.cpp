/*
 * Checks small helpers by comparing their answers with expected text, recorded calls or object
 * lifetimes: error texts, weak containers, timing and its report, delayed calls and command-line
 * answers. The tests share no variables. Time is checked through a fake clock, a lower bound or
 * the order of calls rather than through exact durations. One delayed-call test needs a
 * QCoreApplication, because it finds the main thread through it.
 */
#include "TovraniFoundation/Bundle.h"
#include "TovraniFoundation/CommandLine.h"
#include "TovraniFoundation/Measure.h"
#include "TovraniFoundation/SimpleError.h"
#include "TovraniFoundation/WeakObjectContainer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

using namespace tovrani;
using namespace std::chrono_literals;

TEST(SimpleErrorTest, DescribesItselfByItsMessageAlone)
{
    // The default-constructed string covers the empty message: it must come back as empty text,
    // with no substitute wording.
    for (const QString& message : {QString(), QStringLiteral("Failed to fetch preview video")}) {
        const SimpleError error = SimpleError::error(message);
        EXPECT_EQ(error.localizedDescription(), message);
        EXPECT_EQ(error.errorDescription(), message);
        EXPECT_EQ(error.failureReason(), std::nullopt);
        EXPECT_EQ(QString::fromUtf8(error.what()), message);
    }
    // Catching by reference to the base keeps the thrown object's own type, so the message must
    // still come through the Error interface.
    try {
        throw SimpleError(QStringLiteral("boom"));
    } catch (const Error& error) {
        EXPECT_EQ(error.localizedDescription(), "boom");
    }
}

TEST(SimpleErrorTest, TextFormQuotesTheMessageWithEscapes)
{
    // The expected texts are raw strings, so \n there is a backslash and a letter, while the input
    // holds a real line break. The last row shows that a control character becomes a hex escape
    // but a printable non-ASCII letter stays as it is.
    const std::vector<std::pair<QString, QString>> cases = {
        {QString(), R"(error(""))"},
        {QStringLiteral("plain"), R"(error("plain"))"},
        {QStringLiteral("say \"hi\"\\now"), R"(error("say \"hi\"\\now"))"},
        {QStringLiteral("a\nb\tc\r"), R"(error("a\nb\tc\r"))"},
        {QString(QChar(0x1b)) + QStringLiteral("é"), R"(error("\u{1b}é"))"},
    };
    for (const auto& [message, text] : cases)
        EXPECT_EQ(SimpleError(message).debugDescription(), text) << message.toStdString();
}

TEST(WeakObjectContainerTest, AnswersNoneOnceTheObjectIsGoneWhileTheContainerLives)
{
    // The window is the parent of both containers and deletes them at the end of the test. The
    // target has no parent, so that it can be deleted by hand while its container lives on.
    QObject window;
    auto* target = new QObject;
    auto* qobjectBox = new WeakObjectContainer<QObject>(target, &window);
    EXPECT_EQ(qobjectBox->object(), target);
    delete target;
    EXPECT_EQ(qobjectBox->object(), nullptr);

    struct Model {
        int value = 3;
    };
    // The same contract for a type that is no QObject, where the lifetime comes from a shared_ptr
    // instead.
    auto model = std::make_shared<Model>();
    auto* sharedBox = new WeakObjectContainer<Model>(model, &window);
    ASSERT_NE(sharedBox->object(), nullptr);
    EXPECT_EQ(sharedBox->object()->value, 3);
    EXPECT_EQ(model.use_count(), 1) << "the container must not keep the object alive";
    model.reset();
    EXPECT_EQ(sharedBox->object(), nullptr);
    // Both containers are still children of the window although their objects are gone.
    EXPECT_EQ(window.children().size(), 2);
}

TEST(MeasureTest, RunsSetupBeforeEveryTimedRunAndReturnsTheMean)
{
    for (const int tests : {1, 3}) {
        std::vector<char> order;
        testing::internal::CaptureStdout();
        // With three tests the recorded order must be s b s b s b: a setup that ran only once
        // would give s b b b.
        const double average = measure(
            std::nullopt, tests, false, [&] { order.push_back('s'); }, [&] { order.push_back('b'); });
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        std::vector<char> expected;
        for (int i = 0; i < tests; ++i)
            expected.insert(expected.end(), {'s', 'b'});
        EXPECT_EQ(order, expected);
        EXPECT_GE(average, 0.0);
    }
}

TEST(MeasureTest, PrintsTheReportWithAndWithoutALabel)
{
    testing::internal::CaptureStdout();
    const double average = measure(
        QStringLiteral("sort"), 2, true, [] {}, [] {});
    const std::string printed = testing::internal::GetCapturedStdout();
    // The measured time differs from run to run, so the expected report is built from the returned
    // average. It matches only if the printed figure is that same value.
    EXPECT_EQ(printed, measureReport(QStringLiteral("sort"), average, 2).toStdString());

    EXPECT_EQ(measureReport(QStringLiteral("sort"), 2e-05, 3), QStringLiteral("sort ▿\n\tExecution time: 2 × 10^-05s\n\tNumber of tests: 3\n\n"));
    // An empty label still counts as a label and keeps the heading and the tabs; only nullopt, in
    // the next check, drops both.
    EXPECT_EQ(measureReport(QString(), 0.25, 1), QStringLiteral(" ▿\n\tExecution time: 0.25s\n\tNumber of tests: 1\n\n"));
    EXPECT_EQ(measureReport(std::nullopt, 1.5e-05, 10), QStringLiteral("Execution time: 1.5 × 10^-05s\nNumber of tests: 10\n\n"));
}

TEST(MeasureTest, DoubleTextIsTheShortestRoundTripText)
{
    // The rows mark where the form changes: 0.0001 stays decimal while 2e-05 takes an exponent,
    // whole numbers keep ".0", and 0.1 + 0.2 needs 17 digits to read back as the same double.
    const std::vector<std::pair<double, const char*>> cases = {
        {0.25, "0.25"},
        {2.0, "2.0"},
        {1.5e-05, "1.5e-05"},
        {2e-05, "2e-05"},
        {0.0001, "0.0001"},
        {0.1, "0.1"},
        {123.456, "123.456"},
        {1e300, "1e+300"},
        {0.0, "0.0"},
        {-0.5, "-0.5"},
        {1234567.0, "1234567.0"},
        {1e-300, "1e-300"},
        {0.1 + 0.2, "0.30000000000000004"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(shortestDoubleText(value).toStdString(), text);
}

TEST(MeasureDeathTest, FewerThanOneTestStopsTheProgram)
{
    // The statement runs in a child process, so the stop doesn't end the test run; the text is
    // matched against what the child writes to stderr.
    EXPECT_DEATH((void)measure(
                     std::nullopt, 0, false, [] {}, [] {}),
        "Number of tests must be greater than 0");
}

TEST(MainAfterTest, RunsNoSoonerThanTheDelay)
{
    FakeClock clock;
    int runs = 0;
    mainAfter(
        0.5, [&] { ++runs; }, clock);
    // A delay that is not a number must act as no delay. Adding 10 instead of 1 tells the two
    // callbacks apart: 10 after no time, 11 once 499 + 1 ms have made up the half second.
    mainAfter(
        std::nan(""), [&] { runs += 10; }, clock);
    clock.advance(0ms);
    EXPECT_EQ(runs, 10);
    clock.advance(499ms);
    EXPECT_EQ(runs, 10);
    clock.advance(1ms);
    EXPECT_EQ(runs, 11);
}

TEST(MainAfterTest, RunsOnTheMainThreadWhenCalledFromAnother)
{
    // Atomic, so the flags can be read here whichever thread the callback runs on. onMain is
    // written before ran, so once ran is seen onMain is final.
    std::atomic<bool> ran = false;
    std::atomic<bool> onMain = false;
    QElapsedTimer elapsed;
    elapsed.start();
    std::thread worker([&] {
        mainAfter(0.05, [&] {
            onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
            ran = true;
        });
    });
    // The worker has ended before the wait begins, so the callback can't depend on its thread
    // still being there.
    worker.join();
    // The wait processes events, which lets a call queued for the main thread run.
    QTRY_VERIFY_WITH_TIMEOUT(ran.load(), 5000);
    EXPECT_TRUE(onMain.load());
    EXPECT_GE(elapsed.elapsed(), 50);
}

TEST(CommandLineTest, HelpAndVersionAreAnsweredAndNothingElse)
{
    const QString usage = QStringLiteral("Usage: tool");
    const QString version = tovrani::Bundle::main().info().fullVersion();
    const QString name = tovrani::Bundle::main().name().value_or(QString());
    struct Row {
        QStringList arguments;
        std::optional<QString> output;
    };
    // The first match wins, so --version before --help answers the version. A "--" ends the
    // options, other arguments are passed over, and near misses in spelling or case count as no
    // option.
    const std::vector<Row> rows{
        {{"tool"}, std::nullopt},
        {{"tool", "--help"}, QStringLiteral("Usage: tool\n")},
        {{"tool", "lumaveil://x", "-h"}, QStringLiteral("Usage: tool\n")},
        {{"tool", "--version", "--help"}, name + QLatin1Char(' ') + version + QLatin1Char('\n')},
        {{"tool", "--", "--help"}, std::nullopt},
        {{"--help"}, std::nullopt}, // the program's own name is no option
        {{"tool", "--helpful", "-help", "--Version"}, std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(tovrani::informationalOutput(row.arguments, usage), row.output) << row.arguments.join(' ').toStdString();
}
