/*
 * Drives an AuroraView on a fake clock with a scripted random source, so each step's time and each
 * band's place is known in advance. A test hands over the clock and the source first, then the
 * spots and the speed, advances time and reads back the step count, the bands and their springs.
 * The last two tests load the view through QML in a QuickHarness: one hides, shows and deletes it,
 * the other grabs a frame and compares pixels with the theme's background.
 */
#include "Testing/GTestWaits.h"

#include "Testing/QuickTest.h"
#include "TovraniCore/Theme/Theme.h"
#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniProduct/Aurora/AuroraView.h"

#include <QPointer>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace tovrani;
using namespace std::chrono_literals;

namespace {

// Places drawn from a fixed sequence, so each step's targets are known.
std::function<double()> sequence(std::vector<double> values)
{
    // The position sits behind a shared pointer because std::function may be copied: copies then
    // continue one sequence instead of each starting over. The index wraps round, so the list must
    // not be empty.
    auto next = std::make_shared<size_t>(0);
    return [values = std::move(values), next] { return values[(*next)++ % values.size()]; };
}

QList<QColor> colours(int count)
{
    // A smaller count gives a prefix of a larger one, so going from colours(4) to colours(2) keeps
    // the first two spots equal. Counts above four still give four.
    const QList<QColor> all{QColor(0x2F, 0x6B, 0xF2), QColor(0xE8, 0x4A, 0x9A), QColor(0xF2, 0x76, 0x5E), QColor(0x14, 0xB3, 0xA3)};
    return all.mid(0, count);
}

} // namespace

TEST(AuroraView, SpeedSetsTheStepIntervalAndTheSpring)
{
    // The clock is declared before the view so that it is destroyed after it; the view holds on to
    // the clock for its timer.
    FakeClock clock;
    AuroraView view;
    view.setClock(clock);
    // The source must be in place before setSpots, which draws the starting places: 0.2 becomes
    // the band's first centre and 0.8 the target of the first step.
    view.setRandomSource(sequence({0.2, 0.8}));
    view.setSpots(colours(1));
    view.setSpeed(0.1);
    ASSERT_TRUE(view.isStepTimerActive());
    EXPECT_EQ(view.stepInterval(), 10000ms);
    clock.advance(9999ms);
    EXPECT_EQ(view.stepCount(), 0);
    clock.advance(1ms);
    EXPECT_EQ(view.stepCount(), 1);
    const AuroraView::Spring& spring = *view.bands()[0].spring;
    EXPECT_DOUBLE_EQ(spring.mass, 100);
    EXPECT_DOUBLE_EQ(spring.damping, 300);
    EXPECT_DOUBLE_EQ(spring.stiffness, 100);
    EXPECT_DOUBLE_EQ(spring.durationSeconds, 10);
    EXPECT_DOUBLE_EQ(spring.from, 0.2) << "from where the band is";
    EXPECT_DOUBLE_EQ(spring.to, 0.8);
    clock.advance(10000ms);
    EXPECT_EQ(view.stepCount(), 2);
}

TEST(AuroraView, SpringsStartFromTheScreenAndNeverJump)
{
    FakeClock clock;
    AuroraView view;
    view.setClock(clock);
    // One band uses one value at a time: 0.5 is its start, 1.0 the target of step one and 0.0 the
    // target of step two.
    view.setRandomSource(sequence({0.5, 1.0, 0.0}));
    view.setSpots(colours(1));
    view.setSpeed(1);
    clock.advance(1000ms);
    ASSERT_EQ(view.stepCount(), 1);
    EXPECT_DOUBLE_EQ(view.bandCentre(0), 0.5);
    clock.advance(400ms);
    const double midway = view.bandCentre(0);
    EXPECT_GT(midway, 0.5);
    // The bound lies above the target of 1.0 because a spring may overshoot before it settles.
    EXPECT_LT(midway, 1.2);
    // Read this before the clock moves on: the step at 2000 ms replaces the spring, and 400 ms +
    // 600 ms is exactly the 1000 ms evaluated here.
    const double beforeStep = view.bands()[0].spring->valueAt(1000ms);
    clock.advance(600ms);
    ASSERT_EQ(view.stepCount(), 2);
    EXPECT_DOUBLE_EQ(view.bands()[0].spring->from, beforeStep) << "the next spring starts where the last one ended";
    EXPECT_DOUBLE_EQ(view.bands()[0].spring->to, 0.0);
}

TEST(AuroraView, SpeedZeroStartsNoTimerAndAnimateDoesNothing)
{
    FakeClock clock;
    AuroraView view;
    view.setClock(clock);
    view.setSpots(colours(3));
    view.setSpeed(0);
    EXPECT_FALSE(view.isStepTimerActive());
    EXPECT_EQ(clock.pendingCount(), 0u);
    view.animate();
    EXPECT_EQ(view.stepCount(), 0);
    EXPECT_FALSE(view.bands()[0].spring.has_value());
    // A running timer stops when the speed drops to 0.
    view.setSpeed(2);
    EXPECT_TRUE(view.isStepTimerActive());
    view.setSpeed(0);
    EXPECT_FALSE(view.isStepTimerActive());
}

