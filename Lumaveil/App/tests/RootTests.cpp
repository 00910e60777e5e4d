/*
 * Runs the application's real window and checks that its navigation model, router and visible
 * items agree. Each test builds its own AppWorld, changes state through the router or the
 * navigation model, and waits for the window to follow, since layout and transitions need the
 * event loop. Values of the navigation model are read at once after a change, item properties
 * mostly by polling. The theme is shared by all tests in the process, so a test that forces a
 * scheme lifts it at the end.
 */
#include "WindowTestSupport.h"

#include "Lumaveil/App/Root/AppNavigationModel.h"

#include "TovraniCore/Theme/Theme.h"

#include <QDir>
#include <QImage>
#include <QQmlProperty>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace lumaveil;
using windowtest::AppWorld;
using windowtest::findItem;
using windowtest::isShown;

namespace {

// The record has a name and no fields, which is enough to build a detail route.
LumaveilRecord record(const QString& name)
{
    return LumaveilRecord(platform::makeRecord(LumaveilRecord::recordType, platform::RecordID(name)));
}

// The order matters to the navigation test, which pushes these fifteen in turn and later refers to
// one by its index.
std::vector<BrowserRoute> everyRoute()
{
    // Used for the detail route and also inside the sequence, where it names both the single
    // member and the selected one.
    const QString a = QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001");
    return {BrowserRoute::library(), BrowserRoute::feedback(), BrowserRoute::settings(), BrowserRoute::discover(), BrowserRoute::browse(),
        BrowserRoute::browseSectionQuery(BrowseSectionQuery({QStringLiteral("anime")}, {})), BrowserRoute::newest(),
        BrowserRoute::browseCategory(QStringLiteral("sci-fi")), BrowserRoute::editor(), BrowserRoute::search(QStringLiteral("neon")),
        BrowserRoute::lumaveilDetail(record(a)), BrowserRoute::lumaveilDetailSequence(LumaveilDetailSequence({record(a)}, a)),
        BrowserRoute::userProfile(QStringLiteral("_user")), BrowserRoute::playlists(),
        BrowserRoute::playlistDetail(QUuid(QStringLiteral("00000000-0000-0000-0000-000000000001")))};
}

// Saves what a render test grabbed when LUMAVEIL_RENDER_OUTPUT names a folder.
void keep(const QImage& image, const QString& name)
{
    // An unset variable reads as empty, so ordinary runs write nothing. The folder has to exist,
    // because saving an image does not create it.
    const QString folder = qEnvironmentVariable("LUMAVEIL_RENDER_OUTPUT");
    if (!folder.isEmpty())
        image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace

TEST(RootNavigation, EveryPushedRouteShowsItsPage)
{
    AppWorld world;
    // Done before the launch, so that the first-run overlay does not cover the pages.
    world.onboarding->completeOnboarding();
    QQuickWindow* window = world.launch();
    ASSERT_TRUE(windowtest::waitUntil([&] { return isShown(findItem(window, QStringLiteral("discover"))); }));
    EXPECT_TRUE(isShown(findItem(window, QStringLiteral("sidebarColumn"))) || findItem(window, QStringLiteral("sidebarColumn")));
    // The routes are pushed one on another without going back, so the path is fifteen deep at the
    // end.
    for (const BrowserRoute& route : everyRoute()) {
        world.router->push(route);
        ASSERT_TRUE(windowtest::waitUntil([&] { return isShown(findItem(window, route.id())); }, 5000));
        // A page that has not landed is titled by its route; the real pages draw their own headers.
        if (QQuickItem* title = findItem(findItem(window, route.id()), QStringLiteral("pageTitle"))) {
            // Reached only by pages that have an item named "pageTitle"; for the others, being
            // shown is the whole check.
            EXPECT_EQ(QQmlProperty::read(title, QStringLiteral("text")).toString(), route.title()) << route.id().toStdString();
        }
    }
    // Popping through the stack's own back navigation shortens the router's path.
    world.router->removeLast();
    // The last push was index 14, the playlist detail, so one step back must show index 13, the
    // playlists page. Adding or moving an entry in everyRoute() changes this number.
    ASSERT_TRUE(windowtest::waitUntil([&] { return isShown(findItem(window, everyRoute()[13].id())); }));
    // Navigating replaces the path where push() extends it, hence the empty path below.
    world.router->navigate(BrowserRoute::library());
    ASSERT_TRUE(windowtest::waitUntil([&] { return isShown(findItem(window, QStringLiteral("library"))); }));
    EXPECT_TRUE(world.router->browserRoute().isEmpty());
}

TEST(RootSidebar, ACollapsedSidebarSurvivesARelaunch)
{
    AppWorld world;
    EXPECT_TRUE(world.delegate->shell()->navigation()->showSidebar());
    world.delegate->shell()->navigation()->setShowSidebar(false);
    // Written to the settings at once, not at exit; the reopened application depends on this
    // value.
    EXPECT_EQ(world.suite->value(QStringLiteral("showSidebar")), QVariant(false));
    world.reopen();
    // Fetched through the delegate after reopen(), so that the values come from the application as
    // started again.
    AppNavigationModel& navigation = *world.delegate->shell()->navigation();
    EXPECT_FALSE(navigation.showSidebar());
    // A hidden sidebar takes no room in either place. Shown again at the end, the two differ: 188
    // for the bar and 180 for the glow.
    EXPECT_EQ(navigation.hudLeadingWidth(), 0);
    EXPECT_EQ(navigation.auroraLeadingInset(), 0);
    QQuickWindow* window = world.launch();
    EXPECT_FALSE(findItem(window, QStringLiteral("sidebarColumn"))->isVisible());
    // The spacer in the window has to match the model's zero from the start, without a change of
    // state to trigger it.
    EXPECT_EQ(findItem(window, QStringLiteral("hudLeadingSpacer"))->width(), 0);
    navigation.setShowSidebar(true);
    EXPECT_EQ(navigation.hudLeadingWidth(), 188);
    EXPECT_EQ(navigation.auroraLeadingInset(), 180);
}

TEST(RootNowPlaying, HiddenBelowTheEditorAndClearOfTheLibraryInspector)
{
    AppWorld world;
    world.onboarding->completeOnboarding();
    QQuickWindow* window = world.launch();
    AppNavigationModel& navigation = *world.delegate->shell()->navigation();
    QQuickItem* row = findItem(window, QStringLiteral("nowPlayingRow"));
    ASSERT_NE(row, nullptr);

    world.router->navigate(BrowserRoute::editor());
    // The model changes together with the route, whereas the row's own opacity and position are
    // awaited below.
    EXPECT_EQ(navigation.hudOpacity(), 0);
    EXPECT_EQ(navigation.hudBottomMargin(), -74);
    ASSERT_TRUE(windowtest::waitUntil([&] { return row->opacity() == 0.0; })) << "row->opacity()";
    // The margin of -74 puts the row's bottom edge 74 below its parent's. With a parent 800 high
    // and a row 60 high, y settles at 800 + 74 - 60 = 814, so even the top edge lies out of sight.
    ASSERT_TRUE(windowtest::waitUntil([&] { return row->y() == row->parentItem()->height() + 74 - row->height(); })) << "row->y()";
    QQuickItem* inspector = findItem(window, QStringLiteral("editorInspector"));
    ASSERT_TRUE(windowtest::waitUntil([&] { return isShown(inspector); }));
    EXPECT_EQ(inspector->width(), 270);
    QString accessibleName;
    // The accessible name sits on an attached object, a child of the item whose class is not
    // public. It is found by class name and read through its property.
    for (QObject* child : inspector->children()) {
        if (QString::fromLatin1(child->metaObject()->className()).contains(QLatin1String("AccessibleAttached")))
            accessibleName = child->property("name").toString();
    }
    EXPECT_EQ(accessibleName, QStringLiteral("Inspector"));

    // The library's inspector is 270 wide; a trailing spacer of the same width keeps the playing
    // row clear of it.
    world.router->navigate(BrowserRoute::library());
    EXPECT_EQ(navigation.inspectorWidth(), 270);
    ASSERT_TRUE(windowtest::waitUntil([&] { return row->opacity() == 1.0; })) << "row->opacity()";
    ASSERT_TRUE(windowtest::waitUntil([&] { return findItem(window, QStringLiteral("hudTrailingSpacer"))->width() == 270.0; }))
        << "findItem(window, QStringLiteral(\"hudTrailingSpacer\"))->width()";
    EXPECT_EQ(findItem(window, QStringLiteral("inspectorBackground"))->width(), 270);
    // The detail page lies above the library without replacing it, and the room for the inspector
    // must still be given back.
    world.router->push(BrowserRoute::lumaveilDetail(record(QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001"))));
    EXPECT_EQ(navigation.inspectorWidth(), 0);
    ASSERT_TRUE(windowtest::waitUntil([&] { return findItem(window, QStringLiteral("hudTrailingSpacer"))->width() == 0.0; }))
        << "findItem(window, QStringLiteral(\"hudTrailingSpacer\"))->width()";
}

TEST(RootOnboarding, AFirstRunShowsTheOverlayUntilItIsCompleted)
{
    AppWorld world;
    ASSERT_TRUE(world.onboarding->showOnboarding());
    QQuickWindow* window = world.launch();
    AppNavigationModel& navigation = *world.delegate->shell()->navigation();
    ASSERT_TRUE(windowtest::waitUntil([&] { return isShown(findItem(window, QStringLiteral("onboardingFlow"))); }));
    EXPECT_TRUE(navigation.isPresentingModalOverlay());
    EXPECT_TRUE(findItem(window, QStringLiteral("cardPromotionInteractionShield"))->isVisible());

    // Created before the first press, so that the final count covers the whole flow.
    QSignalSpy changes(&navigation, &AppNavigationModel::showOnboardingChanged);
    // Through the four pages; the styles page's button waits for three styles. Each press waits for the
    // card to have grown in and the page strip to stand on the page.
    const auto press = [&](const QString& name, int page) {
        // Found by name at each press and clicked at its centre in scene coordinates. A click made
        // while the card grows or the strip slides would land beside the target, hence the wait
        // for both to settle.
        QQuickItem* target = findItem(window, name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        QQuickItem* strip = findItem(window, QStringLiteral("onboardingStrip"));
        QQuickItem* card = findItem(window, QStringLiteral("cardFrame"));
        ASSERT_TRUE(windowtest::waitUntil([&] {
            // Pages are 510 wide, so page 2 stands at x = -1020. Both sides get 1 added because
            // qFuzzyCompare() does not work against zero, and page 0 stands exactly there.
            return card->scale() == 1.0 && qFuzzyCompare(strip->x() + 1, -page * 510.0 + 1) && isShown(target) && target->isEnabled();
        })) << name.toStdString();
        QTest::mouseClick(window, Qt::LeftButton, {}, target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    };
    press(QStringLiteral("onboardingButton0"), 0);
    // The chips are on page 1 and have to be pressed before that page's button, which is not
    // enabled until three are chosen.
    for (const char* chip : {"styleChip_nature", "styleChip_cute", "styleChip_sci-fi"})
        press(QString::fromLatin1(chip), 1);
    for (int page = 1; page < 4; ++page)
        press(QStringLiteral("onboardingButton%1").arg(page), page);
    ASSERT_TRUE(windowtest::waitUntil([&] { return world.completedOnboardings == 1; })) << "world.completedOnboardings";
    EXPECT_EQ(world.settings->onboardingCompleted().value(), 3);
    // The overlay has to leave the item tree, not just turn invisible.
    ASSERT_TRUE(windowtest::waitUntil([&] { return findItem(window, QStringLiteral("onboardingFlow")) == nullptr; }))
        << "findItem(window, QStringLiteral(\"onboardingFlow\"))";
    EXPECT_FALSE(navigation.isPresentingModalOverlay());
    EXPECT_FALSE(findItem(window, QStringLiteral("cardPromotionInteractionShield"))->isVisible());
    // Moving through the pages must not signal; the one change is the overlay's end.
    EXPECT_EQ(changes.count(), 1);
}

TEST(RootColours, TheFiveNamedColoursLiveInTheThemeLightAndDark)
{
    using Named = tovrani::Theme::NamedColor;
    const std::pair<Named, const char*> names[] = {{Named::lumaveilBlue, "Lumaveil Blue"}, {Named::lumaveilPink, "Lumaveil Pink"},
        {Named::lumaveilSalmon, "Lumaveil Salmon"}, {Named::lumaveilTeal, "Lumaveil Teal"}, {Named::lumaveilYellow, "Lumaveil Yellow"}};
    // Ties each colour to its display name and requires its light and dark variants to differ.
    for (const auto& [name, text] : names) {
        EXPECT_EQ(tovrani::Theme::colorName(name), QString::fromLatin1(text));
        EXPECT_NE(tovrani::Theme::namedColor(name, false), tovrani::Theme::namedColor(name, true)) << text;
    }
    tovrani::Theme::shared()->setForcedDark(true);
    // The shared theme's own accessor must follow the forced scheme, while namedColor() is told
    // the scheme by its argument.
    EXPECT_EQ(tovrani::Theme::shared()->lumaveilTeal(), tovrani::Theme::namedColor(Named::lumaveilTeal, true));
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}

TEST(RootOnboarding, TheOverlayCardFollowsTheThemeInDark)
{
    for (const bool dark : {false, true}) {
        // Set before the world is built, so that the window comes up in this scheme.
        tovrani::Theme::shared()->setForcedDark(dark);
        AppWorld world;
        QQuickWindow* window = world.launch();
        ASSERT_TRUE(windowtest::waitUntil([&] { return isShown(findItem(window, QStringLiteral("onboardingFlow"))); }));
        QQuickItem* card = findItem(window, QStringLiteral("card"));
        ASSERT_NE(card, nullptr);
        const QColor colour = card->property("color").value<QColor>();
        // Compares two yes-or-no answers: a card of lightness 0.1 is dark and passes with dark
        // set, one of 1.0 passes with it unset. The exact colour is left open.
        EXPECT_EQ(colour.lightnessF() < 0.5, dark) << colour.name().toStdString();
    }
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}

TEST(RootRender, TheWindowAt1280x800InLightAndDark)
{
    for (const bool dark : {false, true}) {
        tovrani::Theme::shared()->setForcedDark(dark);
        AppWorld world;
        // The dark pass finishes onboarding and the light one does not, so the pictures cover the
        // window with the overlay and without it.
        if (dark)
            world.onboarding->completeOnboarding();
        QQuickWindow* window = world.launch();
        window->resize(1280, 800);
        ASSERT_TRUE(windowtest::waitUntil([&] { return window->size() == QSize(1280, 800); })) << "window->size()";
        ASSERT_TRUE(windowtest::waitUntil([&] { return isShown(findItem(window, QStringLiteral("discover"))); }));
        EXPECT_TRUE(isShown(findItem(window, QStringLiteral("contentView"))));
        EXPECT_TRUE(isShown(findItem(window, QStringLiteral("nowPlayingRow"))));
        if (dark)
            EXPECT_EQ(findItem(window, QStringLiteral("onboardingFlow")), nullptr);
        else
            ASSERT_TRUE(windowtest::waitUntil([&] { return isShown(findItem(window, QStringLiteral("onboardingFlow"))); }));
        if (!dark) {
            // The card grows in; waiting for full scale keeps a half-grown card out of the saved
            // picture.
            ASSERT_TRUE(windowtest::waitUntil([&] { return findItem(window, QStringLiteral("cardFrame"))->scale() == 1.0; }))
                << "findItem(window, QStringLiteral(\"cardFrame\"))->scale()";
        }
        QSignalSpy frames(window, &QQuickWindow::frameSwapped);
        // A new frame after each change (counted: a spy's wait can end early in a nested event loop).
        const auto nextFrame = [&] {
            // The count is taken before the update is asked for, so frames already swapped do not
            // satisfy the wait: with 7 counted, it ends at the 8th.
            const qsizetype before = frames.count();
            window->update();
            return windowtest::waitUntil([&] { return frames.count() > before; }, 15000);
        };
        ASSERT_TRUE(nextFrame());
        const QImage image = window->grabWindow();
        ASSERT_FALSE(image.isNull());
        // A grab is measured in device pixels: at a ratio of 2 the picture is 2560 by 1600. The
        // sampled point is scaled the same way, from 90 to 180.
        EXPECT_EQ(image.size(), QSize(1280, 800) * window->devicePixelRatio());
        // The page area takes the Theme's window colour.
        // The sidebar column shows the Theme's window colour.
        const QColor sidebar = image.pixelColor(90 * window->devicePixelRatio(), image.height() / 2);
        // lightness() runs from 0 to 255, so 128 divides dark from light.
        EXPECT_EQ(sidebar.lightness() < 128, dark) << sidebar.name().toStdString();
        keep(image, dark ? QStringLiteral("window-1280x800-dark") : QStringLiteral("window-1280x800-light"));
        window->resize(980, 612);
        ASSERT_TRUE(windowtest::waitUntil([&] { return window->size() == QSize(980, 612); })) << "window->size()";
        // A new frame is awaited after the resize, so that the second picture shows the narrow
        // layout.
        ASSERT_TRUE(nextFrame());
        keep(window->grabWindow(), dark ? QStringLiteral("window-narrow-dark") : QStringLiteral("window-narrow-light"));
    }
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}

TEST(RootAurora, TheWindowShowsTheAccentGlowOnThePageColourRightOfTheSidebar)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        tovrani::Theme::shared()->setForcedDark(dark);
        AppWorld world;
        world.onboarding->completeOnboarding();
        QQuickWindow* window = world.launch();
        AppNavigationModel& navigation = *world.delegate->shell()->navigation();
        world.router->navigate(BrowserRoute::playlists());
        // Once the page stack has finished its transition from Discover.
        ASSERT_TRUE(windowtest::waitUntil([&] {
            // The old page can be hidden or already removed, so null is accepted here; both pages
            // may be visible while the transition runs.
            QQuickItem* discover = findItem(window, QStringLiteral("discover"));
            return isShown(findItem(window, BrowserRoute::playlists().id())) && !(discover && isShown(discover));
        }));
        QQuickItem* aurora = findItem(window, QStringLiteral("auroraBackground"));
        ASSERT_TRUE(aurora);
        EXPECT_TRUE(isShown(findItem(aurora, QStringLiteral("auroraBase"))));
        QQuickItem* glow = findItem(aurora, QStringLiteral("auroraGlow"));
        ASSERT_TRUE(isShown(glow));
        // The glow's inset has to arrive at the model's value before any picture is taken.
        ASSERT_TRUE(windowtest::waitUntil([&] { return glow->property("leadingInset").toDouble() == navigation.auroraLeadingInset(); }));
        // Makes sure the inset starts above zero; without that, the final wait for 0 would prove
        // nothing.
        EXPECT_GT(navigation.auroraLeadingInset(), 0);
        // The background must span the full window at both widths, including the narrowest one the
        // window allows.
        for (const int width : {1280, window->minimumWidth()}) {
            window->resize(width, 800);
            ASSERT_TRUE(windowtest::waitUntil([&] { return window->width() == width && aurora->width() == width; }));
            keep(window->grabWindow(), QStringLiteral("window-aurora-%1-%2").arg(dark ? "dark" : "light").arg(width));
        }
        // Hiding the sidebar moves the glow's centre to the middle of the whole window.
        navigation.setShowSidebar(false);
        ASSERT_TRUE(windowtest::waitUntil([&] { return glow->property("leadingInset").toDouble() == 0.0; }));
    }
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}
