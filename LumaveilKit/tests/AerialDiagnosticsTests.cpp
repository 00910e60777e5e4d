/*
 * Checks the small JSON record that is kept of the last aerial failure, and two helpers that limit
 * repairs. The record tests write through recordFailure() into a temporary folder and read back
 * either the raw bytes or the validated form, covering what is written, what is skipped and what
 * is rejected on reading. The remaining tests cover the budget that counts repair attempts and the
 * gate that lets one operation run at a time, the latter with coroutines on a fake clock.
 */
#include "AerialTestSupport.h"

#include "LumaveilKit/Aerial/AerialError.h"
#include "LumaveilKit/Aerial/AerialOperationGate.h"
#include "LumaveilKit/Aerial/AerialRecoveryFailureDiagnostics.h"
#include "LumaveilKit/Aerial/AerialStore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace lumaveil {
namespace {

using Diagnostics = AerialRecoveryFailureDiagnostics;
using Step = Diagnostics::Step;
using namespace std::chrono_literals;

// A fixed time in UTC, so the recorded text can be compared byte for byte wherever the test runs.
const QDateTime firstDate(QDate(2025, 1, 31), QTime(12, 0), Qt::UTC);

struct FailureFile {
    QTemporaryDir directory;
    // Built from directory, which therefore has to be declared first. The folders below it do not
    // exist yet, so recording has to create them.
    QString path = directory.path() + QStringLiteral("/home/Library/Application Support/com.tovrani.Lumaveil/Diagnostics/failure.json");

    void record(const std::exception& error, Step step = Step::catalogDownload, std::optional<QString> expected = {}, std::int64_t attempts = 0,
        QDateTime date = firstDate)
    {
        Diagnostics::recordFailure(error, step, expected, std::nullopt, std::nullopt, attempts, date, path);
    }
};

unsigned modeOf(const QString& path)
{
    // The zeroed struct makes a failed stat() return 0, which matches neither of the expected
    // modes.
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

TEST(AerialDiagnostics, RecordIsPrivateSortedAndKeepsNoMessage)
{
    FailureFile file;
    // "secret detail" goes in as part of the error, and the path comes with white space around it.
    // The stored text must have dropped the one and trimmed the other.
    file.record(AerialError::invalidManifest(QStringLiteral("secret detail")), Step::catalogDownload,
        QStringLiteral("  /itunes-assets/Aerials10/resources-2-0-0.tar \n"), 1);
    const QByteArray stored = test::readFile(file.path);
    EXPECT_EQ(modeOf(file.path), 0600u);
    EXPECT_EQ(modeOf(QFileInfo(file.path).path()), 0700u);
    EXPECT_FALSE(stored.contains("secret"));
    // Compared as exact bytes, which pins the key order, the indentation, the UTC time format and
    // the lack of a final newline.
    EXPECT_EQ(stored, QByteArray(R"({
  "errorCode": 0,
  "errorDomain": "Lumaveil.AerialError",
  "errorKind": "invalidManifest",
  "expectedResourcePath": "/itunes-assets/Aerials10/resources-2-0-0.tar",
  "recordedAt": "2025-01-31T12:00:00Z",
  "repairAttempts": 1,
  "schemaVersion": 1,
  "step": "catalogDownload"
})"));
    EXPECT_EQ(Diagnostics::loadLastFailure(file.path), stored);
}

// What a manager records under the process's system root is what the diagnostics export reads back.
TEST(AerialDiagnostics, TheDefaultFailureFileIsReadWithoutAPath)
{
    QTemporaryDir root;
    const QByteArray previous = qgetenv("LUMAVEIL_SYSTEM_ROOT");
    // qgetenv() gives an empty array both for an unset variable and for one set to nothing, so
    // this flag is needed to restore the right state at the end.
    const bool hadPrevious = qEnvironmentVariableIsSet("LUMAVEIL_SYSTEM_ROOT");
    // Must come before fromEnvironment() and before the calls without a path, which are meant to
    // find the same root.
    qputenv("LUMAVEIL_SYSTEM_ROOT", QFile::encodeName(root.path()));
    const platform::SystemRoot system = platform::SystemRoot::fromEnvironment();
    const QString path = Diagnostics::defaultFilePath(system);
    EXPECT_EQ(path, system.resolve(QStringLiteral("~/Library/Application Support/com.tovrani.Lumaveil/Diagnostics/"
                                                  "native-wallpaper-last-failure.json")));
    EXPECT_EQ(AerialStorePaths(system).failureRecordPath, path);
    EXPECT_FALSE(Diagnostics::loadLastFailure());
    Diagnostics::recordFailure(
        AerialError::invalidIndex(), Step::selectionVerification, std::nullopt, std::nullopt, std::nullopt, 1, firstDate, path);
    const auto loaded = Diagnostics::loadLastFailure();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, test::readFile(path));
    if (hadPrevious)
        qputenv("LUMAVEIL_SYSTEM_ROOT", previous);
    else
        qunsetenv("LUMAVEIL_SYSTEM_ROOT");
}

TEST(AerialDiagnostics, SameFailureKeepsTheFirstRecordAndCancellationsAreSkipped)
{
    FailureFile file;
    file.record(AerialError::daemonUnavailable(), Step::serviceRefresh, {}, 0, firstDate);
    // Same error and same step, one minute later and with two attempts. The first record stays
    // whole: its date and its attempt count of 0 are checked below.
    file.record(AerialError::daemonUnavailable(), Step::serviceRefresh, {}, 2, firstDate.addSecs(60));
    auto record = Diagnostics::readValidatedRecord(file.path);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->recordedAt, firstDate);
    EXPECT_EQ(record->repairAttempts, 0);
    EXPECT_EQ(record->errorCode, 5);

