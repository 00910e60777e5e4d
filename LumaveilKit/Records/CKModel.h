/*
 * Turns the loosely typed values of a cloud record into typed reads and writes. A field descriptor
 * pairs a key with a type, and the RecordValueConversion for that type checks on reading and wraps
 * on writing. CKModel keeps the record pointer and no cache of field values, so read, write and
 * modify go through value and setValue to the record each time. A derived class lists its fields
 * once in a macro list, from which descriptors, getters, setters and the list of names are
 * generated. The wrapped record must not be null, because the accessors dereference it without
 * testing it.
 */
#pragma once

// The base of every record model: a model wraps one cloud record and presents its fields as typed
// properties. The record is the only holder of the values; a missing or mistyped value reads as the
// field's default (or as absent) and nothing fails.

#include "Platform/Cloud/CloudRecord.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace lumaveil {

using platform::CloudAsset;
using platform::FieldValue;
using platform::RecordID;
using platform::RecordPtr;
using platform::Reference;
using ReferenceList = std::vector<Reference>;

// How a field's type is read from and written to a record value.
template <typename T>
struct RecordValueConversion;

// Texts convert only from texts: a stored number is not formatted into a string but reads as
// absent.
template <>
struct RecordValueConversion<QString> {
    static std::optional<QString> read(const FieldValue& v)
    {
        // get returns a pointer that is null when the value holds another type, so the test is
        // also the type check. The other conversions rely on the same pattern.
        if (auto* s = v.get<QString>())
            return *s;
        return std::nullopt;
    }
    static FieldValue write(const QString& v) { return FieldValue(v); }
};

// Integers also accept a stored double, provided nothing is lost: 3.0 reads as 3, while 3.5, NaN
// and infinity read as absent.
template <>
struct RecordValueConversion<std::int64_t> {
    static std::optional<std::int64_t> read(const FieldValue& v)
    {
        if (auto* i = v.get<std::int64_t>())
            return *i;
        // The upper bound in the test below is exclusive because the largest 64-bit integer, 2^63
        // - 1, has no exact double; the nearest one is 2^63, which no longer fits. The lower
        // bound, -2^63, is exact and therefore allowed. The range has to be tested before the
        // cast, since casting an out-of-range double is undefined.
        if (auto* d = v.get<double>()) {
            // Only a number the integer type represents exactly.
            if (std::isfinite(*d) && std::trunc(*d) == *d && *d >= -9223372036854775808.0 && *d < 9223372036854775808.0)
                return std::int64_t(*d);
        }
        return std::nullopt;
    }
    static FieldValue write(std::int64_t v) { return FieldValue(v); }
};

// The mirror of the integer conversion: a stored integer is accepted only if it survives the trip
// to double and back.
template <>
struct RecordValueConversion<double> {
    static std::optional<double> read(const FieldValue& v)
    {
        if (auto* d = v.get<double>())
            return *d;
        if (auto* i = v.get<std::int64_t>()) {
            // Above 2^53 a double cannot hold every integer. 9007199254740993 becomes
            // 9007199254740992.0, the cast back differs from the stored value, and the field reads
            // as absent instead of slightly wrong.
            const double d = double(*i);
            // The range test comes first because the largest integers round up to 2^63, and
            // casting that back would be undefined. The comparison with the original then detects
            // any rounding.
            if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && std::int64_t(d) == *i)
                return d;
        }
        return std::nullopt;
    }
    static FieldValue write(double v) { return FieldValue(v); }
};

template <>
struct RecordValueConversion<bool> {
    // A truth value is stored as 0 or 1; any other number does not convert.
    static std::optional<bool> read(const FieldValue& v)
    {
        // Going through the integer conversion means that a stored double 1.0 also reads as true,
        // while 2 or 0.5 reads as absent and leaves the caller with the field's default.
        if (auto i = RecordValueConversion<std::int64_t>::read(v); i && (*i == 0 || *i == 1))
            return *i == 1;
        return std::nullopt;
    }
    // Written as an integer, which is the form that read looks for; there is no separate boolean
    // form in the record.
    static FieldValue write(bool v) { return FieldValue(std::int64_t(v ? 1 : 0)); }
};

