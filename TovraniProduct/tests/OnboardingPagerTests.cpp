/*
 * Builds onboarding pagers from QML text, drives them with mouse clicks and key presses sent to a
 * window, and checks the current page, the button titles, validation messages, focus, artwork and
 * completions. load() wraps the given steps in a host rectangle that counts completions; press()
 * then clicks a page's button, and pager() gives the model behind the view. The main bundle, the
 * video player factory and the theme are process-wide, so the fixture sets them up before a load
 * and puts them back afterwards. Videos run on fake players, which the fixture tracks for as long
 * as they live.
 */
#include "Testing/GTestWaits.h"

#include "Platform/Media/PlayerBackendFake.h"
#include "Testing/QuickTest.h"
#include "TovraniCore/Theme/Theme.h"
#include "TovraniFoundation/Bundle.h"
#include "TovraniProduct/Onboarding/OnboardingPager.h"
#include "TovraniProduct/Onboarding/OnboardingVideoView.h"

#include <QFile>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovrani;

namespace {

// Pagers declared in QML, shown in an 800 × 700 window; the bundle's resources are a temporary folder.
class OnboardingPagerTest : public ::testing::Test {
protected:
    QTemporaryDir resources;
    std::unique_ptr<QuickHarness> harness;
    // Holds plain pointers that the view owns; an entry is removed when its player is destroyed,
    // so an empty list means that no player is left.
    std::vector<platform::PlayerBackendFake*> players;
    // Players the page deletes later than this fixture lives must not reach it.
    std::vector<QMetaObject::Connection> playerEnds;

