/*
 * Turns QVariant trees into tagged JSON and back, and merges a newly written tree with the one it
 * replaces. toJSON and fromJSON recurse through lists and dictionaries, and a single value without
 * a counterpart makes the whole conversion throw. hasEntriesBeyond is the cheaper test that
 * DictionaryBridge runs first, and keepingUnread then does the merge. Both pair list elements
 * through the same helper, so they agree on which elements correspond. Nothing is shared between
 * calls.
 */
#include "Lumaveil/Playback/DictionaryBridge.h"

#include <QDateTime>
#include <QHash>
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
    // The three integer types above all fit in a signed 64-bit number, so no value changes here.
    case QMetaType::UInt: return std::int64_t(value.toLongLong());
    // Kept unsigned, because a value above 2^63 - 1 would turn negative in the signed form.
    case QMetaType::ULongLong: return std::uint64_t(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: return value.toDouble();
    case QMetaType::QString: return value.toString().toStdString();
    case QMetaType::QVariantList:
    // A string list becomes a plain array of strings, so fromJSON gives it back as a QVariantList,
    // not as a QStringList.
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
        // Only the instant is kept, in milliseconds. The time zone is lost, and fromJSON returns
        // the same instant in UTC.
        const qint64 ms = value.toDateTime().toMSecsSinceEpoch();
        std::vector<std::uint8_t> bytes(sizeof ms);
        // The bytes are in the machine's own order, which fromJSON relies on when it copies them
        // back.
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
        // The size test guards the memcpy below, which reads exactly eight bytes. A date-tagged
        // string of another length comes back as plain data.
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

namespace {

// What identifies a list element across writes: a queue or playlist item's `lumaveilId`, else a record's
// `id` (a UUID, read in either case). Empty when it has neither.
QString elementId(const QVariant& element)
{
    if (element.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariantMap map = element.toMap();
    // The prefixes keep the two kinds of id apart: `lumaveilId` "A" gives "LA" and `id` "A" gives
    // "IA". They also keep an id that is an empty string from looking like no id. A `lumaveilId`
    // that is not a string falls through to `id`.
    if (const QVariant id = map.value(QStringLiteral("lumaveilId")); id.typeId() == QMetaType::QString)
        return QStringLiteral("L") + id.toString();
    if (const QVariant id = map.value(QStringLiteral("id")); id.typeId() == QMetaType::QString)
        return QStringLiteral("I") + id.toString().toUpper();
    return {};
}

// For each element of `to`, the index of the element of `from` it stands for, or -1: the n-th element of
// an id is the n-th of that id in `from`; in lists of one length, an element without an id takes the one
// at its place when that has none either (an item of another id is another item). Linear in the lengths.
QList<qsizetype> partners(const QVariantList& to, const QVariantList& from)
{
    QList<QString> fromIds(from.size());
    QHash<QString, QList<qsizetype>> byId;
    for (qsizetype i = 0; i < from.size(); ++i) {
        fromIds[i] = elementId(from[i]);
        if (!fromIds[i].isEmpty())
            byId[fromIds[i]].append(i);
    }
    const bool samePlaces = to.size() == from.size();
    QList<qsizetype> result(to.size(), -1);
    // Counts how often each id has been met in `to`. With `from` = [A, B, A] and `to` = [A, A, A],
    // byId holds A at 0 and 2, so the result is 0, 2, -1: the third A has no partner left.
    QHash<QString, qsizetype> used;
    for (qsizetype j = 0; j < to.size(); ++j) {
        const QString id = elementId(to[j]);
        if (id.isEmpty()) {
            // The length test must come first, since it is what keeps j within fromIds.
            if (samePlaces && fromIds[j].isEmpty())
                result[j] = j;
            continue;
        }
        const auto found = byId.constFind(id);
        if (found == byId.constEnd())
            continue;
        if (const qsizetype n = used[id]++; n < found->size())
            result[j] = found->at(n);
    }
    return result;
}

} // namespace

QVariant keepingUnread(const QVariant& written, const QVariant& previous, const QVariant& understood)
{
    if (written.typeId() == QMetaType::QVariantList && previous.typeId() == QMetaType::QVariantList
        && understood.typeId() == QMetaType::QVariantList) {
        // The result starts as the written list, so its order and length stand, and an element
        // dropped from it does not come back.
        QVariantList result = written.toList();
        const QVariantList before = previous.toList();
        const QVariantList read = understood.toList();
        const QList<qsizetype> writtenToBefore = partners(result, before);
        // Two steps lead from a written element to its understood form, through `before`. With
        // written [B], before [A, B] and read [A, B], B maps to 1 and then to 1. An element
        // missing a partner in either step stays as written.
        const QList<qsizetype> beforeToRead = partners(before, read);
        for (qsizetype j = 0; j < result.size(); ++j) {
            const qsizetype b = writtenToBefore[j];
            if (b >= 0 && beforeToRead[b] >= 0)
                result[j] = keepingUnread(result[j], before[b], read[beforeToRead[b]]);
        }
        return result;
    }
    // For plain values, or when the three differ in kind, the written value wins. This also ends
    // the recursion.
    if (written.typeId() != QMetaType::QVariantMap || previous.typeId() != QMetaType::QVariantMap || understood.typeId() != QMetaType::QVariantMap)
        return written;
    QVariantMap result = written.toMap();
    const QVariantMap before = previous.toMap();
    const QVariantMap read = understood.toMap();
    QSet<QString> readKeys;
    for (auto it = read.keyBegin(); it != read.keyEnd(); ++it)
        readKeys.insert(it->toUpper());
    for (auto it = before.begin(); it != before.end(); ++it) {
        // A key that was read but is absent from `written` was removed on purpose and stays
        // removed. With before {a: 1, b: 2, c: 3}, read {a: 1, b: 2} and written {a: 5}, the
        // result is {a: 5, c: 3}.
        if (read.contains(it.key())) {
            if (result.contains(it.key()))
                result.insert(it.key(), keepingUnread(result.value(it.key()), it.value(), read.value(it.key())));
        } else if (!readKeys.contains(it.key().toUpper()) && !result.contains(it.key())) {
            result.insert(it.key(), it.value());
        }
    }
    return result;
}

// Only missing keys count, not changed values: {a: 1, b: 2} against {a: 9} gives true, {a: 1}
// against {a: 9, b: 2} gives false. True may also mean that the caller cleared an entry, which
// keepingUnread sorts out.
bool hasEntriesBeyond(const QVariant& previous, const QVariant& written)
{
    if (previous.typeId() == QMetaType::QVariantList && written.typeId() == QMetaType::QVariantList) {
        const QVariantList before = previous.toList();
        const QVariantList after = written.toList();
        const QList<qsizetype> beforeToAfter = partners(before, after);
        for (qsizetype i = 0; i < before.size(); ++i) {
            // An element without a partner is skipped, so removing a list element does not by
            // itself give true.
            if (beforeToAfter[i] >= 0 && hasEntriesBeyond(before[i], after[beforeToAfter[i]]))
                return true;
        }
        return false;
    }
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
