// The profile page in a window: public (own page, with its grid), private, the error state and the
// edit sheet at 1280×800 and narrow, light and dark; the compact header's scroll threshold.
#include "ProfileTestSupport.h"

#include "Lumaveil/App/tests/CardRenderSupport.h"

#include "Lumaveil/App/CatalogCards/LumaveilCardSurface.h"
#include "Lumaveil/App/Profile/UserProfileViewModel.h"
#include "Testing/QuickTest.h"
#include "TovraniCore/Theme/Theme.h"

#include <QDir>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

using namespace lumaveil;
using namespace lumaveil::testing;

namespace {

// One page in one window, on a world of its own. Members are destroyed in reverse order, so the
// harness with its page goes before the world whose services the page was built on.
struct ProfileScreen {
    ProfileWorld world;
    rendertest::BundledCardThumbnails thumbnails;
    tovrani::QuickHarness harness;

    // The QML in show() passes the page just a user id and the animated flag, so the services have
    // to be installed before show() loads it. The destructor takes them out again, so one screen
    // must end before the next one begins.
    ProfileScreen() { ProfileServices::install(world.services); }
    ~ProfileScreen() { ProfileServices::install(nullptr); }

    // Loads a window holding one ProfilePage and returns the page's model, or null when the QML
    // fails to load, the page is not found or its model has another type. Callers assert on the
    // result and print the harness errors. The world has to be filled before this call.
    UserProfileViewModel* show(const QString& userId, QSize size = {1280, 800}, bool animated = true)
    {
        // The user id is pasted between quotes into the QML source, so it must hold no quote or
        // backslash. Both values go through a single arg() call, which keeps a percent sign in the
        // id from being taken for the second placeholder.
        const QByteArray qml = QStringLiteral("import QtQuick\nimport Tovrani.Core\nimport Lumaveil.App\n"
                                              "Rectangle { color: Theme.windowBackgroundColor\n"
                                              "  ProfilePage { objectName: \"page\"; anchors.fill: parent; userId: \"%1\"; animated: %2 } }")
                                   .arg(userId, animated ? QStringLiteral("true") : QStringLiteral("false"))
                                   .toUtf8();
        if (!harness.loadData(qml, {}, size))
            return nullptr;
        auto* page = harness.find<QQuickItem>(QStringLiteral("page"));
        return page ? page->property("model").value<UserProfileViewModel*>() : nullptr;
    }

    // Polls for up to 10 seconds while events run. It covers the model's loads and the published
    // grid's source but not the favourites or uploads, so the tests wait for a card of those tabs
    // themselves.
    bool settled(UserProfileViewModel* model)
    {
        return QTest::qWaitFor([&] { return model->loadsInFlight() == 0 && !model->dataSource()->isLoading(); }, 10000);
    }

    bool shown(const char* name) const { return tovrani::QuickHarness::isShown(harness.find<QQuickItem>(QString::fromLatin1(name))); }

    // The header's animations have ended: the avatar has grown in, the aurora faded to its strength and
    // the points and counters counted up to their values.
    bool headerAtRest(UserProfileViewModel* model) const
    {
        // What counts as rest depends on this flag: while statistics load, the loading avatar is
        // the opaque one and the real one stays at opacity 0 and scale 0.00001; afterwards the two
        // change places.
        const bool loading = model->isLoadingStats();
        auto* avatar = harness.find<QQuickItem>(QStringLiteral("profileTieredAvatar"));
        auto* loadingAvatar = harness.find<QQuickItem>(QStringLiteral("profileLoadingAvatar"));
        auto* aurora = harness.find<QQuickItem>(QStringLiteral("profileAurora"));
        auto* points = harness.find<QQuickItem>(QStringLiteral("pointsValue"));
        // A missing item means not at rest yet, so the caller's wait keeps polling and ends in a
        // timeout instead of a null access.
        if (!avatar || !loadingAvatar || !aurora || !points)
            return false;
        // The comparisons are exact on purpose: an opacity of 0.98 is an animation still on its
        // way.
        if (avatar->opacity() != (loading ? 0 : 1) || avatar->scale() != (loading ? 0.00001 : 1) || loadingAvatar->opacity() != (loading ? 1 : 0))
            return false;
        // A private profile rests with no aurora at all, so waiting for 0.2 there would never end.
        if (aurora->opacity() != (model->isPublicProfile() && !loading ? 0.2 : 0))
            return false;
        // The item's "shown" property is the number the count-up has reached, compared here with
        // the total it is heading for.
        if (points->property("shown").toDouble() != double(model->displayPoints()))
            return false;
        // Each counter's number (statValue_<label>) sits in a box inside the counter.
        for (QQuickItem* value : harness.window()->contentItem()->findChildren<QQuickItem*>()) {
            // Counters are recognised by their name prefix, so the check covers each one present
            // without listing the labels.
            if (!value->objectName().startsWith(QLatin1String("statValue_")))
                continue;
            QQuickItem* counter = value->parentItem() ? value->parentItem()->parentItem() : nullptr;
            if (!counter)
                return false;
            // A private profile's counters hold "-" instead of a number. The conversion then
            // leaves digits false and the counter is passed over, as it has nothing to count up
            // to.
            bool digits = false;
            const double target = counter->property("value").toString().toDouble(&digits);
            if (digits && counter->property("shown").toDouble() != target)
                return false;
        }
        return true;
    }

