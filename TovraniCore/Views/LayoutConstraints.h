#pragma once

// Named placements of an item in its parent, kept by the item's anchors: centred, filling, or held at
// its current size. Activating a set again changes nothing; deactivating takes exactly that set away and
// leaves the item where it is.

class QQuickItem;

namespace tovrani {

enum class ConstraintsSet {
    // Centre x and y equal to the parent's; the item keeps its own size.
    centerInSuperview,
    // Top, left, right and bottom equal to the parent's.
    fillSuperview,
    // Width and height fixed at the item's current size.
    pinToSize,
};

// The parent-relative sets need a parent: without one they throw std::logic_error and change nothing.
void activateConstraints(QQuickItem* item, ConstraintsSet set);
void deactivateConstraints(QQuickItem* item, ConstraintsSet set);
// Whether the set is active on the item (for the parent-relative sets: towards its current parent).
bool hasConstraints(const QQuickItem* item, ConstraintsSet set);

} // namespace tovrani
