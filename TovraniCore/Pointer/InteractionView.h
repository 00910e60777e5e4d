#pragma once

// Pointer input for a view: hover, press, release, movement, drags with a start threshold, pinch and
// scroll, filtered by the options asked for. Locations are in the item's own points with the origin at
// its bottom-left corner (y grows upward); deltas keep the pointer's own direction (y grows downward).

#include <QPointF>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tovrani {

class InteractionView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int options READ options WRITE setOptions NOTIFY optionsChanged)
    Q_PROPERTY(qreal dragThreshold READ dragThreshold WRITE setDragThreshold NOTIFY dragThresholdChanged)
    Q_PROPERTY(bool interactionEnabled READ isInteractionEnabled WRITE setInteractionEnabled NOTIFY interactionEnabledChanged)
    Q_PROPERTY(bool isDragging READ isDragging NOTIFY isDraggingChanged)

public:
    enum Option {
        Hover = 1,
        MouseDown = 2,
        MouseUp = 4,
        MouseMoved = 8,
        MouseDragged = 16,
        Magnify = 32,
        ScrollWheel = 64,
    };
    Q_ENUM(Option)

    // The gesture phase of magnify and scroll events; momentum scrolling has none.
    enum Phase { NoPhase = 0, Began = 1, Changed = 4, Ended = 8 };
    Q_ENUM(Phase)

    explicit InteractionView(QQuickItem* parent = nullptr);

    int options() const { return m_options; }
    void setOptions(int options);
    qreal dragThreshold() const { return m_dragThreshold; }
    void setDragThreshold(qreal threshold);
    bool isInteractionEnabled() const { return m_isInteractionEnabled; }
    void setInteractionEnabled(bool enabled);
    bool isDragging() const { return m_isDragging; }
    // Whether hover and movement are tracked (the "tracking area"): only for those options.
    bool isTracking() const { return acceptHoverEvents(); }

Q_SIGNALS:
    void hoverChanged(bool isHovered);
    void mouseDown(QPointF location);
    void mouseUp(QPointF location);
    void mouseMoved(QPointF location, QPointF delta);
    void mouseDragged(QPointF location, QPointF delta, QPointF translation);
    void magnify(qreal magnification, QPointF location, QPointF normalizedLocation, int phase);
    void scroll(QPointF delta, int phase);
    void optionsChanged();
    void dragThresholdChanged();
    void interactionEnabledChanged();
    void isDraggingChanged();

protected:
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum class LastEvent { none, press, release, moved, dragged };

    bool wants(Option option) const;
    bool windowIsActive() const;
    QPointF location(QPointF itemPosition) const;
    void updateTracking();
    void setDragging(bool dragging);

    int m_options = 0;
    qreal m_dragThreshold = 0;
    bool m_isInteractionEnabled = true;
    bool m_isDragging = false;
    LastEvent m_lastEvent = LastEvent::none;
    QPointF m_activeDragDelta;
    qreal m_activeDragDistance = 0;
    QPointF m_lastScenePosition;
    bool m_hasLastScenePosition = false;
};

} // namespace tovrani
