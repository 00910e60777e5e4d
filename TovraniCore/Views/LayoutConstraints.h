#pragma once

// Placements of an item, line by line: an item's anchors hold separate lines (its left, right, top and
// bottom edges, its two centres, or all four edges at once through "fill"), so a placement is a list of
// constraints, one line of the item on one line of its parent or of a sibling. Width and height lines
// without a target fix the item's size. Constraints are values: built inactive, then activated,
// deactivated and listed.
//
// The named sets place an item in its parent: centred, filling, or held at its current size.
// Activating a set again changes nothing; deactivating takes exactly that set away and leaves the item
// where it is.

#include <vector>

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

// A line of an item: its edges and centres (held by its anchors) and its size (held by its width and
// height).
enum class AnchorLine { left, right, top, bottom, horizontalCenter, verticalCenter, width, height };

// `item`'s `line` equals `target`'s `targetLine` plus `constant` (the anchor's margin or offset; a
// positive constant moves the line right or down). A width or height constraint has no target: the
// line equals `constant`. The constraint does not own its items.
struct Constraint {
    QQuickItem* item = nullptr;
    AnchorLine line = AnchorLine::left;
    QQuickItem* target = nullptr;
    AnchorLine targetLine = AnchorLine::left;
    double constant = 0;

    bool operator==(const Constraint&) const = default;

    // Puts the line in place (an anchor, or the explicit width or height). An edge or centre needs a
    // target on the same axis, a size line none: otherwise std::invalid_argument and nothing changes.
    void activate() const;
    // Takes the line away when this constraint holds it (the item stays where it is); nothing otherwise.
    void deactivate() const;
    bool isActive() const;
};

// The sets' constraints, in their order, not activated. The parent-relative sets need a parent: without
// one they throw std::logic_error.
std::vector<Constraint> constraintsForCenteringInParent(QQuickItem* item);    // centre x, centre y
std::vector<Constraint> constraintsForPinningEdgesToParent(QQuickItem* item); // top, left, right, bottom
std::vector<Constraint> constraintsForSize(const QQuickItem* item);           // width, height at the current size
std::vector<Constraint> constraints(QQuickItem* item, ConstraintsSet set);

// Each constraint in order.
void activate(const std::vector<Constraint>& constraints);
void deactivate(const std::vector<Constraint>& constraints);

// The active constraints an item holds: its own width and height, then the lines of its children's
// anchors (on it or on each other), child by child, each child's lines in the order left, right, top,
// bottom, horizontal centre, vertical centre (all four edges for "fill", both centres for "centerIn").
std::vector<Constraint> heldConstraints(const QQuickItem* item);
// The item's held constraints, then those of its parent whose item or target is this item.
std::vector<Constraint> immediateConstraints(const QQuickItem* item);
// Those of immediateConstraints whose item is this item.
std::vector<Constraint> immediateConstraintsAffectingSelf(const QQuickItem* item);
// From the item up through every ancestor: each one's held constraints whose item or target is this item.
std::vector<Constraint> allConstraints(const QQuickItem* item);

// Builds the set's constraints and activates each; nothing for a null item.
void activateConstraints(QQuickItem* item, ConstraintsSet set);
// Builds the set's constraints anew and deactivates those the item holds.
void deactivateConstraints(QQuickItem* item, ConstraintsSet set);
// Whether every constraint of the set is active on the item (for the parent-relative sets: towards
// its current parent; false without one).
bool hasConstraints(const QQuickItem* item, ConstraintsSet set);

} // namespace tovrani
