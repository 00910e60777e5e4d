#include "TovraniCore/Views/WindowActivationFocus.h"

#include <QCoreApplication>
#include <QFocusEvent>

#include <algorithm>

namespace tovrani {

namespace {

bool hasFocusReason(const QObject* object)
{
    return object->metaObject()->indexOfProperty("focusReason") >= 0;
}

} // namespace

void WindowActivationFocus::install()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || application->findChild<WindowActivationFocus*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    application->installEventFilter(new WindowActivationFocus(application));
}

bool WindowActivationFocus::eventFilter(QObject* watched, QEvent* event)
{
    const bool focusIn = event->type() == QEvent::FocusIn;
    if (!focusIn && event->type() != QEvent::FocusOut)
        return false;
    auto* item = qobject_cast<QQuickItem*>(watched);
    if (!item || !item->window())
        return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // What a window held is for its next focus event only.
    QPointer<QQuickItem> heldItem;
    Qt::FocusReason heldReason = Qt::ActiveWindowFocusReason;
    m_held.erase(std::remove_if(m_held.begin(), m_held.end(),
                     [&](const Held& held) {
                         if (held.window && held.window != item->window())
                             return false;
                         if (held.window) {
                             heldItem = held.item;
                             heldReason = held.reason;
                         }
                         return true;
                     }),
        m_held.end());
    if (!focusIn) {
        // (Seen before the control takes the event in: its reason is still the one it had.)
        if (reason == Qt::ActiveWindowFocusReason && hasFocusReason(item))
            m_held.push_back({item->window(), item, item->property("focusReason").value<Qt::FocusReason>()});
        return false;
    }
    if (reason != Qt::ActiveWindowFocusReason || !heldItem || heldItem != item || heldReason == Qt::ActiveWindowFocusReason)
        return false;
    // The control takes the focus in once, for the reason it had.
    QFocusEvent again(QEvent::FocusIn, heldReason);
    QCoreApplication::sendEvent(item, &again);
    return true;
}

} // namespace tovrani
