/*
 * Turns exceptions of several families into one CloudKitError with a case, a text for the user
 * and, where detail matters, the original error. The from functions do the sorting; isRetryable
 * and retryDelay then work from the case and the kept cloud error. isConnectionFailure and
 * localStoreProblem accept mapped and unmapped errors alike and follow the carried error inward,
 * so an answer can still be found after mapping.
 */
#include "LumaveilKit/Cloud/CloudKitError.h"

#include "Platform/Cloud/CloudError.h"

#include <QLocale>

namespace lumaveil {

namespace {

// The last two cases have no fixed text and give an empty string; from composes their description
// out of the underlying error.
QString plainDescription(CloudKitError::Case c)
{
    using C = CloudKitError::Case;
    switch (c) {
    case C::accountNotAvailable: return QStringLiteral("The community account is not available");
    case C::networkUnavailable: return QStringLiteral("Network connection is unavailable");
    case C::quotaExceeded: return QStringLiteral("The community store is full");
    case C::recordNotFound: return QStringLiteral("Record not found");
    case C::permissionDenied: return QStringLiteral("Permission denied");
    case C::invalidAsset: return QStringLiteral("Invalid asset or file");
    case C::duplicateRecord: return QStringLiteral("This lumaveil has already been submitted");
    case C::timedOut: return QStringLiteral("The request took too long. Check any network or content filter and try again.");
    case C::cancelled: return QStringLiteral("The operation was cancelled");
    case C::notEnoughDiskSpace: return QStringLiteral("Not enough disk space to download the lumaveil");
    case C::operationFailed:
    case C::unknownError: break;
    }
    return {};
}

} // namespace

// The project's own errors carry a text meant for display; for others what() is read as UTF-8.
QString describeError(const std::exception& error)
{
    if (auto* ours = dynamic_cast<const tovrani::Error*>(&error))
        return ours->localizedDescription();
    return QString::fromUtf8(error.what());
}

// The error must not be null, since rethrow_exception requires an exception. Something thrown that
// is not a std::exception has no text to read and gets the fixed one.
QString describeError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return describeError(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// Rethrows to learn the dynamic type, then looks inside a mapped error. A network error that was
// not a timeout is mapped to unknownError, yet it still answers true here because the carried
// original is examined.
bool isConnectionFailure(std::exception_ptr error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const platform::NetworkError&) {
        // Holds for every code of this type, timeouts included.
        return true;
    } catch (const CloudKitError& mapped) {
        if (mapped.errorCase() == CloudKitError::Case::networkUnavailable || mapped.errorCase() == CloudKitError::Case::timedOut)
            return true;
        // The comparison stops an error that carries itself from recursing without end.
        return mapped.carriedError() && mapped.carriedError() != error && isConnectionFailure(mapped.carriedError());
    } catch (const platform::CloudError& cloud) {
        return cloud.code() == platform::CloudError::Code::networkUnavailable || cloud.code() == platform::CloudError::Code::networkFailure;
    } catch (...) {
        return false;
    }
}

// Errors built from a case alone carry no original and no cloud error.
CloudKitError::CloudKitError(Case plainCase) : CloudKitError(plainCase, plainDescription(plainCase), nullptr, nullptr) {}

CloudKitError CloudKitError::damagedRecord(const QString& recordName, const QString& field)
{
    // Both values go into one arg call, so a “%2” inside a record name is not taken for a
    // placeholder.
    return CloudKitError(Case::invalidAsset,
        QStringLiteral("The record “%1” is damaged: its “%2” field is missing or is not a reference.").arg(recordName, field), nullptr, nullptr);
}

CloudKitError::CloudKitError(Case errorCase, QString description, std::exception_ptr carried, std::shared_ptr<platform::CloudError> cloudError)
    : Error(std::move(description))
    , m_case(errorCase)
    , m_carried(std::move(carried))
    , m_cloudError(std::move(cloudError))
{
}

// The handlers are tried from top to bottom, so the specific types have to stay above
// std::exception, which would otherwise catch those derived from it. The error must not be null.
CloudKitError CloudKitError::from(std::exception_ptr error)
{
    using Code = platform::CloudError::Code;
    try {
        std::rethrow_exception(error);
    } catch (const CloudKitError& same) {
        // Mapping twice changes nothing: the case, text and carried error stay as they were.
        return same;
    } catch (const tovrani::CancellationError&) {
        return CloudKitError(Case::cancelled);
    } catch (const platform::NetworkError& network) {
        if (network.code() == platform::NetworkError::Code::timedOut)
            return CloudKitError(Case::timedOut);
        // Becomes unknownError, which isRetryable answers with false; the original is carried for
        // isConnectionFailure.
        return CloudKitError(Case::unknownError, QStringLiteral("Unknown error: ") + network.localizedDescription(), error, nullptr);
    } catch (const platform::CloudError& cloud) {
        // Tested before the code, so a shortfall decides the case whatever code came with it.
        if (const auto& shortfall = cloud.diskSpaceShortfall()) {
            const QLocale locale;
            // SI units count in thousands: 1500000000 bytes read 1.5 GB in an English locale.
            auto size = [&locale](qint64 bytes) { return locale.formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat); };
            return CloudKitError(Case::notEnoughDiskSpace,
                QStringLiteral("Not enough disk space to download the lumaveil: it needs %1 and %2 is free.")
                    .arg(size(shortfall->neededBytes), size(shortfall->availableBytes)),
                error, std::make_shared<platform::CloudError>(cloud));
        }
        switch (cloud.code()) {
        case Code::networkUnavailable:
        // The plain cases below drop the original error along with its text.
        case Code::networkFailure: return CloudKitError(Case::networkUnavailable);
        case Code::notAuthenticated:
        case Code::accountTemporarilyUnavailable: return CloudKitError(Case::accountNotAvailable);
        case Code::permissionFailure: return CloudKitError(Case::permissionDenied);
        case Code::unknownItem: return CloudKitError(Case::recordNotFound);
        case Code::assetFileNotFound:
        case Code::assetFileModified: return CloudKitError(Case::invalidAsset);
        // An asset the store cannot hand out says why (a file name too long, for one).
        case Code::assetNotAvailable:
            return CloudKitError(Case::invalidAsset, cloud.localizedDescription(), error, std::make_shared<platform::CloudError>(cloud));
        case Code::operationCancelled: return CloudKitError(Case::cancelled);
        case Code::quotaExceeded: return CloudKitError(Case::quotaExceeded);
        default:
            // The typed copy lets isRetryable and retryDelay read the store's delay without
            // rethrowing the carried error.
            return CloudKitError(Case::operationFailed, QStringLiteral("Record store operation failed: ") + cloud.localizedDescription(), error,
                std::make_shared<platform::CloudError>(cloud));
        }
    } catch (const std::exception& other) {
        return CloudKitError(Case::unknownError, QStringLiteral("Unknown error: ") + describeError(other), error, nullptr);
    } catch (...) {
        return CloudKitError(Case::unknownError, QStringLiteral("Unknown error: Unknown error"), error, nullptr);
    }
}

