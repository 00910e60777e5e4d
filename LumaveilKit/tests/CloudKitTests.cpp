#include "LumaveilKit/Cloud/CloudKitBatchedFetch.h"
#include "LumaveilKit/Cloud/CloudKitError.h"
#include "LumaveilKit/Cloud/CloudKitManager.h"
#include "LumaveilKit/Cloud/CloudKitOperationBridge.h"
#include "LumaveilKit/Cloud/CloudKitRecordAccumulator.h"
#include "LumaveilKit/Cloud/CloudKitRequestPolicy.h"
#include "LumaveilKit/Cloud/TrendingHistoryPolicy.h"

#include "Platform/Cloud/CloudError.h"
#include "Platform/Cloud/EmbeddedCloudDatabase.h"
#include "Platform/Cloud/tests/AwaitTask.h"
#include "Platform/Log/LogSink.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <deque>

using namespace lumaveil;
using namespace std::chrono_literals;
using cloudtest::await;
using cloudtest::waitUntil;
using platform::CloudError;
using platform::RecordID;

namespace {

using Code = CloudError::Code;

// Failures travel as exception_ptr because both the error mapping and the operation callbacks take
// them in that form. With retryAfter left out, the error carries an empty delay instead of zero.
std::exception_ptr cloudFailure(Code code, std::optional<double> retryAfter = {})
{
    CloudError error(code);
    error.setRetryAfterSeconds(retryAfter);
    return std::make_exception_ptr(error);
}

// A container whose account answers follow a script.
class ScriptedContainer : public platform::CloudContainer {
public:
    using Step = std::variant<AccountStatus, Code>;
    // The default identifier is the one the manager expects. Passing another one makes the manager
    // log its unexpected-container warning.
    explicit ScriptedContainer(std::deque<Step> script, std::optional<QString> identifier = CloudKitManager::containerIdentifier)
        : m_script(std::move(script))
        , m_identifier(std::move(identifier))
        , m_database(std::make_shared<platform::EmbeddedCloudDatabase>(m_dir.path(), [] { return std::optional<QString>("_me"); }))
    {
    }
    std::optional<QString> containerIdentifier() const override { return m_identifier; }
    std::shared_ptr<platform::CloudDatabase> publicCloudDatabase() override { return m_database; }
    // The throw happens inside a coroutine body, so the failure goes to the task's promise and
    // reaches the manager when it awaits the result, not when it makes the call.
    tovrani::Task<AccountStatus> accountStatus(platform::OperationConfiguration configuration) override
    {
        lastConfiguration = configuration;
        // Counted before the script is read, so an attempt that ends in a scripted failure counts
        // too.
        ++calls;
        // Takes a copy, because pop_front destroys the front element while the step is still
        // needed below. Once the script is used up, the answer is available: a script of
        // {noAccount} gives noAccount on the first call and available on the second, which exposes
        // an unwanted extra call.
        const Step step = m_script.empty() ? Step(AccountStatus::available) : m_script.front();
        if (!m_script.empty())
            m_script.pop_front();
        if (auto* code = std::get_if<Code>(&step))
            throw CloudError(*code, QStringLiteral("scripted failure"));
        co_return std::get<AccountStatus>(step);
    }
    tovrani::Task<RecordID> userRecordID(platform::OperationConfiguration) override { co_return RecordID("_me"); }

