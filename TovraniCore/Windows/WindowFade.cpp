/*
 * Fades a window by animating its opacity property, with at most one running fade per window. The
 * animation is a named child of the window, so the window itself carries all the state and
 * isFading, targetOpacity and stop find it by that name. Starting a fade stops the previous one
 * and continues from the opacity it had reached.
 */
#include "TovraniCore/Windows/WindowFade.h"

#include "TovraniCore/Windows/WindowLevel.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace tovrani {

QEasingCurve easingCurve(MediaTiming timing)
{
    // The curve starts at (0, 0) and the single segment ends at (1, 1); only the two control
    // points differ between timings.
    const auto bezier = [](QPointF c1, QPointF c2) {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
        return curve;
    };
    switch (timing) {
    case MediaTiming::linear: return QEasingCurve(QEasingCurve::Linear);
    case MediaTiming::easeIn: return bezier({0.42, 0}, {1, 1});
    case MediaTiming::easeOut: return bezier({0, 0}, {0.58, 1});
    case MediaTiming::easeInEaseOut: return bezier({0.42, 0}, {0.58, 1});
    case MediaTiming::standard: return bezier({0.25, 0.1}, {0.25, 1});
    }
    return QEasingCurve(QEasingCurve::Linear);
}

namespace WindowFade {

namespace {

const QString animationName = QStringLiteral("tovraniWindowFade");

QPropertyAnimation* runningFade(const QWindow& window)
{
    auto* animation = window.findChild<QPropertyAnimation*>(animationName, Qt::FindDirectChildrenOnly);
    return animation && animation->state() == QAbstractAnimation::Running ? animation : nullptr;
}

int durationMs(double seconds)
{
    // Not finite or negative: no animation time at all.
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    // Capped at one day so the conversion to int cannot overflow: 0.25 s gives 250, while 0.0004 s
    // is cut to 0 and applies the target at once.
    return int(std::min(seconds * 1000.0, 24.0 * 3600 * 1000));
}

void animateOpacity(QWindow& window, qreal target, double durationSeconds, MediaTiming timing, std::function<void()> completion)
{
    // Comes before the opacity is read: a fade-out stopped at 0.4 makes the new fade run from 0.4.
    stop(window);
    const int duration = durationMs(durationSeconds);
    if (duration == 0) {
        window.setOpacity(target);
        if (completion)
            completion();
        return;
    }
    auto* animation = new QPropertyAnimation(&window, "opacity", &window);
    animation->setObjectName(animationName);
    animation->setDuration(duration);
    animation->setStartValue(window.opacity());
    animation->setEndValue(target);
    animation->setEasingCurve(easingCurve(timing));
    // The window is the receiver, which is what lets stop cut the completion off by disconnecting
    // it.
    if (completion)
        QObject::connect(animation, &QPropertyAnimation::finished, &window, [completion] { completion(); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

bool isFading(const QWindow& window)
{
    return runningFade(window) != nullptr;
}

double targetOpacity(const QWindow& window)
{
    const QPropertyAnimation* animation = runningFade(window);
    return animation ? animation->endValue().toReal() : window.opacity();
}

void stop(QWindow& window)
{
    // A stopped animation deletes itself; its finished() does not fire, so no completion runs.
    for (auto* animation : window.findChildren<QPropertyAnimation*>(animationName, Qt::FindDirectChildrenOnly)) {
        animation->disconnect(&window);
        animation->stop();
        // Deletion is deferred, so the name is cleared to keep the stopped animation out of later
        // lookups.
        animation->setObjectName(QString());
    }
}

void fadeIn(QWindow& window, double durationSeconds, MediaTiming timing)
{
    if (window.isVisible() && targetOpacity(window) >= 1)
        return;
    if (!window.isVisible()) {
        window.show();
        reapplyLevel(window);
    }
    animateOpacity(window, 1, durationSeconds, timing, {});
}

void fadeOut(QWindow& window, double durationSeconds, MediaTiming timing, std::function<void()> completion)
{
    // Returns without calling this completion; a fade-out already under way keeps its own.
    if (!window.isVisible() || targetOpacity(window) <= 0)
        return;
    QPointer<QWindow> guarded(&window);
    animateOpacity(window, 0, durationSeconds, timing, [guarded, completion] {
        // The window may have been destroyed, or its opacity raised, by the time this runs.
        if (!guarded || guarded->opacity() > 0)
            return;
        guarded->hide();
        if (completion)
            completion();
    });
}

} // namespace WindowFade
} // namespace tovrani
