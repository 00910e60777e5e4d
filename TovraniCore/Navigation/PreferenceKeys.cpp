/*
 * Carries values that items attach to themselves up to the collectors above them. A setter on a
 * report stores an optional value and marks the collectors on its list; a marked collector queues
 * one pass, walks its subtree, folds together the values of its current key and signals if the
 * result differs from the stored one. A report finds its collectors by climbing the parent chain,
 * and does so again when an item on that chain changes parent. Collectors are reached through a
 * process-wide set of those whose destruction has not begun.
 */
#include "TovraniCore/Navigation/PreferenceKeys.h"

#include <QSet>

#include <QMetaObject>

#include <functional>

namespace tovrani {

const IdentifiableBoundsPreferenceKey::Value& IdentifiableBoundsPreferenceKey::defaultValue()
{
    static const Value empty;
    return empty;
}

// Both are the starting value of a reduction and what an unset report reads as. Assigning one
// schedules no reduction; it takes effect at the next one.
double DimensionPreferenceKey::defaultValue = 0;
QSizeF SizePreferenceKey::defaultValue = QSizeF(0, 0);

namespace {

Preference* reportOf(QQuickItem* item)
{
    // False means look up without creating, so walking the tree attaches no report to items that
    // have none; those give null.
    return qobject_cast<Preference*>(qmlAttachedPropertiesObject<Preference>(item, false));
}

// Depth first, in child order: the order of the tree.
void forEachReport(QQuickItem* item, const std::function<void(const Preference&)>& action)
{
    // Starts at the children, so the item's own report is left out. A nested collector does not
    // stop the walk: reports below it reach the outer collector too.
    for (QQuickItem* child : item->childItems()) {
        if (Preference* report = reportOf(child))
            action(*report);
        forEachReport(child, action);
    }
}

} // namespace

// MARK: Preference

Preference::Preference(QObject* attachee) : QObject(attachee), m_item(qobject_cast<QQuickItem*>(attachee))
{
    followParent();
}

Preference::~Preference()
{
    // The reduction is queued, so it runs after this report is gone and its values drop out of the
    // result.
    for (const auto& collector : m_collectors)
        if (PreferenceCollector* alive = PreferenceCollector::live(collector.data()))
            alive->setNeedsReduce();
}

Preference* Preference::qmlAttachedProperties(QObject* object)
{
    return new Preference(object);
}

Preference* Preference::of(QQuickItem* item)
{
    return qobject_cast<Preference*>(qmlAttachedPropertiesObject<Preference>(item, true));
}

// Runs at construction and again on each parentChanged along the chain. An attachee that is not a
// QQuickItem leaves m_item null, so the loop adds nothing and the report reaches no collector.
void Preference::followParent()
{
    // The collectors it left and the ones it joined both reduce again.
    for (const auto& collector : m_collectors)
        if (PreferenceCollector* alive = PreferenceCollector::live(collector.data()))
            alive->setNeedsReduce();
    m_collectors.clear();
    // Without this, each move would add another set of connections and former ancestors would keep
    // triggering the climb.
    for (const auto& connection : m_watches)
        disconnect(connection);
    m_watches.clear();
    // Any item on the way up may move.
    for (QQuickItem* item = m_item; item; item = item->parentItem()) {
        m_watches << connect(item, &QQuickItem::parentChanged, this, &Preference::followParent);
        // A collector that carries a report is not its own collector, which matches forEachReport.
        if (PreferenceCollector* collector = PreferenceCollector::live(item); collector && item != m_item)
            m_collectors << collector;
    }
    notifyCollectors();
}

void Preference::notifyCollectors()
{
    for (const auto& collector : m_collectors)
        if (PreferenceCollector* alive = PreferenceCollector::live(collector.data()))
            alive->setNeedsReduce();
}

void Preference::setBounds(IdentifiableBoundsPreferenceKey::Value bounds)
{
    m_bounds = std::move(bounds);
    notifyCollectors();
    Q_EMIT reportChanged();
}

void Preference::setDimension(double dimension)
{
    m_dimension = dimension;
    notifyCollectors();
    Q_EMIT reportChanged();
}

void Preference::setGeometry(double geometry)
{
    m_geometry = geometry;
    notifyCollectors();
    Q_EMIT reportChanged();
}

// Unset differs from zero. If siblings report dimensions 12 and then 0, the result is 0; once the
// second is cleared, it is 12.
void Preference::clear()
{
    if (!m_bounds && !m_dimension && !m_geometry && !m_size)
        return;
    m_bounds.reset();
    m_dimension.reset();
    m_geometry.reset();
    m_size.reset();
    notifyCollectors();
    Q_EMIT reportChanged();
}

void Preference::setSize(QSizeF size)
{
    m_size = size;
    notifyCollectors();
    Q_EMIT reportChanged();
}

QVariantList Preference::boundsValue() const
{
    QVariantList out;
    for (const auto& record : m_bounds.value_or(IdentifiableBoundsPreferenceKey::defaultValue()))
        out << QVariantMap{{QStringLiteral("id"), record.id.toString(QUuid::WithoutBraces)}, {QStringLiteral("bounds"), record.bounds}};
    return out;
}

void Preference::setBoundsValue(const QVariantList& records)
{
    IdentifiableBoundsPreferenceKey::Value value;
    for (const QVariant& record : records) {
        const QVariantMap map = record.toMap();
        // A missing or malformed id becomes a null QUuid and missing bounds an empty rectangle;
        // the record is still added.
        value.push_back({QUuid::fromString(map.value(QStringLiteral("id")).toString()), map.value(QStringLiteral("bounds")).toRectF()});
    }
    setBounds(std::move(value));
}

// MARK: PreferenceCollector

namespace {

QSet<QObject*>& liveCollectors()
{
    static QSet<QObject*> collectors;
    return collectors;
}

} // namespace

PreferenceCollector::PreferenceCollector(QQuickItem* parent) : QQuickItem(parent)
{
    liveCollectors().insert(this);
}

PreferenceCollector::~PreferenceCollector()
{
    // Must happen here, before the QQuickItem destructor lets go of the children: their
    // parentChanged leads to followParent while its QPointers to this object are still set.
    liveCollectors().remove(this);
}

PreferenceCollector* PreferenceCollector::live(QObject* object)
{
    // Compares addresses without touching the object, and the cast is reached only for a member of
    // the set.
    return object && liveCollectors().contains(object) ? static_cast<PreferenceCollector*>(object) : nullptr;
}

void PreferenceCollector::setKey(Key key)
{
    if (m_key == key)
        return;
    m_key = key;
    setNeedsReduce();
    Q_EMIT keyChanged();
}

QVariant PreferenceCollector::value() const
{
    switch (m_key) {
    case Key::Bounds: {
        QVariantList out;
        for (const auto& record : m_bounds)
            out << QVariantMap{{QStringLiteral("id"), record.id.toString(QUuid::WithoutBraces)}, {QStringLiteral("bounds"), record.bounds}};
        return out;
    }
    case Key::Dimension: return m_dimension;
    case Key::Size: return m_size;
    case Key::Geometry: return m_geometry;
    }
    return {};
}

QVariantMap PreferenceCollector::boundsById() const
{
    QVariantMap out;
    for (const auto& record : m_bounds) {
        const QString id = record.id.toString(QUuid::WithoutBraces);
        // QVariantMap::insert would replace, so the check keeps the first record. For ids a, b, a
        // the map has two entries, while value() lists all three.
        if (!out.contains(id))
            out.insert(id, record.bounds);
    }
    return out;
}

void PreferenceCollector::setNeedsReduce()
{
    // Ten reports changing in one turn queue one call, which sees all ten new values.
    if (m_reducePending)
        return;
    m_reducePending = true;
    QMetaObject::invokeMethod(this, &PreferenceCollector::reduce, Qt::QueuedConnection);
}

void PreferenceCollector::componentComplete()
{
    QQuickItem::componentComplete();
    setNeedsReduce();
}

void PreferenceCollector::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    // Covers direct children; moves deeper down arrive through the reports' own followParent.
    if (change == ItemChildAddedChange || change == ItemChildRemovedChange)
        setNeedsReduce();
}

