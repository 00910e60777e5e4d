#pragma once

// Our own binary form of records and their fields: versioned, with every length checked against the
// bytes that remain, so damaged or hostile bytes give RecordCodingError and never a crash.
//
// Archive: "LVRC", version byte 1, type, record name, zone name, owner name, a byte of present system
// fields, those fields, then the fields block. Fields block: count (u32), then key and value per field.
// Value: tag byte (1 text, 2 int64, 3 double, 4 bytes, 5 date in ms since 1970 UTC, 6 reference,
// 7 asset path, 8 list of non-list values) and its payload. Texts are UTF-8 with a u32 length; numbers are
// big-endian.

#include "Platform/Cloud/CloudRecord.h"

#include "TovraniFoundation/Error.h"

#include <QByteArray>

#include <map>

namespace platform {

class RecordCodingError : public tovrani::Error {
public:
    using Error::Error;
    QString typeName() const override { return QStringLiteral("RecordCodingError"); }
};

namespace RecordCoding {

inline constexpr qsizetype maxArchiveBytes = 64 * 1024 * 1024;
inline constexpr quint32 maxFieldCount = 4096;
inline constexpr quint32 maxListCount = 1'000'000;

QByteArray encodeFields(const std::map<QString, FieldValue>& fields);
std::map<QString, FieldValue> decodeFields(const QByteArray& bytes);

QByteArray archive(const Record& record);
RecordPtr unarchive(const QByteArray& bytes);

} // namespace RecordCoding

} // namespace platform
