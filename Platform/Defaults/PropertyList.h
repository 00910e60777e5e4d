#pragma once

#include "TovraniFoundation/Error.h"

#include <QByteArray>
#include <QVariant>

namespace platform {

// A property list could not be read or written; the text says why.
class PropertyListError : public tovrani::Error {
public:
    using Error::Error;
    QString typeName() const override { return QStringLiteral("PropertyListError"); }
};

// Property lists as Qt values: dictionaries are QVariantMap, arrays QVariantList, strings QString,
// integers qlonglong, reals double, booleans bool, data QByteArray and dates QDateTime (UTC).
namespace PropertyList {

// The most values a list may expand to, a shared reference of the binary form counted each time it is
// reached (each dictionary key too): a few hundred bytes of references to references would otherwise
// become billions of values in whoever walks the tree. Far above what the settings suite holds.
inline constexpr qint64 maxValues = qint64(1) << 21;

// Parses a binary or XML property list. A list nested more than 512 levels deep or expanding to more
// than maxValues values is refused.
QVariant parse(const QByteArray& data);
// How many values `value` holds, each dictionary key and each copy of a shared value counted, as parse()
// counts them; counting stops once it passes `stopAbove`.
qint64 valueCount(const QVariant& value, qint64 stopAbove = maxValues);
// Writes `value` as a binary property list; a value of another type, anywhere inside, is an error.
QByteArray toBinary(const QVariant& value);

} // namespace PropertyList

} // namespace platform