    int calls = 0;
    // Holds the configuration of the latest accountStatus call only; each call overwrites it.
    platform::OperationConfiguration lastConfiguration;

private:
    std::deque<Step> m_script;
    std::optional<QString> m_identifier;
    // Must stay declared before m_database: members are initialised in declaration order, and the
    // database is built from this directory's path. In destruction the order is reversed, so the
    // container lets go of the database before the directory is removed.
    QTemporaryDir m_dir;
    std::shared_ptr<platform::EmbeddedCloudDatabase> m_database;
};

// Values copied out of a finished check, since the manager and the container are local to
// runCheck.
struct AccountCheck {
    QStringList lines; // "<level>: <message>"
    AccountStatus status;
    bool canWrite;
    int calls;
};

QString levelName(platform::LogPriority priority)
{
    // There is no default case, so a compiler can warn when an enumerator is added but not
    // handled. A value outside the listed ones falls through to an empty name.
    switch (priority) {
    case platform::LogPriority::debug: return "debug";
    case platform::LogPriority::info: return "info";
    case platform::LogPriority::notice: return "notice";
    case platform::LogPriority::warning: return "warning";
    case platform::LogPriority::error: return "error";
    case platform::LogPriority::critical: return "critical";
    }
    return {};
}

// Runs checkAvailability on a fake clock, advancing it whenever the check sleeps.
AccountCheck runCheck(std::deque<ScriptedContainer::Step> script, int maxRetries, bool startAvailable = false)
{
    // The container is kept here as well as in the manager's factory, so its call count can be
    // read after the check.
    auto container = std::make_shared<ScriptedContainer>(std::move(script));
    tovrani::FakeClock clock;
    CloudKitManager manager([container] { return container; }, clock);
    // Seeds the state as if an earlier check had succeeded. Tests use it to tell a check that
    // resets the state from one that leaves it alone.
    if (startAvailable) {
        manager.accountStatus = AccountStatus::available;
        manager.canWriteUserProfile = true;
    }
    // Capture begins after the manager is built and seeded, so the collected lines start with the
    // check itself.
    platform::ScopedLogCapture capture;
    bool done = false;
    // The captures live in this lambda object, not in the coroutine frame, so the lambda needs a
    // name and has to outlive the task. Calling a temporary lambda would leave the coroutine with
    // dangling references.
    auto runner = [&]() -> tovrani::Task<> {
        co_await manager.checkAvailability(maxRetries);
        done = true;
    };
    auto task = runner();
    // Waits until the check has either finished or gone to sleep on the fake clock, then moves
    // time on. A step of 5 s is longer than the 0.5 s and 2.0 s delays the tests expect, so one
    // step is enough to end either sleep.
    while (!done) {
        waitUntil([&] { return done || clock.pendingCount() > 0; });
        if (!done)
            clock.advance(5s);
    }
    AccountCheck result{{}, manager.accountStatus.value(), manager.canWriteUserProfile.value(), container->calls};
    for (const auto& record : capture.records())
        result.lines << levelName(record.priority) + ": " + record.message;
    return result;
}

// Matches the level at the start and the text at the end, so anything the logger puts between the
// two is ignored.
bool hasLine(const QStringList& lines, const QString& level, const QString& text)
{
    for (const auto& line : lines)
        if (line.startsWith(level + ": ") && line.endsWith(text))
            return true;
    return false;
}

int countLevel(const QStringList& lines, const QString& level)
{
    int n = 0;
    for (const auto& line : lines)
        n += line.startsWith(level + ": ") ? 1 : 0;
    return n;
}

platform::RecordPtr recordNamed(const QString& name)
{
    return platform::makeRecord("Lumaveil", RecordID(name));
}

// Names run from id-0 to id-(count-1), so a name gives its position: with batches of 100, id-100
// is the first ID of the second batch.
std::vector<RecordID> idsNamed(int count)
{
    std::vector<RecordID> ids;
    for (int i = 0; i < count; ++i)
        ids.emplace_back(QStringLiteral("id-%1").arg(i));
    return ids;
}

} // namespace

// Account check ---------------------------------------------------------------------------------------

TEST(CloudKitManagerTest, TransientStatusRetriesWithTheListedDelays)
{
    using S = AccountStatus;
    // Three attempts mean two sleeps: 0.5 s after the first, 2.0 s after the second and none after
    // the last. The script holds exactly three answers, so a fourth call would get available and
    // change the final status.
    const auto check = runCheck({S::temporarilyUnavailable, S::temporarilyUnavailable, S::temporarilyUnavailable}, 3);
    EXPECT_TRUE(hasLine(check.lines, "warning", "CloudKit temporarily unavailable, retrying in 0.5s... (attempt 1/3)"))
        << check.lines.join('\n').toStdString();
    EXPECT_TRUE(hasLine(check.lines, "warning", "CloudKit temporarily unavailable, retrying in 2.0s... (attempt 2/3)"));
    // The status line appears once per attempt, including the last one, which has no retry
    // warning.
    EXPECT_EQ(check.lines.filter("CloudKit Account Status: Temporarily Unavailable - Try again later").size(), 3);
    // A transient status is an answer, not a failed request, so even running out of attempts logs
    // no error.
    EXPECT_EQ(countLevel(check.lines, "error"), 0);
    EXPECT_EQ(check.status, S::temporarilyUnavailable);
    EXPECT_FALSE(check.canWrite);
    EXPECT_TRUE(hasLine(check.lines, "debug",
        "CloudKit Configuration: ExpectedContainer=iCloud.com.tovrani.Lumaveil, ResolvedContainer=iCloud.com.tovrani.Lumaveil, Database=Public"));
}

