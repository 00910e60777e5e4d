/*
 * Turns separate lines of an item's placement into Qt Quick anchors or explicit sizes, and reads
 * them back as constraint values. No list of constraints is stored: the anchors hold the edges and
 * centres, and a marker property on the item tells a pinned width or height from an ordinary one.
 * Listing and testing therefore inspect the live items, and deactivation first tests that the line
 * is still held exactly as described. The named sets build such values for the item's current
 * parent or size and pass them through the same steps.
 */
#include "TovraniCore/Views/LayoutConstraints.h"

#include <QMetaProperty>
#include <QQuickItem>
#include <QVariant>

#include <cmath>
#include <stdexcept>

namespace tovrani {

namespace {

// Serves both as the lines looked up on a child and as the target lines they may name; its order
// is the order in which separately set lines are listed. Sizes are absent because anchors don't
// hold them.
constexpr AnchorLine anchorLines[] = {
    AnchorLine::left, AnchorLine::right, AnchorLine::top, AnchorLine::bottom, AnchorLine::horizontalCenter, AnchorLine::verticalCenter};

bool isSize(AnchorLine line)
{
    return line == AnchorLine::width || line == AnchorLine::height;
}

// False for sizes as well as for vertical lines, so callers rule out sizes first where the
// difference matters.
bool isHorizontal(AnchorLine line)
{
    return line == AnchorLine::left || line == AnchorLine::right || line == AnchorLine::horizontalCenter;
}

// The names of the line on an item and on its anchors.
const char* lineName(AnchorLine line)
{
    // These strings are looked up as Qt property names at run time, so a misspelt one would still
    // compile.
    switch (line) {
    case AnchorLine::left: return "left";
    case AnchorLine::right: return "right";
    case AnchorLine::top: return "top";
    case AnchorLine::bottom: return "bottom";
    case AnchorLine::horizontalCenter: return "horizontalCenter";
    case AnchorLine::verticalCenter: return "verticalCenter";
    case AnchorLine::width: return "width";
    case AnchorLine::height: return "height";
    }
    return "";
}

// The anchors' margin or offset that holds a line's constant, and its sign: the right and bottom
// margins move their line the other way.
const char* marginName(AnchorLine line)
{
    switch (line) {
    case AnchorLine::left: return "leftMargin";
    case AnchorLine::right: return "rightMargin";
    case AnchorLine::top: return "topMargin";
    case AnchorLine::bottom: return "bottomMargin";
    case AnchorLine::horizontalCenter: return "horizontalCenterOffset";
    case AnchorLine::verticalCenter: return "verticalCenterOffset";
    default: return "";
    }
}

// The same sign serves both directions. A right line with constant -12 is written as rightMargin
// 12, and reading that margin gives -1 * 12 = -12 again.
double marginSign(AnchorLine line)
{
    return line == AnchorLine::right || line == AnchorLine::bottom ? -1 : 1;
}

// The item's QQuickAnchors (made on first use), reached through its meta-object: the class is private,
// and so is the type of its lines, which is only read from one item and written to another.
QObject* anchorsOf(const QQuickItem* item)
{
    return item->property("anchors").value<QObject*>();
}

// Calls the property's own reset function, which is how an anchor is unset; for a property without
// one, reset() does nothing and returns false.
void resetProperty(QObject* object, const char* name)
{
    const QMetaObject* meta = object->metaObject();
    meta->property(meta->indexOfProperty(name)).reset(object);
}

QQuickItem* requireParent(const QQuickItem* item)
{
    // This is the visual parent, which anchors refer to, and it can differ from the QObject
    // parent.
    QQuickItem* parent = item->parentItem();
    if (!parent)
        throw std::logic_error("Must have a super view to construct constraints");
    return parent;
}

// A fixed width or height is marked on the item, which keeps it apart from any other explicit size.
const char* sizeMarker(AnchorLine line)
{
    return line == AnchorLine::width ? "_tovraniPinnedWidth" : "_tovraniPinnedHeight";
}

// The items a child's anchors can name: its parent and its siblings.
std::vector<QQuickItem*> anchorCandidates(const QQuickItem* child)
{
    std::vector<QQuickItem*> candidates;
    if (QQuickItem* parent = child->parentItem()) {
        candidates.push_back(parent);
        for (QQuickItem* sibling : parent->childItems())
            if (sibling != child)
                candidates.push_back(sibling);
    }
    return candidates;
}

// The active anchor lines of a child, in the order of anchorLines.
std::vector<Constraint> anchorConstraintsOf(QQuickItem* child)
{
    std::vector<Constraint> found;
    QObject* anchors = anchorsOf(child);
    const auto margin = [&](AnchorLine line) { return marginSign(line) * anchors->property(marginName(line)).toDouble(); };
    // "fill" is one property, so it is spread into four edge constraints here. With rightMargin 8
    // the right one gets the constant -8.
    if (auto* fill = anchors->property("fill").value<QQuickItem*>()) {
        for (AnchorLine line : {AnchorLine::left, AnchorLine::right, AnchorLine::top, AnchorLine::bottom})
            found.push_back({child, line, fill, line, margin(line)});
    }
    if (auto* centre = anchors->property("centerIn").value<QQuickItem*>()) {
        for (AnchorLine line : {AnchorLine::horizontalCenter, AnchorLine::verticalCenter})
            found.push_back({child, line, centre, line, margin(line)});
    }
    const std::vector<QQuickItem*> candidates = anchorCandidates(child);
    for (AnchorLine line : anchorLines) {
        // The value can't be taken apart here, so its target is found by comparison with the
        // same-axis lines of each candidate. A child whose right is anchored to a sibling's left
        // equals that sibling's "left" value and gives {child, right, sibling, left}. A line that
        // matches no candidate is not listed.
        const QVariant value = anchors->property(lineName(line));
        bool matched = false;
        for (QQuickItem* candidate : candidates) {
            for (AnchorLine targetLine : anchorLines) {
                if (isHorizontal(targetLine) != isHorizontal(line) || candidate->property(lineName(targetLine)) != value)
                    continue;
                found.push_back({child, line, candidate, targetLine, margin(line)});
                matched = true;
                break;
            }
            if (matched)
                break;
        }
    }
    return found;
}

void validate(const Constraint& c)
{
    if (!c.item)
        throw std::invalid_argument("A constraint needs an item");
    // For a size, the target must be null and targetLine must repeat the line. For an edge or
    // centre, left to right is accepted, while left to top or left to width is refused.
    if (isSize(c.line) ? (c.target != nullptr || c.targetLine != c.line)
                       : (!c.target || isSize(c.targetLine) || isHorizontal(c.line) != isHorizontal(c.targetLine)))
        throw std::invalid_argument("A constraint joins lines of one axis; a size line has no target");
}

// An absolute tolerance, used for pinned sizes as well as margins; NaN matches nothing, not even
// itself.
bool sameMargin(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

} // namespace

void Constraint::activate() const
{
    // Checked before anything is written, so a refused constraint leaves the item as it was.
    validate(*this);
    if (isSize(line)) {
        if (line == AnchorLine::width)
            item->setWidth(constant);
        else
            item->setHeight(constant);
        // Without the marker, isActive() could not tell this size from one set elsewhere.
        item->setProperty(sizeMarker(line), constant);
        return;
    }
    QObject* anchors = anchorsOf(item);
    // Written even when the constant is 0, so that a margin left from an earlier placement doesn't
    // carry over. It goes before the line, so a newly set line takes effect with its margin
    // already in place.
    anchors->setProperty(marginName(line), marginSign(line) * constant);
    anchors->setProperty(lineName(line), target->property(lineName(targetLine)));
}

void Constraint::deactivate() const
{
    // A line that differs in target or constant belongs to another placement and stays: a left
    // line with margin 8 is not removed by a constraint whose constant is 0.
    if (!item || !isActive())
        return;
    if (isSize(line)) {
        // Setting an invalid QVariant removes the dynamic property, and with it the pinned state.
        item->setProperty(sizeMarker(line), QVariant());
        // Back to the implicit size, which an unpinned item follows.
        if (line == AnchorLine::width)
            item->resetWidth();
        else
            item->resetHeight();
        return;
    }
    QObject* anchors = anchorsOf(item);
    // A line held by "fill" or "centerIn": the other lines of that group stay, each on its own.
    for (const char* group : {"fill", "centerIn"}) {
        if (anchors->property(group).value<QQuickItem*>() != target || targetLine != line)
            continue;
        const bool edges = qstrcmp(group, "fill") == 0;
        // Skips the group that can't hold this line. For "fill" edges is true, so a centre line is
        // passed over; for "centerIn" it is false, so an edge is passed over.
        if (edges == (line == AnchorLine::horizontalCenter || line == AnchorLine::verticalCenter))
            continue;
        // Gathered before the reset, because the group's lines can no longer be read afterwards.
        // Taking top away from a "fill" leaves left, right and bottom here, each with its own
        // margin.
        std::vector<Constraint> rest;
        for (const Constraint& held : anchorConstraintsOf(item))
            if (held.target == target && held.line == held.targetLine && held.line != line
                && edges != (held.line == AnchorLine::horizontalCenter || held.line == AnchorLine::verticalCenter))
                rest.push_back(held);
        // The group has to go before the kept lines are set singly, otherwise it would go on
        // holding the line being removed.
        resetProperty(anchors, group);
        for (const Constraint& kept : rest)
            kept.activate();
        return;
    }
    resetProperty(anchors, lineName(line));
}

bool Constraint::isActive() const
{
    if (!item)
        return false;
    if (isSize(line)) {
        const QVariant pinned = item->property(sizeMarker(line));
        // Both the marker and the real size must agree with the constant. If a width pinned at 100
        // is later set to 120, neither a constraint of 100 nor one of 120 is active.
        return !target && pinned.isValid() && sameMargin(pinned.toDouble(), constant)
               && sameMargin(line == AnchorLine::width ? item->width() : item->height(), constant);
    }
    for (const Constraint& held : anchorConstraintsOf(item))
        if (held.line == line && held.target == target && held.targetLine == targetLine && sameMargin(held.constant, constant))
            return true;
    return false;
}

std::vector<Constraint> constraintsForCenteringInParent(QQuickItem* item)
{
    QQuickItem* parent = requireParent(item);
    // The constants stay 0, so an item centred with an offset doesn't count as holding this set.
    return {{item, AnchorLine::horizontalCenter, parent, AnchorLine::horizontalCenter},
        {item, AnchorLine::verticalCenter, parent, AnchorLine::verticalCenter}};
}

std::vector<Constraint> constraintsForPinningEdgesToParent(QQuickItem* item)
{
    // These constants are 0 too: an item that fills its parent with a margin of 8 holds four edge
    // lines, but not this set.
    QQuickItem* parent = requireParent(item);
    return {{item, AnchorLine::top, parent, AnchorLine::top}, {item, AnchorLine::left, parent, AnchorLine::left},
        {item, AnchorLine::right, parent, AnchorLine::right}, {item, AnchorLine::bottom, parent, AnchorLine::bottom}};
}

std::vector<Constraint> constraintsForSize(const QQuickItem* item)
{
    // A constraint stores a non-const pointer because activating it changes the item; building the
    // list only reads the size. The item must not be null.
    auto* self = const_cast<QQuickItem*>(item);
    return {{self, AnchorLine::width, nullptr, AnchorLine::width, item->width()},
        {self, AnchorLine::height, nullptr, AnchorLine::height, item->height()}};
}

std::vector<Constraint> constraints(QQuickItem* item, ConstraintsSet set)
{
    switch (set) {
    case ConstraintsSet::centerInSuperview: return constraintsForCenteringInParent(item);
    case ConstraintsSet::fillSuperview: return constraintsForPinningEdgesToParent(item);
    case ConstraintsSet::pinToSize: return constraintsForSize(item);
    }
    return {};
}

void activate(const std::vector<Constraint>& constraints)
{
    // Not all or nothing: if one constraint throws, those before it stay active.
    for (const Constraint& c : constraints)
        c.activate();
}

void deactivate(const std::vector<Constraint>& constraints)
{
    // Removing a "fill" line by line works because the first removal turns the other edges into
    // separate anchors, which the following calls then find and reset one at a time.
    for (const Constraint& c : constraints)
        c.deactivate();
}

std::vector<Constraint> heldConstraints(const QQuickItem* item)
{
    std::vector<Constraint> held;
    if (!item)
        return held;
    // Built from the current size, so a pinned line is listed only while the item still has the
    // size it was pinned at.
    for (const Constraint& size : constraintsForSize(item))
        if (size.isActive())
            held.push_back(size);
    for (QQuickItem* child : item->childItems())
        for (const Constraint& c : anchorConstraintsOf(child))
            held.push_back(c);
    return held;
}

namespace {
std::vector<Constraint> involving(const std::vector<Constraint>& constraints, const QQuickItem* item)
{
    // The item must not be null, since size constraints have a null target and would all match;
    // both callers see to that.
    std::vector<Constraint> found;
    for (const Constraint& c : constraints)
        if (c.item == item || c.target == item)
            found.push_back(c);
    return found;
}
} // namespace

std::vector<Constraint> immediateConstraints(const QQuickItem* item)
{
    // The two parts don't overlap: the first has the item's own size and its children's lines, the
    // second the item's own anchors and its siblings' lines on it.
    std::vector<Constraint> found = heldConstraints(item);
    if (item && item->parentItem())
        for (const Constraint& c : involving(heldConstraints(item->parentItem()), item))
            found.push_back(c);
    return found;
}

std::vector<Constraint> immediateConstraintsAffectingSelf(const QQuickItem* item)
{
    std::vector<Constraint> found;
    for (const Constraint& c : immediateConstraints(item))
        if (c.item == item)
            found.push_back(c);
    return found;
}

std::vector<Constraint> allConstraints(const QQuickItem* item)
{
    std::vector<Constraint> found;
    // The filter applies to the item's own held constraints too, so lines joining two of its
    // children are left out here, though immediateConstraints() lists them. A null item gives an
    // empty list.
    for (const QQuickItem* holder = item; holder; holder = holder->parentItem())
        for (const Constraint& c : involving(heldConstraints(holder), item))
            found.push_back(c);
    return found;
}

void activateConstraints(QQuickItem* item, ConstraintsSet set)
{
    if (!item)
        return;
    // Again on an item pinned already: the size it was pinned to.
    if (set == ConstraintsSet::pinToSize && hasConstraints(item, set))
        return;
    // The whole set is built first, so a missing parent throws before any line is placed. For
    // pinToSize this is also reached after a resize: pinned at 100 and since set to 120, the width
    // is pinned anew at 120.
    activate(constraints(item, set));
}

void deactivateConstraints(QQuickItem* item, ConstraintsSet set)
{
    if (!item)
        return;
    if (set == ConstraintsSet::pinToSize) {
        // The lines pinned at whatever size they hold now.
        for (AnchorLine line : {AnchorLine::width, AnchorLine::height}) {
            const QVariant pinned = item->property(sizeMarker(line));
            if (pinned.isValid())
                Constraint{item, line, nullptr, line, pinned.toDouble()}.deactivate();
        }
        return;
    }
    deactivate(constraints(item, set));
}

bool hasConstraints(const QQuickItem* item, ConstraintsSet set)
{
    // Tested up front because building a parent-relative set without a parent would throw, and
    // here the answer is simply no.
    if (!item || (set != ConstraintsSet::pinToSize && !item->parentItem()))
        return false;
    for (const Constraint& c : constraints(const_cast<QQuickItem*>(item), set))
        if (!c.isActive())
            return false;
    return true;
}

} // namespace tovrani
