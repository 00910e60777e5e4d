/*
 * Drives the carousel view in a real Qt Quick window with synthetic mouse and wheel events, and
 * checks the result on the controller that the view exposes. The fixture loads one page of three
 * items and waits for the first alignment. Snapping and settling run in real time here, so the
 * tests wait for signals or states with a timeout instead of stepping a clock.
 */
#include "LumaveilUI/Hero/HeroCarouselController.h"
#include "TovraniCore/Theme/Theme.h"

#include "Testing/QuickTest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

using namespace lumaveil;
using tovrani::QuickHarness;

namespace {

const char* heroPage = R"(
import QtQuick
import Lumaveil.UI
HeroCarouselView {
    width: 1000; height: 500
    rendersPageLayer: true
    items: [{id: "a", hue: 0.0}, {id: "b", hue: 0.3}, {id: "c", hue: 0.6}]
    page: Component { Rectangle { color: Qt.hsla(parent.modelItem.hue, 0.6, 0.45, 1) } }
    overlay: Component {
        Text { x: 40; y: parent.height - 80; color: "white"; font.pixelSize: 32; text: "Artwork " + parent.modelItem.id }
    }
}
)";

struct HeroViewFixture : ::testing::Test {
    QuickHarness harness;
    HeroCarouselController* carousel = nullptr;

    void load()
    {
        QObject* root = harness.loadData(heroPage, {}, {1000, 500});
        ASSERT_TRUE(root) << harness.errors().toStdString();
        carousel = root->property("controller").value<HeroCarouselController*>();
        ASSERT_TRUE(carousel);
        // Scroll positions are ignored during an alignment, so a gesture sent earlier would be
        // lost.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !carousel->isAligning(); }, 5000));
    }

    void dragBy(double dx)
    {
        QQuickWindow* w = harness.window();
        QPoint p(500, 250);
        QTest::mousePress(w, Qt::LeftButton, {}, p);
        // Ten moves 16 ms apart make a drag with intermediate positions instead of one jump. With
        // dx = -900 the pointer ends at x = -400, outside the window.
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(w, p + QPoint(int(dx * i / 10), 0), 16);
        QTest::mouseRelease(w, Qt::LeftButton, {}, p + QPoint(int(dx), 0), 16);
    }
};

} // namespace

TEST_F(HeroViewFixture, OneDragMovesOnePage)
{
    load();
    // A failed ASSERT inside load() leaves only load(), so the test must stop here itself before
    // it uses a null controller.
    if (HasFatalFailure())
        return;
    QSignalSpy settled(carousel, &HeroCarouselController::currentItemChanged);
    // 900 is more than one page of 700, yet the carousel may move by one page only.
    dragBy(-900);
    ASSERT_TRUE(settled.wait(5000));
    EXPECT_EQ(settled.last().at(1).toString(), "b");
    EXPECT_EQ(carousel->currentIndex(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !carousel->isScrollEngaged(); }, 5000));
    EXPECT_DOUBLE_EQ(carousel->scrollOffset(), 180);
    EXPECT_EQ(settled.count(), 1);
}

TEST_F(HeroViewFixture, OneWheelGestureMovesOnePage)
{
    load();
    if (HasFatalFailure())
        return;
    QSignalSpy settled(carousel, &HeroCarouselController::currentItemChanged);
    QQuickWindow* w = harness.window();
    // Six steps of -60 make -360, three notches of an ordinary wheel. They are sent back to back
    // and without a scroll phase, so no event marks the end of the gesture; a quiet time has to do
    // it.
    for (int i = 0; i < 6; ++i) {
        QWheelEvent event(QPointF(500, 250), w->mapToGlobal(QPointF(500, 250)), QPoint(), QPoint(-60, 0), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w, &event);
    }
    EXPECT_TRUE(carousel->isScrollEngaged()) << "offset " << carousel->scrollOffset();
    ASSERT_TRUE(settled.wait(5000));
    EXPECT_EQ(carousel->currentIndex(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !carousel->isScrollEngaged(); }, 5000));
    EXPECT_EQ(settled.count(), 1);
}

TEST_F(HeroViewFixture, ArrowsShowOnHoverAndRenders)
{
    load();
    if (HasFatalFailure())
        return;
    QQuickItem* left = harness.find<QQuickItem>("heroLeftButton");
    QQuickItem* right = harness.find<QQuickItem>("heroRightButton");
    ASSERT_TRUE(left && right);
    EXPECT_FALSE(right->isVisible());
    QTest::mouseMove(harness.window(), QPoint(500, 250));
    ASSERT_TRUE(QTest::qWaitFor([&] { return right->opacity() == 1.0; }, 5000));
    EXPECT_FALSE(left->isVisible()) << "no way back from the first page";
    // A click in the corner of the 30 × 52 rectangle, outside the capsule, misses.
    QQuickItem* capsule = nullptr;
    for (QQuickItem* child : right->childItems())
        if (child->objectName() == "carouselNavCapsule")
            capsule = child;
    ASSERT_TRUE(capsule);
    QSignalSpy scrolls(carousel, &HeroCarouselController::scrollRequested);
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, capsule->mapToScene(QPointF(1, 1)).toPoint());
    QCoreApplication::processEvents();
    EXPECT_EQ(scrolls.count(), 0);
    // (15, 26) is the centre of the 30 × 52 capsule, while the click at (1, 1) above falls outside
    // its rounded end.
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, capsule->mapToScene(QPointF(15, 26)).toPoint());
    // wait() sees only signals sent after it is called; the count covers a request already made
    // during the click.
    ASSERT_TRUE(scrolls.wait(2000) || scrolls.count() > 0);

    const QString dir = QStringLiteral(LUMAVEIL_BUILD_DIR "/tests/renders");
    QDir().mkpath(dir);
    harness.grab().save(dir + "/hero-carousel.png");
}
