/*
 * Watches the mouse events of all windows through one application event filter and hands them to
 * the registered listeners. eventFilter records the position for the window, finds the item that
 * takes the pointer there and passes both on through dispatch. Beside it, recheckTaker runs after
 * a window has animated and reports when that item changed under a resting pointer. Both go over a
 * copy of the listener list and ask m_active before each call, so listeners may be removed during
 * the walk.
 */
#include "LumaveilUI/Cards/CardPointerMonitor.h"

#include "LumaveilUI/Cards/PointerCover.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace lumaveil {

CardPointerMonitor& CardPointerMonitor::shared()
{
    // Never deleted, so a view destroyed late during shutdown can still call removeListener.
    static CardPointerMonitor* monitor = new CardPointerMonitor;
    return *monitor;
}

CardPointerMonitor::CardPointerMonitor()
{
    m_clock.start();
    // The application object has to exist at the first call of shared(): the constructor runs
    // once, and without it no filter is installed.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // Qt calls an event filter only if it lives in the same thread as the object it watches.
        moveToThread(app->thread());
        app->installEventFilter(this);
    }
}

void CardPointerMonitor::addListener(QObject* owner, CardPointerListener* listener)
{
    // A second registration is ignored, and the first owner stays.
    if (m_active.contains(listener))
        return;
    m_active.insert(listener);
    m_listeners.append({owner, listener});
}

void CardPointerMonitor::removeListener(CardPointerListener* listener)
{
    // The set is cleared along with the list, which also stops a walk in progress, since that uses
    // an older copy of the list.
    if (m_active.remove(listener))
        m_listeners.removeIf([listener](const Entry& entry) { return entry.listener == listener; });
}

std::optional<QPointF> CardPointerMonitor::lastPosition(const QWindow* window) const
{
    const auto found = m_positions.constFind(window);
    if (found == m_positions.cend())
        return std::nullopt;
    return *found;
}

// Calls no listener; a view sees the new position when it next asks for it.
void CardPointerMonitor::setLastPosition(const QWindow* window, std::optional<QPointF> position)
{
    if (position)
        m_positions.insert(window, *position);
    else
        m_positions.remove(window);
}

bool CardPointerMonitor::eventFilter(QObject* watched, QEvent* event)
{
    // Only events sent to windows: the items' own deliveries pass untouched.
    if (!watched->isWindowType())
        return false;
    CardPointerListener::Event pointer;
    pointer.window = static_cast<QWindow*>(watched);
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        pointer.scenePosition = mouse->scenePosition();
        // Stored even with no listeners, so that a view added later can find a resting pointer.
        m_positions.insert(pointer.window, pointer.scenePosition);
        if (m_listeners.isEmpty())
            return false;
        watchFrames(pointer.window);
        pointer.taker = pointerTakerAt(qobject_cast<QQuickWindow*>(pointer.window), pointer.scenePosition);
        // Remembered so that recheckTaker reports only a difference from what the listeners were
        // last told.
        m_takers.insert(pointer.window, pointer.taker);
        // Presses and releases without a kind of their own, such as a middle press or a right
        // release, end up as moves.
        if (event->type() == QEvent::MouseMove)
            pointer.kind = CardPointerListener::Kind::move;
        else if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
            pointer.kind = CardPointerListener::Kind::leftPress;
        else if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton)
            pointer.kind = CardPointerListener::Kind::leftRelease;
        else if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::RightButton)
            pointer.kind = CardPointerListener::Kind::rightPress;
        else
            pointer.kind = CardPointerListener::Kind::move;
        return dispatch(pointer);
    }
    case QEvent::Leave:
        // Forgotten before the dispatch, so a listener that asks for the last position while
        // handling the exit gets none.
        m_positions.remove(pointer.window);
        m_takers.remove(pointer.window);
        pointer.kind = CardPointerListener::Kind::exitWindow;
        return dispatch(pointer);
    case QEvent::Hide:
        // A position kept for a hidden window could start a hover at an old place when the window
        // is shown again.
        m_positions.remove(pointer.window);
        m_takers.remove(pointer.window);
        return false;
    default: return false;
    }
}

