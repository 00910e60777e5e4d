#pragma once

// Reports the geometry of the item it is placed in (its parent) up the tree, for a PreferenceCollector
// of the same key to hand to bindings: under Geometry what `value` is bound to (say `frame.height`; the
// largest report wins; under Dimension the last), under Size the frame's size (the last report wins), under Bounds `identifier`
// with the frame (reports are appended; the collector's `boundsById` gives each id's bounds).
// The frame is the parent's bounds in `coordinateSpace`'s coordinates, in its own without one; it
// follows every resize of the parent and every move of the items between the parent, the space and
// the scene. The reader is invisible and has no size, so positioners and layouts pass it over.

#include "TovraniCore/Navigation/PreferenceKeys.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

namespace tovrani {

class GeometryReader : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tovrani::PreferenceCollector::Key key READ key WRITE setKey NOTIFY keyChanged)
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier NOTIFY identifierChanged)
    Q_PROPERTY(QQuickItem* coordinateSpace READ coordinateSpace WRITE setCoordinateSpace NOTIFY coordinateSpaceChanged)
    Q_PROPERTY(QRectF frame READ frame NOTIFY frameChanged)

public:
    explicit GeometryReader(QQuickItem* parent = nullptr);

    PreferenceCollector::Key key() const { return m_key; }
    void setKey(PreferenceCollector::Key key);
    double value() const { return m_value; }
    void setValue(double value);
    // A UUID; a new one for each reader until set.
    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString& identifier);
    QQuickItem* coordinateSpace() const { return m_coordinateSpace; }
    void setCoordinateSpace(QQuickItem* space);
    QRectF frame() const { return m_frame; }

Q_SIGNALS:
    void keyChanged();
    void valueChanged();
    void identifierChanged();
    void coordinateSpaceChanged();
    void frameChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void watchGeometry();
    void measure();
    void report();

    PreferenceCollector::Key m_key = PreferenceCollector::Key::Geometry;
    double m_value = GeometryPreferenceKey::defaultValue;
    QString m_identifier;
    QPointer<QQuickItem> m_coordinateSpace;
    QRectF m_frame;
    QList<QMetaObject::Connection> m_watches;
};

} // namespace tovrani