    // Waits for the header to come to rest and a frame drawn after it.
    bool waitForRestingHeader(UserProfileViewModel* model)
    {
        // The frame is waited for after the rest check has passed, so a grab taken next shows the
        // final values and not the last step of an animation.
        return QTest::qWaitFor([&] { return headerAtRest(model); }, 10000) && harness.waitForFrame();
    }

    // Waits for the popup showing the named item to have opened (its enter transition ended) and a frame
    // drawn after it. The popup is found from its item: one inside a view's delegate is no child of the page.
    bool waitForOpenPopup(const char* itemName)
    {
        // Every poll starts again from the named item, which may not exist at first: the loop body
        // is then skipped and the answer is false until the item turns up. The walk goes up by
        // visual parents to the popup's own item.
        return QTest::qWaitFor(
                   [&] {
                       for (QQuickItem* item = harness.find<QQuickItem>(QString::fromLatin1(itemName)); item; item = item->parentItem()) {
                           if (!item->inherits("QQuickPopupItem"))
                               continue;
                           // This is the QObject parent and not the visual one used for the walk.
                           // Classes are matched by name, so no private Qt Quick header is needed.
                           if (QObject* popup = item->parent(); popup && popup->inherits("QQuickPopup"))
                               return popup->property("opened").toBool();
                           // Without the popup object: its enter transition animates the item's opacity and scale.
                           return item->isVisible() && item->opacity() == 1 && item->scale() == 1;
                       }
                       return false;
                   },
                   5000)
               && harness.waitForFrame();
    }

    void save(const QString& name) { rendertest::saveGrab(harness, name + QStringLiteral(".png")); }
};

// Builds the picture's name without extension, such as "profile-public-dark-600". The height is
// left out, so two sizes of equal width would write the same file.
QString variant(const char* page, bool dark, QSize size)
{
    return QStringLiteral("profile-%1-%2-%3")
        .arg(QString::fromLatin1(page), dark ? QStringLiteral("dark") : QStringLiteral("light"))
        .arg(size.width());
}

// A stand-alone avatar that needs no image file: the hue runs from 0.55 to about 0.65 from left to
// right and the brightness from 0.6 to about 0.9 from top to bottom, which makes cropping or
// flipping visible in the grabs.
QImage portrait()
{
    QImage image(160, 160, QImage::Format_RGB32);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 160; ++x)
            image.setPixelColor(x, y, QColor::fromHsvF(0.55 + 0.1 * x / 160.0, 0.5, 0.6 + 0.3 * y / 160.0));
    return image;
}

} // namespace

