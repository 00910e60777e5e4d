#pragma once
// A property-list value as XML property-list text (format version 1.0), laid out as libplist's
// plist_to_xml lays it out: tab indentation, base64 data in lines that narrow with depth, dictionaries
// in key order. Written directly from the value, without building libplist nodes.
#include <QByteArray>
#include <QVariant>

namespace lumaveil {

QByteArray xmlPropertyList(const QVariant& value);

} // namespace lumaveil
