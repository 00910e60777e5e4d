/*
 * Copies the hosting window's two bar heights into the attached object and signals only real
 * changes. An item is followed from window to window, a window attachee just once. Each switch
 * drops the old notify connections, makes new ones and reads both values at once.
 */
#include "TovraniCore/Views/SafeArea.h"

#include <QMetaProperty>
#include <QQuickItem>

namespace tovrani {

SafeAreaAttached::SafeAreaAttached(QObject* attachee) : QObject(attachee)
{
    if (auto* item = qobject_cast<QQuickItem*>(attachee)) {
        connect(item, &QQuickItem::windowChanged, this, &SafeAreaAttached::follow);
        follow(item->window());
    } else if (auto* window = qobject_cast<QQuickWindow*>(attachee)) {
        follow(window);
    }
}

QMetaObject::Connection SafeAreaAttached::watch(const char* property, const char* slot)
{
    const QMetaObject* meta = m_window->metaObject();
    const int index = meta->indexOfProperty(property);
    // Without the property or its notify signal the connection stays empty, and the value is read
    // only when the window is followed.
    if (index < 0 || !meta->property(index).hasNotifySignal())
        return {};
    return connect(m_window, meta->property(index).notifySignal(), this, metaObject()->method(metaObject()->indexOfSlot(slot)));
}

void SafeAreaAttached::follow(QQuickWindow* window)
{
    disconnect(m_topConnection);
    disconnect(m_bottomConnection);
    m_topConnection = {};
    m_bottomConnection = {};
    m_window = window;
    if (window) {
        m_topConnection = watch("topSafeArea", "readTop()");
        m_bottomConnection = watch("bottomSafeArea", "readBottom()");
    }
    // Also run for a null window, which brings both values back to 0.
    readTop();
    readBottom();
}

void SafeAreaAttached::readTop()
{
    const qreal top = m_window ? m_window->property("topSafeArea").toReal() : 0;
    // qFuzzyCompare does not work against 0, so both sides are raised by 1.
    if (qFuzzyCompare(top + 1, m_top + 1))
        return;
    m_top = top;
    Q_EMIT topChanged();
}

void SafeAreaAttached::readBottom()
{
    const qreal bottom = m_window ? m_window->property("bottomSafeArea").toReal() : 0;
    if (qFuzzyCompare(bottom + 1, m_bottom + 1))
        return;
    m_bottom = bottom;
    Q_EMIT bottomChanged();
}

} // namespace tovrani