// A missing account is a final answer, so one call is made although three are allowed. A retry
// would find the script empty and get available, which both the call count and the status would
// show.
TEST(CloudKitManagerTest, NoAccountStopsAtOnce)
{
    const auto check = runCheck({AccountStatus::noAccount}, 3);
    EXPECT_EQ(check.calls, 1);
    EXPECT_TRUE(hasLine(check.lines, "info", "CloudKit Account Status: No Account - Sign in to iCloud required"));
    EXPECT_EQ(countLevel(check.lines, "warning"), 0);
    EXPECT_EQ(check.status, AccountStatus::noAccount);
    EXPECT_FALSE(check.canWrite);
}

// Failed requests share the attempt limit and the delays of transient statuses. Here the third and
// last permitted attempt succeeds, and the schema probe follows before the result allows writing.
TEST(CloudKitManagerTest, RequestErrorsRetryThenAvailableProbesTheSchema)
{
    const auto check = runCheck({Code::networkFailure, Code::networkFailure, AccountStatus::available}, 3);
    EXPECT_TRUE(hasLine(check.lines, "warning", "CloudKit check failed: scripted failure, retrying in 0.5s... (attempt 1/3)"));
    EXPECT_TRUE(hasLine(check.lines, "warning", "CloudKit check failed: scripted failure, retrying in 2.0s... (attempt 2/3)"));
    EXPECT_TRUE(hasLine(check.lines, "info", "CloudKit Account Status: Available ✅"));
    EXPECT_TRUE(hasLine(check.lines, "debug", "CloudKit schema access verified"));
    EXPECT_EQ(check.status, AccountStatus::available);
    EXPECT_TRUE(check.canWrite);
}

// The manager starts as available and writable, so the last two expectations prove that the final
// failure overwrites both values. Only the first two failures give a retry warning; the third
// gives the error line instead.
TEST(CloudKitManagerTest, ThreeRequestErrorsEndUndeterminedEvenAfterAvailable)
{
    const auto check = runCheck({Code::networkFailure, Code::networkFailure, Code::networkFailure}, 3, true);
    EXPECT_EQ(countLevel(check.lines, "warning"), 2);
    EXPECT_TRUE(hasLine(check.lines, "error", "CloudKit Account Status Check Failed after 3 attempts: scripted failure"));
    EXPECT_EQ(check.status, AccountStatus::couldNotDetermine);
    EXPECT_FALSE(check.canWrite);
}

// With zero attempts the container is not asked, and the seeded status and write flag must survive
// untouched.
TEST(CloudKitManagerTest, NoRetriesOnlyLogsTheConfiguration)
{
    const auto check = runCheck({AccountStatus::available}, 0, true);
    EXPECT_EQ(check.calls, 0);
    EXPECT_EQ(check.status, AccountStatus::available);
    EXPECT_TRUE(check.canWrite);
}

TEST(CloudKitManagerTest, InitialCheckRunsOnceForConcurrentWaiters)
{
    // An identifier other than the expected one leads to a warning only: the check goes on and
    // still ends as available.
    auto container =
        std::make_shared<ScriptedContainer>(std::deque<ScriptedContainer::Step>{AccountStatus::available}, QStringLiteral("iCloud.other"));
    // Counts how often the factory runs, apart from the account calls, to show that both waiters
    // share one container.
    int made = 0;
    CloudKitManager manager([&] {
        ++made;
        return container;
    });
    platform::ScopedLogCapture capture;
    int finished = 0;
    auto waiter = [&]() -> tovrani::Task<> {
        co_await manager.waitForInitialCheck();
        ++finished;
    };
    // Both waiters are started before the test waits for either, so they ask for the same initial
    // check. Each task is kept in a local until both have finished.
    auto first = waiter();
    auto second = waiter();
    ASSERT_TRUE(waitUntil([&] { return finished == 2; }));
    EXPECT_EQ(container->calls, 1);
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(manager.isAvailable());
    // 15 and 30 are the timeouts of the standard request policy, so the account check uses that
    // one and not the asset transfer limits.
    EXPECT_EQ(container->lastConfiguration.timeoutIntervalForRequest, 15);
    EXPECT_EQ(container->lastConfiguration.timeoutIntervalForResource, 30);
    bool warned = false;
    for (const auto& r : capture.records())
        warned = warned || r.message.endsWith("CloudKit resolved unexpected default container: iCloud.other");
    EXPECT_TRUE(warned);
    await(manager.waitForInitialCheck()); // returns at once afterwards
}

