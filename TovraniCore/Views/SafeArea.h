#pragma once

// `SafeArea.top` on any item: the height at the top of its window that the window's title bar covers
// (the window's `topSafeArea` property; 0 for a window without one). Pages scroll under it: they inset
// their content by it unless they extend under the title bar.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace tovrani {

class SafeAreaAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(qreal top READ top NOTIFY topChanged)

public:
    explicit SafeAreaAttached(QObject* attachee);
    qreal top() const { return m_top; }

Q_SIGNALS:
    void topChanged();

private Q_SLOTS:
    void readTop();

private:
    void follow(QQuickWindow* window);

    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_windowConnection;
    qreal m_top = 0;
};

class SafeArea : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("SafeArea is an attached property")
    QML_ATTACHED(SafeAreaAttached)

public:
    static SafeAreaAttached* qmlAttachedProperties(QObject* object) { return new SafeAreaAttached(object); }
};

} // namespace tovrani
