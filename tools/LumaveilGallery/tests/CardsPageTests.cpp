/*
 * Drives the gallery's card page with simulated pointer events and checks what the promotion host
 * and the items report. Each fixture test loads the page afresh, waits until the host counts its
 * 12 sources, then moves the pointer and waits for the host's active ID to follow. Cards and their
 * copies are looked up by object name, so the tests depend on the "card0" to "card11" naming. A
 * separate parameterised test opens the whole gallery window in light and in dark and checks
 * sizes, loaded artwork and a grabbed image.
 */
#include "LumaveilUI/Cards/CardPromotionUnifiedHost.h"
#include "TovraniCore/Theme/Theme.h"

#include "Testing/QuickTest.h"

#include <QQuickItem>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <set>

using namespace lumaveil;
using tovrani::QuickHarness;

namespace {

// The gallery's card page in a 1280x800 window, with its 12-card promotable grid.
class CardsPageFixture : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so the tests use root, window and
    // host without null checks.
    void SetUp() override
    {
        root = harness.loadData("import Lumaveil.Gallery\nCardsPage {}\n", {}, {900, 520});
        ASSERT_TRUE(root) << harness.errors().toStdString();
        window = harness.window();
        window->setPosition(0, 0);
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        host = harness.find<CardPromotionUnifiedHostCore>("cardsPromotableGrid");
        ASSERT_TRUE(host);
        // The tests index cards straight away, so the sources must all be registered first.
        ASSERT_TRUE(QTest::qWaitFor([&] { return host->sourceCount() == 12; }, 10000));
    }
    QQuickItem* source(int index) const { return harness.find<QQuickItem>(QStringLiteral("promotableSource-card%1").arg(index)); }
    // Scene coordinates, as QTest's mouse calls on the window expect. Worked out on each call, so
    // a card that has moved is still hit.
    QPoint centre(int index) const
    {
        QQuickItem* item = source(index);
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    QQuickItem* copy(int index) const { return harness.find<QQuickItem>(QStringLiteral("cardPromotionCopy-card%1").arg(index)); }
    // True once the host itself names the card: hover(3) waits for "card3". The tests click only
    // after this, when the promotion has taken hold.
    bool hover(int index)
    {
        QTest::mouseMove(window, centre(index));
        return QTest::qWaitFor([&] { return host->activeIDText() == QStringLiteral("card%1").arg(index); }, 5000);
    }
    bool leaveEverything()
    {
        QTest::mouseMove(window, QPoint(300, 500)); // the page's left column, outside the grid
        // Waits for the rendered model to empty, which is a separate condition from an empty
        // active ID.
        return QTest::qWaitFor([&] { return host->renderedModel()->presentCount() == 0; }, 5000);
    }
    void wheel(QPoint at)
    {
        // One notch of a plain mouse wheel: the angle is in eighths of a degree, so -120 is 15
        // degrees, scrolling down. There is no pixel delta and no scroll phase. sendEvent returns
        // after delivery, so a caller can check the effects at once.
        QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &event);
    }

    // Owns the loaded page; the pointers below are borrowed from it and never deleted here.
    QuickHarness harness;
    QObject* root = nullptr;
    QQuickWindow* window = nullptr;
    CardPromotionUnifiedHostCore* host = nullptr;
};

} // namespace

TEST_F(CardsPageFixture, TheHoveredCardIsHiddenAndItsCopyDrawnAboveUntilItSettlesBack)
{
    ASSERT_TRUE(hover(0));
    // Hidden at once (no fade), its copy above the grid.
    EXPECT_EQ(source(0)->opacity(), 0.0);
    EXPECT_EQ(source(1)->opacity(), 1.0);
    // The copy may come later than the hiding, so it is waited for, while the opacity above is
    // read without a wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return copy(0) != nullptr; }, 5000));
    QQuickItem* layer = harness.find<QQuickItem>("cardPromotionCopies");
    ASSERT_TRUE(layer);
    // z orders siblings, so the layer is compared with the item that holds the cards, not with a
    // card.
    EXPECT_GT(layer->z(), source(0)->parentItem()->z());
    EXPECT_TRUE(QuickHarness::isShown(copy(0)));
    // The copy lies on the card and lifts on a later turn.
    EXPECT_EQ(copy(0)->mapToScene(QPointF()).toPoint(), source(0)->mapToScene(QPointF()).toPoint());
    // Looked up again on each poll, with a null copy counting as not lifted yet.
    EXPECT_TRUE(QTest::qWaitFor([&] { return copy(0) && copy(0)->property("transformIsActive").toBool(); }, 5000));

    // Moving to the next card: both copies for a moment, the new one on top.
    ASSERT_TRUE(hover(1));
    EXPECT_EQ(source(1)->opacity(), 0.0);
    ASSERT_TRUE(leaveEverything());
    // Both cards must come back, the one left earlier as well as the last one hovered.
    EXPECT_TRUE(QTest::qWaitFor([&] { return source(0)->opacity() == 1.0 && source(1)->opacity() == 1.0; }, 5000));
    EXPECT_TRUE(host->activeIDText().isEmpty());
}

