/*
 * Shows the last route of a navigator's list as the visible page and slides between the old and
 * the new last page when the list changes. A new list goes through update, which reuses or makes
 * wrappers, places the incoming one, starts the slides and refreshes the navigation item shown in
 * the toolbar. Every update takes a new m_animationID, and the end of a transition cleans up only
 * if its id is still the latest, so quick successive updates don't undo each other. Wrappers are
 * held by shared pointers, which lets an outgoing page live on until its transition is over.
 */
#include "TovraniCore/Navigation/StackNavigationController.h"

#include "TovraniCore/Navigation/Toolbar.h"
#include "TovraniCore/Views/FocusChainOrder.h"
#include "TovraniFoundation/Concurrency/MainThread.h"

#include <QEasingCurve>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGSimpleRectNode>
#include <QVariantAnimation>

namespace tovrani {

namespace {

// Builds one cubic segment from (0, 0) to (1, 1); a spline easing curve has to end at (1, 1).
QEasingCurve timingCurve(QPointF c1, QPointF c2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
    return curve;
}
QEasingCurve easeOut()
{
    return timingCurve({0, 0}, {0.58, 1});
}
QEasingCurve easeIn()
{
    return timingCurve({0.42, 0}, {1, 1});
}

const QUrl navigationItemViewUrl(QStringLiteral("qrc:/qt-project.org/imports/Tovrani/Core/NavigationItemView.qml"));

} // namespace

// MARK: Shade

StackShadeItem::StackShadeItem(QQuickItem* parent) : QQuickItem(parent)
{
    // Without this flag the scene graph does not call updatePaintNode and nothing is drawn.
    setFlag(ItemHasContents);
    setObjectName(QStringLiteral("ShadeView"));
    setOpacity(0);
}

QSGNode* StackShadeItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* node = static_cast<QSGSimpleRectNode*>(old);
    // The node is null on the first paint and reused afterwards. Its colour already holds the full
    // shade strength as alpha, so animating the item's opacity from 0 to 1 scales up to that
    // strength.
    if (!node)
        node = new QSGSimpleRectNode(boundingRect(), QColor::fromRgbF(0, 0, 0, StackNavigationController::shadeOpacity));
    node->setRect(boundingRect());
    return node;
}

// MARK: Wrapper

StackWrapperViewController::StackWrapperViewController(QQuickItem* viewController, StackNavigationController* navigationController)
    : m_containerView(new QQuickItem(this))
    , m_viewController(viewController)
    , m_navigationController(navigationController)
    , m_shadeView(new StackShadeItem)
{
    setClip(true);
    // Gives the shade an owner only. It has no parent item, and so is not drawn, until setShade
    // places it.
    m_shadeView->setParent(this);
    m_containerView->setObjectName(QStringLiteral("stackContainer"));
    if (viewController) {
        // The wrapper owns the page, while the container is its parent item. stackNavigator relies
        // on this chain of page, container and wrapper.
        viewController->setParent(this);
        viewController->setParentItem(m_containerView);
    }
}

StackWrapperViewController::~StackWrapperViewController()
{
    removeAllAnimations();
    if (m_shadeAnimation)
        delete m_shadeAnimation;
}

void StackWrapperViewController::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    const QSizeF size = newGeometry.size();
    m_containerView->setSize(size);
    if (m_viewController)
        m_viewController->setSize(size);
    m_shadeView->setSize(size);
}