template <>
struct RecordValueConversion<QByteArray> {
    static std::optional<QByteArray> read(const FieldValue& v)
    {
        if (auto* b = v.get<QByteArray>())
            return *b;
        return std::nullopt;
    }
    static FieldValue write(const QByteArray& v) { return FieldValue(v); }
};

template <>
struct RecordValueConversion<Reference> {
    static std::optional<Reference> read(const FieldValue& v)
    {
        if (auto* r = v.get<Reference>())
            return *r;
        return std::nullopt;
    }
    static FieldValue write(const Reference& v) { return FieldValue(v); }
};

template <>
struct RecordValueConversion<CloudAsset> {
    static std::optional<CloudAsset> read(const FieldValue& v)
    {
        if (auto* a = v.get<CloudAsset>())
            return *a;
        return std::nullopt;
    }
    static FieldValue write(const CloudAsset& v) { return FieldValue(v); }
};

// Conversion is all or nothing: a list holding "a", 1 and "b" reads as absent, not as the two
// texts.
template <>
struct RecordValueConversion<QStringList> {
    // A list converts only when every element is a text.
    static std::optional<QStringList> read(const FieldValue& v)
    {
        auto* list = v.get<platform::FieldList>();
        if (!list)
            return std::nullopt;
        // A stored empty list ends up as an empty QStringList, which counts as present; only a
        // missing or unconvertible value leads to the field's default.
        QStringList out;
        for (const auto& element : *list) {
            auto* s = element.get<QString>();
            if (!s)
                return std::nullopt;
            out.append(*s);
        }
        return out;
    }
    static FieldValue write(const QStringList& v) { return FieldValue(v); }
};

// Follows the same all-or-nothing rule as the text list, with references as elements. Order and
// duplicates are kept as stored.
template <>
struct RecordValueConversion<std::vector<Reference>> {
    static std::optional<std::vector<Reference>> read(const FieldValue& v)
    {
        auto* list = v.get<platform::FieldList>();
        if (!list)
            return std::nullopt;
        std::vector<Reference> out;
        for (const auto& element : *list) {
            auto* r = element.get<Reference>();
            if (!r)
                return std::nullopt;
            // Elements are copied out, so the result does not depend on the record's value staying
            // in place.
            out.push_back(*r);
        }
        return out;
    }
    static FieldValue write(const std::vector<Reference>& v) { return FieldValue(v); }
};

// Accepts a type only if its conversion has both directions with exactly these result types. The
// primary template is declared but not defined, so a type without a specialization, such as int,
// fails here at compile time; integer fields therefore use std::int64_t. To support a new field
// type, add a specialization above.
template <typename T>
concept RecordStorable = requires(const FieldValue& v, const T& t)
{
    {
        RecordValueConversion<T>::read(v)
        } -> std::same_as<std::optional<T>>;
    {
        RecordValueConversion<T>::write(t)
        } -> std::same_as<FieldValue>;
};

// A field that always reads as a value: its key and its default.
template <RecordStorable T>
struct RecordValue {
    // The name under which the value is stored in the record. Changing it makes values stored
    // under the old name unreachable through this field.
    QString key;
    // Handed out when the key is missing or its value does not convert. Reading never stores it in
    // the record.
    T defaultValue;
};

// A field that may be absent.
template <RecordStorable T>
struct OptionalRecordValue {
    // With no default, a missing value and an unconvertible one both read as nullopt.
    QString key;
};

class CKModel {
public:
    // Wraps the record; reads and checks nothing.
    explicit CKModel(RecordPtr record) : m_record(std::move(record)) {}
    // Virtual because derived models add virtual overrides and may be destroyed through a CKModel
    // pointer.
    virtual ~CKModel() = default;
    // Copying a model copies its RecordPtr member and nothing else, since that is the only state.
    CKModel(const CKModel&) = default;
    CKModel& operator=(const CKModel&) = default;