TEST(CloudKitManagerTest, ErrorReportNamesCodeHintPartialsAndRetry)
{
    CloudError error(Code::partialFailure);
    error.setRetryAfterSeconds(4);
    error.setPartialErrors({{RecordID("r1"), std::make_shared<CloudError>(Code::unknownItem)}});
    // The first three lines are checked by position and the rest only for presence, so the order
    // of the later ones is free. value() gives an empty string past the end, so a report that is
    // too short fails the expectation instead of reading out of range.
    const auto lines = CloudKitManager::errorDetailLines(std::make_exception_ptr(error), "save", QStringLiteral("Lumaveil"));
    EXPECT_EQ(lines.value(0), "❌ CloudKit Error in save:");
    EXPECT_EQ(lines.value(1), "   Record Type: Lumaveil");
    EXPECT_EQ(lines.value(2), "   Code: 2 (partialFailure)");
    EXPECT_TRUE(lines.contains("   ⚠️ Other error: partialFailure"));
    EXPECT_TRUE(lines.contains("   Partial Errors (1):"));
    EXPECT_TRUE(lines.contains("      - r1: The record does not exist."));
    EXPECT_TRUE(lines.contains("   Retry after: 4 seconds"));

    // No record type is passed here, so the report leaves that line out and the error text moves
    // up to index 1.
    const auto other = CloudKitManager::errorDetailLines(std::make_exception_ptr(tovrani::CancellationError()), "fetch");
    EXPECT_EQ(other.value(1), "   Error: The operation was cancelled.");
    EXPECT_EQ(other.value(2), "   Type: CancellationError");
}

// Error mapping ---------------------------------------------------------------------------------------

TEST(CloudKitErrorTest, MappingTable)
{
    using C = CloudKitError::Case;
    // One input with its expected case, whether a retry makes sense, and the delay in seconds. The
    // label identifies the row when an expectation fails.
    struct Row {
        const char* label;
        std::exception_ptr error;
        C expected;
        bool retryable;
        double delay;
    };
    // Rows with the same case can differ in retry behaviour. The rate-limited error with a hint of
    // 7.5 s maps to operationFailed, is retryable and waits 7.5 s, while the unavailable service
    // maps to the same case without a hint, is not retryable and reports 1.0. Quota errors wait 10
    // s and network errors 2 s.
    const std::vector<Row> rows = {
        {"already mapped", std::make_exception_ptr(CloudKitError(C::quotaExceeded)), C::quotaExceeded, true, 10.0},
        {"task cancelled", std::make_exception_ptr(tovrani::CancellationError()), C::cancelled, false, 1.0},
        {"url timed out", std::make_exception_ptr(platform::NetworkError(platform::NetworkError::Code::timedOut)), C::timedOut, true, 1.0},
        {"url offline", std::make_exception_ptr(platform::NetworkError(platform::NetworkError::Code::notConnectedToInternet)), C::unknownError, false,
            1.0},
        {"network unavailable", cloudFailure(Code::networkUnavailable), C::networkUnavailable, true, 2.0},
        {"network failure", cloudFailure(Code::networkFailure), C::networkUnavailable, true, 2.0},
        {"not authenticated", cloudFailure(Code::notAuthenticated), C::accountNotAvailable, false, 1.0},
        {"permission", cloudFailure(Code::permissionFailure), C::permissionDenied, false, 1.0},
        {"unknown item", cloudFailure(Code::unknownItem), C::recordNotFound, false, 1.0},
        {"asset missing", cloudFailure(Code::assetFileNotFound), C::invalidAsset, false, 1.0},
        {"asset modified", cloudFailure(Code::assetFileModified), C::invalidAsset, false, 1.0},
        {"asset not available", cloudFailure(Code::assetNotAvailable), C::invalidAsset, false, 1.0},
        {"operation cancelled", cloudFailure(Code::operationCancelled), C::cancelled, false, 1.0},
        {"quota", cloudFailure(Code::quotaExceeded), C::quotaExceeded, true, 10.0},
        {"account temporarily unavailable", cloudFailure(Code::accountTemporarilyUnavailable), C::accountNotAvailable, false, 1.0},
        {"rate limited with retry-after", cloudFailure(Code::requestRateLimited, 7.5), C::operationFailed, true, 7.5},
        {"service unavailable", cloudFailure(Code::serviceUnavailable), C::operationFailed, false, 1.0},
        {"partial failure", cloudFailure(Code::partialFailure), C::operationFailed, false, 1.0},
        {"server record changed", cloudFailure(Code::serverRecordChanged), C::operationFailed, false, 1.0},
        {"anything else", std::make_exception_ptr(std::runtime_error("disk on fire")), C::unknownError, false, 1.0},
    };
    for (const auto& row : rows) {
        const auto mapped = CloudKitError::from(row.error);
        EXPECT_EQ(mapped.errorCase(), row.expected) << row.label;
        EXPECT_EQ(mapped.isRetryable(), row.retryable) << row.label;
        EXPECT_EQ(mapped.retryDelay(), row.delay) << row.label;
        EXPECT_EQ(mapped.isCancelled(), row.expected == C::cancelled) << row.label;
        // Mapping an already mapped error has to keep its case, so code at several levels can call
        // from() without turning a specific case into a general one.
        EXPECT_EQ(CloudKitError::from(std::make_exception_ptr(mapped)).errorCase(), row.expected) << row.label << " (twice)";
    }
    // The general cases append the underlying error's own text to their prefix, so the cause stays
    // readable.
    EXPECT_EQ(CloudKitError::from(std::make_exception_ptr(std::runtime_error("disk on fire"))).localizedDescription(), "Unknown error: disk on fire");
    EXPECT_EQ(CloudKitError::from(cloudFailure(Code::serviceUnavailable)).localizedDescription(),
        "Record store operation failed: The cloud service is unavailable.");
    EXPECT_EQ(CloudKitError(C::timedOut).localizedDescription(), "The request took too long. Check any network or content filter and try again.");
    EXPECT_EQ(CloudKitError(C::duplicateRecord).localizedDescription(), "This lumaveil has already been submitted");
    // The store's reason for an asset it cannot hand out reaches the user.
    const QString tooLong = QStringLiteral("The asset’s file name is too long: it has 240 bytes, and a name may have at most 218.");
    EXPECT_EQ(CloudKitError::from(std::make_exception_ptr(platform::CloudError(Code::assetNotAvailable, tooLong))).localizedDescription(), tooLong);
}

