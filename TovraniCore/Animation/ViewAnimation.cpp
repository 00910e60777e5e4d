/*
 * Runs opacity fades around changes of visibility and parentage, so that an item is hidden or
 * detached after it has faded. The animated functions build their fades with one helper, start
 * them and return at once; the follow-up work hangs on the finished signal. replaceAnimated goes
 * on into addChildAnimated when its fade-out ends. Guarded pointers cover items deleted in the
 * meantime, and started animations delete themselves when they stop.
 */
#include "TovraniCore/Animation/ViewAnimation.h"

#include "TovraniCore/Views/LayoutConstraints.h"
#include "TovraniCore/Windows/WindowHelpers.h"

#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QQmlProperty>
#include <QSet>

namespace tovrani {

namespace {

// No start value is set, so the fade begins at the opacity the item has when it starts. The item
// is the parent: the animation dies with it, and animateShowing can find it among the item's
// children.
QPropertyAnimation* fade(QQuickItem* item, qreal to, int durationMs)
{
    auto* animation = new QPropertyAnimation(item, "opacity", item);
    animation->setDuration(durationMs);
    animation->setEndValue(to);
    animation->setEasingCurve(defaultTimingFunction());
    return animation;
}

} // namespace

QEasingCurve defaultTimingFunction()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The last point must be (1, 1), as an easing curve has to end at full progress.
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
            // Stopped before its end, a fade does not emit finished, so the replaced request's
            // completion does not run.
            running->stop();
            running->deleteLater();
        }
    }
    // A fade-in would go unseen on an item still hidden; before a fade-out the item is visible
    // already.
    item->setVisible(true);
    QPropertyAnimation* animation = fade(item, visible ? 1.0 : 0.0, durationMs);
    QPointer<QQuickItem> guarded(item);
    // With the item as context, its deletion also drops this handler, and the completion with it.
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
    // The item keeps its parent until the fade has finished, so it is still drawn in place
    // meanwhile.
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
    // Opacity goes to 0 before the child enters the container, so that it is not drawn at full
    // strength first.
    child->setOpacity(0.0);
    child->setParentItem(container);
    if (layout == LayoutConstraint::pinToEdges)
        activateConstraints(child, ConstraintsSet::fillSuperview);
    else if (layout == LayoutConstraint::center)
        activateConstraints(child, ConstraintsSet::centerInSuperview);
    fade(child, 1.0, durationMs)->start(QAbstractAnimation::DeleteWhenStopped);
}

void replaceAnimated(QQuickItem* container, QQuickItem* oldItem, QQuickItem* newItem, int durationMs, std::optional<LayoutConstraint> layout,
    bool slide, std::function<void()> completion)
{
    if (!container || !oldItem || !newItem)
        return;
    // Being a child of the old item, the group is destroyed with it; the new item is then not
    // added and completion is not called.
    auto* group = new QParallelAnimationGroup(oldItem);
    group->addAnimation(fade(oldItem, 0.0, durationMs));
    if (slide) {
        auto* move = new QPropertyAnimation(oldItem, "x", group);
        move->setDuration(durationMs);
        // Taken from the position at the call: x 20 and width 100 end at −80.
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
        // This only starts the fade-in, so completion runs about halfway through the exchange:
        // with 200 ms, after 200 of the 400.
        if (guardedContainer && guardedNew)
            addChildAnimated(guardedContainer, guardedNew, durationMs, layout);
        if (completion)
            completion();
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void disableActions(QQuickItem* item)
{
    if (!item)
        return;
    static const QSet<QString> animatedProperties{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("width"), QStringLiteral("height"),
        QStringLiteral("visible"), QStringLiteral("source"), QStringLiteral("sourceComponent")};
    // A Behavior is a child of the item it is declared on.
    for (QObject* child : item->children()) {
        // QQuickBehavior is a private Qt class, so it is recognised by its name and reached
        // through properties.
        if (!child->inherits("QQuickBehavior"))
            continue;
        const auto target = child->property("targetProperty").value<QQmlProperty>();
        if (target.object() == item && animatedProperties.contains(target.name()))
            child->setProperty("enabled", false);
    }
    for (const char* name : {"add", "remove", "move", "populate", "displaced", "addDisplaced", "removeDisplaced", "moveDisplaced"}) {
        if (item->metaObject()->indexOfProperty(name) < 0)
            continue;
        // The property may hold something other than a transition under the same name, hence the
        // type check. A Transition object shared with another view is switched off there too.
        if (QObject* transition = item->property(name).value<QObject*>(); transition && transition->inherits("QQuickTransition"))
            transition->setProperty("enabled", false);
    }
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
    // A plain value lookup would turn an unknown name into shape 0, the arrow; the search keeps
    // the two apart.
    if (found == shapes.constEnd())
        return std::nullopt;
    return QCursor(*found);
}

} // namespace tovrani
