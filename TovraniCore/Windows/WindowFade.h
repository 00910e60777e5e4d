#pragma once

#include <QEasingCurve>

#include <functional>

class QWindow;

namespace tovrani {

// The standard media timing functions, as cubic Bézier curves.
enum class MediaTiming { linear, easeIn, easeOut, easeInEaseOut, standard };
QEasingCurve easingCurve(MediaTiming timing);

// Fades of any window's opacity. Both judge the opacity a running fade heads for, so a fade asked for
// just after the other one began still happens, and the later one wins.
namespace WindowFade {

// Shows a hidden window (on top of the application's other windows, without activating it) and
// animates its opacity to 1; nothing when it is shown at opacity 1 (or heading there). The starting
// opacity is the window's own: set it to 0 first to fade from transparent.
void fadeIn(QWindow& window, double durationSeconds, MediaTiming timing = MediaTiming::easeInEaseOut);
// Only when shown above opacity 0: animates to 0, then hides the window and calls `completion` — unless
// a later fade-in raised the opacity meanwhile, in which case the window stays and `completion` is not
// called.
void fadeOut(QWindow& window, double durationSeconds, MediaTiming timing = MediaTiming::easeInEaseOut, std::function<void()> completion = {});
// Stops a running fade where it is.
void stop(QWindow& window);

bool isFading(const QWindow& window);
// The opacity a running fade heads for, else the window's opacity now.
double targetOpacity(const QWindow& window);

} // namespace WindowFade
} // namespace tovrani
