/*
 * Runs a real Qt Quick scene to check how scrolling containers suspend hover on the cards inside
 * them. The tests either set a container's scrolling state directly or send mouse and wheel
 * events, then read the cards, the promotion host and a shared count of scrolling containers. That
 * count outlives a single test, so a container set scrolling has to be stopped or destroyed before
 * the test ends, or the exact counts expected elsewhere no longer hold.
 */
#include "LumaveilUI/Cards/CardHoverTracking.h"
#include "LumaveilUI/Cards/CardPromotionScrollState.h"
#include "LumaveilUI/Cards/CardPromotionUnifiedHost.h"

#include "Testing/QuickTest.h"

#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace lumaveil;
using tovrani::QuickHarness;

namespace {

// Two nested hover-pausing Flickables and a reporting one, each with a tracking view inside; the outer
// one also holds a promotion host over a tracking view.
const QByteArray scene = R"(
import QtQuick
import Lumaveil.UI
Item {
    width: 600; height: 400
    Flickable {
        objectName: "outer"
        x: 0; y: 0; width: 300; height: 400
        contentHeight: 1200
        CardScroll.hoverPause: true
        CardScrollAwareHoverTrackingView { objectName: "outerCard"; x: 10; y: 10; width: 100; height: 60 }
        Flickable {
            objectName: "inner"
            x: 10; y: 100; width: 200; height: 200
            contentHeight: 800
            CardScroll.hoverPause: true
            CardScrollAwareHoverTrackingView { objectName: "innerCard"; x: 10; y: 10; width: 100; height: 700 }
        }
    }
    CardPromotionHostCore {
        objectName: "host"
        x: 320; y: 0; width: 280; height: 200
        Flickable {
            objectName: "reporter"
            anchors.fill: parent
            contentHeight: 800
            CardScroll.activityReporter: true
            CardScrollAwareHoverTrackingView { objectName: "reporterCard"; x: 10; y: 10; width: 100; height: 60 }
        }
    }
    Loader {
        objectName: "doomedLoader"
        x: 320; y: 220; width: 200; height: 150
        sourceComponent: Flickable { objectName: "doomed"; contentHeight: 600; CardScroll.hoverPause: true }
    }
}
)";

// Loads the scene into a window and finds its parts by objectName. If loading fails, root is null,
// so the tests assert it before they touch a card or container.
struct ScrollFixture {
    ScrollFixture()
    {
        // The display is shared with other tests, whose windows take the focus.
        CardHoverTrackingView::setRequiresActiveWindow(false);
        root = harness.loadData(scene, {}, {600, 400});
        window = harness.window();
        if (window) {
            window->requestActivate();
            active = QTest::qWaitForWindowActive(window);
        }
    }
    // The setting is static and would leak into later tests. This body runs before the members are
    // destroyed, so the setting is back while the harness still exists.
    ~ScrollFixture() { CardHoverTrackingView::setRequiresActiveWindow(true); }
    CardScrollAwareHoverTrackingView* card(const char* name) const { return harness.find<CardScrollAwareHoverTrackingView>(name); }
    CardScrollActivity* container(const char* name) const { return CardScrollActivity::of(harness.find<QQuickItem>(name)); }
    void wheel(QPoint at)
    {
        // An angle delta of -120 is one wheel notch towards the user, which scrolls the content
        // down. sendEvent delivers synchronously, so the caller can check the effect on the next
        // line.
        QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &event);
    }

    QuickHarness harness;
    QObject* root = nullptr;
    QQuickWindow* window = nullptr;
    bool active = false;
};

} // namespace

// The inner list is nested in the outer one, yet neither state reaches the other's card: a card
// asks its nearest pausing container and stops there.
TEST(CardHoverTracking, TheInnermostPausingContainerDecides)
{
    ScrollFixture f;
    ASSERT_TRUE(f.root) << f.harness.errors().toStdString();
    f.container("inner")->setScrolling(true);
    EXPECT_TRUE(f.card("innerCard")->isScrolling());
    EXPECT_FALSE(f.card("outerCard")->isScrolling());
    f.container("inner")->setScrolling(false);
    f.container("outer")->setScrolling(true);
    EXPECT_FALSE(f.card("innerCard")->isScrolling()); // its own container is still
    EXPECT_TRUE(f.card("outerCard")->isScrolling());
    f.container("outer")->setScrolling(false);
    EXPECT_EQ(CardPromotionScrollState::shared().count(), 0);
}

