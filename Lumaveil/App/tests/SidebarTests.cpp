#include "Lumaveil/App/Sidebar/SidebarViewModel.h"
#include "Lumaveil/App/tests/ServicesTestSupport.h"

#include "Lumaveil/App/Routing/Router.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Testing/QuickTest.h"
#include "TovraniCore/Theme/Theme.h"
#include "TovraniProduct/Updates/Updater.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lumaveil;

namespace {

struct SidebarFixture : ::testing::Test {
    QTemporaryDir dir;
    platform::UserDefaults defaults{"com.tovrani.Lumaveil", dir.path()};
    Router router{false};
    tovrani::Updater updater{defaults, "1.0.0", "1"};
    qint64 points = 0;
    tovrani::PassthroughSubject<qint64> pointChanges;
    std::optional<QString> heldProfile;
    // The pending lookup: resolved or failed by the test.
    std::shared_ptr<std::optional<QString>> lookupResult = std::make_shared<std::optional<QString>>();
    bool lookupFails = false;
    int lookups = 0;

    SidebarViewModel::Services services()
    {
        SidebarViewModel::Services s;
        s.router = &router;
        s.updater = &updater;
        s.heldOwnProfileUserID = [this] { return heldProfile; };
        s.lookUpOwnProfile = [this] {
            ++lookups;
            return lookUp(lookupResult, lookupFails);
        };
        s.profilePoints = [this] { return points; };
        s.profilePointsChanges = pointChanges.publisher();
        return s;
    }

    // Waits until the test fills in the result.
    static tovrani::Task<QString> lookUp(std::shared_ptr<std::optional<QString>> result, bool fails)
    {
        while (!*result) {
            apptest::Turn turn;
            co_await turn;
        }
        if (fails)
            throw tovrani::Error(QStringLiteral("The profile could not be read."));
        co_return **result;
    }

    static QStringList titles(const QVariantList& entries)
    {
        QStringList list;
        for (const QVariant& entry : entries)
            list << entry.toMap().value("title").toString();
        return list;
    }
    static QStringList selected(const QVariantList& entries)
    {
        QStringList list;
        for (const QVariant& entry : entries) {
            if (entry.toMap().value("selected").toBool())
                list << entry.toMap().value("routeID").toString();
        }
        return list;
    }
};

} // namespace

TEST_F(SidebarFixture, EntriesAndHighlights)
{
    SidebarViewModel model(services(), std::nullopt);
    EXPECT_EQ(titles(model.topEntries()), (QStringList{"Discover", "Browse", "Create", "Playlists", "Library"}));
    EXPECT_EQ(titles(model.bottomEntries()), (QStringList{"Feedback", "Settings"}));
    EXPECT_EQ(selected(model.topEntries()), QStringList{"discover"});

    model.activate("editor");
    EXPECT_EQ(selected(model.topEntries()), QStringList{"editor"});
    // Pushed pages keep the highlight; a base route without an entry highlights nothing.
    router.push(BrowserRoute::search("x"));
    EXPECT_EQ(selected(model.topEntries()), QStringList{"editor"});
    router.navigate(BrowserRoute::newest());
    EXPECT_TRUE(selected(model.topEntries()).isEmpty());
    EXPECT_TRUE(selected(model.bottomEntries()).isEmpty());
    router.navigate(BrowserRoute::userProfile("someone-else"));
    EXPECT_TRUE(model.profileSelected());

    // Clicking the highlighted entry navigates again and empties the stack.
    model.activate("settings");
    router.push(BrowserRoute::search("y"));
    model.activate("settings");
    EXPECT_TRUE(router.browserRoute().isEmpty());
}

TEST_F(SidebarFixture, UpdateTitlesAndTiers)
{
    SidebarViewModel model(services(), std::nullopt);
    EXPECT_FALSE(model.updateVisible());
    updater.updateFound("", "2");
    EXPECT_EQ(model.updateTitle(), "Update to ");
    updater.updateFound("2.1", "5");
    EXPECT_TRUE(model.updateVisible());
    EXPECT_EQ(model.updateTitle(), "Update to 2.1");
    updater.availableVersion = std::nullopt;
    EXPECT_EQ(model.updateTitle(), "Update Available");

    const std::pair<qint64, ProfileTier> tiers[] = {{199, ProfileTier::bronze}, {200, ProfileTier::silver}, {1199, ProfileTier::gold},
        {1200, ProfileTier::platinum}, {2999, ProfileTier::platinum}, {-1, ProfileTier::bronze}, {3000, ProfileTier::diamond}};
    for (const auto& [value, tier] : tiers) {
        pointChanges.send(value);
        EXPECT_EQ(model.tier(), tier) << value;
    }
    // The ring closes on its first colour.
    const QVariantList ring = model.ringColors();
    ASSERT_EQ(ring.size(), 6);
    EXPECT_EQ(ring.first(), ring.last());
}

