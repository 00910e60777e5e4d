/*
 * Works out, without keeping state, how far a view lies from its resting place when a transition
 * brings it in or takes it out.
 */
#include "TovraniCore/Animation/Transitions.h"

namespace tovrani {

Transitions::Transitions(QObject* parent) : QObject(parent) {}

Transitions::Edge Transitions::opposite(Edge edge)
{
    switch (edge) {
    case Top: return Bottom;
    case Bottom: return Top;
    case Leading: return Trailing;
    case Trailing: return Leading;
    }
    return edge;
}

QPointF Transitions::offsetBeyond(int edge, QSizeF size)
{
    switch (Edge(edge)) {
    case Top: return {0, -size.height()};
    case Bottom: return {0, size.height()};
    case Leading: return {-size.width(), 0};
    case Trailing: return {size.width(), 0};
    }
    // An int from QML that names no edge moves the view nowhere.
    return {};
}

QPointF Transitions::fadeSlideOffset(int edge, bool isInsertion, bool isAsymmetric, QSizeF size)
{
    // A view 50 high with the edge Top enters from (0, −50); its removal ends at (0, 50) when
    // asymmetric and at (0, −50) otherwise.
    const Edge target = (!isInsertion && isAsymmetric) ? opposite(Edge(edge)) : Edge(edge);
    return offsetBeyond(target, size);
}

qreal Transitions::dynamicSlideOffset(bool isForward, bool isInsertion)
{
    // The slide's active width is +400 for insertion and −400 for removal, negated when going back.
    const qreal width = isInsertion ? dynamicSlideWidth() : -dynamicSlideWidth();
    return isForward ? width : -width;
}

} // namespace tovrani
