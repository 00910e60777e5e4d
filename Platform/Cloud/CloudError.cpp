/*
 * Turns error codes into text and builds the two error types with a message to show. A CloudError
 * given no description takes its text from defaultDescription, which has sentences for the codes
 * it lists and falls back on codeName for the rest. A NetworkError picks from three fixed
 * sentences of its own. Both types keep the code beside the text, so callers can branch on the
 * code and leave the text for display. The two static functions use no object state, so they can
 * run while an error is still being constructed.
 */
#include "Platform/Cloud/CloudError.h"

namespace platform {

// Each case returns the enumerator's own spelling, so a renamed or added code needs its line
// changed here as well. As there is no default label, compilers that check enum switches can warn
// when a new enumerator has no case.
QString CloudError::codeName(Code code)
{
    switch (code) {
    case Code::internalError: return QStringLiteral("internalError");
    case Code::partialFailure: return QStringLiteral("partialFailure");
    case Code::networkUnavailable: return QStringLiteral("networkUnavailable");
    case Code::networkFailure: return QStringLiteral("networkFailure");
    case Code::badContainer: return QStringLiteral("badContainer");
    case Code::serviceUnavailable: return QStringLiteral("serviceUnavailable");
    case Code::requestRateLimited: return QStringLiteral("requestRateLimited");
    case Code::missingEntitlement: return QStringLiteral("missingEntitlement");
    case Code::notAuthenticated: return QStringLiteral("notAuthenticated");
    case Code::permissionFailure: return QStringLiteral("permissionFailure");
    case Code::unknownItem: return QStringLiteral("unknownItem");
    case Code::invalidArguments: return QStringLiteral("invalidArguments");
    case Code::resultsTruncated: return QStringLiteral("resultsTruncated");
    case Code::serverRecordChanged: return QStringLiteral("serverRecordChanged");
    case Code::serverRejectedRequest: return QStringLiteral("serverRejectedRequest");
    case Code::assetFileNotFound: return QStringLiteral("assetFileNotFound");
    case Code::assetFileModified: return QStringLiteral("assetFileModified");
    case Code::incompatibleVersion: return QStringLiteral("incompatibleVersion");
    case Code::constraintViolation: return QStringLiteral("constraintViolation");
    case Code::operationCancelled: return QStringLiteral("operationCancelled");
    case Code::changeTokenExpired: return QStringLiteral("changeTokenExpired");
    case Code::batchRequestFailed: return QStringLiteral("batchRequestFailed");
    case Code::zoneBusy: return QStringLiteral("zoneBusy");
    case Code::badDatabase: return QStringLiteral("badDatabase");
    case Code::quotaExceeded: return QStringLiteral("quotaExceeded");
    case Code::zoneNotFound: return QStringLiteral("zoneNotFound");
    case Code::limitExceeded: return QStringLiteral("limitExceeded");
    case Code::userDeletedZone: return QStringLiteral("userDeletedZone");
    case Code::tooManyParticipants: return QStringLiteral("tooManyParticipants");
    case Code::alreadyShared: return QStringLiteral("alreadyShared");
    case Code::referenceViolation: return QStringLiteral("referenceViolation");
    case Code::managedAccountRestricted: return QStringLiteral("managedAccountRestricted");
    case Code::participantMayNeedVerification: return QStringLiteral("participantMayNeedVerification");
    case Code::serverResponseLost: return QStringLiteral("serverResponseLost");
    case Code::assetNotAvailable: return QStringLiteral("assetNotAvailable");
    case Code::accountTemporarilyUnavailable: return QStringLiteral("accountTemporarilyUnavailable");
    }
    // Reached when the enum holds a number outside the list, which a cast from a raw number
    // allows: Code(99) gives "code 99".
    return QStringLiteral("code %1").arg(int(code));
}

QString CloudError::defaultDescription(Code code)
{
    switch (code) {
    case Code::internalError: return QStringLiteral("The cloud service had an internal error.");
    case Code::partialFailure: return QStringLiteral("Some items failed, but the operation succeeded overall.");
    case Code::networkUnavailable: return QStringLiteral("The network is unavailable.");
    case Code::networkFailure: return QStringLiteral("The network failed.");
    case Code::serviceUnavailable: return QStringLiteral("The cloud service is unavailable.");
    case Code::requestRateLimited: return QStringLiteral("Too many requests; try again later.");
    case Code::notAuthenticated: return QStringLiteral("No account is signed in.");
    case Code::permissionFailure: return QStringLiteral("You do not have permission to change this record.");
    case Code::unknownItem: return QStringLiteral("The record does not exist.");
    case Code::invalidArguments: return QStringLiteral("The request has invalid arguments.");
    case Code::serverRecordChanged: return QStringLiteral("The record was changed on the server.");
    case Code::assetFileNotFound: return QStringLiteral("An asset file was not found.");
    case Code::assetFileModified: return QStringLiteral("An asset file was modified while it was being saved.");
    case Code::operationCancelled: return QStringLiteral("The operation was cancelled.");
    case Code::batchRequestFailed: return QStringLiteral("The batch failed because another item in it failed.");
    case Code::zoneBusy: return QStringLiteral("The zone is busy; try again later.");
    case Code::badDatabase: return QStringLiteral("The operation cannot run on this database.");
    case Code::quotaExceeded: return QStringLiteral("The storage quota is exceeded.");
    case Code::serverResponseLost: return QStringLiteral("The server's response was lost.");
    case Code::accountTemporarilyUnavailable: return QStringLiteral("The account is temporarily unavailable.");
    // Listed codes without a sentence of their own land here together with numbers outside the
    // list: zoneNotFound gives "The cloud service failed (zoneNotFound)." and 99 gives "The cloud
    // service failed (code 99)." A new enumerator gets this text until a case is added above.
    default: return QStringLiteral("The cloud service failed (%1).").arg(codeName(code));
    }
}

// A null and an empty description count alike, so both get the default text. The base class is
// built before m_code, so the text has to come from the parameter; m_code is still uninitialised
// at that point.
CloudError::CloudError(Code code, QString description)
    : Error(description.isEmpty() ? defaultDescription(code) : std::move(description))
    , m_code(code)
{
}

// A description from the caller wins; otherwise the code picks the text. cannotConnectToHost and
// networkConnectionLost share the last sentence, so code() is what tells them apart. The isEmpty()
// test runs before the move, so the description is moved from only when it has text.
NetworkError::NetworkError(Code code, QString description)
    : Error(!description.isEmpty()                 ? std::move(description)
            : code == Code::timedOut               ? QStringLiteral("The request timed out.")
            : code == Code::notConnectedToInternet ? QStringLiteral("The Internet connection appears to be offline.")
                                                   : QStringLiteral("The network connection failed."))
    , m_code(code)
{
}

} // namespace platform
