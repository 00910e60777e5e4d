/*
 * Checks the sidebar's view model, and the QML menu drawn from it, against a router, an updater
 * and a faked profile world. Clicks and `activate()` calls go through the model to the router, and
 * the tests read the outcome back as the router's base route and the model's highlights. Opening a
 * profile may need an asynchronous lookup on a fake clock: a test sets the delay or failure first,
 * opens, advances the clock, then lets the event loop deliver the result. Tests that force an
 * appearance lift it again at the end.
 */
#include "Lumaveil/App/Sidebar/SidebarViewModel.h"
#include "Lumaveil/App/tests/ProfileTestSupport.h"
#include "Lumaveil/App/tests/ServicesTestSupport.h"

#include "Lumaveil/App/Routing/Router.h"
#include "LumaveilKit/Profile/ProfileManager.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Testing/QuickTest.h"
#include "TovraniCore/Theme/Theme.h"
#include "TovraniProduct/Updates/Updater.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lumaveil;

namespace {

// Member order matters: `defaults` is built from the path of `dir`, and `updater` from `defaults`,
// so each must be declared after what it uses.
struct SidebarFixture : ::testing::Test {
    QTemporaryDir dir;
    platform::UserDefaults defaults{"com.tovrani.Lumaveil", dir.path()};
    Router router{false};
    tovrani::Updater updater{defaults, "1.0.0", "1"};
    // Stays 0 in these tests; new totals reach the model through `pointChanges` instead.
    qint64 points = 0;
    tovrani::PassthroughSubject<qint64> pointChanges;
    // The signed-in user's profile lookups (held profile, identity, the cloud lookup on a fake clock).
    lumaveil::testing::ProfileWorld world;

    // The services point into the fixture and capture `this`, so a model built from them must not
    // outlive it; the tests keep their models as locals. The struct is returned by value, so a
    // test can replace single services before it builds its model.
    SidebarViewModel::Services services()
    {
        SidebarViewModel::Services s;
        s.router = &router;
        s.updater = &updater;
        s.profile = world.services;
        s.profilePoints = [this] { return points; };
        s.profilePointsChanges = pointChanges.publisher();
        return s;
    }

    // The held profile belongs to `heldUserID` while the account is `identityUserID`.
    void signIn(const QString& identityUserID, const QString& heldUserID)
    {
        // The held profile is set after the sign-in, so it stays the other user's whatever the
        // sign-in put there.
        world.signInAs(identityUserID);
        world.held = lumaveil::testing::makeProfile(heldUserID);
    }

    static QStringList titles(const QVariantList& entries)
    {
        QStringList list;
        for (const QVariant& entry : entries)
            list << entry.toMap().value("title").toString();
        return list;
    }
    // Collects every highlighted entry, so comparing with a one-item list also proves that no
    // second row is highlighted.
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

    // Activation goes by route ID, not by title: "editor" is the entry shown as "Create".
    model.activate("editor");
    EXPECT_EQ(selected(model.topEntries()), QStringList{"editor"});
    // Pushed pages keep the highlight; a base route without an entry highlights nothing.
    router.push(BrowserRoute::search("x"));
    EXPECT_EQ(selected(model.topEntries()), QStringList{"editor"});
    router.navigate(BrowserRoute::newest());
    EXPECT_TRUE(selected(model.topEntries()).isEmpty());
    EXPECT_TRUE(selected(model.bottomEntries()).isEmpty());
    // The profile row is highlighted for any user's page, here one that is not the signed-in
    // user's.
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
    // With no version at all the title drops the "to" form, and the model follows a change made
    // directly to the updater's field.
    updater.availableVersion = std::nullopt;
    EXPECT_EQ(model.updateTitle(), "Update Available");