    // None of these three may replace the record: two are cancellations of different types, and
    // the third is a real error whose step is the cooldown, which is skipped as well.
    file.record(tovrani::CancellationError(), Step::mediaPreparation);
    file.record(AerialNetworkError(AerialNetworkError::cancelledCode, QStringLiteral("cancelled")), Step::mediaPreparation);
    file.record(AerialError::invalidIndex(), Step::downloadCooldown);
    EXPECT_EQ(Diagnostics::readValidatedRecord(file.path)->step, Step::serviceRefresh);

    // A different failure does replace the record. An error that is not an AerialError is stored
    // under general names instead of its own.
    file.record(AerialJSONError(QStringLiteral("bad json")), Step::catalogResolution);
    record = Diagnostics::readValidatedRecord(file.path);
    EXPECT_EQ(record->errorKind, QStringLiteral("systemError"));
    EXPECT_EQ(record->errorDomain, QStringLiteral("other"));
}

TEST(AerialDiagnostics, ResourcePathsAreSanitised)
{
    // The first path is accepted once trimmed. The others fail for a parent folder, a missing
    // leading slash, a version of two parts, a space inside and a length of 1041 characters.
    const struct {
        QString input;
        std::optional<QString> expected;
    } cases[] = {
        {QStringLiteral(" /a/b/resources-1-2-3.tar "), QStringLiteral("/a/b/resources-1-2-3.tar")},
        {QStringLiteral("/a/../resources-1-2-3.tar"), std::nullopt},
        {QStringLiteral("a/resources-1-2-3.tar"), std::nullopt},
        {QStringLiteral("/a/resources-1-2.tar"), std::nullopt},
        {QStringLiteral("/a b/resources-1-2-3.tar"), std::nullopt},
        {QLatin1Char('/') + QString(1020, QLatin1Char('a')) + QStringLiteral("/resources-1-2-3.tar"), std::nullopt},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(Diagnostics::sanitizedResourcePath(testCase.input), testCase.expected) << testCase.input.left(40).toStdString();
    EXPECT_EQ(Diagnostics::sanitizedResourcePath(std::nullopt), std::nullopt);
}

TEST(AerialDiagnostics, InvalidStoredRecordsReadAsAbsent)
{
    FailureFile file;
    file.record(AerialError::invalidIndex(), Step::selectionVerification);
    const QByteArray valid = test::readFile(file.path);
    // The first four each alter one part of a valid record: version, step, domain or path. The
    // added path is good apart from its leading space, so reading expects the trimmed form and
    // does not trim for itself. The fifth is padded with spaces, which JSON allows, to 8193 bytes,
    // so size is its one fault.
    const QByteArray variants[] = {
        QByteArray(valid).replace("\"schemaVersion\": 1", "\"schemaVersion\": 2"),
        QByteArray(valid).replace("selectionVerification", "somewhereElse"),
        QByteArray(valid).replace("Lumaveil.AerialError", "EvilDomain"),
        QByteArray(valid).replace("\"errorKind\"", "\"expectedResourcePath\": \" /x/resources-1-2-3.tar\",\n  \"errorKind\""),
        QByteArray(valid).append(QByteArray(8193 - valid.size(), ' ')),
        QByteArray("not json"),
    };
    for (const auto& variant : variants) {
        test::writeFile(file.path, variant);
        EXPECT_FALSE(Diagnostics::loadLastFailure(file.path)) << variant.left(120).toStdString();
    }
    // A record padded to exactly the limit is still read.
    test::writeFile(file.path, QByteArray(valid).append(QByteArray(8192 - valid.size(), ' ')));
    EXPECT_TRUE(Diagnostics::loadLastFailure(file.path));
}

TEST(AerialRepairBudget, TwoAttemptsPerSignatureAndRequest)
{
    AerialRepairBudget budget;
    const auto request = QUuid::createUuid();
    EXPECT_TRUE(budget.registerAttempt(QStringLiteral("s"), request));
    EXPECT_TRUE(budget.registerAttempt(QStringLiteral("s"), request));
    // The third attempt is refused and not counted, so attemptCount stays at 2.
    EXPECT_FALSE(budget.registerAttempt(QStringLiteral("s"), request));
    EXPECT_EQ(budget.attemptCount, 2);
    // A new request with the same signature starts its own count, which is why attemptCount falls
    // back to 1.
    EXPECT_TRUE(budget.registerAttempt(QStringLiteral("s"), QUuid::createUuid()));
    EXPECT_EQ(budget.attemptCount, 1);
    // Going to another signature and back starts afresh; absent requests count together.
    AerialRepairBudget other;
    EXPECT_TRUE(other.registerAttempt(QStringLiteral("a"), std::nullopt));
    EXPECT_TRUE(other.registerAttempt(QStringLiteral("a"), std::nullopt));
    EXPECT_TRUE(other.registerAttempt(QStringLiteral("b"), std::nullopt));
    // "a" had used up its two attempts, but the budget remembers just the latest signature, so the
    // step to "b" has cleared them.
    EXPECT_TRUE(other.registerAttempt(QStringLiteral("a"), std::nullopt));
    EXPECT_EQ(other.attemptCount, 1);
}

TEST(AerialOperationGate, ServesThreeWaitersInArrivalOrder)
{
    tovrani::FakeClock clock;
    AerialOperationGate gate;
    QStringList order;
    // The lease lives until the coroutine ends, after the "<" entry is added. Two holders inside
    // the gate at once would therefore show up as interleaved entries in order.
    auto holder = [&](QString name, tovrani::Milliseconds hold) -> tovrani::Task<> {
        auto lease = co_await gate.acquire(clock);
        order << name + QStringLiteral(">");
        co_await tovrani::sleep(clock, hold);
        order << QStringLiteral("<") + name;
    };
    auto first = holder(QStringLiteral("a"), 300ms);
    tovrani::CancellationToken cancelled;
    auto second = holder(QStringLiteral("b"), 10ms);
    auto third = holder(QStringLiteral("c"), 10ms);
    auto fourth = holder(QStringLiteral("d"), 10ms);
    cancelled.cancel(); // the gate does not react to cancellation: nobody loses their place
    // Each pass lets waiting coroutines run and then moves the clock by 10 ms. The limit of 200
    // passes is two seconds of fake time, well over the 330 ms the four holds need, and it keeps a
    // stuck gate from hanging the test.
    for (int k = 0; k < 200 && order.size() < 8; ++k) {
        QCoreApplication::processEvents();
        clock.advance(10ms);
    }
    EXPECT_EQ(order, (QStringList{"a>", "<a", "b>", "<b", "c>", "<c", "d>", "<d"}));
    EXPECT_FALSE(gate.isLocked());
}

TEST(AerialOperationGate, AWaiterGivesUpAtItsDeadlineAndTheQueueMovesOn)
{
    tovrani::FakeClock clock;
    AerialOperationGate gate;
    QStringList events;
    auto hung = [&]() -> tovrani::Task<> {
        auto lease = co_await gate.acquire(clock);
        events << QStringLiteral("hung holds");
        co_await tovrani::sleep(clock, 10min);
        events << QStringLiteral("hung done");
    };
    auto waiter = [&](QString name, tovrani::Milliseconds patience) -> tovrani::Task<> {
        try {
            // The lease ends with the try block, so a waiter that gets in leaves again as soon as
            // it has added its entry.
            auto lease = co_await gate.acquire(clock, patience);
            events << name + QStringLiteral(" holds");
        } catch (const AerialError& error) {
            events << name + QStringLiteral(" gave up");
        }
    };
    auto a = hung();
    auto b = waiter(QStringLiteral("b"), 1min);
    // 70 seconds take "b" past its patience of one minute while the first holder, with its ten
    // minutes, is still inside.
    for (int k = 0; k < 70; ++k) {
        QCoreApplication::processEvents();
        clock.advance(1s);
    }
    EXPECT_EQ(events, (QStringList{"hung holds", "b gave up"}));
    auto c = waiter(QStringLiteral("c"), 20min);
    // 700 more seconds bring the clock to 770, past the 600 of the first holder. "c" is willing to
    // wait 1200 seconds, so it must be served and not give up.
    for (int k = 0; k < 700; ++k) {
        QCoreApplication::processEvents();
        clock.advance(1s);
    }
    // The late lease of "b" is handed on at once, so "c" is served right after the hung holder.
    EXPECT_EQ(events, (QStringList{"hung holds", "b gave up", "hung done", "c holds"}));
    // An open gate at the end shows that the place "b" gave up did not leave a lease behind.
    EXPECT_FALSE(gate.isLocked());
}

} // namespace
} // namespace lumaveil
