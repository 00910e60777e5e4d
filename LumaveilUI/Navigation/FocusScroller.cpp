/*
 * Keeps the keyboard focus visible inside a scrolling view and scrolls that view with the
 * keyboard. Focus changes in the view's window, moves of its current item and layout changes lead
 * to revealLater, which waits for the event loop before reveal computes and writes contentY. Keys
 * arrive through an event filter on the view and are turned into an offset by keyOffset. The view
 * is handled through property and signal names, so it is not tied to one item type.
 */
#include "LumaveilUI/Navigation/FocusScroller.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace lumaveil {

double FocusScroller::revealedOffset(double offset, QRectF item, double visibleTop, double visibleBottom, double minOffset, double maxOffset)
{
    // The item is in view coordinates, with the current scrolling already applied. With a ringRoom
    // of 4, a visible bottom at 400 and an offset of 100, an item from 380 to 420 needs 424, so
    // the target is 124.
    const QRectF wanted = item.adjusted(0, -ringRoom, 0, ringRoom);
    double target = offset;
    // An item taller than the visible part is aligned by its top, so its beginning shows.
    if (wanted.height() > visibleBottom - visibleTop || wanted.top() < visibleTop)
        target = offset + wanted.top() - visibleTop;
    else if (wanted.bottom() > visibleBottom)
        target = offset + wanted.bottom() - visibleBottom;
    // Content shorter than the view can put the maximum below the minimum, which std::clamp does
    // not allow; the inner max prevents that.
    return std::clamp(target, minOffset, std::max(minOffset, maxOffset));
}

std::optional<double> FocusScroller::keyOffset(
    int key, Qt::KeyboardModifiers modifiers, bool withArrows, double offset, double page, double minOffset, double maxOffset)
{
    // Keys on the numeric pad carry their own modifier and should act like the others.
    const Qt::KeyboardModifiers plain = modifiers & ~Qt::KeypadModifier;
    std::optional<double> target;
    if (plain == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Up:
            if (withArrows)
                target = offset - lineStep;
            break;
        case Qt::Key_Down:
            if (withArrows)
                target = offset + lineStep;
            break;
        case Qt::Key_PageUp: target = offset - page; break;
        case Qt::Key_PageDown: target = offset + page; break;
        default: break;
        }
    }
    // Home and End also work with Control; the other keys need to be unmodified and are otherwise
    // left to the view.
    if (plain == Qt::NoModifier || plain == Qt::ControlModifier) {
        if (key == Qt::Key_Home)
            target = minOffset;
        else if (key == Qt::Key_End)
            target = maxOffset;
    }
    if (!target)
        return std::nullopt;
    return std::clamp(*target, minOffset, std::max(minOffset, maxOffset));
}

void FocusScroller::setView(QQuickItem* view)
{
    if (view == m_view)
        return;
    // The old view must lose the filter and connections first, or its keys and layout changes
    // would still act on the new one.
    if (m_view) {
        m_view->removeEventFilter(this);
        disconnect(m_view, nullptr, this, nullptr);
    }
    disconnect(m_currentConnection);
    m_view = view;
    if (m_view) {
        m_view->installEventFilter(this);
        connect(m_view, &QQuickItem::windowChanged, this, &FocusScroller::followWindow);
        connect(m_view, &QQuickItem::heightChanged, this, &FocusScroller::layoutChanged);
        const int contentHeight = m_view->metaObject()->indexOfSignal("contentHeightChanged()");
        // The signal is not part of QQuickItem, so it is looked up at run time and skipped if
        // absent. The receiving method is found by its text too: renaming layoutChanged or
        // currentItemMoved breaks the connection without a compile error.
        if (contentHeight >= 0)
            connect(m_view, m_view->metaObject()->method(contentHeight), this, metaObject()->method(metaObject()->indexOfMethod("layoutChanged()")));
        // An item view holding the focus itself: its current item is what shows the focus.
        const int signal = m_view->metaObject()->indexOfSignal("currentItemChanged()");
        if (signal >= 0)
            m_currentConnection =
                connect(m_view, m_view->metaObject()->method(signal), this, metaObject()->method(metaObject()->indexOfMethod("currentItemMoved()")));
    }
    // The new view may already be in a window, in which case no windowChanged would come.
    followWindow();
    Q_EMIT viewChanged();
}

void FocusScroller::setTopInset(double inset)
{
    if (inset == m_topInset)
        return;
    // Nothing scrolls at once; the inset counts from the next reveal or key.
    m_topInset = inset;
    Q_EMIT insetsChanged();
}

void FocusScroller::setBottomInset(double inset)
{
    if (inset == m_bottomInset)
        return;
    m_bottomInset = inset;
    Q_EMIT insetsChanged();
}

