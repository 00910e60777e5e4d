#pragma once

// Items that show what others made: ViewControllerWrapper places an existing controller item (a stack
// or split controller, or any page) in the tree, filling the wrapper or at its own implicit size;
// ViewHost shows a View (a component made with its properties, or an embedded item).

#include "TovraniCore/Navigation/View.h"

#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace tovrani {

class ViewControllerWrapper : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* viewController READ viewController WRITE setViewController NOTIFY viewControllerChanged)
    Q_PROPERTY(bool fill READ fill WRITE setFill NOTIFY fillChanged)

public:
    explicit ViewControllerWrapper(QQuickItem* parent = nullptr);
    ~ViewControllerWrapper() override;

    QQuickItem* viewController() const { return m_viewController; }
    // The controller and its sizing are taken when it is set; a later controller replaces it.
    void setViewController(QQuickItem* controller);
    bool fill() const { return m_fill; }
    void setFill(bool fill);

Q_SIGNALS:
    void viewControllerChanged();
    void fillChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void layoutController();

    QPointer<QQuickItem> m_viewController;
    bool m_fill = false;
};

class ViewHost : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // A tovrani::View; null or an empty view shows nothing.
    Q_PROPERTY(QVariant view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(QQuickItem* contentItem READ contentItem NOTIFY contentItemChanged)

public:
    explicit ViewHost(QQuickItem* parent = nullptr);
    ~ViewHost() override;

    QVariant view() const { return m_value; }
    void setView(const QVariant& value);
    QQuickItem* contentItem() const { return m_content; }

Q_SIGNALS:
    void viewChanged();
    void contentItemChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void rebuild();
    void followImplicitSize();

    QVariant m_value;
    View m_view;
    QPointer<QQuickItem> m_content;
    bool m_ownsContent = false;
};

} // namespace tovrani