    // The pairs sit on the tier edges: 199 is still bronze and 200 is silver, 1199 is gold and
    // 1200 platinum, 2999 platinum and 3000 diamond. The -1 after 2999 shows that a total below
    // zero counts as bronze and that the tier can fall as well as rise.
    const std::pair<qint64, ProfileTier> tiers[] = {{199, ProfileTier::bronze}, {200, ProfileTier::silver}, {1199, ProfileTier::gold},
        {1200, ProfileTier::platinum}, {2999, ProfileTier::platinum}, {-1, ProfileTier::bronze}, {3000, ProfileTier::diamond}};
    for (const auto& [value, tier] : tiers) {
        // Only the sent value changes. `points` is still 0, so a model that read the total again
        // instead of using the value sent would stay at bronze.
        pointChanges.send(value);
        EXPECT_EQ(model.tier(), tier) << value;
    }
    // The ring closes on its first colour.
    const QVariantList ring = model.ringColors();
    // Must stop the test on an empty list, since `first()` and `last()` need at least one element.
    ASSERT_EQ(ring.size(), 6);
    EXPECT_EQ(ring.first(), ring.last());
}

TEST_F(SidebarFixture, ProfileOpensAtOnceOrAfterTheLookupUnlessTheContextIsRenewed)
{
    SidebarViewModel model(services(), std::nullopt);
    ProfileNavigationModel* navigation = model.profileNavigation();
    ASSERT_TRUE(navigation);
    EXPECT_EQ(navigation->navigationID(), model.navigationContextText());

    // The held profile of the signed-in account opens at once, with no lookup.
    world.signInAs("alice");
    model.openProfile();
    EXPECT_EQ(router.currentBaseRoute(), BrowserRoute::userProfile("alice"));
    EXPECT_EQ(world.currentProfileCalls, 0);
    EXPECT_FALSE(navigation->isOpening());

    // A held profile of another account is looked up; a second click meanwhile does nothing, and a
    // click on Feedback abandons the open: its later result opens nothing.
    signIn("carol", "bob");
    // The delay keeps the lookup pending until the fake clock is advanced, so the opening state
    // can be checked without a race.
    world.currentProfileDelay = tovrani::Milliseconds(100);
    model.openProfile();
    EXPECT_TRUE(navigation->isOpening());
    model.openProfile();
    EXPECT_EQ(world.currentProfileCalls, 1);
    model.activate("feedback");
    EXPECT_FALSE(navigation->isOpening());
    // The renewed context must reach both objects: the IDs agreed before the click and have to
    // agree again after it.
    EXPECT_EQ(navigation->navigationID(), model.navigationContextText());
    // Lets the abandoned lookup run to its end and gives the event loop a chance to deliver the
    // result. Without these steps the route check would pass merely because nothing had arrived
    // yet.
    world.clock.advance(tovrani::Milliseconds(100));
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(router.currentBaseRoute(), BrowserRoute::feedback());

    // A lookup that finishes navigates to the looked-up user's page.
    model.openProfile();
    EXPECT_TRUE(navigation->isOpening());
    world.clock.advance(tovrani::Milliseconds(100));
    // The page is bob's, the profile held in the fake world, and not that of the account carol.
    // The result arrives through the event loop, hence the retrying compare.
    QTRY_COMPARE_WITH_TIMEOUT(router.currentBaseRoute().id(), QString("profile:bob"), 5000);
    EXPECT_FALSE(navigation->isOpening());
    // Two lookups in all: the abandoned one and this one. The click made while the first was
    // pending added none.
    EXPECT_EQ(world.currentProfileCalls, 2);
}

TEST_F(SidebarFixture, ProfileFailuresReadAsCloudErrorsAndCancellationsShowNothing)
{
    SidebarViewModel model(services(), std::nullopt);
    ProfileNavigationModel* navigation = model.profileNavigation();
    // A base route that no profile open leads to, so the check in the loop can tell that a failure
    // navigated nowhere.
    router.navigate(BrowserRoute::library());
    world.currentProfileDelay = tovrani::Milliseconds(50);

    struct Case {
        CloudKitError::Case failure;
        QString message; // empty: no alert
    };
    const Case cases[] = {
        {CloudKitError::Case::accountNotAvailable, "The community account is not available"},
        {CloudKitError::Case::networkUnavailable, "Network connection is unavailable"},
        {CloudKitError::Case::cancelled, QString()},
    };
    for (const Case& c : cases) {
        world.currentProfileFailure = c.failure;
        model.openProfile();
        // Has to hold before the clock moves; if the open had never started, the wait below would
        // succeed at once and prove nothing.
        ASSERT_TRUE(navigation->isOpening());
        world.clock.advance(tovrani::Milliseconds(50));
        // Waits for the end of the opening and not for an alert, because a cancelled lookup ends
        // without one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !navigation->isOpening(); }, 5000)) << c.message.toStdString();
        EXPECT_EQ(navigation->hasNavigationError(), !c.message.isEmpty()) << c.message.toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(navigation->alertMessage(), c.message);
        }
        EXPECT_EQ(router.currentBaseRoute(), BrowserRoute::library());
        // Clears the alert, so the next case, above all the cancelled one, cannot pass or fail on
        // an old error.
        navigation->dismissError();
    }

