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

void SafeAreaAttached::follow(QQuickWindow* window)
{
    disconnect(m_windowConnection);
    m_windowConnection = {};
    m_window = window;
    if (window) {
        const QMetaObject* meta = window->metaObject();
        const int index = meta->indexOfProperty("topSafeArea");
        if (index >= 0 && meta->property(index).hasNotifySignal()) {
            const QMetaMethod notify = meta->property(index).notifySignal();
            m_windowConnection = connect(window, notify, this, metaObject()->method(metaObject()->indexOfSlot("readTop()")));
        }
    }
    readTop();
}

void SafeAreaAttached::readTop()
{
    const qreal top = m_window ? m_window->property("topSafeArea").toReal() : 0;
    if (qFuzzyCompare(top + 1, m_top + 1))
        return;
    m_top = top;
    Q_EMIT topChanged();
}

} // namespace tovrani
