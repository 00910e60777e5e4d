/*
 * Finds out whether the signed-in account can use the cloud container and publishes the answer in
 * accountStatus and canWriteUserProfile. The initial check is started once in the background;
 * waitForInitialCheck starts it if needed, then waits for its signal or returns at once when it
 * has ended. The check asks for the account status with growing pauses between attempts, and an
 * available account leads on to a one-record probe query whose outcome is only logged. Container
 * and database are created on first use and then reused. The error report functions are static and
 * touch none of this state.
 */
#include "LumaveilKit/Cloud/CloudKitManager.h"

#include "LumaveilKit/Cloud/CloudKitError.h"
#include "LumaveilKit/Cloud/CloudKitRequestPolicy.h"

#include "Platform/Cloud/CloudError.h"

#include "TovraniFoundation/AppLogger.h"

#include <qcoro/qcorosignal.h>

#include <cstdio>
#include <typeinfo>

namespace lumaveil {

namespace {

// Seconds as the account-check lines print them: "0.5", "2.0".
QString secondsText(double seconds)
{
    // QString::number drops a trailing zero, so 2.0 comes back as "2" and gets ".0" added, while
    // 0.5 stays "0.5". Exponent forms such as "1e+06" are left alone.
    QString text = QString::number(seconds);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// Pauses in seconds after the first, second and third attempt; checkAvailability caps its index at
// 2, so the two must change together.
constexpr double retryDelays[] = {0.5, 2.0, 4.0};

} // namespace

CloudKitManager::CloudKitManager(ContainerFactory makeContainer, tovrani::Clock& clock, QObject* parent)
    : QObject(parent)
    , m_makeContainer(std::move(makeContainer))
    , m_clock(clock)
{
}

CloudKitManager& CloudKitManager::shared()
{
    // Lives for the whole process; never destroyed, so no shutdown-order questions.
    static CloudKitManager* instance = new CloudKitManager([] { return platform::CloudContainer::make(containerIdentifier); });
    return *instance;
}

// Creates the container on first use and hands out shared ownership, so a coroutine can keep it
// alive while suspended. A factory that returns null is asked again on the next call, since only a
// non-null pointer counts as cached.
std::shared_ptr<platform::CloudContainer> CloudKitManager::containerPointer()
{
    if (!m_container)
        m_container = m_makeContainer();
    return m_container;
}

platform::CloudContainer& CloudKitManager::container()
{
    return *containerPointer();
}

std::shared_ptr<platform::CloudDatabase> CloudKitManager::databasePointer()
{
    if (!m_database)
        m_database = container().publicCloudDatabase();
    return m_database;
}

platform::CloudDatabase& CloudKitManager::database()
{
    return *databasePointer();
}

QString CloudKitManager::statusText(AccountStatus status)
{
    switch (status) {
    case AccountStatus::couldNotDetermine: return QStringLiteral("Could Not Determine - Check network");
    case AccountStatus::available: return QStringLiteral("Available ✅");
    case AccountStatus::restricted: return QStringLiteral("Restricted - Check parental controls");
    case AccountStatus::noAccount: return QStringLiteral("No Account - Sign in to iCloud required");
    case AccountStatus::temporarilyUnavailable: return QStringLiteral("Temporarily Unavailable - Try again later");
    }
    return QStringLiteral("Unknown status");
}

tovrani::Task<> CloudKitManager::waitForInitialCheck()
{
    startInitialCheckIfNeeded();
    if (m_initialCheckFinished)
        co_return;
    // No suspension lies between the flag test and this wait, so on the main thread the signal
    // cannot fire unnoticed in between.
    co_await qCoro(this, &CloudKitManager::initialCheckFinished);
}

void CloudKitManager::startInitialCheckIfNeeded()
{
    if (m_initialCheckStarted)
        return;
    // Set before spawning, so a call made while the check is still running does not start a second
    // one.
    m_initialCheckStarted = true;
    tovrani::spawn(runInitialCheck(), QStringLiteral("CloudKit initial check"));
}

tovrani::Task<> CloudKitManager::runInitialCheck()
{
    co_await checkAvailability(3);
    // The flag goes up before the signal, so code run by the signal that calls waitForInitialCheck
    // returns at once rather than waiting for another emission.
    m_initialCheckFinished = true;
    Q_EMIT initialCheckFinished();
}

tovrani::Task<> CloudKitManager::checkAvailability(int maxRetries)
{
    auto containerRef = containerPointer();
    const auto resolved = containerRef->containerIdentifier();
    tovrani::logDebug(QStringLiteral("CloudKit Configuration: ExpectedContainer=") + containerIdentifier + QStringLiteral(", ResolvedContainer=")
                      + resolved.value_or(QStringLiteral("unknown")) + QStringLiteral(", Database=Public"));
    if (resolved && *resolved != containerIdentifier)
        tovrani::logWarn(QStringLiteral("CloudKit resolved unexpected default container: ") + *resolved);
    // With zero or fewer attempts the configuration is still logged, but both published values
    // stay as they were.
    if (maxRetries < 1)
        co_return;

    int attempt = 0;
    while (true) {
        // Still empty after the request means that it threw. The outcome is carried out of the try
        // block because co_await is not allowed inside a catch handler.
        std::optional<AccountStatus> status;
        QString failure;
        try {
            status = co_await CloudKitRequests::accountStatus(*containerRef, CloudKitRequestPolicy::standard);
        } catch (const std::exception& error) {
            failure = describeError(error);
        }
        // Attempt 0 gives 0.5 s, attempt 1 gives 2.0 s, and attempt 2 or later gives 4.0 s. The
        // final attempt computes a delay too but returns before using it.
        const double delay = retryDelays[std::min(attempt, 2)];
        const QString attemptText = QStringLiteral("(attempt %1/%2)").arg(attempt + 1).arg(maxRetries);
        if (!status) {
            // With maxRetries 3, attempts 0 and 1 go on to the pause, and attempt 2 gives up
            // because 2 + 1 >= 3. Until then a failed request leaves the published values
            // untouched.
            if (attempt + 1 >= maxRetries) {
                tovrani::logError(QStringLiteral("CloudKit Account Status Check Failed after %1 attempts: ").arg(maxRetries) + failure);
                accountStatus = AccountStatus::couldNotDetermine;
                canWriteUserProfile = false;
                co_return;
            }
            tovrani::logWarn(QStringLiteral("CloudKit check failed: ") + failure + QStringLiteral(", retrying in ") + secondsText(delay)
                             + QStringLiteral("s... ") + attemptText);
        } else {
            accountStatus = *status;
            // Write access follows the status exactly, so a transient status withdraws it even
            // when another attempt is coming.
            canWriteUserProfile = *status == AccountStatus::available;
            tovrani::logInfo(QStringLiteral("CloudKit Account Status: ") + statusText(*status));
            if (*status == AccountStatus::available) {
                co_await verifySchemaAccess();
                co_return;
            }
            // restricted and noAccount are definite answers that end the check at once; only the
            // two transient ones are worth another attempt. When attempts run out, the last
            // transient status stays published.
            const bool transient = *status == AccountStatus::couldNotDetermine || *status == AccountStatus::temporarilyUnavailable;
            if (!transient || attempt + 1 >= maxRetries)
                co_return;
            tovrani::logWarn(
                QStringLiteral("CloudKit temporarily unavailable, retrying in ") + secondsText(delay) + QStringLiteral("s... ") + attemptText);
        }
        try {
            const tovrani::Milliseconds pause(qint64(delay * 1000));
            co_await tovrani::sleep(m_clock, pause);
        } catch (const tovrani::CancellationError&) {
            // An interrupted sleep still retries.
        }
        ++attempt;
    }
}

tovrani::Task<> CloudKitManager::verifySchemaAccess()
{
    QString failure;
    bool ok = false;
    try {
        auto db = databasePointer();
        platform::Query query{QStringLiteral("Lumaveil")};
        // At most one record is requested and the result is dropped: a query that returns normally
        // counts as access, even with no matches.
        co_await CloudKitRequests::records(*db, std::move(query), std::nullopt, std::nullopt, 1, CloudKitRequestPolicy::standard);
        ok = true;
    } catch (const std::exception& error) {
        failure = describeError(error);
    }
    if (ok)
        tovrani::logDebug(QStringLiteral("CloudKit schema access verified"));
    else
        tovrani::logWarn(QStringLiteral("CloudKit Schema Access Issue: ") + failure);
}

tovrani::Task<platform::RecordID> CloudKitManager::userRecordID()
{
    auto containerRef = containerPointer();
    std::exception_ptr failure;
    std::optional<platform::RecordID> id;
    try {
        id = co_await CloudKitRequests::userRecordID(*containerRef, CloudKitRequestPolicy::standard);
    } catch (...) {
        failure = std::current_exception();
    }
    // Logging happens first, then the same exception object is rethrown, so callers can still
    // catch it by its original type.
    if (failure) {
        tovrani::logError(QStringLiteral("Failed to get user record ID: ") + describeError(failure));
        std::rethrow_exception(failure);
    }
    tovrani::logDebug(QStringLiteral("CloudKit user identity resolved"));
    co_return *id;
}

// Builds the report by rethrowing the error and letting the catch clauses sort it by type, which
// makes a non-null error a precondition. A cloud error gets its code, description, one line of
// advice and whatever optional details it carries.
QStringList CloudKitManager::errorDetailLines(std::exception_ptr error, const QString& context, const std::optional<QString>& recordType)
{
    using Code = platform::CloudError::Code;
    QStringList lines;
    lines << QStringLiteral("❌ CloudKit Error in ") + context + QStringLiteral(":");
    if (recordType)
        lines << QStringLiteral("   Record Type: ") + *recordType;
    try {
        std::rethrow_exception(error);
    } catch (const platform::CloudError& cloud) {
        const QString name = platform::CloudError::codeName(cloud.code());
        lines << QStringLiteral("   Code: %1 (%2)").arg(cloud.numericCode()).arg(name);
        lines << QStringLiteral("   Description: ") + cloud.localizedDescription();
        switch (cloud.code()) {
        case Code::internalError: lines << QStringLiteral("   ⚠️ Internal CloudKit error - may be transient"); break;
        case Code::networkUnavailable:
        case Code::networkFailure: lines << QStringLiteral("   ⚠️ Network issue - check internet connection"); break;
        case Code::serviceUnavailable: lines << QStringLiteral("   ⚠️ CloudKit service temporarily unavailable"); break;
        case Code::requestRateLimited: lines << QStringLiteral("   ⚠️ Request rate limited - slow down requests"); break;
        case Code::notAuthenticated: lines << QStringLiteral("   ⚠️ Not authenticated - user needs to sign in"); break;
        case Code::permissionFailure: lines << QStringLiteral("   ⚠️ Permission denied - check CloudKit dashboard permissions"); break;
        case Code::unknownItem: lines << QStringLiteral("   ⚠️ Record not found"); break;
        case Code::invalidArguments: lines << QStringLiteral("   ⚠️ Invalid query arguments"); break;
        case Code::serverRecordChanged: lines << QStringLiteral("   ⚠️ Server record changed - conflict resolution needed"); break;
        case Code::assetFileNotFound: lines << QStringLiteral("   ⚠️ Asset file not found"); break;
        case Code::assetFileModified: lines << QStringLiteral("   ⚠️ Asset file was modified"); break;
        case Code::incompatibleVersion: lines << QStringLiteral("   ⚠️ Incompatible CloudKit version - schema mismatch?"); break;
        case Code::constraintViolation: lines << QStringLiteral("   ⚠️ Constraint violation - check schema constraints"); break;
        case Code::operationCancelled: lines << QStringLiteral("   ℹ️ Operation was cancelled"); break;
        case Code::batchRequestFailed: lines << QStringLiteral("   ⚠️ Batch request failed - check partial errors"); break;
        case Code::zoneBusy: lines << QStringLiteral("   ⚠️ Zone busy - retry recommended"); break;
        case Code::badDatabase: lines << QStringLiteral("   ⚠️ Bad database - check database configuration"); break;
        case Code::quotaExceeded: lines << QStringLiteral("   ⚠️ Cloud storage quota exceeded"); break;
        default: lines << QStringLiteral("   ⚠️ Other error: ") + name; break;
        }
        if (!cloud.partialErrors().empty()) {
            lines << QStringLiteral("   Partial Errors (%1):").arg(cloud.partialErrors().size());
            for (const auto& [id, itemError] : cloud.partialErrors())
                lines << QStringLiteral("      - ") + id.recordName + QStringLiteral(": ") + itemError->localizedDescription();
        }
        if (auto retry = cloud.retryAfterSeconds())
            lines << QStringLiteral("   Retry after: ") + QString::number(*retry) + QStringLiteral(" seconds");
        if (auto underlying = cloud.underlyingErrorDescription())
            lines << QStringLiteral("   Underlying error: ") + *underlying;
    } catch (const std::exception& other) {
        lines << QStringLiteral("   Error: ") + describeError(other);
        // The project's own errors report a readable name. For the rest typeid gives the dynamic
        // type's name in a compiler-defined form, which may be mangled.
        auto* ours = dynamic_cast<const tovrani::Error*>(&other);
        lines << QStringLiteral("   Type: ") + (ours ? ours->typeName() : QString::fromUtf8(typeid(other).name()));
    } catch (...) {
        // Anything not derived from std::exception ends here, so such a value adds a line instead
        // of escaping.
        lines << QStringLiteral("   Error: Unknown error");
    }
    return lines;
}

void CloudKitManager::logErrorDetails(std::exception_ptr error, const QString& context, const std::optional<QString>& recordType)
{
    // A report for the developer on standard output, as the diagnostic aid is meant to be read there.
    const QString report = errorDetailLines(error, context, recordType).join(QLatin1Char('\n')) + QLatin1Char('\n');
    std::fputs(report.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

} // namespace lumaveil