    // The bundle and the factory must be in place before load(), because the pages look up their
    // videos and create their players from them.
    void SetUp() override
    {
        Bundle bundle(QStringLiteral("com.tovrani.Lumaveil"), {{QStringLiteral("CFBundleName"), QStringLiteral("Lumaveil")}});
        bundle.setResourceDirectory(resources.path());
        Bundle::setMainForTesting(bundle);
        OnboardingVideoView::setBackendFactory([this] {
            auto player = std::make_unique<platform::PlayerBackendFake>();
            players.push_back(player.get());
            // The connection has no receiver object that would end it, so its handle is kept for
            // TearDown(). The pointer is captured raw because ownership goes to the caller; on
            // destruction it is just compared, not followed.
            playerEnds.push_back(QObject::connect(player.get(), &QObject::destroyed, [this, raw = player.get()] { std::erase(players, raw); }));
            return player;
        });
    }
    void TearDown() override
    {
        // The window goes first, while the list and the factory its pages use are still in place.
        // Players that outlive it are cut off next, and then the shared state is reset for the
        // following test.
        harness.reset();
        for (const auto& connection : playerEnds)
            QObject::disconnect(connection);
        OnboardingVideoView::setBackendFactory({});
        Bundle::setMainForTesting(std::nullopt);
        Theme::shared()->setForcedDark(std::nullopt);
    }
    void addResource(const QString& name)
    {
        // The tests need the file to exist under this name; its content is no real video.
        QFile file(resources.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("video");
    }
    // `steps` and `extra` are QML inside OnboardingView.
    QQuickItem* load(const QByteArray& steps, const QByteArray& extra = {})
    {
        // A further load in the same test replaces the window, so items, models and players taken
        // from the earlier one must not be used after it.
        harness = std::make_unique<QuickHarness>();
        // The view is 480 × 540 by default, so x 160 and y 80 centre it in the 800 × 700 window:
        // (800 - 480) / 2 = 160 and (700 - 540) / 2 = 80. The extra text goes in before the steps,
        // as properties of the view. The reader at the end sits outside the view and asks for the
        // attached property there.
        const QByteArray qml = "import QtQuick\nimport Tovrani.Core\nimport Tovrani.Product\nRectangle {\n color: Theme.windowBackgroundColor\n "
                               "property int completions: 0\n"
                               " OnboardingView { objectName: \"pager\"; x: 160; y: 80; appName: \"Lumaveil\"; completeButtonTitle: \"Get Started\"\n"
                               "  onComplete: parent.completions++\n"
                               + extra + "\n steps: [" + steps
                               + "] }\n"
                                 " Item { objectName: \"outsideReader\"; readonly property bool current: Onboarding.pageIsCurrent }\n}\n";
        QObject* root = harness->loadData(qml, {}, {800, 700});
        // An ASSERT can't be used in a function that returns a value, so a failed load is reported
        // here and handed on as null.
        EXPECT_NE(root, nullptr) << harness->errors().toStdString();
        EXPECT_TRUE(harness->waitForFrame());
        return root ? harness->item(QStringLiteral("pager")) : nullptr;
    }
    // The name is used twice: the view's object name finds the item, and its property of the same
    // name holds the model.
    OnboardingPager* pager() const { return harness->item(QStringLiteral("pager"))->property("pager").value<OnboardingPager*>(); }
    QQuickItem* item(const QString& name) const { return harness->item(name); }
    // An item that does not exist counts as not shown, so a false result does not tell the two
    // apart.
    bool shown(const QString& name) const
    {
        QQuickItem* found = item(name);
        return found && QuickHarness::isShown(found);
    }
    int completions() const { return harness->root()->property("completions").toInt(); }
    // Clicks through the window rather than calling the model, so the button must really be on
    // screen. A failed ASSERT leaves just this helper, and the test goes on after the call.
    void press(int page)
    {
        QQuickItem* button = item(QStringLiteral("onboardingButton%1").arg(page));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(QuickHarness::isShown(button));
        // The strip moves as pages change, so the centre is mapped to the scene anew at each
        // press.
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(harness->window(), Qt::LeftButton, {}, centre.toPoint());
    }
};

// Gives a step whose description follows from its title, "About One" for "One". The extra text is
// pasted inside the element and can add or set further properties.
const QByteArray highlight(const char* title, const char* extra = "")
{
    return QByteArray("OnboardingHighlightStep { title: \"") + title + "\"; subtitle: \"Sub\"; description: \"About " + title
           + "\"; artworkGradient: [\"#3366ff\", \"#ff66aa\"]; " + extra + " }";
}

} // namespace

TEST_F(OnboardingPagerTest, NoStepsGiveAnEmptyPagerOfTheConfiguredSize)
{
    QQuickItem* view = load("");
    ASSERT_NE(view, nullptr);
    // The size comes from the configuration, not from the pages, so it holds with no steps at all.
    EXPECT_EQ(view->size(), QSizeF(480, 540));
    EXPECT_EQ(item(QStringLiteral("onboardingButton0")), nullptr);
    EXPECT_FALSE(shown(QStringLiteral("onboardingPageIndicator")));
}

TEST_F(OnboardingPagerTest, TheOnlyStepCompletesAtEachPressWithoutIndicator)
{
    // The indicator is asked for here, so its absence is due to there being a single page.
    load(highlight("One"), "configuration: OnboardingViewConfiguration { showsPageIndicator: true }");
    EXPECT_FALSE(shown(QStringLiteral("onboardingPageIndicator")));
    QQuickItem* button = item(QStringLiteral("onboardingButton0"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Get Started"));
    // Completing neither disables the button nor moves the pager, so two presses count twice.
    press(0);
    press(0);
    EXPECT_EQ(completions(), 2);
    EXPECT_EQ(pager()->currentPage(), 0);
}

TEST_F(OnboardingPagerTest, ButtonsMoveOnAndTheLastCompletes)
{
    // Covers the three sources of a button title: a highlight step without one gets "Next", a
    // custom step gives its own, and the last step takes the view's completeButtonTitle.
    load(highlight("One")
             + ", OnboardingCustomStep { title: \"Two\"; primaryButtonTitle: \"Continue\" }, "
               "OnboardingCustomStep { title: \"Three\"; primaryButtonTitle: \"Ignored\" }",
        "configuration: OnboardingViewConfiguration { showsPageIndicator: true; pageAnimationDuration: 0 }");
    EXPECT_TRUE(shown(QStringLiteral("onboardingPageIndicator")));
    EXPECT_EQ(item(QStringLiteral("onboardingButton0"))->property("text").toString(), QStringLiteral("Next"));
    EXPECT_EQ(item(QStringLiteral("onboardingButton1"))->property("text").toString(), QStringLiteral("Continue"));
    EXPECT_EQ(item(QStringLiteral("onboardingButton2"))->property("text").toString(), QStringLiteral("Get Started"))
        << "a last custom step's own title is ignored";
    press(0);
    // press() requires its button to be on screen, so the next page has to arrive first, even with
    // an animation of zero length.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QuickHarness::isShown(item(QStringLiteral("onboardingButton1"))); }));
    EXPECT_EQ(item(QStringLiteral("onboardingStrip"))->x(), -480.0) << "the strip slid on by one page";
    press(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QuickHarness::isShown(item(QStringLiteral("onboardingButton2"))); }));
    EXPECT_EQ(completions(), 0);
    press(2);
    EXPECT_EQ(completions(), 1);
    EXPECT_EQ(pager()->currentPage(), 2) << "never goes back";
}

TEST_F(OnboardingPagerTest, ValidationMessagesShowOnlyWhileTheButtonIsDisabled)
{
    struct Case {
        const char* step;
        bool enabled;
        bool messageShown;
        // True when the message's row stays visible and takes up space, whether or not its text
        // can be seen.
        bool rowKept;
    };
    // The custom step keeps the row just while the message shows. The content step can also
    // reserve it: with reservesValidationMessageSpace the row stays although the button is enabled
    // and there is no message.
    const Case cases[] = {
        {"OnboardingCustomStep { title: \"T\"; validationMessage: \"Pick one\"; isPrimaryButtonEnabled: false }", false, true, true},
        {"OnboardingCustomStep { title: \"T\"; validationMessage: \"Pick one\" }", true, false, false},
        {"OnboardingCustomStep { title: \"T\"; isPrimaryButtonEnabled: false }", false, false, false},
        {"OnboardingContentStep { validationMessage: \"Pick one\"; isPrimaryButtonEnabled: false }", false, true, true},
        {"OnboardingContentStep { reservesValidationMessageSpace: true }", true, false, true},
        {"OnboardingContentStep { validationMessage: \"Pick one\" }", true, false, false},
    };
    for (const Case& c : cases) {
        // A second page makes the first one's button a "Next".
        load(QByteArray(c.step) + ", " + highlight("After"));
        QQuickItem* button = item(QStringLiteral("onboardingButton0"));
        ASSERT_NE(button, nullptr) << c.step;
        EXPECT_EQ(button->isEnabled(), c.enabled) << c.step;
        QQuickItem* message = item(QStringLiteral("onboardingValidationMessage"));
        ASSERT_NE(message, nullptr) << c.step;
        // Two things are told apart here: a message that shows is visible at full opacity, while a
        // reserved row is visible with a lower opacity. Checking visibility alone would take the
        // reserved row for a message.
        EXPECT_EQ(message->isVisible() && message->opacity() == 1.0, c.messageShown) << c.step;
        EXPECT_EQ(message->isVisible(), c.rowKept) << c.step;
        if (QByteArray(c.step).startsWith("OnboardingContentStep") && c.rowKept) {
            EXPECT_EQ(message->height(), 16.0) << c.step;
        }
        // A disabled button does nothing.
        const int page = pager()->currentPage();
        // Calls the model directly, since a click on a disabled button would not prove that the
        // model refuses as well. From page 0 an enabled step goes to 1 and a disabled one stays at
        // 0.
        pager()->press(0);
        EXPECT_EQ(pager()->currentPage(), c.enabled ? page + 1 : page) << c.step;
    }
}

TEST_F(OnboardingPagerTest, OnlyTheCurrentPageIsCurrent)
{
    const QByteArray reader = "artworkView: Component { Item { objectName: \"reader\" + parent.parent.parent.parent.index; "
                              "readonly property bool current: Onboarding.pageIsCurrent } }";
    load(highlight("One", "artworkView: Component { Item { objectName: \"reader0\"; readonly property bool current: Onboarding.pageIsCurrent } }")
             + ", "
             + highlight(
                 "Two", "artworkView: Component { Item { objectName: \"reader1\"; readonly property bool current: Onboarding.pageIsCurrent } }"),
        "configuration: OnboardingViewConfiguration { pageAnimationDuration: 0 }");
    Q_UNUSED(reader);
    ASSERT_NE(item(QStringLiteral("reader0")), nullptr);
    ASSERT_NE(item(QStringLiteral("reader1")), nullptr);
    // With no pager around it, an item reads as being on the current page, so content that waits
    // for its page also works on its own.
    EXPECT_TRUE(item(QStringLiteral("outsideReader"))->property("current").toBool()) << "outside a pager";
    EXPECT_TRUE(item(QStringLiteral("reader0"))->property("current").toBool());
    EXPECT_FALSE(item(QStringLiteral("reader1"))->property("current").toBool());
    // The values are read straight after the click, without waiting: both pages switch together
    // with the current page.
    press(0);
    EXPECT_FALSE(item(QStringLiteral("reader0"))->property("current").toBool());
    EXPECT_TRUE(item(QStringLiteral("reader1"))->property("current").toBool());
}

TEST_F(OnboardingPagerTest, ReturnPressesThePageButtonAndTheFocusMovesOntoEachNewPage)
{
    // The middle step's button is bound to gateOpen, which the test opens later. The short but
    // real animation makes the pages slide, so the checks below wait for the slide to end.
    load(highlight("One") + ", OnboardingContentStep { isPrimaryButtonEnabled: view.gateOpen }, " + highlight("Three"),
        "id: view; focus: true; property bool gateOpen: false; configuration: OnboardingViewConfiguration { pageAnimationDuration: 0.05 }");
    QQuickWindow* window = harness->window();
    // Keys go to the active window; other tests' windows share the display.
    const auto active = [&] {
        // Activation can be refused or lost to another window, so it is asked for again on each
        // poll, for up to ten seconds.
        return QTest::qWaitFor(
            [&] {
                if (!window->isActive())
                    window->requestActivate();
                return window->isActive();
            },
            10000);
    };
    // The window is made active again before the key is sent, as it may have lost that state since
    // the last one.
    const auto key = [&](Qt::Key code, Qt::KeyboardModifiers modifiers = {}) {
        ASSERT_TRUE(active());
        QTest::keyClick(window, code, modifiers);
    };
    const auto focusedName = [&] { return window->activeFocusItem() ? window->activeFocusItem()->objectName() : QString(); };
    ASSERT_TRUE(active());
    // No key has been pressed yet: the first page's button gets the focus by itself once the
    // window is active.
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedName() == QStringLiteral("onboardingButton0"); }, 5000)) << focusedName().toStdString();
    // The page that is not on screen takes no part in Tab.
    EXPECT_FALSE(item(QStringLiteral("onboardingPage2"))->isVisible());

    key(Qt::Key_Return);
    // The current page changes before the slide is over, so waiting for the old page to hide as
    // well shows that the move is complete.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pager()->currentPage() == 1 && !item(QStringLiteral("onboardingPage0"))->isVisible(); }, 5000));
    // A disabled button takes no focus and Return does nothing.
    EXPECT_NE(focusedName(), QStringLiteral("onboardingButton1"));
    key(Qt::Key_Return);
    // Lets a wrong reaction to Return happen before the page is checked; without it the check
    // could pass too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(pager()->currentPage(), 1);

    // Opening the gate enables the button in place, and the keypad's Enter then has to work like
    // Return.
    item(QStringLiteral("pager"))->setProperty("gateOpen", true);
    key(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pager()->currentPage() == 2 && focusedName() == QStringLiteral("onboardingButton2"); }, 5000))
        << focusedName().toStdString();
    EXPECT_TRUE(window->activeFocusItem()->property("visualFocus").toBool()) << "moved on by the keyboard, the focus shows";
    EXPECT_EQ(completions(), 0);
    // Space and Return are both tried on the last button, and each adds one completion.
    key(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return completions() == 1; }, 5000));
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return completions() == 2; }, 5000)) << "the last button completes at each press";
}