// Fades the shade in or out over the same time as the slides. It puts the shade into the item tree
// but does not take it out again; completeTransition does that.
void StackWrapperViewController::setShade(bool visible)
{
    if (!m_shadeView->parentItem()) {
        m_shadeView->setParentItem(this);
        // Above the container, which keeps the default z of 0, so the shade covers the page.
        m_shadeView->setZ(1);
        m_shadeView->setSize(size());
    }
    // Stopping also deletes the old fade, as it was started with DeleteWhenStopped; two running
    // fades would fight over the opacity.
    if (m_shadeAnimation)
        m_shadeAnimation->stop();
    auto* animation = new QPropertyAnimation(m_shadeView, "opacity", this);
    animation->setStartValue(visible ? 0.0 : 1.0);
    animation->setEndValue(visible ? 1.0 : 0.0);
    animation->setEasingCurve(visible ? easeOut() : easeIn());
    animation->setDuration(StackNavigationController::transitionDurationMs);
    m_shadeAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Deleting a running slide leaves the wrapper at the x it had reached, so the caller decides where
// it goes next. Entries may be null, because finished slides delete themselves.
void StackWrapperViewController::removeAllAnimations()
{
    for (const auto& animation : m_animations)
        if (animation)
            delete animation.data();
    m_animations.clear();
}

void StackWrapperViewController::addAnimation(QAbstractAnimation* animation)
{
    m_animations.emplace_back(animation);
}

// MARK: Controller

StackNavigationController::StackNavigationController(RootStackNavigator* navigator, NavigationRouter* router, QQuickItem* parent)
    : QQuickItem(parent)
    , m_navigator(navigator)
    , m_router(router)
    , m_navigationItem(new NavigationItem(this))
{
    setClip(true);
    setObjectName(QStringLiteral("stackNavigation"));
    QPointer<StackNavigationController> self(this);
    navigator->routesPublisher()
        .dropFirst()
        .sink([self](const Routes& routes) {
            runOnMain([self, routes] {
                if (self)
                    self->update(routes);
            });
        })
        .store(m_cancellables);
    // The starting list is applied here directly, which is why the subscription drops its first
    // value. There is no old page yet, so the first page appears without a slide.
    update(navigator->routes());
}

StackNavigationController::~StackNavigationController()
{
    // The toolbar outlives the stack: it stops showing this stack's item.
    if (m_toolbar && m_toolbar->model()->leadingContent()
        && m_toolbar->model()->leadingContent()->properties.value(QStringLiteral("item")).value<QObject*>() == m_navigationItem)
        m_toolbar->model()->setLeadingContent(std::nullopt);
    m_cancellables.clear();
    // Must be set before the wrappers are cleared: their deleter reads it to delete at once and
    // not through deleteLater.
    m_isGoing = true;
    m_wrappers.clear();
}

std::vector<StackWrapperViewController*> StackNavigationController::wrappers() const
{
    std::vector<StackWrapperViewController*> out;
    for (const auto& wrapper : m_wrappers)
        out.push_back(wrapper.get());
    return out;
}

// Goes by the item tree, not by m_wrappers, so it includes a page that has left the list but is
// still sliding out. The result is a copy, which lets detachWrappers change the tree while looping
// over it.
std::vector<StackWrapperViewController*> StackNavigationController::attachedWrappers() const
{
    std::vector<StackWrapperViewController*> out;
    for (QQuickItem* child : childItems())
        if (auto* wrapper = qobject_cast<StackWrapperViewController*>(child))
            out.push_back(wrapper);
    return out;
}

void StackNavigationController::fitToBounds(QQuickItem* item) const
{
    // Leaves x alone, since the transition sets it.
    item->setPosition(QPointF(item->x(), 0));
    item->setSize(size());
}

void StackNavigationController::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Detached wrappers are skipped; prepareTransition fits them when they come back.
    for (StackWrapperViewController* wrapper : attachedWrappers())
        wrapper->setSize(newGeometry.size());
}

void StackNavigationController::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange && value.window) {
        QPointer<StackNavigationController> self(this);
        runOnMain([self] {
            if (self)
                self->installNavigationItem();
        });
    }
}

// Takes wrappers off the screen without destroying those in the list: m_wrappers still holds them,
// so a covered page keeps its state for a later pop.
void StackNavigationController::detachWrappers(const StackWrapperViewController* except)
{
    for (StackWrapperViewController* wrapper : attachedWrappers())
        if (wrapper != except)
            wrapper->setParentItem(nullptr);
}

void StackNavigationController::update(const Routes& routes)
{
    const int id = ++m_animationID;
    Q_EMIT animationIDChanged();
    // A copy, because makeWrappers replaces m_wrappers; it also keeps the old top page alive while
    // the transition is set up.
    const std::vector<WrapperPointer> old = m_wrappers;
    const std::vector<WrapperPointer> fresh = makeWrappers(routes);
    const WrapperPointer oldTop = old.empty() ? nullptr : old.back();
    // Decided by the number of pages alone: [A] to [A, B] is a push, while [A, B] to [A] and the
    // equally long [A, C] both slide as a pop.
    const bool isPush = old.size() < fresh.size();

    if (fresh.empty()) {
        if (id == m_animationID)
            detachWrappers(nullptr);
        updateNavigationItem(nullptr, std::nullopt);
        return;
    }
    const WrapperPointer newTop = fresh.back();
    prepareTransition(oldTop, newTop, isPush);
    if (oldTop) {
        animateTransition(oldTop, newTop, isPush, id);
    } else if (id == m_animationID) {
        detachWrappers(newTop.get());
        newTop->removeAllAnimations();
        newTop->setX(0);
        newTop->shadeView()->setParentItem(nullptr);
    }
    updateNavigationItem(newTop.get(), int(fresh.size()) - 1);
}