    // Refers to the member itself, so a reference kept by the caller shows the new pointer after
    // setRecord.
    const RecordPtr& record() const { return m_record; }
    // From now on every field reads and writes the new record.
    void setRecord(RecordPtr record) { m_record = std::move(record); }

    // Virtual, so a derived model can report a different date; the base passes on what the record
    // has, which may be nothing.
    virtual std::optional<QDateTime> modificationDate() const { return m_record->modificationDate(); }
    virtual std::optional<QDateTime> creationDate() const { return m_record->creationDate(); }
    // The identifier belongs to the record, not to the model. Copy it if it must outlast the
    // record or a call to setRecord.
    const RecordID& recordID() const { return m_record->recordID(); }
    const RecordID& id() const { return m_record->recordID(); }
    // Built from the record identifier alone; no field value goes into it, although operator==
    // compares whole records. Two models with the same identifier but different contents therefore
    // hash alike and still compare unequal.
    virtual size_t hashValue() const { return platform::qHash(m_record->recordID()); }

    // The names of the model's fields in declaration order.
    virtual QStringList propertyKeys() const { return {}; }

    template <RecordStorable T>
    T value(const QString& key, T defaultValue) const
    {
        // The explicit template argument selects the overload without a default. A value that is
        // present but equal to the default is returned by this branch too, so callers who must
        // tell the two apart need the optional overload.
        if (auto v = value<T>(key))
            return *v;
        return defaultValue;
    }
    template <RecordStorable T>
    std::optional<T> value(const QString& key) const
    {
        // A null pointer means that the key is absent. A stored value still has to pass the
        // conversion, so nullopt can also mean a value of the wrong type.
        if (auto* stored = m_record->value(key))
            return RecordValueConversion<T>::read(*stored);
        return std::nullopt;
    }
    // An absent value removes the key.
    template <RecordStorable T>
    void setValue(const std::optional<T>& value, const QString& key)
    {
        // The conversion is done here, so the record receives either a finished FieldValue or
        // nullopt. Setters generated by the macros also end up in this call.
        m_record->setValue(key, value ? std::optional<FieldValue>(RecordValueConversion<T>::write(*value)) : std::nullopt);
    }

    template <RecordStorable T>
    T read(const RecordValue<T>& field) const
    {
        // The stored value wins over the default only when it converts to T.
        return value<T>(field.key, field.defaultValue);
    }
    template <RecordStorable T>
    std::optional<T> read(const OptionalRecordValue<T>& field) const
    {
        return value<T>(field.key);
    }
    template <RecordStorable T>
    void write(const RecordValue<T>& field, T newValue)
    {
        // Wrapping the value in an optional makes it always present, so this overload never
        // removes the key. Writing a value equal to the default stores it explicitly.
        setValue<T>(std::optional<T>(std::move(newValue)), field.key);
    }
    template <RecordStorable T>
    void write(const OptionalRecordValue<T>& field, std::optional<T> newValue)
    {
        // Passing nullopt removes the key, so a field can be cleared through its generated setter.
        setValue<T>(newValue, field.key);
    }
    // In-place change: read (default included), change, write back.
    template <RecordStorable T>
    void modify(const RecordValue<T>& field, const std::function<void(T&)>& change)
    {
        // Works on a copy: if change throws, write is not reached and the record stays as it was.
        // A stored value of the wrong type is replaced, because the change then starts from the
        // default. A bare lambda does not let the compiler deduce T through std::function, so
        // callers name it, as in modify<QString>(field, lambda).
        T current = read(field);
        change(current);
        write(field, std::move(current));
    }
    template <RecordStorable T>
    void modify(const OptionalRecordValue<T>& field, const std::function<void(std::optional<T>&)>& change)
    {
        // Here the change sees nullopt for an absent field and may leave nullopt behind, which
        // removes the key on writing.
        std::optional<T> current = read(field);
        change(current);
        write(field, std::move(current));
    }

