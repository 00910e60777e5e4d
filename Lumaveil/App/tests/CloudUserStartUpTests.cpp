// The cloud-user start-up over the application's own services and the local cloud store: one launch
// bootstraps once, a later account change reloads, and styles still pending on the device survive
// profile saves.
#include "Lumaveil/App/tests/CloudUserTestSupport.h"
#include "LumaveilKit/Profile/ProfileManager.h"
#include "Platform/Cloud/CloudAccountSettings.h"
#include "Platform/Defaults/UserDefaults.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumaveil;

namespace {

using apptest::deviceStyles;

// Counts the account-change reloads it is asked for.
class CountingServices : public AppServices {
public:
    using AppServices::AppServices;
    int reloads = 0;
    tovrani::Task<> reloadCloudKitUserDataAfterAccountChange() override
    {
        ++reloads;
        return AppServices::reloadCloudKitUserDataAfterAccountChange();
    }
};

struct CloudUserStartUp : apptest::ReturningUserServices<CountingServices> {
    // The suite the local cloud keeps its account in, as another program of the user sees it.
    std::unique_ptr<platform::UserDefaults> accountSuite() const
    {
        return std::make_unique<platform::UserDefaults>(QStringLiteral("com.tovrani.Lumaveil"));
    }

    void waitForBootstrap()
    {
        QSignalSpy finished(services.get(), &AppServices::cloudUserBootstrapFinished);
        ASSERT_TRUE(finished.wait(30000));
    }
    // The start-up run was the only run; then signing out in another program reloads once, and that
    // reload's run finds no usable account.
    void expectOneRunThenOneReloadOnSignOut()
    {
        waitForBootstrap();
        ASSERT_FALSE(HasFailure());
        EXPECT_TRUE(publishedIdentity.has_value());
        EXPECT_EQ(services->cloudUserBootstrapGeneration(), 1u);

        accountSuite()->setValue(platform::DefaultsCloudAccountSettings::noAccountKey, true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return services->cloudUserBootstrapGeneration() >= 3 && !publishedIdentity; }, 30000));
        // A reload's own increment and its run's: any other run would have moved the counter further.
        EXPECT_EQ(services->reloads, 1);
        EXPECT_EQ(services->cloudUserBootstrapGeneration(), 3u);
    }
};

} // namespace

// The local account's name is made during the first check of a first launch: the same account, no change.
TEST_F(CloudUserStartUp, AFirstLaunchBootstrapsOnceAndASignOutReloads)
{
    start(false);
    expectOneRunThenOneReloadOnSignOut();
}

// A later launch reads the stored account back, which is no change either.
TEST_F(CloudUserStartUp, ALaterLaunchBootstrapsOnceAndASignOutReloads)
{
    accountSuite()->setValue(platform::DefaultsCloudAccountSettings::userRecordNameKey, QStringLiteral("_earlier"));
    start(false);
    expectOneRunThenOneReloadOnSignOut();
}

// Styles picked before any profile took them over stay shown when the profile is saved for another
// reason (a favourite) or loaded again (the own profile page): the record holds none of them.
TEST_F(CloudUserStartUp, PendingDeviceStylesStayShownAcrossProfileSavesAndLoads)
{
    start(true);
    waitForBootstrap();
    ASSERT_FALSE(HasFailure());
    ProfileManager* manager = services->profileManager();
    ASSERT_EQ(manager->interests.value(), deviceStyles);

    tovrani::waitFor(manager->setFavorite(QStringLiteral("favourite-1"), true));
    EXPECT_EQ(manager->favorites.value(), QStringList{QStringLiteral("favourite-1")});
    EXPECT_EQ(manager->interests.value(), deviceStyles);
    tovrani::waitFor(manager->currentUserProfile());
    EXPECT_EQ(manager->interests.value(), deviceStyles);
    EXPECT_TRUE(services->settings().pendingInterestsSync().value());
    EXPECT_EQ(services->settings().interests().value(), deviceStyles);
    EXPECT_TRUE(manager->profile.value()->interests().isEmpty());
}