TEST_F(CardsPageFixture, TapsAndMenusReachThePage)
{
    QTest::mouseMove(window, centre(2));
    ASSERT_TRUE(hover(2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre(2));
    // The page is new for each test, so the count starts afresh and one click must bring it to
    // exactly 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->property("taps").toInt() == 1; }, 5000));
    EXPECT_EQ(root->property("lastTapped").toString(), "card2");

    // Found as a plain QObject under the host and read through named properties, so the test needs
    // no menu type.
    QObject* menu = host->findChild<QObject*>("cardPromotionMenu");
    ASSERT_TRUE(menu);
    // An odd card has no entries: no menu.
    ASSERT_TRUE(hover(3));
    QTest::mouseClick(window, Qt::RightButton, {}, centre(3));
    // Nothing is expected to happen, so there is no condition to wait for: pending events are run
    // once before the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(menu->property("opened").toBool());
    ASSERT_TRUE(hover(4));
    QTest::mouseClick(window, Qt::RightButton, {}, centre(4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, 5000));
    QMetaObject::invokeMethod(menu, "close");
    // Waits on visible because a Qt Quick popup stays visible until its exit transition has ended.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, 5000));
}

TEST_F(CardsPageFixture, AWheelScrollEndsThePromotionAndARestingPointerHoversAgain)
{
    ASSERT_TRUE(hover(5));
    wheel(centre(5));
    // Scrolling ends tracking and the promotion at once.
    EXPECT_TRUE(host->effectiveIsScrolling());
    EXPECT_FALSE(host->isTrackingEnabled());
    EXPECT_TRUE(host->activeIDText().isEmpty());
    // Without a move, the card under the resting pointer is promoted again once scrolling stops.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host->effectiveIsScrolling(); }, 5000));
    // Any card will do: the scroll may have brought a different one than card5 under the pointer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host->activeIDText().isEmpty(); }, 5000));
}

TEST_F(CardsPageFixture, AMarkedBarBlocksHover)
{
    QQuickItem* bar = harness.find<QQuickItem>("cardsExclusionBar");
    ASSERT_TRUE(bar);
    // A fifth of the way along the bar and halfway down it: on a bar 500 wide and 40 high, the
    // point (100, 20).
    const QPoint overBar = bar->mapToScene(QPointF(bar->width() * 0.2, bar->height() / 2)).toPoint();
    // A card lies under that point.
    int under = -1;
    // Compares in scene coordinates. The last match wins, and -1 means no card, which the
    // assertion stops before it is used as an index.
    for (int i = 0; i < 12; ++i) {
        QQuickItem* item = source(i);
        if (QRectF(item->mapToScene(QPointF()), item->size()).contains(overBar))
            under = i;
    }
    ASSERT_GE(under, 0);
    // Hover it where the bar does not cover it, then move onto the bar.
    const QRectF barRect(bar->mapToScene(QPointF()), bar->size());
    QPointF clear;
    // Walks down the card, 8 in from its left edge, to a point more than 2 above or below the bar.
    // With the card's top at 110 and the bar from 100 to 140, y = 32 gives 142, still too near,
    // and y = 36 gives 146, which is taken.
    for (double y = 4; y < source(under)->height() - 4; y += 4) {
        clear = source(under)->mapToScene(QPointF(8, y));
        if (clear.y() < barRect.top() - 2 || clear.y() > barRect.bottom() + 2)
            break;
    }
    QTest::mouseMove(window, clear.toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->activeIDText() == QStringLiteral("card%1").arg(under); }, 5000));
    QTest::mouseMove(window, overBar);
    EXPECT_TRUE(QTest::qWaitFor([&] { return host->activeIDText().isEmpty(); }, 5000));
    // A further move along the bar, then time for a late promotion to show itself: the ID must
    // stay empty, not just clear once.
    QTest::mouseMove(window, overBar + QPoint(3, 0));
    QTest::qWait(100);
    EXPECT_TRUE(host->activeIDText().isEmpty());
}

