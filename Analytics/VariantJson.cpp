/*
 * Turns a QVariant into JSON by its stored type, calling itself for the items of lists and maps,
 * so nesting is kept.
 */
#include "Analytics/VariantJson.h"

#include <QDateTime>

#include <cmath>

namespace tovrani {

using Json = nlohmann::ordered_json;

Json jsonFromVariant(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr: return nullptr;
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short: return value.toLongLong();
    // Unsigned values take their own path: 18446744073709551615 does not fit a signed 64-bit
    // number.
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort: return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // JSON has no way to write NaN or infinity.
        return std::isfinite(number) ? Json(number) : Json(nullptr);
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        Json array = Json::array();
        for (const QVariant& item : value.toList())
            array.push_back(jsonFromVariant(item));
        return array;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        Json object = Json::object();
        // A QVariantMap is sorted by key, so a hash also comes out in a fixed order, which
        // ordered_json keeps.
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object[it.key().toStdString()] = jsonFromVariant(it.value());
        return object;
    }
    case QMetaType::QDateTime: return value.toDateTime().toUTC().toString(Qt::ISODateWithMs).toStdString();
    default:
        // A QUrl, for one, ends up here as its text.
        if (value.canConvert<QString>())
            return value.toString().toStdString();
        return nullptr;
    }
}

} // namespace tovrani
