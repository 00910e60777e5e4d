/*
 * Measures the parent item's rectangle, mapped into another item's coordinates if one is given,
 * and publishes it through the reader's attached Preference. Geometry signals lead to measure(),
 * which calls report() only when the frame differs from the last one; the key, value and
 * identifier setters call report() directly. The connections fit one shape of the tree, so
 * watchGeometry() has to rebuild them whenever an ancestor chain or the space changes. Nothing is
 * reported before the component is complete.
 */
#include "TovraniCore/Navigation/GeometryReader.h"

#include <QUuid>

namespace tovrani {

GeometryReader::GeometryReader(QQuickItem* parent) : QQuickItem(parent), m_identifier(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    setVisible(false);
    // The parent change made by the base constructor does not reach this class's itemChange(), so
    // the first connections are made here.
    watchGeometry();
}

void GeometryReader::setKey(PreferenceCollector::Key key)
{
    if (m_key == key)
        return;
    m_key = key;
    report();
    Q_EMIT keyChanged();
}

void GeometryReader::setValue(double value)
{
    if (m_value == value)
        return;
    m_value = value;
    report();
    Q_EMIT valueChanged();
}

void GeometryReader::setIdentifier(const QString& identifier)
{
    if (m_identifier == identifier)
        return;
    m_identifier = identifier;
    report();
    Q_EMIT identifierChanged();
}

void GeometryReader::setCoordinateSpace(QQuickItem* space)
{
    if (m_coordinateSpace == space)
        return;
    m_coordinateSpace = space;
    watchGeometry();
    Q_EMIT coordinateSpaceChanged();
}

void GeometryReader::componentComplete()
{
    QQuickItem::componentComplete();
    watchGeometry();
    report();
}

void GeometryReader::itemChange(ItemChange change, const ItemChangeData& data)
{
    QQuickItem::itemChange(change, data);
    if (change == ItemParentHasChanged)
        watchGeometry();
}

void GeometryReader::watchGeometry()
{
    // Old connections go first; otherwise each rebuild would add duplicates and items no longer
    // above the reader would still trigger measurements.
    for (const auto& connection : m_watches)
        disconnect(connection);
    m_watches.clear();
    // The parent's size, and the position and place in the tree of every item up from the parent and
    // from the space: a move of any of them moves the frame in the space.
    if (QQuickItem* measured = parentItem()) {
        m_watches << connect(measured, &QQuickItem::widthChanged, this, &GeometryReader::measure);
        m_watches << connect(measured, &QQuickItem::heightChanged, this, &GeometryReader::measure);
    }
    for (QQuickItem* start : {parentItem(), m_coordinateSpace.data()}) {
        for (QQuickItem* item = start; item; item = item->parentItem()) {
            m_watches << connect(item, &QQuickItem::xChanged, this, &GeometryReader::measure);
            m_watches << connect(item, &QQuickItem::yChanged, this, &GeometryReader::measure);
            m_watches << connect(item, &QQuickItem::parentChanged, this, &GeometryReader::watchGeometry);
        }
    }
    // The QPointer is already null when destroyed is emitted, so the rebuild finds no space and
    // the frame falls back to the parent's own bounds.
    if (m_coordinateSpace)
        m_watches << connect(m_coordinateSpace, &QObject::destroyed, this, &GeometryReader::watchGeometry);
    measure();
}

void GeometryReader::measure()
{
    QRectF frame;
    if (QQuickItem* measured = parentItem()) {
        const QRectF bounds(0, 0, measured->width(), measured->height());
        // An unscaled 100 by 40 parent at (10, 20) in the space gives (10, 20, 100, 40); without a
        // space it gives (0, 0, 100, 40).
        frame = m_coordinateSpace ? measured->mapRectToItem(m_coordinateSpace, bounds) : bounds;
    }
    if (frame == m_frame)
        return;
    m_frame = frame;
    // A value bound to the frame is still the old one here; frameChanged then updates the binding,
    // and setValue() reports again.
    report();
    Q_EMIT frameChanged();
}

void GeometryReader::report()
{
    // Made by QML: the attached type exists once the engine has the module, i.e. once complete.
    if (!isComponentComplete())
        return;
    Preference* preference = Preference::of(this);
    if (!preference)
        return;
    preference->clear();
    switch (m_key) {
    case PreferenceCollector::Key::Geometry: preference->setGeometry(m_value); break;
    case PreferenceCollector::Key::Dimension: preference->setDimension(m_value); break;
    case PreferenceCollector::Key::Size: preference->setSize(m_frame.size()); break;
    // The identifier has to parse as a UUID: other text becomes the null UUID, which is the same
    // for every such reader.
    case PreferenceCollector::Key::Bounds: preference->setBounds({{QUuid::fromString(m_identifier), m_frame}}); break;
    }
}

} // namespace tovrani
