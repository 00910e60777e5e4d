/*
 * Decides from the stored version and the chosen interests which onboarding flow is due, and tells
 * observers when that changes. An outdated version takes precedence over too few interests, both
 * at start and on later updates. The flow is always set before the visibility, so whoever reacts
 * to the window opening already finds the flow in place.
 */
#include "Lumaveil/App/Routing/OnboardingManager.h"

#include "Analytics/Analytics.h"
#include "Lumaveil/Store/MainSettings.h"
#include "TovraniFoundation/AppLogger.h"

namespace lumaveil {

OnboardingManager::OnboardingManager(MainSettings& settings, QObject* parent) : QObject(parent), m_settings(settings)
{
    const qint64 completed = completedVersion();
    // With currentVersion 3, a stored 2 starts the first run again, while 3 or more does not.
    if (completed < currentVersion) {
        setActiveFlow(Flow::firstRun);
        setShowOnboarding(true);
    }
    tovrani::logDebug(QStringLiteral("Onboarding Manager initialized. Last completed: %1, show Onboarding: %2")
                          .arg(completed)
                          .arg(m_showOnboarding ? QStringLiteral("true") : QStringLiteral("false")));
}

qint64 OnboardingManager::completedVersion() const
{
    return m_settings.onboardingCompleted().value();
}

void OnboardingManager::setActiveFlow(std::optional<Flow> flow)
{
    if (m_activeFlow == flow)
        return;
    m_activeFlow = flow;
    Q_EMIT activeFlowChanged();
}

void OnboardingManager::setShowOnboarding(bool show)
{
    if (m_showOnboarding == show)
        return;
    m_showOnboarding = show;
    Q_EMIT showOnboardingChanged();
}

void OnboardingManager::completeOnboarding()
{
    // Read now because setActiveFlow clears the flow before the tracking call needs to know.
    // Ending the interest flow neither stores a version nor is tracked.
    const bool wasFirstRun = m_activeFlow == Flow::firstRun;
    if (wasFirstRun)
        m_settings.onboardingCompleted().set(currentVersion);
    setActiveFlow(std::nullopt);
    setShowOnboarding(false);
    if (wasFirstRun)
        tovrani::Analytics::track(QStringLiteral("onboarding_completed"));
}

void OnboardingManager::updateFlow(const std::set<LumaveilInterest>& interests)
{
    if (completedVersion() < currentVersion) {
        setActiveFlow(Flow::firstRun);
        setShowOnboarding(true);
    } else if (interests.size() < 3) {
        // Two interests open the selection; a third one lets the branch below close it.
        setActiveFlow(Flow::interestSelectionRequired);
        setShowOnboarding(true);
    } else if (m_activeFlow == Flow::interestSelectionRequired) {
        // Closes only the flow opened for missing interests and leaves any other state alone.
        setActiveFlow(std::nullopt);
        setShowOnboarding(false);
    }
}

} // namespace lumaveil