class CardsPageRenderTest : public ::testing::TestWithParam<bool> {};

TEST_P(CardsPageRenderTest, TheGalleryShowsTheCardPageAt1280x800)
{
    // Set before the window loads, so the page is built in the scheme under test.
    tovrani::Theme::shared()->setForcedDark(GetParam());
    QuickHarness harness;
    QObject* root = harness.loadData("import Lumaveil.Gallery\nGalleryWindow { initialPage: \"CardsPage\" }\n", {}, {1280, 800});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    QQuickWindow* window = harness.window();
    ASSERT_TRUE(window);
    QQuickItem* scene = window->contentItem();
    const auto find = [&](const char* name) { return QuickHarness::findItem(scene, QString::fromLatin1(name)); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("cardsPage") != nullptr; }, 10000));
    for (const char* name : {"cardsHoveredCard", "cardsLoadingCard", "cardsDisabledCard", "cardsThumbnail", "cardsItemView", "cardsSourceVisual",
             "cardsPromotableGrid", "cardsExclusionBar"}) {
        QQuickItem* item = find(name);
        ASSERT_TRUE(item) << name;
        EXPECT_TRUE(QuickHarness::isShown(item)) << name;
    }
    QQuickItem* thumbnail = find("cardsThumbnail");
    EXPECT_EQ(thumbnail->size(), QSizeF(200, 120));
    EXPECT_TRUE(thumbnail->findChild<QQuickItem*>("cardThumbnailShadow")->isVisible());
    QQuickItem* itemView = find("cardsItemView");
    QQuickItem* itemThumbnail = QuickHarness::findItem(itemView, "cardItemThumbnail");
    // The thumbnail is 16:10, for example 160 by 100.
    EXPECT_DOUBLE_EQ(itemThumbnail->width() / itemThumbnail->height(), 1.6);
    EXPECT_EQ(QuickHarness::findItem(itemView, "cardItemTitle")->height(), 18);
    // The artwork has loaded everywhere it is shown.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return find("cardsHoveredCard")->property("hasThumbnail").toBool() && thumbnail->property("hasImage").toBool()
                   && find("cardsSourceVisual")->property("hasThumbnail").toBool();
        },
        20000));
    // Checked after the other artwork has loaded, so an absent thumbnail is not merely one that is
    // still on its way.
    EXPECT_FALSE(find("cardsLoadingCard")->property("hasThumbnail").toBool());
    EXPECT_TRUE(QuickHarness::findItem(find("cardsDisabledCard"), "cardDisabledShade")->isVisible());
    QTest::qWait(400); // fades in
    const QImage image = harness.grab();
    // The grab is in device pixels: at a ratio of 1.5 it is 1920 by 1200.
    ASSERT_EQ(image.size(), QSize(1280, 800) * window->devicePixelRatio());
    // Samples every eighth pixel, 160 by 100 points at ratio 1. A blank window would give a single
    // colour.
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 8)
        for (int x = 0; x < image.width(); x += 8)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 50u);
    if (qEnvironmentVariableIsSet("LUMAVEIL_RENDER_OUTPUT"))
        image.save(qEnvironmentVariable("LUMAVEIL_RENDER_OUTPUT") + (GetParam() ? "/cards-dark.png" : "/cards-light.png"));
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}

// Names the runs Light and Dark in place of the indexes 0 and 1.
INSTANTIATE_TEST_SUITE_P(
    LightAndDark, CardsPageRenderTest, ::testing::Values(false, true), [](const auto& info) { return info.param ? "Dark" : "Light"; });
