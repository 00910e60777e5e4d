/*
 * Puts items made elsewhere into the tree and keeps their size and the host's implicit size in
 * step. ViewControllerWrapper borrows its controller and lets it go unharmed, while ViewHost turns
 * a View into an item and deletes the ones it had created. In both, a change of the shown item's
 * implicit size or of the host's own geometry leads to a new layout.
 */
#include "TovraniCore/Navigation/ViewControllerWrapper.h"

#include <QQmlContext>

namespace tovrani {

ViewControllerWrapper::ViewControllerWrapper(QQuickItem* parent) : QQuickItem(parent) {}

ViewControllerWrapper::~ViewControllerWrapper()
{
    // The controller belongs to its coordinator: hand it back out of the tree.
    if (m_viewController && m_viewController->parentItem() == this)
        m_viewController->setParentItem(nullptr);
}

void ViewControllerWrapper::setViewController(QQuickItem* controller)
{
    if (m_viewController == controller)
        return;
    if (m_viewController) {
        // Without this the former controller's implicit size changes would still lay out the new
        // one.
        disconnect(m_viewController, nullptr, this, nullptr);
        // Another parent may have taken the controller meanwhile; it is then left where it is.
        if (m_viewController->parentItem() == this)
            m_viewController->setParentItem(nullptr);
    }
    m_viewController = controller;
    if (controller) {
        controller->setParentItem(this);
        connect(controller, &QQuickItem::implicitWidthChanged, this, &ViewControllerWrapper::layoutController);
        connect(controller, &QQuickItem::implicitHeightChanged, this, &ViewControllerWrapper::layoutController);
    }
    layoutController();
    Q_EMIT viewControllerChanged();
}

void ViewControllerWrapper::setFill(bool fill)
{
    if (m_fill == fill)
        return;
    m_fill = fill;
    layoutController();
    Q_EMIT fillChanged();
}

void ViewControllerWrapper::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    layoutController();
}

void ViewControllerWrapper::layoutController()
{
    if (!m_viewController)
        return;
    // Without a proposal (the implicit size) the answer is the controller's preferred size.
    setImplicitSize(m_viewController->implicitWidth(), m_viewController->implicitHeight());
    // The implicit size is set before size() is read, because a wrapper without an explicit size
    // takes its size from it. For a controller of implicit size 300 x 200 in an 800 x 600 wrapper,
    // fill gives 800 x 600, otherwise it keeps 300 x 200.
    m_viewController->setPosition(QPointF(0, 0));
    if (m_fill)
        m_viewController->setSize(size());
    else
        m_viewController->setSize(QSizeF(m_viewController->implicitWidth(), m_viewController->implicitHeight()));
}

ViewHost::ViewHost(QQuickItem* parent) : QQuickItem(parent) {}

ViewHost::~ViewHost()
{
    if (m_content && m_ownsContent)
        delete m_content;
    else if (m_content && m_content->parentItem() == this)
        m_content->setParentItem(nullptr);
}

void ViewHost::setView(const QVariant& value)
{
    const View view = value.value<View>();
    m_value = value;
    // An equal view is built again when there is no content, for instance because the embedded
    // item was destroyed or creation had failed.
    if (view == m_view && m_content)
        return;
    m_view = view;
    // Until the component is complete the view is just stored; componentComplete() then builds the
    // latest one.
    if (isComponentComplete())
        rebuild();
    Q_EMIT viewChanged();
}

void ViewHost::componentComplete()
{
    QQuickItem::componentComplete();
    rebuild();
}

void ViewHost::rebuild()
{
    if (m_content) {
        disconnect(m_content, nullptr, this, nullptr);
        // Deferred deletion lets a handler of the old item that caused this change finish first.
        // The disconnect above keeps that item from resizing the host until then.
        if (m_ownsContent)
            m_content->deleteLater();
        else if (m_content->parentItem() == this)
            m_content->setParentItem(nullptr);
        m_content = nullptr;
    }
    if (!m_view.isEmpty()) {
        QQuickItem* item = m_view.createItem(engineFor(this), qmlContext(this));
        if (item) {
            // createItem() returns an embedded item itself, so a different pointer means a new
            // item that belongs to this host.
            m_ownsContent = item != m_view.item;
            item->setParentItem(this);
            if (m_ownsContent)
                item->setParent(this);
            connect(item, &QQuickItem::implicitWidthChanged, this, &ViewHost::followImplicitSize);
            connect(item, &QQuickItem::implicitHeightChanged, this, &ViewHost::followImplicitSize);
            m_content = item;
        }
    }
    followImplicitSize();
    Q_EMIT contentItemChanged();
}

void ViewHost::followImplicitSize()
{
    // An empty view collapses the host's implicit size to zero.
    if (!m_content) {
        setImplicitSize(0, 0);
        return;
    }
    setImplicitSize(m_content->implicitWidth(), m_content->implicitHeight());
    m_content->setSize(size());
}

void ViewHost::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (m_content)
        m_content->setSize(newGeometry.size());
}

} // namespace tovrani
