// The styles page after the cloud-user bootstrap, over the application's own services and the local cloud
// store: a returning user with three styles on the device signs in to a new profile that holds none.
#include "Lumaveil/App/Routing/OnboardingManager.h"
#include "Lumaveil/App/Services/AppServices.h"
#include "Lumaveil/Store/Library.h"
#include "Lumaveil/Store/MainSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace lumaveil;

namespace {

const std::set<LumaveilInterest> deviceStyles{LumaveilInterest::abstract, LumaveilInterest::gaming, LumaveilInterest::scifi};

struct OnboardingBootstrap : ::testing::Test {
    QTemporaryDir home;
    std::unique_ptr<AppServices> services;
    // The external identity a bootstrap run published at its end (the newest run only publishes).
    std::optional<QString> publishedIdentity;

    void SetUp() override
    {
        // Every test runs in its own process (ctest), so the shared services start on these folders.
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            qputenv(variable, QFile::encodeName(home.filePath(QString::fromLatin1(variable))));
    }
    void TearDown() override { services.reset(); }

    // Onboarding done and three styles on the device; `pending`: not yet handed to any profile. Tests wait
    // for the state the finished run leaves.
    void start(bool pending)
    {
        MainSettings& settings = MainSettings::standard();
        settings.onboardingCompleted().set(OnboardingManager::currentVersion);
        settings.interests().set(deviceStyles);
        settings.pendingInterestsSync().set(pending);
        AppServices::Dependencies d;
        d.superviseAgent = false;
        d.seedBundledDefault = [](Library&) -> tovrani::Task<> { co_return; };
        d.track = [](const QString&, const std::optional<QVariantMap>&) {};
        d.setExternalIdentity = [this](const std::optional<QString>& identity) {
            if (identity)
                publishedIdentity = identity;
        };
        services = std::make_unique<AppServices>(d);
    }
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
