#pragma once

#include "TovraniFoundation/Error.h"

#include <exception>
#include <memory>
#include <optional>

namespace platform {
class CloudError;
}

namespace lumaveil {

// The error vocabulary of the cloud services, with a fixed text per case.
class CloudKitError : public tovrani::Error {
public:
    enum class Case {
        operationFailed, // carries the service's error
        unknownError,    // carries any other error
        accountNotAvailable,
        networkUnavailable,
        quotaExceeded,
        recordNotFound,
        permissionDenied,
        invalidAsset,
        duplicateRecord,
        timedOut,
        cancelled,
        notEnoughDiskSpace, // a copy did not fit; carries the service's error with the shortfall
    };

    // The plain cases; operationFailed and unknownError come from from().
    explicit CloudKitError(Case plainCase);
    // invalidAsset for a record whose reference `field` is missing or of another type.
    static CloudKitError damagedRecord(const QString& recordName, const QString& field);

    // Classifies any error (the mapping is pure and total).
    static CloudKitError from(std::exception_ptr error);
    static CloudKitError from(const std::exception& error);

    Case errorCase() const { return m_case; }
    // The service error carried by operationFailed.
    const std::shared_ptr<platform::CloudError>& cloudError() const { return m_cloudError; }
    // The error carried by operationFailed or unknownError.
    std::exception_ptr carriedError() const { return m_carried; }

    bool isRetryable() const;
    double retryDelay() const;
    bool isCancelled() const { return m_case == Case::cancelled; }

    QString typeName() const override { return QStringLiteral("CloudKitError"); }

private:
    CloudKitError(Case errorCase, QString description, std::exception_ptr carried, std::shared_ptr<platform::CloudError> cloudError);

    Case m_case;
    std::exception_ptr m_carried;
    std::shared_ptr<platform::CloudError> m_cloudError;
};

// The localized description of any error.
QString describeError(const std::exception& error);
QString describeError(std::exception_ptr error);
// Whether the error is the connection's: no network, a failed or a timed-out request. What a user is
// told to do about a failure ("check your connection") depends on it.
bool isConnectionFailure(std::exception_ptr error);
// What is wrong with the record store on this computer, and where, when the error is a local one (a
// folder that cannot be written, a dangling link, a loop); nothing otherwise.
std::optional<QString> localStoreProblem(std::exception_ptr error);

} // namespace lumaveil