// Request policy and trending rules ------------------------------------------------------------------

TEST(CloudKitRequestPolicyTest, PresetsAndValidity)
{
    EXPECT_EQ(CloudKitRequestPolicy::standard, CloudKitRequestPolicy(15, 30));
    EXPECT_EQ(CloudKitRequestPolicy::assetTransfer.makeConfiguration().timeoutIntervalForResource, 600);
    // Compares addresses, not values: metadata() has to return the standard policy object itself,
    // not an equal copy.
    EXPECT_EQ(&CloudKitRequestPolicy::metadata(), &CloudKitRequestPolicy::standard);
    // The arguments are the request timeout and then the resource timeout. The request timeout
    // must be above zero and no longer than the resource timeout, so 30/15 fails and 30/30 passes.
    // NaN is rejected too, although every ordered comparison with it is false.
    EXPECT_FALSE(CloudKitRequestPolicy::isValid(30, 15));
    EXPECT_FALSE(CloudKitRequestPolicy::isValid(0, 30));
    EXPECT_FALSE(CloudKitRequestPolicy::isValid(NAN, 30));
    EXPECT_TRUE(CloudKitRequestPolicy::isValid(30, 30));
    // The constructor ends the process on an invalid pair. The death test runs it in a child
    // process and looks for the class name in its error output.
    EXPECT_DEATH(CloudKitRequestPolicy(30, 15), "CloudKitRequestPolicy");
}

TEST(TrendingHistoryPolicyTest, MostRecentAppearanceAndMultipliers)
{
    // Each entry pairs a number of weeks with the names seen then. For a repeated name the
    // smallest number wins, so b, listed under 1 and 2, gets 1. Entries under week 0 are left out,
    // so d does not appear.
    const auto appearance = TrendingHistoryPolicy::mostRecentAppearance({{1, {"a", "b"}}, {2, {"b", "c"}}, {0, {"d"}}});
    EXPECT_EQ(appearance, (QHash<QString, int>{{"a", 1}, {"b", 1}, {"c", 2}}));
    // The multiplier rises with the weeks since the last appearance: 0.1, 0.3, then 0.65 for weeks
    // 3 and 4, and the full 1.0 from the tested week 5. No appearance and week 0 both give 1.0, so
    // neither lowers the score.
    const std::vector<std::pair<std::optional<int>, double>> multipliers = {
        {std::nullopt, 1.0}, {1, 0.1}, {2, 0.3}, {3, 0.65}, {4, 0.65}, {5, 1.0}, {0, 1.0}};
    for (const auto& [weeks, expected] : multipliers)
        EXPECT_EQ(TrendingHistoryPolicy::multiplier(weeks), expected);
}