// The reporter sets activityReporter and not hoverPause. Its scrolling therefore raises the shared
// count and switches off tracking in the enclosing host, while the card inside still sees itself
// as not scrolling.
TEST(CardHoverTracking, AReporterCountsAndTellsItsHostButPausesNothing)
{
    ScrollFixture f;
    ASSERT_TRUE(f.root) << f.harness.errors().toStdString();
    auto* host = f.harness.find<CardPromotionUnifiedHostCore>("host");
    ASSERT_TRUE(host);
    f.container("reporter")->setScrolling(true);
    EXPECT_EQ(CardPromotionScrollState::shared().count(), 1);
    EXPECT_FALSE(f.card("reporterCard")->isScrolling());
    EXPECT_TRUE(host->effectiveIsScrolling());
    EXPECT_FALSE(host->isTrackingEnabled());
    f.container("reporter")->setScrolling(false);
    EXPECT_EQ(CardPromotionScrollState::shared().count(), 0);
    EXPECT_FALSE(host->effectiveIsScrolling());
}

TEST(CardHoverTracking, DestroyingAScrollingContainerGivesItsCountBack)
{
    ScrollFixture f;
    ASSERT_TRUE(f.root) << f.harness.errors().toStdString();
    f.container("doomed")->setScrolling(true);
    f.container("outer")->setScrolling(true);
    EXPECT_EQ(CardPromotionScrollState::shared().count(), 2);
    // Deactivating the Loader drops the Flickable while it is still marked as scrolling, and
    // nobody calls setScrolling(false) for it. The count has to fall from 2 to 1 by itself, and it
    // is read without running the event loop in between.
    f.harness.find<QQuickItem>("doomedLoader")->setProperty("active", false);
    EXPECT_EQ(CardPromotionScrollState::shared().count(), 1);
    f.container("outer")->setScrolling(false);
    f.container("outer")->setScrolling(false); // more stops than starts never go below 0
    EXPECT_EQ(CardPromotionScrollState::shared().count(), 0);
}

TEST(CardHoverTracking, ScrollingEndsTheHoverAndARestingPointerHoversAgain)
{
    ScrollFixture f;
    ASSERT_TRUE(f.root) << f.harness.errors().toStdString();
    CardScrollAwareHoverTrackingView* card = f.card("innerCard");
    QSignalSpy hovers(card, &CardHoverTrackingView::hoverChanged);
    QSignalSpy locations(card, &CardHoverTrackingView::locationChanged);
    // The card starts at (20, 110) in the scene, so this is (50, 130), 30 below the top of the
    // inner list. That list can scroll by at most 800 - 200 = 600, which puts content row 630
    // under the pointer, still above the card's end at 710.
    const QPoint inside = card->mapToScene(QPointF(30, 20)).toPoint();
    QTest::mouseMove(f.window, inside);
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->isHovering(); }, 5000));
    ASSERT_GE(hovers.count(), 1);
    EXPECT_TRUE(hovers.last().at(0).toBool());
    // Locations are reported in the card's own coordinates, not the window's.
    EXPECT_EQ(locations.last().at(0).toPointF(), QPointF(30, 20));

    // The inner list scrolls under the resting pointer (the tall card stays under it): hover ends at once.
    f.wheel(inside);
    EXPECT_TRUE(f.container("inner")->isScrolling());
    EXPECT_FALSE(card->isHovering());
    EXPECT_FALSE(hovers.last().at(0).toBool());
    // When it is idle again the card under the pointer hovers again, without a move.
    hovers.clear();
    // The spy was emptied before this wait, so a count above zero further down means a new signal
    // and not one left from the first hover.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.container("inner")->isScrolling(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hovers.count() > 0; }, 5000));
    EXPECT_TRUE(hovers.last().at(0).toBool());
    EXPECT_TRUE(card->isHovering());

    // Leaving the card's bounds ends its hover; the maximum edge is outside.
    const QPointF edge = card->mapToScene(QPointF(card->width(), 20));
    // The edge is mapped again because the scroll has moved the card. Rounding x up keeps the
    // pointer from landing a fraction inside: the card spans 20 to 120, and 120 itself is already
    // outside.
    QTest::mouseMove(f.window, QPoint(int(std::ceil(edge.x())), int(edge.y())));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !card->isHovering(); }, 5000));
}

TEST(CardHoverTracking, ADisabledCardTracksNothing)
{
    ScrollFixture f;
    ASSERT_TRUE(f.root) << f.harness.errors().toStdString();
    CardScrollAwareHoverTrackingView* card = f.card("outerCard");
    card->setDisabled(true);
    QTest::mouseMove(f.window, card->mapToScene(QPointF(30, 20)).toPoint());
    // There is no condition to wait for when nothing should happen, so a fixed time lets a wrong
    // hover show itself.
    QTest::qWait(50);
    EXPECT_FALSE(card->isHovering());
    card->setDisabled(false); // the pointer rests on it: hover on the next turn
    EXPECT_TRUE(QTest::qWaitFor([&] { return card->isHovering(); }, 5000));
}
