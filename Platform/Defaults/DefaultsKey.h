#pragma once

#include "Platform/Defaults/UserDefaults.h"

#include <nlohmann/json.hpp>

#include <QStringList>
#include <QVariant>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace platform {

// A bridge turns a value into its stored form and back:
//   static std::optional<QVariant> serialize(const T&);   // none: nothing can be stored
//   static std::optional<T> deserialize(const QVariant&); // none: the stored form is unusable
template <typename T>
struct DefaultsBridge;

template <>
struct DefaultsBridge<bool> {
    static std::optional<QVariant> serialize(bool value) { return QVariant(value); }
    static std::optional<bool> deserialize(const QVariant& stored)
    {
        switch (stored.typeId()) {
        case QMetaType::Bool: return stored.toBool();
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::Double: return stored.toDouble() != 0;
        default: return std::nullopt;
        }
    }
};

template <>
struct DefaultsBridge<qint64> {
    static std::optional<QVariant> serialize(qint64 value) { return QVariant(qlonglong(value)); }
    static std::optional<qint64> deserialize(const QVariant& stored)
    {
        if (stored.typeId() == QMetaType::LongLong || stored.typeId() == QMetaType::Int)
            return stored.toLongLong();
        return std::nullopt;
    }
};

template <>
struct DefaultsBridge<double> {
    static std::optional<QVariant> serialize(double value) { return QVariant(value); }
    static std::optional<double> deserialize(const QVariant& stored)
    {
        if (stored.typeId() == QMetaType::Double || stored.typeId() == QMetaType::LongLong || stored.typeId() == QMetaType::Int)
            return stored.toDouble();
        return std::nullopt;
    }
};

template <>
struct DefaultsBridge<QString> {
    static std::optional<QVariant> serialize(const QString& value) { return QVariant(value); }
    static std::optional<QString> deserialize(const QVariant& stored)
    {
        if (stored.typeId() == QMetaType::QString)
            return stored.toString();
        return std::nullopt;
    }
};

template <>
struct DefaultsBridge<QStringList> {
    static std::optional<QVariant> serialize(const QStringList& value) { return QVariant(QVariantList(value.begin(), value.end())); }
    static std::optional<QStringList> deserialize(const QVariant& stored)
    {
        if (stored.typeId() != QMetaType::QVariantList)
            return std::nullopt;
        QStringList result;
        for (const QVariant& item : stored.toList()) {
            if (item.typeId() != QMetaType::QString)
                return std::nullopt;
            result.append(item.toString());
        }
        return result;
    }
};

// A dictionary of numbers; an entry that is not a number makes the whole stored value unusable.
template <>
struct DefaultsBridge<std::map<QString, double>> {
    static std::optional<QVariant> serialize(const std::map<QString, double>& value)
    {
        QVariantMap map;
        for (const auto& [key, number] : value)
            map.insert(key, number);
        return QVariant(map);
    }
    static std::optional<std::map<QString, double>> deserialize(const QVariant& stored)
    {
        if (stored.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        std::map<QString, double> result;
        const QVariantMap map = stored.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            const auto number = DefaultsBridge<double>::deserialize(it.value());
            if (!number)
                return std::nullopt;
            result.emplace(it.key(), *number);
        }
        return result;
    }
};

namespace detail {
// An optional value over the bridge of its wrapped type: none is stored as no entry.
template <typename T, typename Inner>
struct OptionalBridge {
    static std::optional<QVariant> serialize(const std::optional<T>& value)
    {
        if (!value)
            return std::nullopt;
        return Inner::serialize(*value);
    }
    static std::optional<std::optional<T>> deserialize(const QVariant& stored)
    {
        auto value = Inner::deserialize(stored);
        if (!value)
            return std::nullopt;
        return std::optional<T>(std::move(*value));
    }
};
} // namespace detail

template <typename T>
struct DefaultsBridge<std::optional<T>> : detail::OptionalBridge<T, DefaultsBridge<T>> {
};

// Stores a JSON-codable value (nlohmann to_json/from_json) as its JSON text with sorted keys.
template <typename T>
struct JsonTextBridge {
    static std::optional<QVariant> serialize(const T& value)
    {
        try {
            const nlohmann::json json = value; // std::map objects: keys come out sorted
            return QVariant(QString::fromStdString(json.dump()));
        } catch (const nlohmann::json::exception&) {
            return std::nullopt;
        }
    }
    static std::optional<T> deserialize(const QVariant& stored)
    {
        if (stored.typeId() != QMetaType::QString)
            return std::nullopt;
        try {
            return nlohmann::json::parse(stored.toString().toStdString()).get<T>();
        } catch (const nlohmann::json::exception&) {
            return std::nullopt;
        }
    }
};

template <typename T>
struct JsonTextBridge<std::optional<T>> : detail::OptionalBridge<T, JsonTextBridge<T>> {
};

template <typename T>
struct KeyChange {
    T oldValue;
    T newValue;
    bool operator==(const KeyChange&) const = default;
};

