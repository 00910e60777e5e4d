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

// Parses a binary or XML property list.
QVariant parse(const QByteArray& data);
// Writes `value` as a binary property list; a value of another type, anywhere inside, is an error.
QByteArray toBinary(const QVariant& value);

} // namespace PropertyList

} // namespace platform