void PreferenceCollector::reduce()
{
    // Cleared before the work, so a change made by a valueChanged handler can queue another pass
    // instead of being swallowed.
    m_reducePending = false;
    bool changed = false;
    switch (m_key) {
    case Key::Bounds: {
        IdentifiableBoundsPreferenceKey::Value value = IdentifiableBoundsPreferenceKey::defaultValue();
        forEachReport(this, [&](const Preference& report) {
            if (report.bounds())
                IdentifiableBoundsPreferenceKey::reduce(value, *report.bounds());
        });
        changed = value != m_bounds;
        m_bounds = std::move(value);
        break;
    }
    // The last report in tree order wins: a parent's 12 followed by its child's 20 gives 20. Items
    // without a dimension are skipped and do not reset it.
    case Key::Dimension: {
        double value = DimensionPreferenceKey::defaultValue;
        forEachReport(this, [&](const Preference& report) {
            if (report.dimension())
                DimensionPreferenceKey::reduce(value, *report.dimension());
        });
        changed = value != m_dimension;
        m_dimension = value;
        break;
    }
    // The maximum starts from 0, so reports of 40 and 25 give 40, while -5 and -3 give 0.
    case Key::Geometry: {
        double value = GeometryPreferenceKey::defaultValue;
        forEachReport(this, [&](const Preference& report) {
            if (report.geometry())
                GeometryPreferenceKey::reduce(value, *report.geometry());
        });
        changed = value != m_geometry;
        m_geometry = value;
        break;
    }
    case Key::Size: {
        QSizeF value = SizePreferenceKey::defaultValue;
        forEachReport(this, [&](const Preference& report) {
            if (report.size())
                SizePreferenceKey::reduce(value, *report.size());
        });
        changed = value != m_size;
        m_size = value;
        break;
    }
    }
    if (changed)
        Q_EMIT valueChanged();
}

} // namespace tovrani