bool CardPointerMonitor::dispatch(const CardPointerListener::Event& event)
{
    bool consumed = false;
    // Listeners may come and go while they handle an event.
    const QList<Entry> listeners = m_listeners;
    // One listener consuming the event does not stop the others from getting it. A listener added
    // during the walk hears from the next event on.
    for (const Entry& entry : listeners) {
        if (!entry.owner)
            continue;
        if (m_active.contains(entry.listener) && entry.listener->pointerEvent(event))
            consumed = true;
    }
    return consumed;
}

void CardPointerMonitor::watchFrames(QWindow* window)
{
    auto* quickWindow = qobject_cast<QQuickWindow*>(window);
    if (!quickWindow || m_watchedWindows.contains(window))
        return;
    // Connected once for each window; a further connection would repeat the recheck in every
    // frame.
    m_watchedWindows.insert(window);
    connect(quickWindow, &QQuickWindow::afterAnimating, this, [this, quickWindow] { recheckTaker(quickWindow); });
    // The window pointer serves only as a key here. A later window may get the same address, and a
    // leftover entry would keep it from being watched.
    connect(quickWindow, &QObject::destroyed, this, [this, window] {
        m_watchedWindows.remove(window);
        m_lastRecheckMs.remove(window);
        m_recheckScheduled.remove(window);
        m_takers.remove(window);
        m_positions.remove(window);
    });
}

void CardPointerMonitor::recheckTaker(QWindow* window)
{
    const auto position = m_positions.constFind(window);
    if (position == m_positions.cend() || m_listeners.isEmpty())
        return;
    // A walk of the window's items each frame would cost a playing window much: look again at most every
    // interval, and once more when it has passed.
    const qint64 now = m_clock.elapsed();
    const auto last = m_lastRecheckMs.constFind(window);
    // With the last look at 1000 ms, a frame at 1030 sets a timer for 70 ms, and frames until then
    // find the window already scheduled. Without the timer a change just before the animation
    // stops would go unnoticed.
    if (last != m_lastRecheckMs.cend() && now - *last < recheckIntervalMs) {
        if (!m_recheckScheduled.contains(window)) {
            m_recheckScheduled.insert(window);
            QTimer::singleShot(recheckIntervalMs - (now - *last), this, [this, window] {
                // The entry is gone if the window was destroyed while the timer ran, so the
                // pointer is not used then.
                if (m_recheckScheduled.remove(window))
                    recheckTaker(window);
            });
        }
        return;
    }
    m_lastRecheckMs.insert(window, now);
    QQuickItem* taker = pointerTakerAt(qobject_cast<QQuickWindow*>(window), *position);
    QPointer<QQuickItem>& known = m_takers[window];
    if (known == taker)
        return;
    // Stored before the listeners are called: they may cause changes to the table, after which
    // this reference must not be used.
    known = taker;
    const QList<Entry> listeners = m_listeners;
    for (const Entry& entry : listeners)
        if (entry.owner && m_active.contains(entry.listener))
            entry.listener->pointerTakerChanged(window, taker);
}

bool cardItemVisiblyContains(const QQuickItem* item, QPointF scenePoint)
{
    if (!item || !item->isVisible())
        return false;
    // Tested in the item's own coordinates, so scaling and rotation are accounted for. An item 100
    // wide holds x from 0 up to but not including 100, so two cards side by side do not both claim
    // their shared edge.
    if (!halfOpenContains(QRectF(QPointF(), item->size()), item->mapFromScene(scenePoint)))
        return false;
    // An ancestor that does not clip is passed over, as its children may show outside it, but the
    // walk goes on to those above it.
    for (const QQuickItem* ancestor = item->parentItem(); ancestor; ancestor = ancestor->parentItem())
        if (ancestor->clip() && !halfOpenContains(QRectF(QPointF(), ancestor->size()), ancestor->mapFromScene(scenePoint)))
            return false;
    return true;
}

} // namespace lumaveil