// Runs the whole page four times, in both appearances and both widths, each time on a fresh world.
// The steps build on each other: published grid, favourites, uploads with the reason popover, then
// the edit sheet, with a picture saved after the first, third and last.
TEST(ProfileRender, PublicOwnPageWithItsGridAndTheEditSheet)
{
    for (const bool dark : {false, true}) {
        for (const QSize size : {QSize(1280, 800), QSize(600, 800)}) {
            // The theme is shared by the whole process and is set before the window is built, so
            // the page starts in the right appearance.
            tovrani::Theme::shared()->setForcedDark(dark);
            ProfileScreen screen;
            screen.world.publish(QStringLiteral("alice"), 8);
            // Each pair is library count, then likes. That gives 250 + 40 = 290 downloads and 120
            // + 12 = 132 likes for the points checked below.
            screen.world.savePeriod({{QStringLiteral("lv000"), {250, 120}}, {QStringLiteral("lv001"), {40, 12}}});
            UserProfileRecord alice = makeProfile(QStringLiteral("alice"), QStringLiteral("Alice Moreau"), true, 8, 12, {QStringLiteral("lv002")});
            alice.setBio(QStringLiteral("Slow loops of light and water."));
            screen.world.profiles.emplace(QStringLiteral("alice"), alice);
            // This has to follow the emplace above: signInAs() takes the held profile from the map
            // and would otherwise make a plain one without the bio.
            screen.world.signInAs(QStringLiteral("alice"));
            screen.world.avatar = portrait();
            for (const char* status : {"rejected", "pending", "approved", "cancelled"}) {
                auto record =
                    platform::makeRecord(SubmissionRecord::recordType, platform::RecordID(QStringLiteral("sub-") + QString::fromLatin1(status)));
                record->setValue(QStringLiteral("status"), FieldValue(QString::fromLatin1(status)));
                record->setValue(QStringLiteral("title"), FieldValue(QStringLiteral("Upload ") + QString::fromLatin1(status)));
                record->setValue(
                    QStringLiteral("thumbnail"), FieldValue(Reference{platform::RecordID(QStringLiteral("thumb-x")), Reference::Action::none}));
                if (QString::fromLatin1(status) == QLatin1String("rejected"))
                    record->setValue(QStringLiteral("rejectionReason"), FieldValue(QStringLiteral("duplicate")));
                screen.world.submissions.emplace_back(record);
            }
            UserProfileViewModel* model = screen.show(QStringLiteral("alice"), size);
            ASSERT_TRUE(model) << screen.harness.errors().toStdString();
            ASSERT_TRUE(screen.settled(model));
            // Cards are created some time after the source has settled. lv007 is the newest of the
            // eight, so it belongs at the head of the grid.
            ASSERT_TRUE(QTest::qWaitFor([&] { return screen.harness.find<QQuickItem>(QStringLiteral("profileCard_lv007")) != nullptr; }, 5000));
            // 50 × 8 submissions + 5 × 290 downloads + 10 × 132 likes + 12 in the library + 1
            // favourite = 3183, above the 3000 where the top tier starts.
            EXPECT_GE(model->points(), 3000); // diamond
            ASSERT_TRUE(screen.waitForRestingHeader(model));
            for (const char* name : {"profileHeader", "profileTieredAvatar", "profileTierBadge", "profileDisplayName", "profileBio", "pointsValue",
                     "profileStatsRow", "profileTabPicker", "profileTab_My Uploads", "editProfileButton", "profileCard_lv007"})
                EXPECT_TRUE(screen.shown(name)) << name;
            EXPECT_FALSE(screen.shown("profileLoading"));
            // Name and statistics never overlap: side by side when wide, the statistics under the name when narrow.
            {
                // Both rectangles are mapped to the scene, since the two items need not share a
                // parent and their own coordinates could not be compared.
                auto* identity = screen.harness.find<QQuickItem>(QStringLiteral("profileIdentity"));
                auto* stats = screen.harness.find<QQuickItem>(QStringLiteral("profileStats"));
                const QRectF a = identity->mapRectToScene(QRectF(0, 0, identity->width(), identity->height()));
                const QRectF b = stats->mapRectToScene(QRectF(0, 0, stats->width(), stats->height()));
                EXPECT_FALSE(a.intersects(b)) << size.width();
                // The equality checks both layouts in one line: at 600 the statistics must start
                // at or below the name's bottom edge, at 1280 they must start above it.
                EXPECT_EQ(b.top() >= a.bottom(), size.width() < 800) << size.width();
                EXPECT_GE(a.width(), 200) << size.width();
            }
            // The text is plain digits without separators. It matches because the count-up has
            // ended in waitForRestingHeader().
            EXPECT_EQ(screen.harness.find<QQuickItem>(QStringLiteral("pointsValue"))->property("text").toString(), QString::number(model->points()));
            EXPECT_TRUE(rendertest::waitForShownCardPictures(screen.harness));
            screen.save(variant("public", dark, size));

            // Favorites: the profile's one favourite; My Uploads: the submissions with their badges.
            model->setSelectedTab(QStringLiteral("Favorites"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return screen.shown("profileCard_lv002"); }, 5000));
            model->setSelectedTab(QStringLiteral("My Uploads"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return screen.shown("profileUploadCard_sub-rejected"); }, 5000));
            auto* reason = screen.harness.find<QQuickItem>(QStringLiteral("submissionReasonButton"));
            ASSERT_TRUE(reason && reason->isVisible());
            // mouseClick() takes window coordinates, so a point 6 pixels inside the button is
            // mapped to the scene first.
            QTest::mouseClick(screen.harness.window(), Qt::LeftButton, {}, reason->mapToScene(QPointF(6, 6)).toPoint());
            ASSERT_TRUE(QTest::qWaitFor([&] { return screen.shown("submissionReasonText"); }, 3000));
            EXPECT_TRUE(
                screen.harness.find<QQuickItem>(QStringLiteral("submissionReasonText"))->property("text").toString().startsWith("Reason: Duplicate"));
            // The text can already be shown while the popover is still fading in, so the grab
            // waits for the popup itself to be open.
            ASSERT_TRUE(screen.waitForOpenPopup("submissionReasonText"));
            screen.save(variant("uploads", dark, size));
            // Closes the popover, so that it does not lie over the edit sheet opened next.
            QTest::keyClick(screen.harness.window(), Qt::Key_Escape);
            model->setSelectedTab(QStringLiteral("Submissions"));

            model->beginEditing();
            ASSERT_TRUE(QTest::qWaitFor([&] { return screen.shown("editDisplayNameField"); }, 5000));
            for (const char* name :
                {"editAvatarPreview", "removeAvatarButton", "changeAvatarButton", "editWebsiteField", "editPublicSwitch", "editSaveButton"})
                EXPECT_TRUE(screen.shown(name)) << name;
            ASSERT_TRUE(screen.waitForOpenPopup("editDisplayNameField"));
            screen.save(variant("edit", dark, size));
        }
    }
    // The loop ends with dark forced. Clearing the override keeps that from carrying over to later
    // tests in the same process.
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}

