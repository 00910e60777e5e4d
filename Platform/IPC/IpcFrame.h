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
// What a payload may build, shared references expanded: far more than any route needs, far less than
// would tire the reader or fill its memory.
inline constexpr PlistNestingLimits payloadLimits{64, 1 << 16, qint64(4) << 20};

QByteArray encode(const PlistValue& dictionary);
// The frame of a request (`message` none for a route without one).
QByteArray encodeRequest(const QString& route, const QString& messageType, const QString& replyType, PlistValue message);

// Accumulates bytes and hands out complete payloads.
class Reader {
public:
    void append(const QByteArray& bytes) { append(bytes.constData(), bytes.size()); }
    void append(const char* bytes, qsizetype size);
    // The next complete payload decoded, if one is there. Throws IpcError(decodingFailed) for a frame
    // of invalid size, a payload that is not a binary property list within payloadLimits, or one whose
    // root is not a dictionary.
    std::optional<PlistValue> next();
    // How many more bytes complete the frame being read (its length first); 0 once next() has a
    // payload or an error to hand out.
    qsizetype missingBytes() const;

private:
    QByteArray m_buffer;
};

// Dictionary helpers for the frame fields.
QString stringField(plist_t dictionary, const char* key);
void setString(plist_t dictionary, const char* key, const QString& value);

// A peer's text as a log line or an error message may quote it: at most `length` characters.
QString excerpt(const QString& text, qsizetype length = 80);

} // namespace IpcFrame

} // namespace platform
