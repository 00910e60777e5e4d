/*
 * Checks how Updater compares versions, restores or clears an update remembered in the defaults,
 * and reacts to its backend. The tests call the backend's callbacks by hand and watch the
 * properties, the two stored keys and the captured log. Restoring happens while the Updater is
 * constructed, so stored values have to be written before that.
 */
#include "Testing/GTestWaits.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Log/LogSink.h"
#include "TovraniProduct/Updates/Updater.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tovrani;

namespace {

class FakeUpdaterBackend : public UpdaterBackend {
public:
    void startUpdater() override { ++starts; }
    bool canCheckForUpdates() const override { return true; }
    bool automaticallyChecksForUpdates() const override { return checks; }
    void setAutomaticallyChecksForUpdates(bool value) override { checks = value; }
    bool automaticallyDownloadsUpdates() const override { return downloads; }
    void setAutomaticallyDownloadsUpdates(bool value) override { downloads = value; }
    double updateCheckInterval() const override { return interval; }
    void setUpdateCheckInterval(double seconds) override { interval = seconds; }
    std::optional<QDateTime> lastUpdateCheckDate() const override { return std::nullopt; }
    void checkForUpdates() override { ++userChecks; }

    // The starting values are the opposite of what startChecking() must set, or differ from it, so
    // a setter that was not called shows up as a failed check.
    int starts = 0;
    int userChecks = 0;
    bool checks = false;
    bool downloads = true;
    double interval = 3600;
};

class UpdaterTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    platform::UserDefaults defaults{QStringLiteral("com.tovrani.Lumaveil"), dir.path()};
    // Captures from before the test body runs, so messages logged by the Updater's constructor are
    // included.
    platform::ScopedLogCapture capture;

    void store(const QString& version, const QString& build)
    {
        defaults.setValue(QStringLiteral("SUAvailableVersion"), version);
        defaults.setValue(QStringLiteral("SUAvailableBuild"), build);
    }
    // True if either key is left. A false result therefore proves that both are gone, while a true
    // one proves just that one remains.
    bool hasKeys() const
    {
        return defaults.value(QStringLiteral("SUAvailableVersion")).isValid() || defaults.value(QStringLiteral("SUAvailableBuild")).isValid();
    }
    // Compares the end of the message, so a prefix in front of the text does not matter. Records
    // pile up during a test, so a match may come from an earlier step.
    bool logged(const QString& message) const
    {
        for (const auto& record : capture.records())
            if (record.message.endsWith(message))
                return true;
        return false;
    }
};

} // namespace

TEST(UpdaterVersions, ComparesRunsOfDigitsAsNumbers)
{
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // As text "1.4.2" would sort after "1.4.10"; as numbers 2 is below 10. "1.0b2" against
    // "1.0b10" asks the same of digits that follow a letter, and a missing part ranks lower, as in
    // "1.0" against "1.0.1". The twenty-digit run does not fit a 64-bit integer, so the comparison
    // cannot rest on a plain conversion.
    for (const Case& c : {Case{"1.4.2", "1.4.10", -1}, Case{"1.10", "1.9", 1}, Case{"2.0", "2.0", 0}, Case{"200", "199", 1}, Case{"2.0", "0", 1},
             Case{"1.0", "1.0.1", -1}, Case{"1.0b2", "1.0b10", -1}, Case{"99999999999999999999", "1", 1}}) {
        EXPECT_EQ(Updater::compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.order) << c.a << " vs " << c.b;
    }
}

TEST_F(UpdaterTest, RestoresOnlyANewerStoredUpdate)
{
    store("1.4.2", "120");
    {
        // The stored 1.4.2 (120) is older than the running 1.4.10 (130), so both keys are dropped.
        Updater updater(defaults, "1.4.10", "130");
        EXPECT_FALSE(updater.isUpdateAvailable.value());
        EXPECT_FALSE(hasKeys());
    }
    store("2.0", "200");
    {
        // The versions are equal, and build 200 against 199 is enough to make the stored update
        // newer. The keys stay for the next launch.
        Updater updater(defaults, "2.0", "199");
        EXPECT_TRUE(updater.isUpdateAvailable.value());
        EXPECT_EQ(updater.availableVersion.value(), QStringLiteral("2.0"));
        EXPECT_TRUE(logged("Restored available update: 2.0 (200) (current: 2.0 (199))"));
        EXPECT_TRUE(hasKeys());
    }
    store("2.0", "200");
    {
        // An equal version and build is not newer: this is the state after the update was
        // installed.
        Updater updater(defaults, "2.0", "200");
        EXPECT_FALSE(updater.isUpdateAvailable.value());
        EXPECT_FALSE(hasKeys());
        EXPECT_TRUE(logged("Cleared update notification - already on version 2.0 (200) (stored: 2.0 (200))"));
    }
}