TEST_F(OnboardingPagerTest, AMissingVideoFallsBackToTheViewThenTheGradient)
{
    addResource(QStringLiteral("clip.mov"));
    // The four steps go through the choice of artwork. A video that exists wins over a view; a
    // missing one falls back to the view if there is one; with just a symbol name the gradient is
    // used; and a name that leads out of the folder is not accepted as a video.
    load(highlight("Video", "videoPath: \"clip.mov\"; artworkView: Component { Item {} }") + ", "
         + highlight("View", "videoPath: \"missing.mov\"; artworkView: Component { Rectangle { objectName: \"customArtwork\"; color: \"teal\" } }")
         + ", " + highlight("Tile", "videoPath: \"missing.mov\"; artworkSystemName: \"sparkles\"") + ", "
         + highlight("Path", "videoPath: \"../clip.mov\""));
    OnboardingPager* model = pager();
    EXPECT_EQ(model->artwork(0), OnboardingPager::Artwork::Video);
    EXPECT_EQ(model->videoUrl(0), QUrl::fromLocalFile(resources.filePath(QStringLiteral("clip.mov"))));
    EXPECT_EQ(model->artwork(1), OnboardingPager::Artwork::View);
    EXPECT_EQ(model->artwork(2), OnboardingPager::Artwork::Gradient);
    EXPECT_EQ(model->artwork(3), OnboardingPager::Artwork::Gradient) << "a name with a path is no resource";
    EXPECT_NE(item(QStringLiteral("customArtwork")), nullptr);
    // Of the four pages just the first has a video, so the others must not create a player.
    EXPECT_EQ(players.size(), 1u);
}

