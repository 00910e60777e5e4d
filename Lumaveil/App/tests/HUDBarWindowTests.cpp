// The now-playing bar over the card grids of the real window: the cards scrolled under it neither lift
// nor open while the pointer is on the bar, and each bar control does its own action; in mirrored
// playback the display-mode panel opens the "All Displays" options by pointer and keyboard.
#include "AppFlowSupport.h"

#include "Lumaveil/Playback/PlayerManager.h"
#include "Platform/Cloud/EmbeddedCloudContainer.h"
#include "TovraniCore/Theme/Theme.h"
#include "Testing/WindowGrabs.h"

#include <QDir>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <malloc.h>

using namespace lumaveil;
using namespace lumaveil::appflow;

namespace {

QRectF sceneRect(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(QPointF(), item->size()));
}

// A shown card of the page (name prefix) whose frame holds `point`.
QQuickItem* cardAt(QQuickItem* root, const QString& prefix, QPointF point)
{
    if (root->objectName().startsWith(prefix) && QuickHarness::isShown(root) && sceneRect(root).contains(point))
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = cardAt(child, prefix, point))
            return found;
    return nullptr;
}

bool nextFrame(QQuickWindow* window)
{
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    return swapped.wait(5000);
}

// The first Flickable below `root` that scrolls vertically.
QQuickItem* scroller(QQuickItem* root)
{
    if (root->inherits("QQuickFlickable") && root->property("contentHeight").toDouble() > root->height() + 1)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = scroller(child))
            return found;
    return nullptr;
}

struct BarOverGrid : AppFlow {
    QTemporaryDir media;

    void SetUp() override
    {
        AppFlow::SetUp();
        ASSERT_TRUE(seedDemoCatalog(platform::EmbeddedCloudContainer::defaultRootPath(CloudKitManager::containerIdentifier), media.path()));
        ASSERT_NO_FATAL_FAILURE(launch());
        window->resize(1280, 800);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == QSize(1280, 800); }, 5000));
    }

    // Scrolls the page until one of its cards lies under `control`; that card.
    QQuickItem* scrollCardUnder(QQuickItem* page, const QString& prefix, QQuickItem* control)
    {
        const QPointF point = sceneRect(control).center();
        QQuickItem* card = nullptr;
        const bool found = QTest::qWaitFor(
            [&] {
                if ((card = cardAt(page, prefix, point)))
                    return true;
                if (QQuickItem* flickable = scroller(page)) {
                    const double most = flickable->property("contentHeight").toDouble() - flickable->height();
                    const double y = flickable->property("contentY").toDouble();
                    flickable->setProperty("contentY", y + 40 > most ? 0.0 : y + 40);
                }
                return false;
            },
            30000);
        return found ? card : nullptr;
    }
    void checkBarOver(const BrowserRoute& route, const QString& view, const QString& hostName, const QString& cardPrefix);
};

void BarOverGrid::checkBarOver(const BrowserRoute& route, const QString& view, const QString& hostName, const QString& cardPrefix)
{
    services->router().navigate(route);
    QQuickItem* page = waitForShown(view);
    ASSERT_NE(page, nullptr);
    QQuickItem* host = item(hostName);
    ASSERT_NE(host, nullptr);
    const auto controls = {QStringLiteral("playPauseButton"), QStringLiteral("displayModeButton")};
    for (const QString& name : controls) {
        SCOPED_TRACE(name.toStdString());
        QQuickItem* control = waitForShown(name);
        ASSERT_NE(control, nullptr);
        QQuickItem* card = scrollCardUnder(page, cardPrefix, control);
        ASSERT_NE(card, nullptr) << "no card scrolled under the bar";
        // The delegates scrolled away go before the pointer moves over what is left.
        for (int frame = 0; frame < 3; ++frame) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_TRUE(nextFrame(window));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->isActive() || (window->requestActivate(), false); }, 10000));

        // The pointer rests on the control: the card beneath does not lift.
        QTest::mouseMove(window, centre(control) - QPoint(3, 0));
        QTest::mouseMove(window, centre(control));
        for (int frame = 0; frame < 3; ++frame)
            ASSERT_TRUE(nextFrame(window));
        EXPECT_TRUE(host->property("activeID").toString().isEmpty()) << "lifted " << host->property("activeID").toString().toStdString();

        const PlaybackState before = services->playerManager().configuration().value().playbackState;
        const int depth = services->router().depth();
        QTest::mouseClick(window, Qt::LeftButton, {}, centre(control));
        if (name == QLatin1String("playPauseButton")) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return services->playerManager().configuration().value().playbackState != before; }, 5000))
                << "Play/Pause did nothing";
        } else {
            QObject* panel = nullptr;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return (panel = window->findChild<QObject*>(QStringLiteral("displayModePanel"))) && panel->property("opened").toBool(); },
                5000))
                << "the display-mode panel did not open";
            QTest::mouseClick(window, Qt::LeftButton, {}, centre(control));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->property("visible").toBool(); }, 5000));
        }
        QCoreApplication::processEvents();
        ASSERT_TRUE(nextFrame(window));
        EXPECT_EQ(services->router().depth(), depth) << "a card opened under the bar";
        EXPECT_TRUE(QuickHarness::isShown(item(view)));
    }
}

} // namespace

