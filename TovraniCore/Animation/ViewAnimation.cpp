#include "TovraniCore/Animation/ViewAnimation.h"

#include "TovraniCore/Windows/WindowHelpers.h"

#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>

namespace tovrani {

namespace {

QPropertyAnimation* fade(QQuickItem* item, qreal to, int durationMs)
{
    auto* animation = new QPropertyAnimation(item, "opacity", item);
    animation->setDuration(durationMs);
    animation->setEndValue(to);
    animation->setEasingCurve(defaultTimingFunction());
    return animation;
}

void centre(QQuickItem* child, QQuickItem* container)
{
    QPointer<QQuickItem> guardedChild(child);
    QPointer<QQuickItem> guardedContainer(container);
    const auto follow = [guardedChild, guardedContainer] {
        if (guardedChild && guardedContainer && guardedChild->parentItem() == guardedContainer)
            guardedChild->setPosition(
                {(guardedContainer->width() - guardedChild->width()) / 2, (guardedContainer->height() - guardedChild->height()) / 2});
    };
    for (auto signal : {&QQuickItem::widthChanged, &QQuickItem::heightChanged}) {
        QObject::connect(container, signal, child, follow);
        QObject::connect(child, signal, child, follow);
    }
    follow();
}

} // namespace

QEasingCurve defaultTimingFunction()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment({0.42, 0.0}, {0.58, 1.0}, {1.0, 1.0});
    return curve;
}

void animateShowing(QQuickItem* item, bool visible, int durationMs, std::function<void()> completion)
{
    if (!item || item->isVisible() == visible)
        return;
    // One fade at a time: a newer request replaces a running one.
    for (auto* running : item->findChildren<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (running->propertyName() == "opacity") {
            running->stop();
            running->deleteLater();
        }
    }
    item->setVisible(true);
    QPropertyAnimation* animation = fade(item, visible ? 1.0 : 0.0, durationMs);
    QPointer<QQuickItem> guarded(item);
    QObject::connect(animation, &QAbstractAnimation::finished, item, [guarded, completion] {
        if (guarded)
            guarded->setVisible(guarded->opacity() != 0.0);
        if (completion)
            completion();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void removeFromParentAnimated(QQuickItem* item, std::function<void()> completion)
{
    if (!item)
        return;
    QPropertyAnimation* animation = fade(item, 0.0, AnimationDuration::defaultMs);
    QPointer<QQuickItem> guarded(item);
    QObject::connect(animation, &QAbstractAnimation::finished, item, [guarded, completion] {
        if (guarded)
            dislodgeFromParent(guarded);
        if (completion)
            completion();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void addChildAnimated(QQuickItem* container, QQuickItem* child, int durationMs, std::optional<LayoutConstraint> layout)
{
    if (!container || !child)
        return;
    child->setOpacity(0.0);
    child->setParentItem(container);
    if (layout == LayoutConstraint::pinToEdges)
        embed(child, container);
    else if (layout == LayoutConstraint::center)
        centre(child, container);
    fade(child, 1.0, durationMs)->start(QAbstractAnimation::DeleteWhenStopped);
}

void replaceAnimated(QQuickItem* container, QQuickItem* oldItem, QQuickItem* newItem, int durationMs, std::optional<LayoutConstraint> layout,
    bool slide, std::function<void()> completion)
{
    if (!container || !oldItem || !newItem)
        return;
    auto* group = new QParallelAnimationGroup(oldItem);
    group->addAnimation(fade(oldItem, 0.0, durationMs));
    if (slide) {
        auto* move = new QPropertyAnimation(oldItem, "x", group);
        move->setDuration(durationMs);
        move->setEndValue(oldItem->x() - oldItem->width());
        move->setEasingCurve(defaultTimingFunction());
        group->addAnimation(move);
    }
    QPointer<QQuickItem> guardedOld(oldItem);
    QPointer<QQuickItem> guardedNew(newItem);
    QPointer<QQuickItem> guardedContainer(container);
    QObject::connect(group, &QAbstractAnimation::finished, container, [=] {
        if (guardedOld)
            dislodgeFromParent(guardedOld);
        if (guardedContainer && guardedNew)
            addChildAnimated(guardedContainer, guardedNew, durationMs, layout);
        if (completion)
            completion();
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

QCursor resizeNorthSouthCursor()
{
    return QCursor(Qt::SizeVerCursor);
}
QCursor resizeEastWestCursor()
{
    return QCursor(Qt::SizeHorCursor);
}
QCursor resizeNorthEastSouthWestCursor()
{
    return QCursor(Qt::SizeBDiagCursor);
}
QCursor resizeNorthWestSouthEastCursor()
{
    return QCursor(Qt::SizeFDiagCursor);
}

std::optional<QCursor> cursorNamed(const QString& name)
{
    static const QHash<QString, Qt::CursorShape> shapes{
        {QStringLiteral("_windowResizeNorthSouthCursor"), Qt::SizeVerCursor},
        {QStringLiteral("_windowResizeEastWestCursor"), Qt::SizeHorCursor},
        {QStringLiteral("_windowResizeNorthEastSouthWestCursor"), Qt::SizeBDiagCursor},
        {QStringLiteral("_windowResizeNorthWestSouthEastCursor"), Qt::SizeFDiagCursor},
        {QStringLiteral("arrowCursor"), Qt::ArrowCursor},
        {QStringLiteral("pointingHandCursor"), Qt::PointingHandCursor},
        {QStringLiteral("openHandCursor"), Qt::OpenHandCursor},
        {QStringLiteral("closedHandCursor"), Qt::ClosedHandCursor},
        {QStringLiteral("IBeamCursor"), Qt::IBeamCursor},
        {QStringLiteral("crosshairCursor"), Qt::CrossCursor},
        {QStringLiteral("operationNotAllowedCursor"), Qt::ForbiddenCursor},
        {QStringLiteral("resizeUpDownCursor"), Qt::SizeVerCursor},
        {QStringLiteral("resizeLeftRightCursor"), Qt::SizeHorCursor},
    };
    const auto found = shapes.constFind(name);
    if (found == shapes.constEnd())
        return std::nullopt;
    return QCursor(*found);
}

} // namespace tovrani
