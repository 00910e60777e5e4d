#pragma once

// Where the kit's transitions move a view from (insertion) or to (removal): fade-slides from an edge,
// the asymmetric one that leaves by the opposite edge, the 400-point direction slide and the blur.

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace tovrani {

class Transitions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qreal dynamicSlideWidth READ dynamicSlideWidth CONSTANT)
    Q_PROPERTY(qreal defaultBlurRadius READ defaultBlurRadius CONSTANT)

public:
    enum Edge { Top, Leading, Bottom, Trailing };
    Q_ENUM(Edge)

    explicit Transitions(QObject* parent = nullptr);

    static qreal dynamicSlideWidth() { return 400; }
    static qreal defaultBlurRadius() { return 10; }

    static Edge opposite(Edge edge);
    // The offset of a view of `size` just beyond `edge` (left to right layout).
    Q_INVOKABLE static QPointF offsetBeyond(int edge, QSizeF size);
    // fadeSlide: in from and out to the same edge; asymmetric: out to the opposite edge.
    Q_INVOKABLE static QPointF fadeSlideOffset(int edge, bool isInsertion, bool isAsymmetric, QSizeF size);
    // dynamicFadeSlide: forward comes in from the right and leaves to the left, backward mirrored.
    Q_INVOKABLE static qreal dynamicSlideOffset(bool isForward, bool isInsertion);
};

} // namespace tovrani
