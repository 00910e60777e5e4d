#pragma once

// `SafeArea.top` on any item: the height at the top of its window that the window's title bar covers
// (the window's `topSafeArea` property; 0 for a window without one). Pages scroll under it: they inset
// their content by it unless they extend under the title bar. `SafeArea.bottom` likewise: the height at
// the bottom that the window's own bars cover (`bottomSafeArea`), which the last content and the
// focused item stay above.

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
    Q_PROPERTY(qreal bottom READ bottom NOTIFY bottomChanged)

public:
    explicit SafeAreaAttached(QObject* attachee);
    qreal top() const { return m_top; }
    qreal bottom() const { return m_bottom; }

Q_SIGNALS:
    void topChanged();
    void bottomChanged();

private Q_SLOTS:
    void readTop();
    void readBottom();

private:
    void follow(QQuickWindow* window);
    QMetaObject::Connection watch(const char* property, const char* slot);

    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_topConnection;
    QMetaObject::Connection m_bottomConnection;
    qreal m_top = 0;
    qreal m_bottom = 0;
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
