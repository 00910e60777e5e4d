// Which changes of the local account settings announce an account change.
#include "Platform/Cloud/CloudAccountSettings.h"
#include "Platform/Cloud/EmbeddedCloudContainer.h"
#include "Platform/Cloud/tests/AwaitTask.h"
#include "Platform/Defaults/UserDefaults.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

using namespace platform;

namespace {

const QString suiteName = QStringLiteral("com.tovrani.Lumaveil");

struct CloudAccountChange : ::testing::Test {
    QTemporaryDir dir;
    std::shared_ptr<UserDefaults> suite;
    std::shared_ptr<EmbeddedCloudContainer> container;
    int changes = 0;

    // The container over the suite as it is stored now, counting its announcements.
    void open()
    {
        suite = std::make_shared<UserDefaults>(suiteName, dir.path());
        container = std::make_shared<EmbeddedCloudContainer>(
            QStringLiteral("iCloud.test"), dir.path() + QStringLiteral("/store"), std::make_shared<DefaultsCloudAccountSettings>(suite));
        QObject::connect(container.get(), &CloudContainer::accountChanged, [this] { ++changes; });
    }
    // Every notice the suite queued so far has been delivered (its notices are queued on it in order).
    void settle()
    {
        bool delivered = false;
        QMetaObject::invokeMethod(
            suite.get(), [&] { delivered = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(cloudtest::waitUntil([&] { return delivered; }));
    }
};

} // namespace

TEST_F(CloudAccountChange, OpeningAStoredAccountAndMakingTheNameAreNoChange)
{
    {
        UserDefaults earlier(suiteName, dir.path());
        earlier.setValue(DefaultsCloudAccountSettings::userRecordNameKey, QStringLiteral("_stored"));
    }
    open();
    EXPECT_EQ(cloudtest::await(container->userRecordID()).recordName, QStringLiteral("_stored"));
    settle();
    EXPECT_EQ(changes, 0);

    QTemporaryDir fresh;
    suite = std::make_shared<UserDefaults>(suiteName, fresh.path());
    auto settings = std::make_shared<DefaultsCloudAccountSettings>(suite);
    QObject::connect(settings.get(), &CloudAccountSettings::accountChanged, [this] { ++changes; });
    EXPECT_FALSE(settings->userRecordName().isEmpty());
    settle();
    EXPECT_EQ(changes, 0);
}

TEST_F(CloudAccountChange, SigningOutAndInAndAnotherNameAreEachOneChange)
{
    open();
    const QString name = cloudtest::await(container->userRecordID()).recordName;
    settle();
    ASSERT_EQ(changes, 0);

    container->setSignedOut(true);
    settle();
    EXPECT_EQ(changes, 1);
    container->setSignedOut(false);
    settle();
    EXPECT_EQ(changes, 2);
    suite->setValue(DefaultsCloudAccountSettings::userRecordNameKey, name + QStringLiteral("0"));
    settle();
    EXPECT_EQ(changes, 3);
    // The name removed: the account is gone; the next one made is that new account's own name.
    suite->removeValue(DefaultsCloudAccountSettings::userRecordNameKey);
    settle();
    EXPECT_EQ(changes, 4);
    EXPECT_NE(cloudtest::await(container->userRecordID()).recordName, name);
    settle();
    EXPECT_EQ(changes, 4);
}
