#pragma once

// One pointer rule for a window: what is drawn on top at the pointer takes the event. `pointerTakerAt`
// finds the item that does, walking the window's items in paint order as Qt Quick delivers: the topmost
// visible, enabled item there that takes pointer input (mouse buttons, hover, a pointer handler other
// than a hover handler); a marker that takes no input itself is not on top. An open popup takes the
// points of its window that it would close on or block: a modal one every point outside it, a menu or
// popover that closes on a press outside every point but its parent's (tool tips take only their own
// area). `PointerRule` holds the rule for Qt Quick's own delivery: a press of any button (and its
// double-click) reaches only what takes the pointer there and what holds it, so a press that layer does
// not take goes nowhere; the press that closes a popup goes no further; a wheel goes only to what takes
// the pointer there and what holds it (a page scrolls over its rows, whatever lies behind them).

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSet>

class QQuickItem;
class QQuickWindow;
class QWindow;

namespace lumaveil {

// The item that takes the pointer at the window point (none where nothing does). `passed`, if given,
// collects the items over that point that Qt Quick offers the event before that one.
QQuickItem* pointerTakerAt(QQuickWindow* window, QPointF scenePoint, QSet<const QQuickItem*>* passed = nullptr);
// Whether an event at the taker reaches `item`: nothing takes it there, or what does is the item, inside
// it, or holds it (nothing over the item takes the pointer).
bool pointerReaches(const QQuickItem* item, const QQuickItem* taker);
// The same for the item's window point.
bool pointerReachesAt(const QQuickItem* item, QPointF scenePoint);

// Contains no point: the containment mask of what a press must not reach.
class NoPointMask : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE bool contains(const QPointF&) const { return false; }
};

class PointerRule : public QObject {
    Q_OBJECT

public:
    // Watches every window of the application from now on (once).
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PointerRule() = default;
    bool press(QQuickWindow* window, QPointF scenePoint);
    // While Qt Quick delivers a press or a wheel: what would take it under the layer that takes the pointer there
    // contains no point (Qt Quick offers a press the topmost item refuses, or takes without grabbing it,
    // to the items and handlers under it). Opened again once the event has been delivered.
    void shutUnder(QQuickWindow* window, QPointF scenePoint);
    void reopen();

    // A press that closed popups: its release, and the double-click a press right after it completes,
    // go no further either.
    enum class Dismissal { none, releasePending, pairPending, doubleClickPending };
    QHash<const QWindow*, Dismissal> m_dismissal;
    // The wheel event being delivered, the item that takes it and what Qt Quick offers it before.
    const QEvent* m_wheel = nullptr;
    quint64 m_wheelTimestamp = 0;
    QPointer<QQuickItem> m_wheelTaker;
    QSet<const QQuickItem*> m_wheelPassed;
    // The items shut for the press being delivered, with the masks they had.
    struct Shut {
        QPointer<QQuickItem> item;
        QPointer<QObject> mask;
    };
    QList<Shut> m_shut;
    NoPointMask m_noPoint;
};

} // namespace lumaveil
