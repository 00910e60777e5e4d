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
// The most bytes of text and data a list may expand to, counted the same way: one long text shared by
// thousands of references would otherwise cost gigabytes to whoever copies or converts the tree.
inline constexpr qint64 maxBytes = qint64(64) << 20;

// Parses a binary or XML property list. A list nested more than 512 levels deep or expanding to more
// than maxValues values or maxBytes bytes is refused.
QVariant parse(const QByteArray& data);

struct Expansion {
    qint64 values = 0;
    qint64 bytes = 0;
    bool exceedsBounds() const { return values > maxValues || bytes > maxBytes; }
};
// What `value` expands to as parse() counts it: each dictionary key and each copy of a shared value
// counted, texts as the binary form holds them. Counting stops once a bound is passed.
Expansion expansion(const QVariant& value);
// Writes `value` as a binary property list; a value of another type, anywhere inside, is an error.
QByteArray toBinary(const QVariant& value);

} // namespace PropertyList

} // namespace platform
