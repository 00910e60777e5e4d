#include "TovraniCore/Views/LayoutConstraints.h"

#include <QMetaProperty>
#include <QQuickItem>

#include <stdexcept>

namespace tovrani {

namespace {

// The item's QQuickAnchors (made on first use), reached through its meta-object: the class is private.
QObject* anchorsOf(const QQuickItem* item)
{
    return item->property("anchors").value<QObject*>();
}

const char* anchorName(ConstraintsSet set)
{
    return set == ConstraintsSet::centerInSuperview ? "centerIn" : "fill";
}

QQuickItem* requireParent(const QQuickItem* item)
{
    QQuickItem* parent = item->parentItem();
    if (!parent)
        throw std::logic_error("Must have a super view to construct constraints");
    return parent;
}

// Width and height set by pinToSize are explicit; a marker keeps apart a pin from any other explicit size.
constexpr const char* pinnedMarker = "_tovraniPinnedToSize";

} // namespace

void activateConstraints(QQuickItem* item, ConstraintsSet set)
{
    if (!item)
        return;
    if (set == ConstraintsSet::pinToSize) {
        item->setSize(item->size());
        item->setProperty(pinnedMarker, true);
        return;
    }
    QQuickItem* parent = requireParent(item);
    anchorsOf(item)->setProperty(anchorName(set), QVariant::fromValue(parent));
}

void deactivateConstraints(QQuickItem* item, ConstraintsSet set)
{
    if (!item)
        return;
    if (set == ConstraintsSet::pinToSize) {
        if (!item->property(pinnedMarker).toBool())
            return;
        item->setProperty(pinnedMarker, QVariant());
        // Back to the implicit size, which an unpinned item follows.
        item->resetWidth();
        item->resetHeight();
        return;
    }
    QQuickItem* parent = requireParent(item);
    QObject* anchors = anchorsOf(item);
    const char* name = anchorName(set);
    if (anchors->property(name).value<QQuickItem*>() != parent)
        return;
    const QMetaObject* meta = anchors->metaObject();
    meta->property(meta->indexOfProperty(name)).reset(anchors);
}

bool hasConstraints(const QQuickItem* item, ConstraintsSet set)
{
    if (!item)
        return false;
    if (set == ConstraintsSet::pinToSize)
        return item->property(pinnedMarker).toBool();
    return item->parentItem() && anchorsOf(item)->property(anchorName(set)).value<QQuickItem*>() == item->parentItem();
}

} // namespace tovrani
