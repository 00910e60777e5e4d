#pragma once

// A push/pop stack of pages: shows the last route of a RootStackNavigator as a full-size page made by the
// router, slides the new top page in and the old one out (0.35 s, ease-out, the page underneath shaded),
// and keeps a NavigationItem (title, index, direction, back action) that the window's toolbar shows.
// The controller is the item that holds the pages; place it with ViewControllerWrapper. Main thread only.

#include "TovraniCore/Navigation/NavigationItem.h"
#include "TovraniCore/Navigation/NavigationRouter.h"
#include "TovraniCore/Navigation/Navigator.h"

#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <vector>

class QAbstractAnimation;
class QVariantAnimation;

namespace tovrani {

class StackNavigationController;
class Toolbar;

// A black overlay at 55 % that darkens a page while another slides over it.
class StackShadeItem : public QQuickItem {
    Q_OBJECT

public:
    explicit StackShadeItem(QQuickItem* parent = nullptr);

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
};

// One page of a stack: the page's item in a container, and the shade drawn over it.
class StackWrapperViewController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the stack controller")

public:
    StackWrapperViewController(QQuickItem* viewController, StackNavigationController* navigationController);
    ~StackWrapperViewController() override;

    QQuickItem* containerView() const { return m_containerView; }
    QQuickItem* viewController() const { return m_viewController; }
    StackNavigationController* navigationController() const { return m_navigationController; }
    StackShadeItem* shadeView() const { return m_shadeView; }

    void setShade(bool visible);
    // Stops and drops the slide running on this page.
    void removeAllAnimations();
    void addAnimation(QAbstractAnimation* animation);

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QQuickItem* m_containerView;
    QPointer<QQuickItem> m_viewController;
    QPointer<StackNavigationController> m_navigationController;
    StackShadeItem* m_shadeView;
    std::vector<QPointer<QAbstractAnimation>> m_animations;
    QPointer<QAbstractAnimation> m_shadeAnimation;
};

class StackNavigationController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by StackNavigationCoordinator")
    Q_PROPERTY(tovrani::RootStackNavigator* navigator READ navigator CONSTANT)
    Q_PROPERTY(tovrani::NavigationItem* navigationItem READ navigationItem CONSTANT)
    Q_PROPERTY(int animationID READ animationID NOTIFY animationIDChanged)

public:
    static constexpr int transitionDurationMs = 350;
    static constexpr double shadeOpacity = 0.55;

    StackNavigationController(RootStackNavigator* navigator, NavigationRouter* router, QQuickItem* parent = nullptr);
    ~StackNavigationController() override;

    RootStackNavigator* navigator() const { return m_navigator; }
    NavigationRouter* router() const { return m_router; }
    NavigationItem* navigationItem() const { return m_navigationItem; }
    int animationID() const { return m_animationID; }

    // Bottom to top, one per route.
    std::vector<StackWrapperViewController*> wrappers() const;
    // The pages in the item tree now.
    std::vector<StackWrapperViewController*> attachedWrappers() const;
    const QHash<QQuickItem*, Route>& vcToRouteHashMap() const { return m_vcToRouteHashMap; }

    // Gives the keyboard's focus to the page on top (its container, no control): the next Tab goes on
    // into that page.
    Q_INVOKABLE void focusTopPage();

    void installNavigationItem();
    void updateNavigationItem(StackWrapperViewController* wrapper, std::optional<int> index);
    void update(const Routes& routes);

Q_SIGNALS:
    void animationIDChanged();
    // A transition's completion ran; `current` is false when a newer update had taken over.
    void transitionCompleted(int animationID, bool current);

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    using WrapperPointer = std::shared_ptr<StackWrapperViewController>;

    std::vector<WrapperPointer> makeWrappers(const Routes& routes);
    void animateTransition(const WrapperPointer& from, const WrapperPointer& to, bool isPush, int animationID);
    void prepareTransition(const WrapperPointer& from, const WrapperPointer& to, bool isPush);
    void completeTransition(int animationID, const WrapperPointer& from, const WrapperPointer& to);
    void detachWrappers(const StackWrapperViewController* except);
    void fitToBounds(QQuickItem* item) const;

    RootStackNavigator* m_navigator;
    NavigationRouter* m_router;
    NavigationItem* m_navigationItem;
    std::vector<Cancellable> m_cancellables;
    std::vector<WrapperPointer> m_wrappers;
    QHash<QQuickItem*, Route> m_vcToRouteHashMap;
    int m_animationID = 0;
    QPointer<Toolbar> m_toolbar;
    // Set while the stack goes: the pages it lets go of then go at once, with it, not after its window.
    bool m_isGoing = false;
};

// Assembles one stack: navigator, router and controller.
class StackNavigationCoordinator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made in C++ with its routes")
    Q_PROPERTY(tovrani::RootStackNavigator* navigator READ navigator CONSTANT)
    Q_PROPERTY(tovrani::NavigationRouter* router READ router CONSTANT)
    Q_PROPERTY(tovrani::StackNavigationController* controller READ controller CONSTANT)

public:
    StackNavigationCoordinator(Routes routes, const std::function<void(NavigationRouter&)>& registerRoutes, QObject* parent = nullptr);
    ~StackNavigationCoordinator() override;

    RootStackNavigator* navigator() const { return m_navigator; }
    NavigationRouter* router() const { return m_router; }
    StackNavigationController* controller() const { return m_controller; }

    void push(const Route& route);
    Q_INVOKABLE void pop() { m_navigator->pop(); }
    Q_INVOKABLE void popToRoot() { m_navigator->popToRoot(); }
    Q_INVOKABLE void pushRoute(const QVariant& route) { m_navigator->pushRoute(route); }

private:
    NavigationRouter* m_router;
    RootStackNavigator* m_navigator;
    QPointer<StackNavigationController> m_controller;
};

// The navigator of the stack that shows `page` (the page's own wrapper's controller); null when the
// page is not a page of a stack or its stack is gone.
RootStackNavigator* stackNavigator(const QQuickItem* page);

} // namespace tovrani