TEST_F(SidebarFixture, ProfileOpensAtOnceOrAfterTheLookupUnlessTheContextIsRenewed)
{
    SidebarViewModel model(services(), std::nullopt);
    heldProfile = QString("alice");
    model.openProfile();
    EXPECT_EQ(router.currentBaseRoute(), BrowserRoute::userProfile("alice"));
    EXPECT_EQ(lookups, 0);

    // Without a held profile the row opens, and a click on Feedback meanwhile abandons it.
    heldProfile.reset();
    model.openProfile();
    EXPECT_TRUE(model.isOpening());
    model.openProfile();
    EXPECT_EQ(lookups, 1) << "a second click while opening does nothing";
    model.activate("feedback");
    EXPECT_FALSE(model.isOpening());
    *lookupResult = QString("alice");
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QTRY_COMPARE_WITH_TIMEOUT(router.currentBaseRoute().id(), QString("feedback"), 1000);
    EXPECT_EQ(router.currentBaseRoute(), BrowserRoute::feedback());

    // A lookup that finishes navigates; one that fails shows its text.
    lookupResult->reset();
    model.openProfile();
    *lookupResult = QString("alice");
    QTRY_COMPARE_WITH_TIMEOUT(router.currentBaseRoute().id(), QString("profile:alice"), 5000);
    EXPECT_FALSE(model.isOpening());

    lookupResult->reset();
    lookupFails = true;
    model.openProfile();
    *lookupResult = QString("x");
    QTRY_COMPARE_WITH_TIMEOUT(model.navigationErrorText(), QString("The profile could not be read."), 5000);
    EXPECT_EQ(router.currentBaseRoute().id(), "profile:alice");
}

TEST_F(SidebarFixture, QmlRowsNavigateAndRenderInBothAppearances)
{
    updater.updateFound("2.1", "5");
    SidebarViewModel model(services(), std::nullopt);
    for (const bool dark : {false, true}) {
        tovrani::Theme::shared()->setForcedDark(dark);
        tovrani::QuickHarness harness;
        QObject* root = harness.loadModule("Lumaveil.App", "SidebarMenu", {{"model", QVariant::fromValue(&model)}, {"height", 800}});
        ASSERT_TRUE(root) << harness.errors().toStdString();
        ASSERT_TRUE(harness.waitForFrame());
        for (const char* id : {"discover", "browse", "editor", "playlists", "library", "feedback", "settings"}) {
            QQuickItem* entry = harness.item(QStringLiteral("sidebarEntry_") + id);
            ASSERT_TRUE(entry) << id;
            EXPECT_TRUE(tovrani::QuickHarness::isShown(entry))
                << id << " " << entry->width() << "x" << entry->height() << " at " << entry->mapToScene(QPointF()).y() << " visible "
                << entry->isVisible() << " opacity " << entry->opacity() << " window " << (entry->window() != nullptr);
            const QPointF centre = entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2));
            QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
            QTRY_COMPARE_WITH_TIMEOUT(router.currentBaseRoute().id(), QString::fromLatin1(id), 2000);
        }
        QQuickItem* update = harness.item("sidebarUpdate");
        ASSERT_TRUE(update);
        EXPECT_TRUE(tovrani::QuickHarness::isShown(update));
        QQuickItem* profile = harness.item("sidebarProfile");
        ASSERT_TRUE(profile);
        heldProfile = QString("alice");
        const QPointF centre = profile->mapToScene(QPointF(profile->width() / 2, profile->height() / 2));
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
        QTRY_COMPARE_WITH_TIMEOUT(router.currentBaseRoute().id(), QString("profile:alice"), 2000);
        heldProfile.reset();
        const QImage image = harness.grab();
        EXPECT_EQ(image.size(), QSize(1280, 800) * harness.window()->devicePixelRatio());
        EXPECT_FALSE(image.isNull());
    }
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}