// Reuses a wrapper only if the same route sits at the same position. From [A, B, C] to [A, C], A
// keeps its page, but position 1 held B, so C gets a new page even though it had one at position
// 2.
std::vector<StackNavigationController::WrapperPointer> StackNavigationController::makeWrappers(const Routes& routes)
{
    std::vector<WrapperPointer> fresh;
    fresh.reserve(size_t(routes.size()));
    for (qsizetype k = 0; k < routes.size(); ++k) {
        const Route& route = routes.at(k);
        if (size_t(k) < m_wrappers.size()) {
            const WrapperPointer& current = m_wrappers[size_t(k)];
            const auto it = m_vcToRouteHashMap.constFind(current->viewController());
            if (it != m_vcToRouteHashMap.cend() && *it == route) {
                fresh.push_back(current);
                continue;
            }
        }
        QQuickItem* page = m_router->viewController(route);
        QQmlEngine::setObjectOwnership(page, QQmlEngine::CppOwnership);
        // Let go of later, as a page may be released inside its own slide's signals; a page the stack
        // lets go of as it goes goes at once (it is out of the item tree), before the stack's window.
        QPointer<StackNavigationController> stack(this);
        fresh.emplace_back(new StackWrapperViewController(page, this), [stack](StackWrapperViewController* wrapper) {
            // Taken off the screen at once, even when the deletion itself is deferred.
            wrapper->setParentItem(nullptr);
            if (stack && stack->m_isGoing)
                delete wrapper;
            else
                wrapper->deleteLater();
        });
    }
    QHash<QQuickItem*, Route> map;
    for (qsizetype k = 0; k < routes.size(); ++k)
        map.insert(fresh[size_t(k)]->viewController(), routes.at(k));
    // The list and the map are replaced together, and only after the loop above, which compares
    // against the previous ones.
    m_wrappers = fresh;
    m_vcToRouteHashMap = map;
    return fresh;
}

// Puts the incoming page at its starting place. With a width of 400 it starts at 400 for a push,
// just past the right edge, and at -100 for a pop, a quarter of the width to the left.
void StackNavigationController::prepareTransition(const WrapperPointer& from, const WrapperPointer& to, bool isPush)
{
    to->removeAllAnimations();
    // Undoes the mark that animateTransition set when this page last slid out; otherwise Tab would
    // go on skipping it.
    FocusChainOrder::setPassedOver(to.get(), false);
    const double w = width();
    const double start = isPush ? w : -0.25 * w;
    if (to->parentItem() != this) {
        to->setParentItem(this);
        const QList<QQuickItem*> children = childItems();
        // In a pop the returning page lies beneath the one sliding off. Otherwise it goes on top.
        // Both must have the same parent item for stackBefore to work, hence the check on the old
        // page's parent.
        if (!isPush && from && from->parentItem() == this && from != to)
            to->stackBefore(from.get());
        else if (children.last() != to.get())
            to->stackAfter(children.last());
        fitToBounds(to.get());
    }
    to->setX(start);
}

void StackNavigationController::animateTransition(const WrapperPointer& from, const WrapperPointer& to, bool isPush, int animationID)
{
    // The keyboard leaves with the page at once: the next Tab goes on into the new one, not through a
    // page that is about to go.
    QQuickItem* focus = window() ? window()->activeFocusItem() : nullptr;
    // focusTopPage uses the last entry of m_wrappers, which makeWrappers has already changed to
    // the new page.
    if (from != to && focus && from->isAncestorOf(focus))
        focusTopPage();
    // Nor does Tab reach it while it slides away.
    if (from != to)
        FocusChainOrder::setPassedOver(from.get(), true);
    // The old page's slide below begins at its current x, so one interrupted at x = 120 moves on
    // from 120 and does not jump.
    from->removeAllAnimations();
    to->removeAllAnimations();
    // The shade belongs to the lower page: it darkens the page being covered in a push and clears
    // from the page being uncovered in a pop.
    if (isPush)
        from->setShade(true);
    else
        to->setShade(false);
    const double w = width();

    auto slide = [](StackWrapperViewController* wrapper, double end) {
        auto* animation = new QPropertyAnimation(wrapper, "x");
        animation->setStartValue(wrapper->x());
        animation->setEndValue(end);
        animation->setDuration(transitionDurationMs);
        animation->setEasingCurve(easeOut());
        wrapper->addAnimation(animation);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    };
    // The same wrapper can be both pages (an equal list): its own slide is the one that counts.
    if (from != to)
        slide(from.get(), isPush ? -0.25 * w : w);
    // At a width of 400, a push from rest moves the old page from 0 to -100 and the new one from
    // 400 to 0; a pop moves the old page from 0 to 400 and the new one from -100 to 0.
    slide(to.get(), 0);

    // The transaction's completion, apart from the slides: it runs even when newer updates removed them.
    auto* transaction = new QVariantAnimation(this);
    transaction->setStartValue(0.0);
    transaction->setEndValue(1.0);
    transaction->setDuration(transitionDurationMs);
    QPointer<StackNavigationController> self(this);
    // Capturing both pointers keeps the pages alive for the whole transition. A popped page is no
    // longer in m_wrappers, so without this it would vanish as soon as update returned.
    connect(transaction, &QAbstractAnimation::finished, this, [self, animationID, from, to] {
        if (self)
            self->completeTransition(animationID, from, to);
    });
    transaction->start(QAbstractAnimation::DeleteWhenStopped);
}