// Bridge, collectors and batched fetch ---------------------------------------------------------------

TEST(CloudKitOperationBridgeTest, CancelBeforeBeginNeverEnqueues)
{
    // The cancellation is remembered until begin() supplies something to cancel. begin() then
    // cancels the operation and resumes the continuation with the cancelled error, without calling
    // the enqueue function.
    CloudKitOperationBridge<NoValue> bridge;
    bridge.cancel();
    auto operation = std::make_shared<platform::FetchRecordsOperation>();
    auto continuation = std::make_shared<CloudKitContinuation<NoValue>>();
    bool enqueued = false;
    bridge.begin(operation, continuation, [&](auto) { enqueued = true; });
    EXPECT_FALSE(enqueued);
    EXPECT_TRUE(operation->isCancelled());
    // Stops the test here on failure, because the await below would have nothing to wake it if the
    // continuation had not been resumed.
    ASSERT_TRUE(continuation->isResumed());
    auto waiter = [&]() -> tovrani::Task<> { co_await *continuation; };
    try {
        await(waiter());
        FAIL() << "expected cancelled";
    } catch (const CloudKitError& error) {
        EXPECT_TRUE(error.isCancelled());
    }
}

TEST(CloudKitRecordAccumulatorTest, OrdersByRequestAndRepeatsDuplicates)
{
    CloudKitRecordAccumulator accumulator;
    accumulator.store(recordNamed("b"));
    accumulator.store(recordNamed("a"));
    // Storage order is b, a, but the result follows the request. An ID without a record is skipped
    // without an error and a repeated ID yields its record again, so four requested IDs give a, b,
    // a.
    const auto ordered = accumulator.orderedRecords({RecordID("a"), RecordID("missing"), RecordID("b"), RecordID("a")});
    ASSERT_EQ(ordered.size(), 3u);
    EXPECT_EQ(ordered[0]->recordID().recordName, "a");
    EXPECT_EQ(ordered[1]->recordID().recordName, "b");
    EXPECT_EQ(ordered[2]->recordID().recordName, "a");

    CloudKitQueryRecordAccumulator query;
    query.append({recordNamed("x"), nullptr});
    // Failures don't end up among the records, and the first one is kept: the later zoneBusy does
    // not replace unknownItem.
    query.append({nullptr, cloudFailure(Code::unknownItem)});
    query.append({nullptr, cloudFailure(Code::zoneBusy)});
    EXPECT_EQ(query.records().size(), 1u);
    try {
        std::rethrow_exception(query.firstError());
    } catch (const CloudError& error) {
        EXPECT_EQ(error.code(), Code::unknownItem);
    }
}

TEST(CloudKitFetchProgressTest, ReportsOnlyGrowth)
{
    std::vector<double> reports;
    // The repeated a counts once, so each of the two distinct records is worth half of the total.
    auto progress = std::make_shared<CloudKitFetchProgress>(
        std::vector<RecordID>{RecordID("a"), RecordID("b"), RecordID("a")}, [&](double f) { reports.push_back(f); });
    // 0.3 of one record in two reports 0.15. 0.2 is a step back and reports nothing, values above
    // 1 count as no more than the whole record, so the peak is 0.5, and NaN adds no report.
    for (double fraction : {0.3, 0.2, 1.5, double(NAN), 1.0})
        progress->update(RecordID("a"), fraction);
    // An ID that was not requested is ignored, so it cannot push the total past the real work.
    progress->update(RecordID("stranger"), 1.0);
    EXPECT_EQ(reports, (std::vector<double>{0.15, 0.5}));
    // After finish() updates are dropped: completing b would otherwise have reported 1.0. finish()
    // adds no report of its own either.
    progress->finish();
    progress->update(RecordID("b"), 1.0);
    EXPECT_EQ(reports.size(), 2u);
}