    // Equal when their records are equal; identifiers are not compared on their own.
    bool operator==(const CKModel& other) const { return m_record == other.m_record || *m_record == *other.m_record; }

private:
    // The one piece of state in a model. Keep it non-null: the dates, the identifier, the hash and
    // the field accessors dereference it directly.
    RecordPtr m_record;
};

// Lets Qt's hashed containers take models as keys. hashValue is virtual, so a derived class that
// overrides it is respected here.
inline size_t qHash(const CKModel& model, size_t seed = 0)
{
    // The container's seed is mixed in here, which keeps hashValue itself independent of any
    // container.
    return qHashMulti(seed, model.hashValue());
}

// A record class: a CKModel with a static `recordType`.
template <typename T>
concept CKTyped = std::derived_from<T, CKModel> && std::constructible_from<T, RecordPtr> && requires
{
    {
        T::recordType
        } -> std::convertible_to<QString>;
};

// A new record of the class's type with a new upper-case UUID name (or the given name) in the default zone.
template <CKTyped T>
T makeModel(std::optional<QString> recordName = std::nullopt)
{
    // value_or evaluates its argument even if a name was given; the generated name is then
    // discarded. Only an absent name triggers the replacement, so an empty string passed by the
    // caller is used as it is.
    return T(platform::makeRecord(T::recordType, RecordID(recordName.value_or(platform::Record::newRecordName()))));
}

} // namespace lumaveil

// Field declarations of a record class: LIST(F, O) names each field with F(Type, name, setter, key, default)
// or O(Type, name, setter, key) for an optional one.
#define LUMAVEIL_CK_FIELD(Type, name, setter, key, def)                                                                                              \
    static const ::lumaveil::RecordValue<Type>& name##Field()                                                                                        \
    {                                                                                                                                                \
        static const ::lumaveil::RecordValue<Type> field{QStringLiteral(key), def};                                                                  \
        return field;                                                                                                                                \
    }                                                                                                                                                \
    Type name() const                                                                                                                                \
    {                                                                                                                                                \
        return read(name##Field());                                                                                                                  \
    }                                                                                                                                                \
    void setter(Type value)                                                                                                                          \
    {                                                                                                                                                \
        write(name##Field(), std::move(value));                                                                                                      \
    }

// Each descriptor is a function-local static, built on first use and shared by every instance of
// the class. The getter and the setter refer to that same descriptor, so their key cannot drift
// apart.
#define LUMAVEIL_CK_OPTIONAL_FIELD(Type, name, setter, key)                                                                                          \
    static const ::lumaveil::OptionalRecordValue<Type>& name##Field()                                                                                \
    {                                                                                                                                                \
        static const ::lumaveil::OptionalRecordValue<Type> field{QStringLiteral(key)};                                                               \
        return field;                                                                                                                                \
    }                                                                                                                                                \
    std::optional<Type> name() const                                                                                                                 \
    {                                                                                                                                                \
        return read(name##Field());                                                                                                                  \
    }                                                                                                                                                \
    void setter(std::optional<Type> value)                                                                                                           \
    {                                                                                                                                                \
        write(name##Field(), std::move(value));                                                                                                      \
    }

// Yields the accessor name as text, not the storage key. The variadic tail swallows the setter,
// key and default, which lets one macro serve both field kinds. The trailing comma is allowed in
// the braced list where it is used.
#define LUMAVEIL_CK_FIELD_NAME(Type, name, ...) QStringLiteral(#name),

// Expands the list twice: first into accessors, then into the names returned by propertyKeys.
// Adding a field to the list therefore updates both, in the same order. Use it once in a class, in
// its public part.
#define LUMAVEIL_CK_FIELDS(LIST)                                                                                                                     \
    LIST(LUMAVEIL_CK_FIELD, LUMAVEIL_CK_OPTIONAL_FIELD)                                                                                              \
    QStringList propertyKeys() const override                                                                                                        \
    {                                                                                                                                                \
        return {LIST(LUMAVEIL_CK_FIELD_NAME, LUMAVEIL_CK_FIELD_NAME)};                                                                               \
    }