// Tidies up only for the latest update. If updates 5 and 6 overlap, 5 ends with current false and
// touches no page, and 6 then detaches every wrapper but its own top page, including any left by
// 5. The signal is emitted in both cases.
void StackNavigationController::completeTransition(int animationID, const WrapperPointer& from, const WrapperPointer& to)
{
    const bool current = animationID == m_animationID;
    if (current) {
        from->shadeView()->setParentItem(nullptr);
        to->shadeView()->setParentItem(nullptr);
        to->removeAllAnimations();
        to->setX(0);
        detachWrappers(to.get());
    }
    Q_EMIT transitionCompleted(animationID, current);
}

void StackNavigationController::updateNavigationItem(StackWrapperViewController* wrapper, std::optional<int> index)
{
    if (!wrapper) {
        m_navigationItem->setTitle(std::nullopt);
        m_navigationItem->setBackAction({});
        m_navigationItem->setIndex(std::nullopt);
        return;
    }
    // Read before setIndex below overwrites it. With no earlier index it is -1, so a first page at
    // index 0 counts as moving forward (trailing); an equal index counts as leading.
    const int oldIndex = m_navigationItem->index().value_or(-1);
    const int newIndex = index.value_or(0);
    m_navigationItem->setTransitionDirection(newIndex > oldIndex ? NavigationItem::Edge::trailing : NavigationItem::Edge::leading);
    std::optional<QString> title;
    if (QQuickItem* page = wrapper->viewController()) {
        // Read once per update, so a later change of the page's title does not show by itself. A
        // page without a title property yields an invalid value and leaves the title unset.
        const QVariant value = page->property("title");
        if (value.isValid() && !value.isNull())
            title = value.toString();
    }
    m_navigationItem->setTitle(title);
    m_navigationItem->setIndex(index);
    if (m_wrappers.size() >= 2) {
        QPointer<StackNavigationController> self(this);
        // Going back only changes the navigator's list; the page moves when that list comes back
        // through the subscription to update.
        m_navigationItem->setBackAction([self] {
            if (self)
                self->m_navigator->pop();
        });
    } else {
        m_navigationItem->setBackAction({});
    }
}

void StackNavigationController::focusTopPage()
{
    if (!m_wrappers.empty())
        m_wrappers.back()->forceActiveFocus(Qt::OtherFocusReason);
}

void StackNavigationController::installNavigationItem()
{
    Toolbar* toolbar = customToolbar(window());
    if (!toolbar)
        return;
    // Remembered so that the destructor can withdraw this stack's item from the same toolbar
    // without asking window() again.
    m_toolbar = toolbar;
    toolbar->setLeadingContent(View::fromUrl(navigationItemViewUrl, {{QStringLiteral("item"), QVariant::fromValue<QObject*>(m_navigationItem)}}));
}

// MARK: Coordinator

StackNavigationCoordinator::StackNavigationCoordinator(Routes routes, const std::function<void(NavigationRouter&)>& registerRoutes, QObject* parent)
    : QObject(parent)
    , m_router(new NavigationRouter(this))
    , m_navigator(new RootStackNavigator(std::move(routes), this))
{
    // Routes must be registered before the controller is made, because its constructor calls
    // update, which asks the router for the pages of the starting routes.
    registerRoutes(*m_router);
    m_controller = new StackNavigationController(m_navigator, m_router);
    QQmlEngine::setObjectOwnership(m_controller, QQmlEngine::CppOwnership);
}

StackNavigationCoordinator::~StackNavigationCoordinator()
{
    // The navigator and router are children of this object and are deleted after this body, so
    // they are still alive while the controller goes.
    delete m_controller;
}

void StackNavigationCoordinator::push(const Route& route)
{
    m_navigator->push(route);
}

// Finds the navigator by climbing exactly two parents, from page to container to wrapper. It
// therefore works for the page item itself, not for items inside it, and gives null for a null
// page or one outside a stack.
RootStackNavigator* stackNavigator(const QQuickItem* page)
{
    const QQuickItem* container = page ? page->parentItem() : nullptr;
    auto* wrapper = qobject_cast<StackWrapperViewController*>(container ? container->parentItem() : nullptr);
    if (!wrapper || !wrapper->navigationController())
        return nullptr;
    return wrapper->navigationController()->navigator();
}

} // namespace tovrani
