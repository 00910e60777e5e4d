/*
 * Combines the sidebar setting, the onboarding state and the router's state into the properties
 * the navigation view binds to. The setters and the onboarding mirror return early when the value
 * is unchanged, so bindings rerun only on a real change. Publishing, editor and inspector state is
 * not copied: it is read from the router on every call, and the router's signals are passed on as
 * stateChanged. The router and the onboarding manager are held by reference, so they must outlive
 * any call on this model.
 */
#include "Lumaveil/App/Root/AppNavigationModel.h"

#include "Lumaveil/App/Routing/OnboardingManager.h"
#include "Lumaveil/App/Routing/Router.h"

#include "TovraniFoundation/OverlayViewModel.h"

namespace lumaveil {

AppNavigationModel::AppNavigationModel(
    Router& router, OnboardingManager& onboarding, platform::UserDefaults& standardSuite, std::function<void()> completeOnboarding, QObject* parent)
    : QObject(parent)
    , m_router(router)
    , m_onboarding(onboarding)
    , m_showSidebarKey(QStringLiteral("showSidebar"), true, standardSuite)
    , m_completeOnboarding(std::move(completeOnboarding))
    , m_onboardingOverlay(new tovrani::OverlayViewModel(false, this))
    , m_showSidebar(m_showSidebarKey.value())
    , m_showOnboarding(onboarding.showOnboarding())
{
    connect(&m_onboarding, &OnboardingManager::showOnboardingChanged, this, &AppNavigationModel::mirrorOnboarding);
    connect(m_onboardingOverlay, &tovrani::OverlayViewModel::dismissRequested, this, &AppNavigationModel::completeOnboarding);
    // One shared signal is enough because the publishing flag, the editor flag, the inspector
    // width and the hud margin and opacity all name stateChanged as their notifier.
    for (const auto signal :
        {&Router::currentBaseRouteChanged, &Router::browserRouteChanged, &Router::publishLumaveilChanged, &Router::inspectorWidthChanged})
        connect(&m_router, signal, this, &AppNavigationModel::stateChanged);
}

AppNavigationModel::~AppNavigationModel() = default;

bool AppNavigationModel::showSidebar() const
{
    return m_showSidebar;
}

void AppNavigationModel::setShowSidebar(bool show)
{
    if (m_showSidebar == show)
        return;
    m_showSidebar = show;
    m_showSidebarKey.set(show);
    Q_EMIT showSidebarChanged();
}

void AppNavigationModel::setShowNotice(bool show)
{
    if (m_showNotice == show)
        return;
    m_showNotice = show;
    Q_EMIT showNoticeChanged();
    // isPresentingModalOverlay also depends on this flag but listens to stateChanged, so
    // showNoticeChanged alone would leave it stale.
    Q_EMIT stateChanged();
}

void AppNavigationModel::setShowStatusOverlay(bool show)
{
    if (m_showStatusOverlay == show)
        return;
    m_showStatusOverlay = show;
    Q_EMIT stateChanged();
}

bool AppNavigationModel::isPublishing() const
{
    return m_router.publishLumaveil().has_value();
}

bool AppNavigationModel::isPresentingModalOverlay() const
{
    return m_showOnboarding || m_showNotice || m_showStatusOverlay || isPublishing();
}

bool AppNavigationModel::isEditor() const
{
    return m_router.currentBaseRoute() == BrowserRoute::editor();
}

double AppNavigationModel::inspectorWidth() const
{
    return m_router.inspectorWidth();
}

QObject* AppNavigationModel::onboardingOverlay() const
{
    return m_onboardingOverlay;
}

QObject* AppNavigationModel::onboardingManagerObject() const
{
    return &m_onboarding;
}

void AppNavigationModel::completeOnboarding()
{
    // An empty std::function would throw when called. m_showOnboarding stays as it is here and
    // follows only when the manager signals.
    if (m_completeOnboarding)
        m_completeOnboarding();
}

void AppNavigationModel::mirrorOnboarding()
{
    const bool show = m_onboarding.showOnboarding();
    if (show == m_showOnboarding)
        return;
    m_showOnboarding = show;
    Q_EMIT showOnboardingChanged();
    Q_EMIT stateChanged();
}

} // namespace lumaveil