namespace {

// Plays the service for the batched fetch: the test decides when and how each operation completes.
struct ManualService {
    // Kept in the order the fetch hands them over. The shared ownership keeps an operation usable
    // after the fetch has ended, which the late-completion test relies on.
    std::vector<std::shared_ptr<platform::FetchRecordsOperation>> operations;
    // The returned function captures this service by pointer, so the service has to outlive the
    // fetch. The static cast is unchecked and relies on the fetch handing over
    // FetchRecordsOperation objects only.
    std::function<void(std::shared_ptr<platform::Operation>)> adder()
    {
        return
            [this](std::shared_ptr<platform::Operation> op) { operations.push_back(std::static_pointer_cast<platform::FetchRecordsOperation>(op)); };
    }
    // Delivers every record of operation `i` (in reverse, to show the result keeps request order).
    static void complete(platform::FetchRecordsOperation& op)
    {
        for (auto it = op.recordIDs.rbegin(); it != op.recordIDs.rend(); ++it) {
            op.perRecordProgressBlock(*it, 0.5);
            op.perRecordResultBlock(*it, {recordNamed(it->recordName), nullptr});
        }
        // The closing callback comes after all the record callbacks; a null error means the
        // operation as a whole succeeded.
        op.fetchRecordsResultBlock(nullptr);
    }
};

// Receives the result of one fetch. The task is the last member and so is destroyed first, before
// the fields its coroutine writes to. Counting outcomes, besides the done flag, shows whether the
// coroutine ended more than once.
struct FetchRun {
    bool done = false;
    std::vector<platform::RecordPtr> records;
    std::exception_ptr error;
    int outcomes = 0;
    tovrani::Task<> task;
};

void startFetch(FetchRun& run, std::vector<RecordID> ids, int batchSize, ManualService& service, std::vector<double>* progress,
    tovrani::CancellationToken token = {})
{
    // The lambda captures nothing on purpose. It is gone when startFetch returns while the
    // coroutine may still be suspended, and only parameters are kept in the coroutine frame. The
    // run and the service are passed by reference, so the test must keep both alive.
    auto body = [](FetchRun& r, std::vector<RecordID> ids, int size, ManualService& s, std::vector<double>* p,
                    tovrani::CancellationToken t) -> tovrani::Task<> {
        // Named locals: g++ 12 mishandles non-trivial temporaries inside a co_await expression.
        std::function<void(double)> onProgress = [p](double f) {
            if (p)
                p->push_back(f);
        };
        auto adder = s.adder();
        try {
            r.records = co_await fetchRecords(std::move(ids), size, CloudKitRequestPolicy::assetTransfer, std::move(onProgress), std::move(adder), t);
        } catch (...) {
            r.error = std::current_exception();
        }
        // Set after the result or the error has been stored, so a test that sees done can read the
        // other fields.
        ++r.outcomes;
        r.done = true;
    };
    run.task = body(run, std::move(ids), batchSize, service, progress, token);
}

} // namespace

TEST(CloudKitBatchedFetchTest, BatchesRunInOrderAndResultsFollowTheRequest)
{
    ManualService service;
    std::vector<double> progress;
    FetchRun run;
    auto ids = idsNamed(250);
    // This makes 251 IDs, which split into batches of 100, 100 and 51. The duplicate is kept in
    // the last batch instead of being removed from the request.
    ids.push_back(RecordID("id-3")); // a duplicate comes back twice
    startFetch(run, ids, 100, service, &progress);
    for (size_t batch = 0; batch < 3; ++batch) {
        // The exact count shows that batches run one at a time: the next operation appears only
        // after the previous one has been completed.
        ASSERT_TRUE(waitUntil([&] { return service.operations.size() == batch + 1; }));
        // Refers to the operation itself, not to the vector element, so it stays valid if
        // completing the batch adds another operation and the vector reallocates.
        auto& op = *service.operations[batch];
        EXPECT_EQ(op.configuration.timeoutIntervalForResource, 600);
        ManualService::complete(op);
    }
    ASSERT_TRUE(waitUntil([&] { return run.done; }));
    ASSERT_FALSE(run.error);
    EXPECT_EQ(service.operations[0]->recordIDs.size(), 100u);
    EXPECT_EQ(service.operations[1]->recordIDs.front(), RecordID("id-100"));
    EXPECT_EQ(service.operations[2]->recordIDs.size(), 51u);
    ASSERT_EQ(run.records.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(run.records[i]->recordID(), ids[i]);
    ASSERT_FALSE(progress.empty());
    // Sorting alone would allow equal neighbours, so the next check rules them out. Together they
    // require strictly growing progress.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_TRUE(std::adjacent_find(progress.begin(), progress.end()) == progress.end()) << "a value was reported twice";
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
}

TEST(CloudKitBatchedFetchTest, EmptyRequestAndTinyBatches)
{
    ManualService service;
    std::vector<double> progress;
    FetchRun empty;
    // Nothing is requested, so no operation is created, yet progress still reports 1.0 once so a
    // caller's display can finish.
    startFetch(empty, {}, 100, service, &progress);
    ASSERT_TRUE(waitUntil([&] { return empty.done; }));
    EXPECT_TRUE(service.operations.empty());
    EXPECT_EQ(progress, std::vector<double>{1.0});

    FetchRun tiny;
    // A batch size of 0 is treated as 1, so three IDs take three operations. The empty run left
    // none in the service, so the indexes start at 0.
    startFetch(tiny, idsNamed(3), 0, service, nullptr);
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(waitUntil([&] { return service.operations.size() == i + 1; }));
        EXPECT_EQ(service.operations[i]->recordIDs.size(), 1u);
        ManualService::complete(*service.operations[i]);
    }
    ASSERT_TRUE(waitUntil([&] { return tiny.done; }));
    EXPECT_EQ(tiny.records.size(), 3u);
}