TEST_F(BarOverGrid, OnDiscoverTheBarsControlsTakeTheirClicksAndTheCardsUnderThemNeitherLiftNorOpen)
{
    checkBarOver(BrowserRoute::discover(), QStringLiteral("discoverView"), QStringLiteral("discoverPromotionHost"), QStringLiteral("discoverCard_"));
}

TEST_F(BarOverGrid, OnBrowseTheBarsControlsTakeTheirClicksAndTheCardsUnderThemNeitherLiftNorOpen)
{
    checkBarOver(BrowserRoute::browse(), QStringLiteral("browseView"), QStringLiteral("browsePromotionHost"), QStringLiteral("browseCard_"));
}

// The pointer comes to the bar's controls again on a second page: their hover fill once made and
// deleted an effect item inside the window's hover delivery, which then reached the deleted item.
TEST_F(BarOverGrid, AfterDiscoverTheBarsControlsOnBrowseTakeThePointerAndTheirClicks)
{
    // Freed memory is overwritten, so an item read after its deletion fails here every time.
    mallopt(M_PERTURB, 0xa5);
    const auto restore = qScopeGuard([] { mallopt(M_PERTURB, 0); });
    ASSERT_NO_FATAL_FAILURE(checkBarOver(
        BrowserRoute::discover(), QStringLiteral("discoverView"), QStringLiteral("discoverPromotionHost"), QStringLiteral("discoverCard_")));
    checkBarOver(BrowserRoute::browse(), QStringLiteral("browseView"), QStringLiteral("browsePromotionHost"), QStringLiteral("browseCard_"));
}

namespace {

// The display-mode panel over the real window, in mirrored playback.
struct MirroredPanel : AppFlow {
    QObject* panel = nullptr;

    void SetUp() override
    {
        AppFlow::SetUp();
        ASSERT_NO_FATAL_FAILURE(launch());
        window->resize(1280, 800);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == QSize(1280, 800); }, 5000));
        services->playerManager().setDisplayMode(DisplayMode::mirrored);
        QQuickItem* button = waitForShown(QStringLiteral("displayModeButton"));
        ASSERT_NE(button, nullptr);
        click(button);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (panel = window->findChild<QObject*>(QStringLiteral("displayModePanel"))) && panel->property("opened").toBool(); }, 5000))
            << "the display-mode panel did not open";
        ASSERT_NE(waitForShown(QStringLiteral("allDisplaysRow")), nullptr);
    }

    void key(int key) const
    {
        if (!window->isActive())
            window->requestActivate();
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->isActive(); }, 10000));
        QTest::keyClick(window, Qt::Key(key));
    }

    // The eight options of the mirrored queue are shown, each wholly inside the panel, which lies in the
    // window above the button.
    bool optionsShownInsideThePanel(std::string* why) const
    {
        QQuickItem* popover = item(QStringLiteral("displayModePopover"));
        if (!QuickHarness::isShown(item(QStringLiteral("allDisplaysOptions"))) || !popover) {
            *why = "no options under All Displays";
            return false;
        }
        const QRectF frame = sceneRect(popover);
        for (int i = 0; i < 8; ++i) {
            QQuickItem* option = item(QStringLiteral("modeOption_%1").arg(i));
            if (!QuickHarness::isShown(option) || !frame.adjusted(-0.5, -0.5, 0.5, 0.5).contains(sceneRect(option))) {
                *why = "option " + std::to_string(i) + " is not shown inside the panel";
                return false;
            }
        }
        const QRectF button = sceneRect(item(QStringLiteral("displayModeButton")));
        if (frame.top() < 0 || frame.bottom() > button.top()) {
            *why = "the panel is not in the window above its button";
            return false;
        }
        return true;
    }
    bool optionsHidden() const { return !QuickHarness::isShown(item(QStringLiteral("allDisplaysOptions"))); }
};

} // namespace

