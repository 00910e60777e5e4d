#pragma once

#include "TovraniFoundation/Error.h"

namespace platform {

// Every failure of the messaging layer: the call did not produce a reply of the route's type.
class IpcError : public tovrani::Error {
public:
    enum class Kind {
        connectionFailed, // no service listens, or the connection broke before the reply
        peerRejected,     // the other side failed the identity check
        timedOut,         // no reply before the call's deadline
        unknownRoute,     // the service does not serve the route
        decodingFailed,   // the message or reply could not be read
        remoteFailure,    // the service's handler failed
    };

    IpcError(Kind kind, QString message) : Error(std::move(message)), m_kind(kind) {}
    Kind kind() const { return m_kind; }
    QString typeName() const override { return QStringLiteral("IpcError"); }

private:
    Kind m_kind;
};

} // namespace platform
