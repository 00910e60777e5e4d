#pragma once

#include "Platform/IPC/IpcValue.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// Messages on the socket: a 32-bit big-endian length, then that many bytes of a binary property list
// whose root is a dictionary.
//   request: {"route": text, "messageType": text, "replyType": text, "message": value (absent for none)}
//   reply:   {"reply": value} or {"error": text, "errorKind": text}
namespace IpcFrame {

inline constexpr qsizetype maxPayloadBytes = 1 << 20;

QByteArray encode(const PlistValue& dictionary);

// Accumulates bytes and hands out complete payloads.
class Reader {
public:
    void append(const QByteArray& bytes) { m_buffer += bytes; }
    // The next complete payload decoded, if one is there. Throws IpcError(decodingFailed) for an
    // oversized frame or a payload that is not a dictionary.
    std::optional<PlistValue> next();

private:
    QByteArray m_buffer;
};

// Dictionary helpers for the frame fields.
QString stringField(plist_t dictionary, const char* key);
void setString(plist_t dictionary, const char* key, const QString& value);

} // namespace IpcFrame

} // namespace platform
