#pragma once

#include "Platform/Cloud/CloudRecord.h"

#include "TovraniFoundation/Error.h"

#include <map>
#include <memory>
#include <optional>

namespace platform {

// An error of the cloud record service. The numeric codes are the service's own.
class CloudError : public tovrani::Error {
public:
    enum class Code {
        internalError = 1,
        partialFailure = 2,
        networkUnavailable = 3,
        networkFailure = 4,
        badContainer = 5,
        serviceUnavailable = 6,
        requestRateLimited = 7,
        missingEntitlement = 8,
        notAuthenticated = 9,
        permissionFailure = 10,
        unknownItem = 11,
        invalidArguments = 12,
        resultsTruncated = 13,
        serverRecordChanged = 14,
        serverRejectedRequest = 15,
        assetFileNotFound = 16,
        assetFileModified = 17,
        incompatibleVersion = 18,
        constraintViolation = 19,
        operationCancelled = 20,
        changeTokenExpired = 21,
        batchRequestFailed = 22,
        zoneBusy = 23,
        badDatabase = 24,
        quotaExceeded = 25,
        zoneNotFound = 26,
        limitExceeded = 27,
        userDeletedZone = 28,
        tooManyParticipants = 29,
        alreadyShared = 30,
        referenceViolation = 31,
        managedAccountRestricted = 32,
        participantMayNeedVerification = 33,
        serverResponseLost = 34,
        assetNotAvailable = 35,
        accountTemporarilyUnavailable = 36,
    };

    explicit CloudError(Code code, QString description = {});

    Code code() const { return m_code; }
    int numericCode() const { return int(m_code); }
    QString typeName() const override { return QStringLiteral("CKError"); }

    // Seconds the service asks the caller to wait before retrying.
    std::optional<double> retryAfterSeconds() const { return m_retryAfterSeconds; }
    void setRetryAfterSeconds(std::optional<double> seconds) { m_retryAfterSeconds = seconds; }

    // For serverRecordChanged: the record as the service holds it.
    RecordPtr serverRecord() const { return m_serverRecord; }
    void setServerRecord(RecordPtr record) { m_serverRecord = std::move(record); }

    // For partialFailure: the error of each failed item.
    const std::map<RecordID, std::shared_ptr<CloudError>>& partialErrors() const { return m_partialErrors; }
    void setPartialErrors(std::map<RecordID, std::shared_ptr<CloudError>> errors) { m_partialErrors = std::move(errors); }

    // A copy that did not fit on its disk: the bytes it needed and those the disk had free.
    struct DiskSpaceShortfall {
        qint64 neededBytes = 0;
        qint64 availableBytes = 0;
    };
    const std::optional<DiskSpaceShortfall>& diskSpaceShortfall() const { return m_diskSpaceShortfall; }
    void setDiskSpaceShortfall(std::optional<DiskSpaceShortfall> shortfall) { m_diskSpaceShortfall = shortfall; }

    // The error behind this one, as text.
    std::optional<QString> underlyingErrorDescription() const { return m_underlying; }
    void setUnderlyingErrorDescription(std::optional<QString> text) { m_underlying = std::move(text); }

    // The store on this computer cannot be used for a local reason (a folder that cannot be written, a
    // dangling link, a loop); the description says what and where.
    bool isLocalStoreProblem() const { return m_isLocalStoreProblem; }
    void setLocalStoreProblem(bool local) { m_isLocalStoreProblem = local; }

    // The code's name ("unknownItem"), or "code N" for a code outside the list.
    static QString codeName(Code code);
    static QString defaultDescription(Code code);

private:
    Code m_code;
    std::optional<double> m_retryAfterSeconds;
    RecordPtr m_serverRecord;
    std::map<RecordID, std::shared_ptr<CloudError>> m_partialErrors;
    std::optional<QString> m_underlying;
    std::optional<DiskSpaceShortfall> m_diskSpaceShortfall;
    bool m_isLocalStoreProblem = false;
};

// A failure of the transport below the service (the URL-loading layer).
class NetworkError : public tovrani::Error {
public:
    enum class Code { timedOut = -1001, cannotConnectToHost = -1004, networkConnectionLost = -1005, notConnectedToInternet = -1009 };
    explicit NetworkError(Code code, QString description = {});
    Code code() const { return m_code; }
    QString typeName() const override { return QStringLiteral("URLError"); }

private:
    Code m_code;
};

} // namespace platform