void FocusScroller::setScrollsWithArrows(bool withArrows)
{
    if (withArrows == m_withArrows)
        return;
    m_withArrows = withArrows;
    Q_EMIT scrollsWithArrowsChanged();
}

void FocusScroller::followWindow()
{
    QQuickWindow* window = m_view ? m_view->window() : nullptr;
    if (window == m_window)
        return;
    // Only the window the view is in now may report focus; this also runs when the view leaves its
    // window.
    disconnect(m_focusConnection);
    m_window = window;
    if (m_window)
        m_focusConnection = connect(m_window, &QQuickWindow::activeFocusItemChanged, this, &FocusScroller::focusMoved);
}

void FocusScroller::focusMoved()
{
    QQuickItem* focus = m_window ? m_window->activeFocusItem() : nullptr;
    if (!focus || !m_view || !m_view->isVisible())
        return;
    // Focus on the view itself says nothing about which row to show, so its current item is used.
    // Focus outside the view is ignored.
    if (focus == m_view)
        currentItemMoved();
    else if (m_view->isAncestorOf(focus))
        revealLater(focus);
}

void FocusScroller::layoutChanged()
{
    // A view or a content that settles after the focus was revealed (a sheet that ends lower than it
    // opened, a form that grows) keeps that focus in view, unless the view was scrolled since.
    QQuickItem* focus = m_window ? m_window->activeFocusItem() : nullptr;
    if (focus == m_view)
        focus = m_view->property("currentItem").value<QQuickItem*>();
    if (!focus || focus != m_revealed || !m_view->isVisible() || std::abs(offset() - m_revealedOffset) > 0.5)
        return;
    revealLater(focus);
}

void FocusScroller::currentItemMoved()
{
    // A current item changed by the program while the focus is elsewhere must not scroll the view.
    if (!m_view || !m_view->hasActiveFocus())
        return;
    revealLater(m_view->property("currentItem").value<QQuickItem*>());
}

void FocusScroller::revealLater(QQuickItem* item)
{
    // After the turn's layout: the item and the view have their final geometry then.
    QTimer::singleShot(0, this, [this, target = QPointer<QQuickItem>(item)] {
        if (target)
            reveal(target);
    });
}

double FocusScroller::offset() const
{
    return m_view->property("contentY").toDouble();
}

double FocusScroller::minOffset() const
{
    // Item views can move originY away from 0 as their content changes, so the top is not assumed
    // to be 0.
    return m_view->property("originY").toDouble() - m_view->property("topMargin").toDouble();
}

double FocusScroller::maxOffset() const
{
    const double end = m_view->property("originY").toDouble() + m_view->property("contentHeight").toDouble()
                       + m_view->property("bottomMargin").toDouble() - m_view->height();
    // With 300 of content in a view 500 high the end would be negative, and the minimum is
    // returned: nothing to scroll.
    return std::max(minOffset(), end);
}

void FocusScroller::reveal(QQuickItem* item)
{
    // Checked again because the item may have been hidden or moved to another parent since the
    // reveal was queued.
    if (!m_view || !item || !m_view->isAncestorOf(item) || !item->isVisible())
        return;
    // A page still gliding from the wheel or a flick would carry the item on under the bars: the
    // keyboard stops it where it is.
    if (m_view->property("flicking").toBool())
        QMetaObject::invokeMethod(m_view, "cancelFlick");
    const QRectF frame = item->mapRectToItem(m_view, QRectF(0, 0, item->width(), item->height()));
    const double now = offset();
    const double target = revealedOffset(now, frame, m_topInset, m_view->height() - m_bottomInset, minOffset(), maxOffset());
    // Half a pixel or less is not worth a write.
    if (std::abs(target - now) > 0.5)
        m_view->setProperty("contentY", target);
    m_revealed = item;
    // Read back instead of copied from the target, so that layoutChanged compares with what the
    // view really holds.
    m_revealedOffset = offset();
}

bool FocusScroller::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_view || event->type() != QEvent::KeyPress || !m_view->isVisible())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // One line less than the visible height, so a line of context remains after paging: height 600
    // with insets of 50 and a lineStep of 40 moves by 460. Very small views still move one line.
    const double page = std::max(lineStep, m_view->height() - m_topInset - m_bottomInset - lineStep);
    const auto target = keyOffset(key->key(), key->modifiers(), m_withArrows, offset(), page, minOffset(), maxOffset());
    if (!target)
        return false;
    m_view->setProperty("contentY", *target);
    // Consumes the key so the view does not also act on it, even when the offset was already at
    // its limit.
    return true;
}

} // namespace lumaveil