TEST_F(UpdaterTest, AVersionWithoutABuildIsLeftAsItIs)
{
    // Half a record is neither restored nor deleted, although 9.0 is above the running 1.0.
    defaults.setValue(QStringLiteral("SUAvailableVersion"), QStringLiteral("9.0"));
    Updater updater(defaults, "1.0", "1");
    EXPECT_FALSE(updater.isUpdateAvailable.value());
    EXPECT_EQ(defaults.value(QStringLiteral("SUAvailableVersion")).toString(), QStringLiteral("9.0"));
}

TEST_F(UpdaterTest, NoRunningVersionCountsAsZero)
{
    store("0.1", "1");
    // Null strings are read as version 0 and build 0, so 0.1 (1) is newer.
    Updater updater(defaults, QString(), QString());
    EXPECT_TRUE(updater.isUpdateAvailable.value());
    EXPECT_TRUE(logged("Restored available update: 0.1 (1) (current: 0 (0))"));
}

TEST_F(UpdaterTest, BackendCallbacksSetPropertiesAndKeys)
{
    auto owned = std::make_unique<FakeUpdaterBackend>();
    // Taken before the move. The Updater owns the backend from then on, so this pointer is valid
    // only while the updater lives.
    FakeUpdaterBackend* fake = owned.get();
    Updater updater(defaults, "1.0", "10", std::move(owned));
    QSignalSpy changed(&updater, &Updater::changed);

    fake->callbacks().validUpdateFound("1.1", "11");
    EXPECT_TRUE(updater.isUpdateAvailable.value());
    EXPECT_EQ(updater.availableVersion.value(), QStringLiteral("1.1"));
    EXPECT_EQ(defaults.value(QStringLiteral("SUAvailableVersion")).toString(), QStringLiteral("1.1"));
    EXPECT_EQ(defaults.value(QStringLiteral("SUAvailableBuild")).toString(), QStringLiteral("11"));

    // A failed check only logs.
    fake->callbacks().abortedWithError(QStringLiteral("The feed could not be read"));
    EXPECT_TRUE(updater.isUpdateAvailable.value());
    EXPECT_TRUE(hasKeys());
    // The error has to appear as a warning; its text may stand anywhere in the message.
    bool warned = false;
    for (const auto& record : capture.records())
        warned |= record.priority == platform::LogPriority::warning && record.message.contains(QStringLiteral("The feed could not be read"));
    EXPECT_TRUE(warned);

    // Installing clears the properties and both keys, so the update is not offered again at the
    // next launch.
    fake->callbacks().willInstallUpdate("1.1");
    EXPECT_FALSE(updater.isUpdateAvailable.value());
    EXPECT_FALSE(updater.availableVersion.value().has_value());
    EXPECT_FALSE(hasKeys());

    fake->callbacks().validUpdateFound("1.2", "12");
    fake->callbacks().noUpdateFound();
    EXPECT_FALSE(updater.isUpdateAvailable.value());
    EXPECT_FALSE(hasKeys());
    // One signal each for the two finds, the install and the empty check. The aborted check adds
    // none.
    EXPECT_EQ(changed.count(), 4);

    updater.checkForUpdates();
    EXPECT_EQ(fake->userChecks, 1);
    EXPECT_TRUE(logged("Manual update check requested"));
}

TEST_F(UpdaterTest, StartOverridesTheFlagsEveryLaunch)
{
    auto owned = std::make_unique<FakeUpdaterBackend>();
    FakeUpdaterBackend* fake = owned.get();
    Updater updater(defaults, "1.0", "10", std::move(owned));
    updater.startChecking();
    EXPECT_EQ(fake->starts, 1);
    EXPECT_TRUE(fake->checks);
    EXPECT_FALSE(fake->downloads);
    // Three hours in seconds, in place of the fake's 3600.
    EXPECT_EQ(fake->interval, 10800.0);
    EXPECT_TRUE(logged("Automatic checks enabled: true"));
    EXPECT_TRUE(logged("Automatic downloads enabled: false"));
    EXPECT_TRUE(logged("Update check interval: 10800.0 seconds"));
    // Retried while events are processed, since this line may be logged after startChecking() has
    // returned. The fake's empty date is shown as "never".
    QTRY_VERIFY(logged("Last update check date: never"));
}

TEST_F(UpdaterTest, TheDefaultBackendCannotCheck)
{
    // Without a fourth argument the Updater uses its own backend. Asking it to check must be
    // harmless and find nothing.
    Updater updater(defaults, "1.0", "10");
    EXPECT_FALSE(updater.canCheckForUpdates());
    updater.checkForUpdates();
    EXPECT_FALSE(updater.isUpdateAvailable.value());
}