TEST(CloudKitBatchedFetchTest, UnknownRecordEndsTheFetch)
{
    ManualService service;
    FetchRun run;
    startFetch(run, idsNamed(3), 100, service, nullptr);
    ASSERT_TRUE(waitUntil([&] { return service.operations.size() == 1; }));
    auto& op = *service.operations[0];
    op.perRecordResultBlock(op.recordIDs[0], {recordNamed("id-0"), nullptr});
    op.perRecordResultBlock(op.recordIDs[1], {nullptr, cloudFailure(Code::unknownItem)});
    // A record that arrives after the failed one does not rescue the fetch.
    op.perRecordResultBlock(op.recordIDs[2], {recordNamed("id-2"), nullptr});
    // On its own, partialFailure would map to operationFailed. The expected recordNotFound shows
    // that the first record's own error takes precedence over the summary error of the operation.
    op.fetchRecordsResultBlock(cloudFailure(Code::partialFailure));
    ASSERT_TRUE(waitUntil([&] { return run.done; }));
    EXPECT_TRUE(op.isCancelled());
    try {
        std::rethrow_exception(run.error);
    } catch (const CloudKitError& error) {
        EXPECT_EQ(error.errorCase(), CloudKitError::Case::recordNotFound);
    }
}

TEST(CloudKitBatchedFetchTest, CancellationThrowsOnceEvenAfterALateCompletion)
{
    ManualService service;
    FetchRun run;
    tovrani::CancellationToken token;
    // 150 IDs need two batches, so a fetch that went on after the cancellation would show up as a
    // second operation.
    startFetch(run, idsNamed(150), 100, service, nullptr, token);
    ASSERT_TRUE(waitUntil([&] { return service.operations.size() == 1; }));
    // The fetch holds its own copy of the token, so this also relies on copies sharing their
    // cancelled state. The expectation below needs the operation to be cancelled before cancel()
    // returns.
    token.cancel();
    auto& op = *service.operations[0];
    EXPECT_TRUE(op.isCancelled());
    ManualService::complete(op); // the late completion changes nothing
    // A second closing callback on the same operation, which must not resume the fetch again.
    op.fetchRecordsResultBlock(nullptr);
    ASSERT_TRUE(waitUntil([&] { return run.done; }));
    // The condition is never true, so this just lets pending work run until the limit of 50 is
    // used up. A second resumption would happen in that time and raise the outcome count.
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(run.outcomes, 1);
    EXPECT_EQ(service.operations.size(), 1u);
    try {
        std::rethrow_exception(run.error);
    } catch (const CloudKitError& error) {
        EXPECT_TRUE(error.isCancelled());
    }

    // Cancelled before it starts: the platform's cancellation error, no operation.
    FetchRun early;
    startFetch(early, idsNamed(2), 100, service, nullptr, token);
    ASSERT_TRUE(waitUntil([&] { return early.done; }));
    EXPECT_THROW(std::rethrow_exception(early.error), tovrani::CancellationError);
    // Both runs share the service, so the count is still the single operation of the first run.
    EXPECT_EQ(service.operations.size(), 1u);
}