namespace detail {
template <typename T>
struct IsOptional : std::false_type {
};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {
};

// Logs that a value of the key has no stored form, so the stored value was kept.
void warnUnstorable(const UserDefaults& suite, const QString& key);
} // namespace detail

// A typed key of a suite: a name, a default and a bridge. Making a key registers its default's stored
// form in the suite's registration domain (an optional key whose default is none registers nothing).
template <typename T, typename Bridge = DefaultsBridge<T>>
class DefaultsKey {
public:
    using Value = T;

    DefaultsKey(QString name, T defaultValue, UserDefaults& suite) : m_name(std::move(name)), m_default(std::move(defaultValue)), m_suite(&suite)
    {
        if constexpr (detail::IsOptional<T>::value) {
            if (!m_default)
                return;
        }
        if (auto stored = Bridge::serialize(m_default))
            m_suite->registerDefaults({{m_name, *stored}});
    }

    const QString& name() const { return m_name; }
    const T& defaultValue() const { return m_default; }
    UserDefaults& suite() const { return *m_suite; }

    // The stored (or registered) value through the bridge; the default when there is none or it is unusable.
    T value() const { return decode(m_suite->value(m_name)); }

    // Stores the value's stored form. An absent optional removes the entry; a value the bridge cannot
    // store leaves the stored value as it is, with a warning, rather than losing it.
    void set(const T& value) const
    {
        if (isAbsent(value)) {
            m_suite->removeValue(m_name);
            return;
        }
        if constexpr (keepsUnread) {
            // Over the value stored now, read afresh under the suite's lock. It owns what it uses, so that
            // it can be run again on the file's content when the file could not be read yet.
            m_suite->update(
                m_name,
                [suite = m_suite, name = m_name, value](QVariant& stored) {
                    const auto serialized = Bridge::serialize(value, stored);
                    if (!serialized) {
                        detail::warnUnstorable(*suite, name);
                        return false;
                    }
                    stored = *serialized;
                    return true;
                },
                UserDefaults::Replay::setting);
            return;
        }
        if (const auto stored = Bridge::serialize(value))
            m_suite->setValue(m_name, *stored);
        else
            detail::warnUnstorable(*m_suite, m_name);
    }
    void reset() const { m_suite->removeValue(m_name); }

    // Atomic read-modify-write (see UserDefaults::update): `modify` gets the value read afresh under the
    // suite's lock and returns whether to store it. Returns the value in effect afterwards.
    T update(const std::function<bool(T& value)>& modify) const
    {
        std::optional<T> current;
        m_suite->update(m_name, [this, &modify, &current](QVariant& stored) {
            current = decode(stored);
            if (!modify(*current))
                return false;
            if (isAbsent(*current)) {
                stored = QVariant();
                current = m_default;
                return true;
            }
            const auto serialized = serializeOver(*current, stored);
            if (!serialized) {
                detail::warnUnstorable(*m_suite, m_name);
                current = decode(stored);
                return false;
            }
            stored = *serialized;
            return true;
        });
        return current ? std::move(*current) : value();
    }

    // Each change of the key's value, old and new, on the main thread. With `initialValue` the current
    // value is delivered once at subscription, with the default as its old value.
    tovrani::Publisher<KeyChange<T>> changes(bool initialValue = false) const
    {
        const QString name = m_name;
        const T fallback = m_default;
        UserDefaults* suite = m_suite;
        auto upstream = m_suite->changes();
        return tovrani::Publisher<KeyChange<T>>([=](auto onValue, auto onCompletion) {
            auto subscription = upstream.sink(
                [=](const UserDefaults::Change& change) {
                    if (change.key == name)
                        onValue(KeyChange<T>{decodeWith(change.oldValue, fallback), decodeWith(change.newValue, fallback)});
                },
                onCompletion);
            if (initialValue)
                onValue(KeyChange<T>{fallback, decodeWith(suite->value(name), fallback)});
            return subscription;
        });
    }

private:
    // The bridge keeps what the stored value holds and the record does not read.
    static constexpr bool keepsUnread = requires(const T& value, const QVariant& previous) { Bridge::serialize(value, previous); };
    static std::optional<QVariant> serializeOver(const T& value, const QVariant& previous)
    {
        if constexpr (keepsUnread)
            return Bridge::serialize(value, previous);
        else
            return Bridge::serialize(value);
    }
    static bool isAbsent(const T& value)
    {
        if constexpr (detail::IsOptional<T>::value)
            return !value.has_value();
        else
            return false;
    }
    T decode(const QVariant& stored) const { return decodeWith(stored, m_default); }
    static T decodeWith(const QVariant& stored, const T& fallback)
    {
        if (!stored.isValid())
            return fallback;
        auto value = Bridge::deserialize(stored);
        return value ? std::move(*value) : fallback;
    }

    QString m_name;
    T m_default;
    UserDefaults* m_suite;
};

} // namespace platform
