#pragma once

// Fading items in and out, adding, removing and exchanging them with animation, on the ease-in-out curve;
// switching implicit animations off; and the window-resize cursors.

#include <QCursor>
#include <QQuickItem>

#include <functional>
#include <optional>

namespace tovrani {

namespace AnimationDuration {
inline constexpr int quickMs = 150;
inline constexpr int defaultMs = 200;
inline constexpr int mediumMs = 400;
} // namespace AnimationDuration

// The ease-in-out curve (0.42, 0) (0.58, 1).
QEasingCurve defaultTimingFunction();

// How an added item is placed in its container.
enum class LayoutConstraint { pinToEdges, center };

// Fades to fully shown or hidden; afterwards an item whose opacity reached 0 is made invisible. Nothing
// (and no completion) when the item already is in the asked state.
void animateShowing(QQuickItem* item, bool visible, int durationMs, std::function<void()> completion = {});
// Fades out over the default duration, then takes the item out of its parent.
void removeFromParentAnimated(QQuickItem* item, std::function<void()> completion = {});
// Adds `child` (from opacity 0) to `container`, placed by `layout` (none: left as it is), and fades it in.
void addChildAnimated(QQuickItem* container, QQuickItem* child, int durationMs, std::optional<LayoutConstraint> layout = {});
// Fades (and with `slide` moves left by its width) `oldItem` out, removes it, then adds `newItem` as
// addChildAnimated does: the exchange takes twice the duration.
void replaceAnimated(QQuickItem* container, QQuickItem* oldItem, QQuickItem* newItem, int durationMs, std::optional<LayoutConstraint> layout = {},
    bool slide = false, std::function<void()> completion = {});

// Switches off the item's implicit animations of its position, size, ordering in and out, contents and
// children: its Behaviors on x, y, width, height, visible, source and sourceComponent, and the add,
// remove, move, populate and displaced transitions of a positioner or view. Other Behaviors (opacity,
// colour, scale…) keep animating.
void disableActions(QQuickItem* item);

// Window-resize cursors.
QCursor resizeNorthSouthCursor();
QCursor resizeEastWestCursor();
QCursor resizeNorthEastSouthWestCursor();
QCursor resizeNorthWestSouthEastCursor();
// A cursor by the original platform's class-method name; none for a name it has no cursor for.
std::optional<QCursor> cursorNamed(const QString& name);

} // namespace tovrani
