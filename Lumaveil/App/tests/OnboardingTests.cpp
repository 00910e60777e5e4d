/*
 * Checks how the stored onboarding version and the number of chosen styles together decide which
 * flow is active. The version is looked at first: below 3 the first run is due, whatever the
 * styles. Otherwise fewer than three styles start the styles flow, and three or more end it. Each
 * test drives a real manager over settings in a temporary directory.
 */
#include "Lumaveil/App/Routing/OnboardingManager.h"
#include "Lumaveil/App/tests/AppTestSupport.h"

#include "Lumaveil/Store/MainSettings.h"
#include "Platform/Defaults/UserDefaults.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace lumaveil;
using Flow = OnboardingManager::Flow;

namespace {

struct OnboardingFixture : ::testing::Test {
    QTemporaryDir dir;
    platform::UserDefaults suite{MainSettings::suiteName, dir.path()};
    MainSettings settings{suite};
};

// Takes the first count styles in declaration order. The count must lie between 0 and the number
// of styles, since the iterator may not pass the end.
std::set<LumaveilInterest> interests(int count)
{
    const auto& all = allCases<LumaveilInterest>();
    return std::set<LumaveilInterest>(all.begin(), all.begin() + count);
}

} // namespace

TEST_F(OnboardingFixture, StoredVersionDecidesTheFlowAtConstruction)
{
    // The unset case has to come first: the settings live through the whole loop, and no later
    // round clears a stored value.
    const std::pair<std::optional<qint64>, bool> cases[] = {{std::nullopt, true}, {2, true}, {3, false}, {7, false}};
    for (const auto& [stored, due] : cases) {
        if (stored)
            settings.onboardingCompleted().set(*stored);
        // Starts before the manager is built, because the line it looks for is logged during
        // construction.
        platform::ScopedLogCapture capture;
        OnboardingManager manager(settings);
        EXPECT_EQ(manager.showOnboarding(), due);
        EXPECT_EQ(manager.activeFlow(), due ? std::optional(Flow::firstRun) : std::nullopt);
        const auto lines = apptest::messagesContaining(capture, "Onboarding Manager initialized. Last completed: ");
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.first().endsWith(due ? "show Onboarding: true" : "show Onboarding: false")) << lines.first().toStdString();
    }
}

TEST_F(OnboardingFixture, CompletingTheFirstRunStoresTheVersionOnce)
{
    OnboardingManager manager(settings);
    manager.completeOnboarding();
    EXPECT_EQ(settings.onboardingCompleted().value(), 3);
    EXPECT_FALSE(manager.showOnboarding());
    EXPECT_FALSE(manager.activeFlow());

    // The interest flow ends without touching the stored value.
    settings.onboardingCompleted().set(5);
    manager.updateFlow(interests(2));
    EXPECT_EQ(manager.activeFlow(), Flow::interestSelectionRequired);
    manager.completeOnboarding();
    EXPECT_EQ(settings.onboardingCompleted().value(), 5);
    EXPECT_FALSE(manager.showOnboarding());
}

TEST_F(OnboardingFixture, UpdateFlowTable)
{
    settings.onboardingCompleted().set(3);
    OnboardingManager manager(settings);
    QSignalSpy flowChanged(&manager, &OnboardingManager::activeFlowChanged);
    QSignalSpy showChanged(&manager, &OnboardingManager::showOnboardingChanged);
    manager.updateFlow(interests(3));
    // Three styles are enough and no flow was active, so neither signal may fire.
    EXPECT_EQ(flowChanged.count() + showChanged.count(), 0);

    manager.updateFlow(interests(2));
    EXPECT_EQ(manager.activeFlow(), Flow::interestSelectionRequired);
    EXPECT_TRUE(manager.showOnboarding());
    manager.updateFlow(interests(3));
    EXPECT_FALSE(manager.activeFlow());
    EXPECT_FALSE(manager.showOnboarding());

    // Enough interests never end the first-run flow.
    settings.onboardingCompleted().set(0);
    manager.updateFlow(interests(8));
    // The manager was built with 3 stored, so updateFlow() must read the version again to arrive
    // here.
    EXPECT_EQ(manager.activeFlow(), Flow::firstRun);
    EXPECT_TRUE(manager.showOnboarding());
}