TEST(AuroraView, ShorterSpotsKeepTheFirstBandsAndTheVariantRebuildsThem)
{
    for (const bool rebuilds : {false, true}) {
        AuroraView view;
        view.setRebuildsBands(rebuilds);
        // Four bands use up 0.1 to 0.4. A rebuild for two spots therefore draws 0.5 and 0.6, while
        // kept bands draw nothing and stay at 0.1 and 0.2.
        view.setRandomSource(sequence({0.1, 0.2, 0.3, 0.4, 0.5, 0.6}));
        view.setSpots(colours(4));
        ASSERT_EQ(view.bands().size(), 4u);
        view.setSpots(colours(2));
        ASSERT_EQ(view.bands().size(), 2u);
        EXPECT_EQ(view.spots(), colours(2));
        if (rebuilds) {
            EXPECT_DOUBLE_EQ(view.bands()[0].modelCentre, 0.5) << "new places for every band";
            EXPECT_DOUBLE_EQ(view.bands()[1].modelCentre, 0.6);
        } else {
            EXPECT_DOUBLE_EQ(view.bands()[0].modelCentre, 0.1) << "the first two stay as they were";
            EXPECT_DOUBLE_EQ(view.bands()[1].modelCentre, 0.2);
        }
    }
}

TEST(AuroraView, HiddenTheTimerStopsAndDestroyedNoStepFollows)
{
    FakeClock clock;
    QuickHarness harness;
    ASSERT_NE(harness.loadData("import QtQuick\nimport Tovrani.Product\nItem { AuroraView { objectName: \"aurora\"; anchors.fill: parent; "
                               "spots: [\"#2f6bf2\", \"#e84a9a\"] } }\n",
                  {}, {400, 300}),
        nullptr)
        << harness.errors().toStdString();
    auto* view = qobject_cast<AuroraView*>(harness.item(QStringLiteral("aurora")));
    ASSERT_NE(view, nullptr);
    view->setClock(clock);
    view->setSpeed(1);
    ASSERT_TRUE(view->isStepTimerActive());
    view->setVisible(false);
    EXPECT_FALSE(view->isStepTimerActive());
    // At speed 1 a step is due each 1000 ms, so a timer still running while hidden would show up
    // as a count above 0.
    clock.advance(5000ms);
    EXPECT_EQ(view->stepCount(), 0);
    view->setVisible(true);
    EXPECT_TRUE(view->isStepTimerActive());
    clock.advance(1000ms);
    EXPECT_EQ(view->stepCount(), 1);

    // QPointer turns null when its object is destroyed, which proves the deletion without touching
    // the dangling pointer.
    QPointer<AuroraView> watched(view);
    delete view;
    ASSERT_TRUE(watched.isNull());
    clock.advance(5000ms);
    EXPECT_EQ(clock.pendingCount(), 0u) << "the destroyed view's step was cancelled and has run out";
}

TEST(AuroraView, DrawsItsBandsInLightAndDark)
{
    for (const bool dark : {false, true}) {
        // The theme is one shared object, so the mode is forced before the scene loads and is
        // given back after the loop.
        Theme::shared()->setForcedDark(dark);
        QuickHarness harness;
        ASSERT_NE(harness.loadData("import QtQuick\nimport Tovrani.Core\nimport Tovrani.Product\nRectangle { color: Theme.windowBackgroundColor\n"
                                   " AuroraView { objectName: \"aurora\"; anchors.fill: parent; speed: 0.5; "
                                   "spots: [\"#2f6bf2\", \"#e84a9a\", \"#14b3a3\"] } }\n",
                      {}, {1280, 800}),
            nullptr)
            << harness.errors().toStdString();
        ASSERT_TRUE(harness.waitForFrame());
        const QImage image = harness.grab();
        ASSERT_FALSE(image.isNull());
        if (const QByteArray out = qgetenv("LUMAVEIL_RENDER_OUTPUT"); !out.isEmpty())
            image.save(QString::fromLocal8Bit(out) + (dark ? QStringLiteral("/aurora-dark.png") : QStringLiteral("/aurora.png")));
        auto* view = qobject_cast<AuroraView*>(harness.item(QStringLiteral("aurora")));
        // At each band's centre the picture is coloured, not the plain background.
        const QColor background = Theme::shared()->windowBackgroundColor();
        for (size_t index = 0; index < view->bands().size(); ++index) {
            // Centres are fractions of the width. A centre of 1.0 would give column 1280, one past
            // the last, so the clamp brings it to 1279.
            const int x = std::clamp(int(view->bandCentre(index) * 1280), 0, 1279);
            const QColor pixel = image.pixelColor(x, 400);
            // The differences of the three channels are added up, giving 0 for the plain
            // background and at most 765.
            const int difference =
                std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green()) + std::abs(pixel.blue() - background.blue());
            EXPECT_GT(difference, 60) << "band " << index;
        }
    }
    Theme::shared()->setForcedDark(std::nullopt);
}