// Takes a reference, for callers inside a catch block that have no exception_ptr.
// make_exception_ptr copies the static type, so passing the std::exception reference itself would
// slice the error and lose its code; each known type is therefore cast first.
CloudKitError CloudKitError::from(const std::exception& error)
{
    // Rebuild an exception_ptr of the dynamic type for the types the mapping distinguishes.
    if (auto* same = dynamic_cast<const CloudKitError*>(&error))
        return *same;
    if (auto* cancelled = dynamic_cast<const tovrani::CancellationError*>(&error))
        return from(std::make_exception_ptr(*cancelled));
    if (auto* network = dynamic_cast<const platform::NetworkError*>(&error))
        return from(std::make_exception_ptr(*network));
    if (auto* cloud = dynamic_cast<const platform::CloudError*>(&error))
        return from(std::make_exception_ptr(*cloud));
    // Only the text survives for other types: the carried error is a new tovrani::Error, not the
    // one passed in.
    return CloudKitError(Case::unknownError, QStringLiteral("Unknown error: ") + describeError(error),
        std::make_exception_ptr(tovrani::Error(describeError(error))), nullptr);
}

// operationFailed covers many causes, so it counts as retryable only when the store itself named a
// delay.
bool CloudKitError::isRetryable() const
{
    switch (m_case) {
    case Case::operationFailed: return m_cloudError && m_cloudError->retryAfterSeconds().has_value();
    case Case::networkUnavailable:
    case Case::quotaExceeded:
    case Case::timedOut: return true;
    default: return false;
    }
}

// The delay in seconds. A value comes back for cases that are not retryable too, so ask
// isRetryable first. timedOut takes the default of 1, and operationFailed prefers the delay the
// store named.
double CloudKitError::retryDelay() const
{
    switch (m_case) {
    case Case::operationFailed: return m_cloudError && m_cloudError->retryAfterSeconds() ? *m_cloudError->retryAfterSeconds() : 1.0;
    case Case::networkUnavailable: return 2.0;
    case Case::quotaExceeded: return 10.0;
    default: return 1.0;
    }
}

// Gives the store's own text when the error, or one it carries, is a problem of the local store,
// and nothing for null or any other error.
std::optional<QString> localStoreProblem(std::exception_ptr error)
{
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const CloudKitError& mapped) {
        // The kept cloud error is asked first; only when it does not match is the carried error
        // followed, with the same guard against an error that carries itself.
        if (mapped.cloudError() && mapped.cloudError()->isLocalStoreProblem())
            return mapped.cloudError()->localizedDescription();
        return mapped.carriedError() && mapped.carriedError() != error ? localStoreProblem(mapped.carriedError()) : std::nullopt;
    } catch (const platform::CloudError& cloud) {
        if (cloud.isLocalStoreProblem())
            return cloud.localizedDescription();
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace lumaveil
