#include "TovraniCore/Views/ModalFocusScope.h"

#include <QKeyEvent>
#include <QTimer>

namespace tovrani {

ModalFocusScope::ModalFocusScope(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemIsFocusScope, true);
    setActiveFocusOnTab(false);
}

ModalFocusScope::~ModalFocusScope()
{
    watch(nullptr);
}

void ModalFocusScope::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
    if (m_active)
        takeFocus();
    else
        letGo();
}

void ModalFocusScope::setReturnsFocus(bool returnsFocus)
{
    if (returnsFocus == m_returnsFocus)
        return;
    m_returnsFocus = returnsFocus;
    if (!m_returnsFocus) {
        m_focusBefore = nullptr;
        m_owesFocus = false;
    }
    Q_EMIT returnsFocusChanged();
}

bool ModalFocusScope::isTrapping() const
{
    return m_active && isVisible() && m_window;
}

bool ModalFocusScope::contains(QQuickItem* item) const
{
    return item && (item == this || isAncestorOf(item));
}

namespace {

// Popups and menus (the window's own, such as the menu bar's) keep their keys.
bool isInPopup(QQuickItem* item)
{
    for (; item; item = item->parentItem()) {
        if (item->inherits("QQuickOverlay"))
            return true;
    }
    return false;
}

} // namespace

QQuickItem* ModalFocusScope::nextInside(bool forward) const
{
    QQuickItem* start = m_window ? m_window->activeFocusItem() : nullptr;
    if (!contains(start))
        start = const_cast<ModalFocusScope*>(this);
    // The window's chain runs through every item of the scene and wraps at its end, so walking it from
    // inside the scope comes back into the scope; the bound keeps a chain without a way back finite.
    QQuickItem* item = start;
    for (int step = 0; step < 10000; ++step) {
        item = item->nextItemInFocusChain(forward);
        if (!item || item == start)
            return item == start && start != this ? start : nullptr;
        if (item != this && contains(item))
            return item;
    }
    return nullptr;
}

void ModalFocusScope::watch(QQuickWindow* window)
{
    if (window == m_window)
        return;
    if (m_window) {
        m_window->removeEventFilter(this);
        disconnect(m_focusWatch);
    }
    m_window = window;
    m_focusBefore = nullptr;
    m_owesFocus = false;
    if (m_window) {
        m_window->installEventFilter(this);
        // (The window tells of a new focus item once the item has had its focus-in event, so a control's
        // ring state is known by then.)
        m_focusWatch = connect(m_window, &QWindow::focusObjectChanged, this, &ModalFocusScope::noteFocusChange);
    }
}

void ModalFocusScope::rememberFocus(QQuickItem* item)
{
    if (!m_returnsFocus || !item || contains(item) || isInPopup(item))
        return;
    // An item that is disabled or hidden leaves the focus to a scope around it: the item is what the user
    // was on.
    if (m_focusBefore && item->isAncestorOf(m_focusBefore))
        return;
    m_focusBefore = item;
    m_focusBeforeRinged = item->property("visualFocus").toBool();
}

void ModalFocusScope::noteFocusChange()
{
    if (!isTrapping() && m_window)
        rememberFocus(m_window->activeFocusItem());
}

void ModalFocusScope::takeFocus()
{
    if (!isTrapping() || contains(m_window->activeFocusItem()))
        return;
    rememberFocus(m_window->activeFocusItem());
    m_owesFocus = m_returnsFocus;
    forceActiveFocus(Qt::OtherFocusReason);
}

void ModalFocusScope::letGo()
{
    // In the next turn: what the scope covered may be enabled again only after it.
    if (m_owesFocus)
        QTimer::singleShot(0, this, &ModalFocusScope::giveFocusBack);
}

void ModalFocusScope::giveFocusBack()
{
    if (!m_owesFocus || isTrapping() || !m_window)
        return;
    m_owesFocus = false;
    QQuickItem* back = m_focusBefore;
    QQuickItem* now = m_window->activeFocusItem();
    // Another item that took the focus meanwhile keeps it.
    if (now && !contains(now) && !(back && now->isAncestorOf(back)))
        return;
    if (back && back->window() == m_window && back->isVisible() && back->isEnabled())
        back->forceActiveFocus(m_focusBeforeRinged ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

void ModalFocusScope::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        watch(value.window);
        // Items made in the same pass are not all in the scene yet.
        QTimer::singleShot(0, this, [this] { takeFocus(); });
    } else if (change == ItemVisibleHasChanged) {
        if (isVisible())
            takeFocus();
        else
            letGo();
    }
}

bool ModalFocusScope::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || event->type() != QEvent::KeyPress || !isTrapping())
        return QQuickItem::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    QQuickItem* focused = m_window->activeFocusItem();
    // An inactive window has no focus to move; Qt Quick drops the key as well.
    if (!m_window->isActive())
        return false;
    if (!contains(focused) && isInPopup(focused))
        return false;
    // Keys that arrive while the focus is still behind the card go to the card.
    if (!contains(focused))
        takeFocus();
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    if (!tab || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
    const Qt::FocusReason reason = forward ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    QQuickItem* next = nextInside(forward);
    if (next && next == m_window->activeFocusItem()) {
        // The only control inside: focusing it again changes nothing, but its focus is now the keyboard's
        // (controls show their ring for it).
        if (next->metaObject()->indexOfProperty("focusReason") >= 0)
            next->setProperty("focusReason", int(reason));
    } else if (next) {
        next->forceActiveFocus(reason);
    }
    return true;
}

void ModalFocusScope::keyPressEvent(QKeyEvent* event)
{
    if (!m_active) {
        event->ignore();
        return;
    }
    // Whatever reaches the scope ends here: the page behind never sees it.
    event->accept();
    if (event->key() == Qt::Key_Escape)
        Q_EMIT escapePressed();
    else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat())
        Q_EMIT returnPressed();
}

void ModalFocusScope::keyReleaseEvent(QKeyEvent* event)
{
    event->setAccepted(m_active);
}

} // namespace tovrani