    // "Try Again" after a failure starts a new lookup that opens the page; a route change clears an alert.
    world.currentProfileFailure = CloudKitError::Case::accountNotAvailable;
    model.openProfile();
    world.clock.advance(tovrani::Milliseconds(50));
    ASSERT_TRUE(QTest::qWaitFor([&] { return navigation->hasNavigationError(); }, 5000));
    // The failure is removed before the retry, since the retry runs a fresh lookup that would
    // otherwise fail again.
    world.currentProfileFailure.reset();
    world.signInAs("dana");
    world.identity.reset(); // the held profile is not known to be the account's: looked up
    navigation->retry();
    // The old alert goes as soon as the retry starts, before the clock has let the new lookup
    // finish.
    EXPECT_FALSE(navigation->hasNavigationError());
    EXPECT_TRUE(navigation->isOpening());
    world.clock.advance(tovrani::Milliseconds(50));
    QTRY_COMPARE_WITH_TIMEOUT(router.currentBaseRoute().id(), QString("profile:dana"), 5000);

    // The identity is still unset from the step above, so this open also goes through the lookup
    // and can fail.
    world.currentProfileFailure = CloudKitError::Case::accountNotAvailable;
    model.openProfile();
    world.clock.advance(tovrani::Milliseconds(50));
    ASSERT_TRUE(QTest::qWaitFor([&] { return navigation->hasNavigationError(); }, 5000));
    model.activate("browse");
    EXPECT_FALSE(navigation->hasNavigationError());
}

TEST_F(SidebarFixture, QmlRowsNavigateAndRenderInBothAppearances)
{
    // Found before the menu is loaded, so the update row is there to be checked in both looks.
    updater.updateFound("2.1", "5");
    SidebarViewModel model(services(), std::nullopt);
    // Each look gets a new harness and menu, while the model, router and profile world carry over.
    // The second pass therefore begins on erin's page, where the first one ended.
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
            // Clicks go to the window at the row's centre in scene coordinates, so a row that is
            // covered or misplaced fails here even if its handler works.
            const QPointF centre = entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2));
            QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
            QTRY_COMPARE_WITH_TIMEOUT(router.currentBaseRoute().id(), QString::fromLatin1(id), 2000);
        }
        QQuickItem* update = harness.item("sidebarUpdate");
        ASSERT_TRUE(update);
        EXPECT_TRUE(tovrani::QuickHarness::isShown(update));
        QQuickItem* profile = harness.item("sidebarProfile");
        ASSERT_TRUE(profile);
        world.signInAs("alice");
        // Kept for the alert loop below, which clicks the same spot to open the profile again.
        const QPointF centre = profile->mapToScene(QPointF(profile->width() / 2, profile->height() / 2));
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
        QTRY_COMPARE_WITH_TIMEOUT(router.currentBaseRoute().id(), QString("profile:alice"), 2000);
        // With no held profile the next opens cannot succeed at once; they need the lookup, which
        // is then made to fail.
        world.held.reset();

        // A failed open shows the alert with the cloud error's text; "Cancel" clears it, "Try Again" opens again.
        world.currentProfileFailure = CloudKitError::Case::accountNotAvailable;
        QObject* alert = harness.find<QObject>("profileErrorDialog");
        ASSERT_TRUE(alert);
        // ASSERT_TRUE leaves with a bare return, so it needs a lambda that returns nothing, and it
        // ends only the lambda and not the test.
        const auto clickButton = [&](const char* name) {
            QQuickItem* button = harness.find<QQuickItem>(QString::fromLatin1(name));
            ASSERT_TRUE(button) << name;
            QTest::mouseClick(harness.window(), Qt::LeftButton, {}, button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        };
        // Cancel comes first because it leaves the failure in place, so the next click raises the
        // alert again. Try Again has to be last, as it removes the failure and navigates away.
        for (const char* answer : {"profileErrorCancel", "profileErrorTryAgain"}) {
            QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
            // In a Qt Quick Controls popup, `opened` turns true only when the enter transition is
            // over, so the buttons are at their final place when clicked.
            QTRY_VERIFY_WITH_TIMEOUT(alert->property("opened").toBool(), 5000);
            EXPECT_EQ(harness.find<QQuickItem>("profileErrorMessage")->property("text").toString(), "The community account is not available");
            if (const QString folder = qEnvironmentVariable("LUMAVEIL_RENDER_OUTPUT"); !folder.isEmpty())
                harness.grab().save(
                    QStringLiteral("%1/sidebar-profile-alert-%2.png").arg(folder, dark ? QStringLiteral("dark") : QStringLiteral("light")));
            // The lookup must be able to succeed before the button is pressed, because the press
            // starts it. Signing in as erin makes the retried open distinguishable from alice's
            // page opened earlier.
            if (QString::fromLatin1(answer) == QLatin1String("profileErrorTryAgain")) {
                world.currentProfileFailure.reset();
                world.signInAs("erin");
            }
            clickButton(answer);
            // Waits until the alert is fully gone, so the next click on the profile row cannot
            // land on a closing popup.
            QTRY_VERIFY_WITH_TIMEOUT(!alert->property("visible").toBool(), 5000);
            EXPECT_FALSE(model.profileNavigation()->hasNavigationError());
        }
        QTRY_COMPARE_WITH_TIMEOUT(router.currentBaseRoute().id(), QString("profile:erin"), 5000);
        world.held.reset();
        world.currentProfileFailure.reset();
        const QImage image = harness.grab();
        // The grab is in device pixels: at a ratio of 2 the 1280x800 window gives a 2560x1600
        // image.
        EXPECT_EQ(image.size(), QSize(1280, 800) * harness.window()->devicePixelRatio());
        EXPECT_FALSE(image.isNull());
    }
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}