TEST_F(OnboardingPagerTest, OnlyTheCurrentPagesVideoPlaysAndEachPlayerEndsWithItsPage)
{
    addResource(QStringLiteral("a.mov"));
    addResource(QStringLiteral("b.mov"));
    load(highlight("A", "videoPath: \"a.mov\"") + ", " + highlight("B", "videoPath: \"b.mov\""),
        "configuration: OnboardingViewConfiguration { pageAnimationDuration: 0 }");
    // Both pages have their player from the start, although one of them is off screen.
    ASSERT_EQ(players.size(), 2u);
    // The players are told apart by the file they loaded, so the order in which the pages were
    // created does not matter.
    platform::PlayerBackendFake* first = players[0]->loadedPath.endsWith(QLatin1String("a.mov")) ? players[0] : players[1];
    platform::PlayerBackendFake* second = first == players[0] ? players[1] : players[0];
    // A load count of 1 shows that becoming current starts the player without loading the file a
    // second time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->loadCount == 1 && second->loadCount == 1 && first->playing; }));
    EXPECT_FALSE(second->playing);
    EXPECT_TRUE(first->looping);
    EXPECT_EQ(first->videoOnly, std::optional<bool>(true)) << "muted: the video track alone";
    press(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->playing; }));
    EXPECT_FALSE(first->playing) << "Next pauses the previous page";
    // The spy has to exist before the window goes, or a player deleted at once would be missed.
    QSignalSpy gone(second, &QObject::destroyed);
    harness.reset();
    // Covers both ways to go: a player deleted later ends the wait with true, while one deleted
    // inside reset() makes the wait run out after two seconds with the count already at 1.
    ASSERT_TRUE(gone.wait(2000) || gone.count() == 1);
    EXPECT_TRUE(players.empty());
}