// Both states are checked in a wide window in each appearance. No one is signed in, so bob's
// private page is seen as a stranger sees it.
TEST(ProfileRender, PrivateAndErrorStates)
{
    for (const bool dark : {false, true}) {
        const QSize size(1280, 800);
        tovrani::Theme::shared()->setForcedDark(dark);
        {
            // The block ends this screen before the next is made: there is one place for installed
            // services, and a screen's destructor empties it.
            ProfileScreen screen;
            screen.world.profiles.emplace(QStringLiteral("bob"), makeProfile(QStringLiteral("bob"), QStringLiteral("Bob"), false, 3));
            UserProfileViewModel* model = screen.show(QStringLiteral("bob"), size);
            ASSERT_TRUE(model) << screen.harness.errors().toStdString();
            ASSERT_TRUE(screen.settled(model));
            ASSERT_TRUE(screen.waitForRestingHeader(model));
            for (const char* name : {"profilePrivate", "profileHeader", "profileTabPicker"})
                EXPECT_TRUE(screen.shown(name)) << name;
            EXPECT_FALSE(screen.shown("profileGrids"));
            EXPECT_FALSE(screen.shown("editProfileButton"));
            // The record does hold the name Bob; a private profile must show the general name in
            // its place.
            EXPECT_EQ(screen.harness.find<QQuickItem>(QStringLiteral("profileDisplayName"))->property("text").toString(), "Lumaveil User");
            screen.save(variant("private", dark, size));
        }
        {
            ProfileScreen screen;
            // lookUp() throws this failure before it searches the map, so carol, who has no
            // profile, yields the network message and not "Record not found".
            screen.world.profileFailure = CloudKitError::Case::networkUnavailable;
            UserProfileViewModel* model = screen.show(QStringLiteral("carol"), size);
            ASSERT_TRUE(model) << screen.harness.errors().toStdString();
            ASSERT_TRUE(screen.settled(model));
            ASSERT_TRUE(QTest::qWaitFor([&] { return screen.shown("profileError"); }, 5000));
            EXPECT_EQ(screen.harness.find<QQuickItem>(QStringLiteral("profileErrorMessage"))->property("text").toString(),
                "Network connection is unavailable");
            EXPECT_TRUE(screen.shown("profileTryAgain"));
            screen.save(variant("error", dark, size));
        }
    }
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}