// A click on "All Displays" or on its chevron opens the mirrored queue's options in the panel, which
// grows to show them; its options reach the player; a second click closes them.
TEST_F(MirroredPanel, AClickOnAllDisplaysOpensTheMirroredOptionsInTheGrownPanel)
{
    const auto part = [&](const char* name) { return QuickHarness::findItem(item(QStringLiteral("allDisplaysRow")), QLatin1String(name)); };
    ASSERT_NE(part("displayRowTitle"), nullptr);
    ASSERT_NE(part("displayRowChevron"), nullptr);
    ASSERT_TRUE(optionsHidden());
    const double closedHeight = sceneRect(item(QStringLiteral("displayModePopover"))).height();
    std::string why;

    click(part("displayRowTitle"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return optionsShownInsideThePanel(&why); }, 5000)) << "the title: " << why;
    EXPECT_GT(sceneRect(item(QStringLiteral("displayModePopover"))).height(), closedHeight + 200);

    // Open, the panel stays in the window at its narrowest, in both looks (grabbed for a look).
    const QString grabs = QStringLiteral(LUMAVEIL_BUILD_DIR "/tests/grabs/display-panel");
    for (const bool dark : {false, true}) {
        tovrani::Theme::shared()->setForcedDark(dark);
        for (const QSize size : {QSize(980, 612), QSize(1280, 800)}) {
            window->resize(size);
            ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == size && optionsShownInsideThePanel(&why); }, 5000))
                << size.width() << "×" << size.height() << ": " << why;
            QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
            window->requestUpdate();
            swapped.wait(2000);
            tovrani::grabs::save(window->grabWindow(), QStringLiteral("%1/all-displays-open-%2-%3.png")
                                                           .arg(grabs)
                                                           .arg(size.width())
                                                           .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }
    }
    tovrani::Theme::shared()->setForcedDark(std::nullopt);

    click(item(QStringLiteral("modeOption_4")));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return services->playerManager().configuration().value().mirrored.playbackMode == PlaybackMode::duration(300); }, 5000))
        << "\"5 minutes\" did not reach the mirrored queue";
    ASSERT_TRUE(panel->property("opened").toBool());

    click(part("displayRowTitle"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return optionsHidden(); }, 5000)) << "a second click on the title left the options open";
    click(part("displayRowChevron"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return optionsShownInsideThePanel(&why); }, 5000)) << "the chevron: " << why;
    click(part("displayRowChevron"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return optionsHidden(); }, 5000)) << "a second click on the chevron left the options open";
    EXPECT_TRUE(panel->property("opened").toBool());
}

// The row takes Tab; Right opens its options and Left closes them; Enter and Space open and close them.
TEST_F(MirroredPanel, TheAllDisplaysRowOpensAndClosesItsOptionsFromTheKeyboard)
{
    std::string why;
    for (int i = 0; i < 10 && window->activeFocusItem() != item(QStringLiteral("allDisplaysRow")); ++i)
        key(Qt::Key_Tab);
    ASSERT_EQ(window->activeFocusItem(), item(QStringLiteral("allDisplaysRow")));

    key(Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return optionsShownInsideThePanel(&why); }, 5000)) << "Right: " << why;
    key(Qt::Key_Left);
    ASSERT_TRUE(QTest::qWaitFor([&] { return optionsHidden(); }, 5000)) << "Left left the options open";
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return optionsShownInsideThePanel(&why); }, 5000)) << "Enter: " << why;
    key(Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor([&] { return optionsHidden(); }, 5000)) << "Space left the options open";
    EXPECT_TRUE(panel->property("opened").toBool());
}