TEST_F(SidebarFixture, TheProfileRowShowsTheSmallAvatarOnceItReadsAndKeepsItAfterSignOut)
{
    // Writes a single-colour PNG, which is lossless, so one sampled pixel is enough to tell which
    // picture was loaded. The same name gives the same path, which the later change of picture
    // relies on.
    const auto picture = [&](const QString& name, QColor colour) {
        QImage image(44, 44, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    };
    const auto withAvatar = [](const QString& userId, const std::optional<QString>& file) {
        UserProfileRecord profile = lumaveil::testing::makeProfile(userId);
        if (file)
            profile.setAvatarSmall(platform::CloudAsset{*file});
        return profile;
    };
    // Declared before the model, as is `reads`, so both outlive the model that uses them.
    tovrani::Published<std::optional<UserProfileRecord>> held{std::nullopt};
    int reads = 0;
    SidebarViewModel::Services s = services();
    s.heldProfile = held.publisher();
    // Wraps the real loader only to count its calls; the files are truly read and decoded.
    s.loadAvatarImage = [&reads](const UserProfileRecord& profile) {
        ++reads;
        return ProfileManager::loadAvatarImage(profile);
    };
    SidebarViewModel model(s, std::nullopt);
    tovrani::QuickHarness harness;
    ASSERT_TRUE(harness.loadModule("Lumaveil.App", "SidebarMenu", {{"model", QVariant::fromValue(&model)}, {"height", 800}}))
        << harness.errors().toStdString();
    ASSERT_TRUE(harness.waitForFrame());
    QQuickItem* row = harness.item("sidebarProfile");
    ASSERT_TRUE(row);
    const auto shows = [&](const char* name) { return tovrani::QuickHarness::isShown(tovrani::QuickHarness::findItem(row, name)); };
    const auto placeholderShown = [&] { return shows("avatarPlaceholder") && !shows("avatarPicture"); };
    // Without an avatar this samples a null image, which yields an invalid colour that equals
    // neither red nor blue.
    const auto avatarColour = [&] { return model.avatarImage().value_or(QImage()).pixelColor(10, 10); };
    EXPECT_TRUE(placeholderShown()) << "no profile yet";

    const QString broken = dir.filePath("broken.png");
    // Opening for writing creates the file and leaves it empty: it exists but holds no image.
    ASSERT_TRUE(QFile(broken).open(QIODevice::WriteOnly));
    const QString red = picture("red.png", Qt::red);
    struct Step {
        const char* name;
        std::optional<UserProfileRecord> profile;
        bool hasAvatar;
        QColor colour;
        // A running total, not a count per step. The first three records each call the loader,
        // even the one without an avatar, giving 1, 2 and 3; the repeated record and the sign-out
        // leave it at 3.
        int reads;
    };
    const Step steps[] = {
        {"no small avatar", withAvatar("alice", std::nullopt), false, {}, 1},
        {"a file that does not read", withAvatar("alice", broken), false, {}, 2},
        {"a readable avatar", withAvatar("alice", red), true, Qt::red, 3},
        {"the same record again", withAvatar("alice", red), true, Qt::red, 3},
        {"signed out", std::nullopt, true, Qt::red, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The model is checked right after the assignment, without waiting, so it has to take the
        // new record synchronously. Only the QML row below is given time to catch up.
        held = step.profile;
        EXPECT_EQ(model.hasAvatar(), step.hasAvatar);
        EXPECT_EQ(reads, step.reads);
        if (step.hasAvatar) {
            EXPECT_EQ(avatarColour(), step.colour);
        }
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return step.hasAvatar ? shows("avatarPicture") && !shows("avatarPlaceholder") : placeholderShown(); }, 3000));
    }

    if (const QString folder = qEnvironmentVariable("LUMAVEIL_RENDER_OUTPUT"); !folder.isEmpty()) {
        for (const bool dark : {false, true}) {
            tovrani::Theme::shared()->setForcedDark(dark);
            ASSERT_TRUE(harness.waitForFrame());
            harness.grab().save(QStringLiteral("%1/sidebar-avatar-%2.png").arg(folder, dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }
        tovrani::Theme::shared()->setForcedDark(std::nullopt);
    }

    // The avatar is changed: a new picture in the same file is read again.
    ASSERT_TRUE(QFile::remove(red));
    picture("red.png", Qt::blue);
    QFile changed(red);
    // ReadWrite keeps the picture just written, where WriteOnly alone would truncate it. The file
    // has to be open for its time to be set.
    ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
    // Moves the modification time a minute ahead, so it differs from the first picture's however
    // fast the test runs or however coarse the file system's timestamps are.
    ASSERT_TRUE(changed.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    changed.close();
    // Same user and same path as before the sign-out, so only the file itself tells that the
    // picture is new.
    held = withAvatar("alice", red);
    EXPECT_EQ(avatarColour(), QColor(Qt::blue));
    // Another user without one: the placeholder again.
    held = withAvatar("bob", std::nullopt);
    // Signing out kept the last avatar, but a record of a different user must not inherit it.
    EXPECT_FALSE(model.hasAvatar());
    ASSERT_TRUE(QTest::qWaitFor(placeholderShown, 3000));
}

// Under a window's 52-point title bar the column still fills the window from its top, and its rows start
// below the bar (the bottom rows keep their place).
TEST_F(SidebarFixture, RowsStartBelowTheTitleBar)
{
    SidebarViewModel model(services(), std::nullopt);
    for (const qreal bar : {0.0, 52.0}) {
        tovrani::QuickHarness harness;
        // The bar height is spliced in as a property of the window and is not passed to the menu,
        // which has to find it there. The Loader stays inactive until the model is set, so the
        // menu is never created with a null model.
        QObject* window = harness.loadData(QByteArray(R"(
import QtQuick
import Lumaveil.App
Window {
    id: host
    property real topSafeArea: )") + QByteArray::number(bar)
                                               + R"(
    property var sidebarModel: null
    Loader {
        height: parent.height
        active: host.sidebarModel !== null
        sourceComponent: SidebarMenu { objectName: "sidebar"; model: host.sidebarModel }
    }
}
)",
            {{"sidebarModel", QVariant::fromValue(&model)}}, {1280, 800});
        ASSERT_TRUE(window) << harness.errors().toStdString();
        ASSERT_TRUE(harness.waitForFrame());
        QQuickItem* sidebar = harness.find<QQuickItem>("sidebar");
        QQuickItem* first = harness.find<QQuickItem>("sidebarEntry_discover");
        QQuickItem* profile = harness.find<QQuickItem>("sidebarProfile");
        ASSERT_TRUE(sidebar && first && profile);
        EXPECT_EQ(sidebar->mapToScene(QPointF()).y(), 0) << bar;
        EXPECT_EQ(sidebar->height(), 800) << bar;
        // The first row keeps a gap of 10 under the bar: it starts at 10 without a bar and at 62
        // with one of 52.
        EXPECT_EQ(first->mapToScene(QPointF()).y(), bar + 10) << bar;
        // Maps the lower edge of the profile row, to show that the bar does not push the bottom
        // rows out of the 800-high window.
        EXPECT_LE(profile->mapToScene(QPointF(0, profile->height())).y(), 800) << bar;
    }
}