// The parameter is true for the dark theme and false for the light one.
class OnboardingPagerRenderTest : public OnboardingPagerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OnboardingPagerRenderTest, EveryStepKindRenders)
{
    // Set before the load, so the first frame already has the right colours; TearDown() lifts it
    // again.
    Theme::shared()->setForcedDark(GetParam());
    struct Case {
        const char* name;
        QByteArray step;
        const char* shownItem;
    };
    const Case cases[] = {
        {"intro",
            "OnboardingIntroStep { OnboardingFeature { icon: \"sparkles\"; title: \"Live wallpapers\"; description: \"Motion on the desktop\"; "
            "color: \"#5a8dff\" } OnboardingFeature { icon: \"heart.fill\"; title: \"Favourites\"; description: \"Keep what you like\"; color: "
            "\"#ff6fb5\" } }",
            "onboardingFeatures"},
        {"highlight", highlight("Highlights", "artworkSystemName: \"sparkles\"; badge: \"NEW\""), "onboardingGradientTile"},
        {"custom",
            "OnboardingCustomStep { title: \"Pick a style\"; subtitle: \"Step 2\"; description: \"Choose what you like\"; "
            "contentView: Component { Rectangle { implicitHeight: 120; color: \"#14b3a3\" } } }",
            "onboardingCustomContent"},
        {"content",
            "OnboardingContentStep { validationMessage: \"Choose one\"; isPrimaryButtonEnabled: false; "
            "contentView: Component { Rectangle { color: \"#f2765e\" } } }",
            "onboardingContent"},
    };
    for (const Case& c : cases) {
        load(c.step, "appIcon: \"file://" LUMAVEIL_SOURCE_DIR "/share/lumaveil/AppIcon.svg\"");
        EXPECT_TRUE(shown(QString::fromLatin1(c.shownItem))) << c.name;
        EXPECT_TRUE(shown(QStringLiteral("onboardingButton0"))) << c.name;
        const QImage image = harness->grab();
        ASSERT_FALSE(image.isNull());
        // Pictures are written just when the variable names a folder, with names such as
        // onboarding-intro-dark.png.
        if (const QByteArray out = qgetenv("LUMAVEIL_RENDER_OUTPUT"); !out.isEmpty())
            image.save(QStringLiteral("%1/onboarding-%2%3.png")
                           .arg(QString::fromLocal8Bit(out), QString::fromLatin1(c.name), GetParam() ? QStringLiteral("-dark") : QString()));
        // The button's blue sits inside the pager's frame.
        QQuickItem* button = item(QStringLiteral("onboardingButton0"));
        // Samples 8 units in from the left edge at half height, rather than the centre, where the
        // title could be hit. Using the scene point as a pixel position relies on a grab with one
        // pixel per unit.
        const QPointF centre = button->mapToScene(QPointF(8, button->height() / 2));
        const QColor pixel = image.pixelColor(centre.toPoint());
        // The content step's button is disabled and is left out of the colour check. For the
        // others blue must exceed red by more than 60, so a red of 80 needs a blue of at least
        // 141.
        if (button->isEnabled()) {
            EXPECT_GT(pixel.blue(), pixel.red() + 60) << c.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, OnboardingPagerRenderTest, ::testing::Bool());
