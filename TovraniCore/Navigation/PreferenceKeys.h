#pragma once

// Geometry that items report up the tree: records, the four keys' reductions, and the QML side — the
// `Preference` attached type on a reporting item and `PreferenceCollector`, which reduces the reports of
// everything below it in tree order (earlier siblings first, parents before their children), at most
// once per event-loop turn, and signals only when the reduced value changed.

#include "TovraniCore/Navigation/Route.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QUuid>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <vector>

namespace tovrani {

struct IdentifiableBoundsPreferenceData {
    QUuid id;
    QRectF bounds;
    bool operator==(const IdentifiableBoundsPreferenceData&) const = default;
};

// `id` is any hashable value, compared by type and value.
struct IdentifiableDimensionPreferenceData {
    Route id;
    double dimension = 0;
    bool operator==(const IdentifiableDimensionPreferenceData&) const = default;
};

struct IdentifiableSizePreferenceData {
    Route id;
    QSizeF size;
    bool operator==(const IdentifiableSizePreferenceData&) const = default;
};

struct IdentifiableBoundsPreferenceKey {
    using Value = std::vector<IdentifiableBoundsPreferenceData>;
    static const Value& defaultValue();
    // Appends every record of the next value; duplicates of an id stay.
    static void reduce(Value& value, const Value& next) { value.insert(value.end(), next.begin(), next.end()); }
};

struct DimensionPreferenceKey {
    using Value = double;
    static Value defaultValue; // settable, process-wide
    static void reduce(Value& value, const Value& next) { value = next; }
};

// One measure of geometry (a width, a height, an offset) from any number of readers: the largest wins.
struct GeometryPreferenceKey {
    using Value = double;
    static constexpr Value defaultValue = 0;
    static void reduce(Value& value, const Value& next) { value = std::max(value, next); }
};

struct SizePreferenceKey {
    using Value = QSizeF;
    static Value defaultValue; // settable, process-wide
    static void reduce(Value& value, const Value& next) { value = next; }
};

class PreferenceCollector;

// What one item reports. From QML: `Preference.bounds: [{ id: "<uuid>", bounds: Qt.rect(…) }]`,
// `Preference.dimension: 12`, `Preference.geometry: 40`, `Preference.size: Qt.size(…)`; unset keys
// report nothing.
class Preference : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(tovrani::Preference)
    QML_UNCREATABLE("Preference is an attached type")
    Q_PROPERTY(QVariantList bounds READ boundsValue WRITE setBoundsValue NOTIFY reportChanged)
    Q_PROPERTY(double dimension READ dimensionValue WRITE setDimension NOTIFY reportChanged)
    Q_PROPERTY(double geometry READ geometryValue WRITE setGeometry NOTIFY reportChanged)
    Q_PROPERTY(QSizeF size READ sizeValue WRITE setSize NOTIFY reportChanged)

public:
    explicit Preference(QObject* attachee);
    ~Preference() override;
    static Preference* qmlAttachedProperties(QObject* object);
    static Preference* of(QQuickItem* item);

    const std::optional<IdentifiableBoundsPreferenceKey::Value>& bounds() const { return m_bounds; }
    void setBounds(IdentifiableBoundsPreferenceKey::Value bounds);
    const std::optional<double>& dimension() const { return m_dimension; }
    void setDimension(double dimension);
    const std::optional<double>& geometry() const { return m_geometry; }
    void setGeometry(double geometry);
    const std::optional<QSizeF>& size() const { return m_size; }
    void setSize(QSizeF size);
    // Reports nothing under any key.
    void clear();

    QVariantList boundsValue() const;
    void setBoundsValue(const QVariantList& records);
    double dimensionValue() const { return m_dimension.value_or(DimensionPreferenceKey::defaultValue); }
    double geometryValue() const { return m_geometry.value_or(GeometryPreferenceKey::defaultValue); }
    QSizeF sizeValue() const { return m_size.value_or(SizePreferenceKey::defaultValue); }

Q_SIGNALS:
    void reportChanged();

private:
    void notifyCollectors();
    void followParent();

    QPointer<QQuickItem> m_item;
    std::optional<IdentifiableBoundsPreferenceKey::Value> m_bounds;
    std::optional<double> m_dimension;
    std::optional<double> m_geometry;
    std::optional<QSizeF> m_size;
    // Held as plain objects: a collector being destroyed still reaches here through its children.
    QList<QPointer<QObject>> m_collectors;
    QList<QMetaObject::Connection> m_watches;
};

class PreferenceCollector : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Key key READ key WRITE setKey NOTIFY keyChanged)
    // The reduced value: a list of { id, bounds } for bounds, a number for dimension and geometry, a
    // size for size.
    Q_PROPERTY(QVariant value READ value NOTIFY valueChanged)
    // For bounds: each id with the bounds of its first record.
    Q_PROPERTY(QVariantMap boundsById READ boundsById NOTIFY valueChanged)

public:
    enum class Key { Bounds, Dimension, Size, Geometry };
    Q_ENUM(Key)

    explicit PreferenceCollector(QQuickItem* parent = nullptr);
    ~PreferenceCollector() override;
    // The collector `object` is, while its own destructor has not begun (its items report to it while
    // they are torn down), else null.
    static PreferenceCollector* live(QObject* object);

    Key key() const { return m_key; }
    void setKey(Key key);
    QVariant value() const;
    QVariantMap boundsById() const;

    const IdentifiableBoundsPreferenceKey::Value& boundsValue() const { return m_bounds; }
    double dimensionValue() const { return m_dimension; }
    double geometryValue() const { return m_geometry; }
    QSizeF sizeValue() const { return m_size; }

    // Asks for a reduction on the next turn of the event loop; several asks in one turn make one.
    void setNeedsReduce();

Q_SIGNALS:
    void keyChanged();
    void valueChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void reduce();

    Key m_key = Key::Bounds;
    bool m_reducePending = false;
    IdentifiableBoundsPreferenceKey::Value m_bounds;
    double m_dimension = DimensionPreferenceKey::defaultValue;
    double m_geometry = GeometryPreferenceKey::defaultValue;
    QSizeF m_size = SizePreferenceKey::defaultValue;
};

} // namespace tovrani
