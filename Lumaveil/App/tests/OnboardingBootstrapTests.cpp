// The styles page after the cloud-user bootstrap, over the application's own services and the local cloud
// store: a returning user with three styles on the device signs in to a new profile that holds none.
#include "Lumaveil/App/tests/CloudUserTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace lumaveil;

namespace {

using apptest::deviceStyles;

// Tests wait for the state the finished run leaves.
struct OnboardingBootstrap : apptest::ReturningUserServices<> {
    bool settlesOn(const std::function<bool()>& state)
    {
        return QTest::qWaitFor([&] { return publishedIdentity && state(); }, 30000);
    }
};

} // namespace

// Styles picked before any profile took them over stay the device's: nothing asks for them again.
TEST_F(OnboardingBootstrap, PendingDeviceStylesAreKeptForANewProfileAndNothingAsks)
{
    start(true);
    ASSERT_TRUE(settlesOn([&] { return services->profile().interests() == deviceStyles; }));
    EXPECT_FALSE(services->onboardingManager().showOnboarding());
    EXPECT_EQ(services->settings().interests().value(), deviceStyles);
    EXPECT_TRUE(services->settings().pendingInterestsSync().value());
}

// Styles already handed to another profile: the new profile's record wins, even holding none, so the
// styles page asks for the new profile's.
TEST_F(OnboardingBootstrap, StylesOfAnotherProfileGiveWayToTheNewProfileWhichIsAsked)
{
    start(false);
    ASSERT_TRUE(settlesOn([&] { return services->onboardingManager().showOnboarding(); }));
    EXPECT_EQ(services->onboardingManager().activeFlow(), OnboardingManager::Flow::interestSelectionRequired);
    EXPECT_TRUE(services->profile().interests().empty());
    EXPECT_TRUE(services->settings().interests().value().empty());
}
