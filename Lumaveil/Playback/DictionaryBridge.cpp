#include "Lumaveil/Playback/DictionaryBridge.h"

#include <QDateTime>
#include <QSet>

#include <cmath>
#include <cstring>

namespace lumaveil::SuiteValues {

namespace {
// Subtypes of the tagged byte strings.
constexpr std::uint64_t dataSubtype = 1;
constexpr std::uint64_t dateSubtype = 2;
} // namespace

tovrani::JSON toJSON(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt: return std::int64_t(value.toLongLong());
    case QMetaType::ULongLong: return std::uint64_t(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: return value.toDouble();
    case QMetaType::QString: return value.toString().toStdString();
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        tovrani::JSON array = tovrani::JSON::array();
        for (const QVariant& item : value.toList())
            array.push_back(toJSON(item));
        return array;
    }
    case QMetaType::QVariantMap: {
        tovrani::JSON object = tovrani::JSON::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            object.emplace(it.key().toStdString(), toJSON(it.value()));
        return object;
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return tovrani::JSON::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), dataSubtype);
    }
    case QMetaType::QDateTime: {
        const qint64 ms = value.toDateTime().toMSecsSinceEpoch();
        std::vector<std::uint8_t> bytes(sizeof ms);
        std::memcpy(bytes.data(), &ms, sizeof ms);
        return tovrani::JSON::binary(std::move(bytes), dateSubtype);
    }
    default: throw tovrani::EncodingError({}, QStringLiteral("The stored value has no JSON form."));
    }
}

QVariant fromJSON(const tovrani::JSON& json)
{
    switch (json.type()) {
    case tovrani::JSON::value_t::boolean: return json.get<bool>();
    case tovrani::JSON::value_t::number_integer: return qlonglong(json.get<std::int64_t>());
    case tovrani::JSON::value_t::number_unsigned: return qulonglong(json.get<std::uint64_t>());
    // A property list holds any double, a NaN and the infinities too.
    case tovrani::JSON::value_t::number_float: return json.get<double>();
    case tovrani::JSON::value_t::string: return QString::fromStdString(json.get_ref<const std::string&>());
    case tovrani::JSON::value_t::array: {
        QVariantList list;
        list.reserve(qsizetype(json.size()));
        for (const auto& item : json)
            list.append(fromJSON(item));
        return list;
    }
    case tovrani::JSON::value_t::object: {
        QVariantMap map;
        for (const auto& [key, member] : json.items())
            map.insert(QString::fromStdString(key), fromJSON(member));
        return map;
    }
    case tovrani::JSON::value_t::binary: {
        const auto& bytes = json.get_binary();
        if (bytes.has_subtype() && bytes.subtype() == dateSubtype && bytes.size() == sizeof(qint64)) {
            qint64 ms = 0;
            std::memcpy(&ms, bytes.data(), sizeof ms);
            return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        }
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }
    default: throw tovrani::EncodingError({}, QStringLiteral("Invalid value in JSON write."));
    }
}

QVariant keepingUnread(const QVariant& written, const QVariant& previous, const QVariant& understood)
{
    if (written.typeId() != QMetaType::QVariantMap || previous.typeId() != QMetaType::QVariantMap || understood.typeId() != QMetaType::QVariantMap)
        return written;
    QVariantMap result = written.toMap();
    const QVariantMap before = previous.toMap();
    const QVariantMap read = understood.toMap();
    QSet<QString> readKeys;
    for (auto it = read.keyBegin(); it != read.keyEnd(); ++it)
        readKeys.insert(it->toUpper());
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (read.contains(it.key())) {
            if (result.contains(it.key()))
                result.insert(it.key(), keepingUnread(result.value(it.key()), it.value(), read.value(it.key())));
        } else if (!readKeys.contains(it.key().toUpper()) && !result.contains(it.key())) {
            result.insert(it.key(), it.value());
        }
    }
    return result;
}

bool hasEntriesBeyond(const QVariant& previous, const QVariant& written)
{
    if (previous.typeId() != QMetaType::QVariantMap || written.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap before = previous.toMap();
    const QVariantMap after = written.toMap();
    for (auto it = before.begin(); it != before.end(); ++it) {
        const auto found = after.constFind(it.key());
        if (found == after.constEnd() || hasEntriesBeyond(it.value(), *found))
            return true;
    }
    return false;
}

} // namespace lumaveil::SuiteValues