// Drives the grid's scroll position directly and reads the model's flag straight after, while the
// header's fade is waited for. The page is loaded unanimated.
TEST(ProfileQuick, TheCompactHeaderShowsPast120PointsOfScrolling)
{
    ProfileScreen screen;
    // Forty cards fit in a single page of 60, so one load gives the grid its full height.
    screen.world.publish(QStringLiteral("alice"), 40);
    screen.world.profiles.emplace(QStringLiteral("alice"), makeProfile(QStringLiteral("alice"), QStringLiteral("Alice")));
    UserProfileViewModel* model = screen.show(QStringLiteral("alice"), {1280, 800}, false);
    ASSERT_TRUE(model) << screen.harness.errors().toStdString();
    ASSERT_TRUE(screen.settled(model));
    QQuickItem* grid = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            grid = screen.harness.find<QQuickItem>(QStringLiteral("paginatedGrid"));
            // The content must exceed the view by more than 200, which puts the offsets 120 and
            // 121 inside the scroll range. The grid pointer found here is used for the rest of the
            // test.
            return grid && grid->property("contentHeight").toDouble() > grid->height() + 200;
        },
        5000));
    auto* compact = screen.harness.find<QQuickItem>(QStringLiteral("profileCompactHeader"));
    ASSERT_TRUE(compact);
    EXPECT_FALSE(compact->isVisible());
    // The limit is exclusive: at exactly 120 the compact header stays away, at 121 it comes.
    grid->setProperty("contentY", 120);
    EXPECT_FALSE(model->showToolbarProfile());
    grid->setProperty("contentY", 121);
    EXPECT_TRUE(model->showToolbarProfile());
    EXPECT_TRUE(QTest::qWaitFor([&] { return compact->isVisible() && compact->opacity() == 1.0; }, 3000));
    // Scrolling back to the top hides it again.
    grid->setProperty("contentY", 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !compact->isVisible(); }, 3000));
    // Switching tabs hides it at once.
    grid->setProperty("contentY", 300);
    ASSERT_TRUE(model->showToolbarProfile());
    auto* favorites = screen.harness.find<QQuickItem>(QStringLiteral("profileTab_Favorites"));
    ASSERT_TRUE(favorites);
    QTest::mouseClick(
        screen.harness.window(), Qt::LeftButton, {}, favorites->mapToScene(QPointF(favorites->width() / 2, favorites->height() / 2)).toPoint());
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->selectedTab() == QStringLiteral("Favorites"); }, 3000));
    // No wait here: the flag has to be down as soon as the tab has changed.
    EXPECT_FALSE(model->showToolbarProfile());
}

// Draws the ring alone on black and samples single pixels. It needs no world or services.
TEST(ProfileRender, TheTierRingIsAnEvenRingTurningThroughItsColours)
{
    tovrani::QuickHarness harness;
    // The ring's box runs from 10 to 110, so its centre is (60, 60). The samples at 13 and 107 lie
    // 47 from it, in the middle of a 6 wide line that ends at radius 50.
    QObject* root = harness.loadData(R"(
        import QtQuick
        import Lumaveil.App
        Rectangle {
            color: "black"
            TieredAvatarRing { x: 10; y: 10; diameter: 100; lineWidth: 6; colors: [Qt.rgba(1, 0, 0, 1), Qt.rgba(0, 0, 1, 1)] }
        }
    )",
        {}, {120, 120});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    const QImage image = harness.grab();
    ASSERT_FALSE(image.isNull());
    // On a high density screen the grab is larger than 120 pixels, so at() scales window
    // coordinates to image pixels.
    const qreal dpr = image.width() / 120.0;
    const auto at = [&](double x, double y) { return image.pixelColor(int(x * dpr), int(y * dpr)); };
    // Inside and outside the line the background shows.
    EXPECT_EQ(at(60, 60), QColor(Qt::black));
    // The corner point is about 68 from the centre, well outside the ring.
    EXPECT_EQ(at(12, 12), QColor(Qt::black));
    // The line starts red at three o'clock and is blue half way round, at nine.
    const QColor start = at(107, 60), half = at(13, 60);
    EXPECT_GT(start.red(), 200) << start.name().toStdString();
    EXPECT_LT(start.blue(), 60) << start.name().toStdString();
    // Nine o'clock needs red and blue both above 90, a blend of the two colours given.
    EXPECT_GT(half.red(), 90) << half.name().toStdString();
    EXPECT_GT(half.blue(), 90) << half.name().toStdString();
    // It turns clockwise: a quarter round, at six o'clock, is still mostly red; at twelve mostly blue.
    const QColor bottom = at(60, 107), top = at(60, 13);
    // The y axis points down, so 107 is the bottom. A ring running the other way round would swap
    // these two results.
    EXPECT_GT(bottom.red(), bottom.blue()) << bottom.name().toStdString();
    EXPECT_GT(top.blue(), top.red()) << top.name().toStdString();
}
